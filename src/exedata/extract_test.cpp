#include "exedata/extract.h"

#include <gtest/gtest.h>

namespace starmantle::exedata {
namespace {

TEST(Extract, RoundTripsAndSortsRanges) {
  Extract e;
  e.ranges.push_back(Range{0x2000, {1, 2, 3}});
  e.ranges.push_back(Range{0x1000, {9}});
  e.slots.push_back(Slot{0x3000, 142});
  const Bytes b = encodeExtract(e);
  EXPECT_EQ(b.size(), 4u + 4 + (8 + 1) + (8 + 3) + 4 + 8);
  auto back = parseExtract(b);
  ASSERT_TRUE(back) << back.error().text();
  ASSERT_EQ(back->ranges.size(), 2u);
  EXPECT_EQ(back->ranges[0].start, 0x1000u);
  EXPECT_EQ(back->ranges[1].data, (Bytes{1, 2, 3}));
  ASSERT_EQ(back->slots.size(), 1u);
  EXPECT_EQ(back->slots[0].number, 142u);
}

TEST(Extract, EmptyRangesSharingAStartKeepTheirOrder) {
  // More ranges than a plain sort handles by insertion, so an unstable sort
  // would move the empty range behind its neighbour.
  Extract e;
  for (std::uint32_t i = 0; i < 20; ++i) {
    e.ranges.push_back(Range{0x100 * i, {}});
    e.ranges.push_back(Range{0x100 * i, {static_cast<std::uint8_t>(i)}});
  }
  e.slots.push_back(Slot{0x3000, 1});
  const Bytes b = encodeExtract(e);
  auto back = parseExtract(b);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(encodeExtract(*back), b);
  for (std::size_t i = 0; i < back->ranges.size(); ++i) {
    EXPECT_EQ(back->ranges[i].data.empty(), i % 2 == 0) << i;
  }
}

TEST(Extract, TheBuiltInOneParses) {
  auto e = parseExtract(builtinExtract());
  ASSERT_TRUE(e) << e.error().text();
}

TEST(Extract, DamageIsRefused) {
  Extract e;
  e.ranges.push_back(Range{0x1000, {1, 2, 3, 4}});
  e.ranges.push_back(Range{0x1004, {5}});
  e.slots.push_back(Slot{1, 2});
  const Bytes good = encodeExtract(e);
  ASSERT_TRUE(parseExtract(good));
  std::vector<Bytes> bad;
  bad.push_back(Bytes(good.begin(), good.begin() + 7));  // short
  bad.push_back(good);
  bad.back()[0] = 'k';                                 // magic
  bad.push_back(Bytes(good.begin(), good.end() - 1));  // a slot cut off
  bad.push_back(good);
  bad.back().push_back(0);  // bytes left over
  bad.push_back(good);
  bad.back()[8 + 4] = 0xFF;  // first range runs past the end
  bad.push_back(good);
  bad.back()[8 + 8 + 4] = 0x03;  // second range starts inside the first
  for (std::size_t i = 0; i < bad.size(); ++i) {
    auto r = parseExtract(bad[i]);
    ASSERT_FALSE(r) << i;
    EXPECT_EQ(r.error().text(), "exedata.bin: not the game's data");
  }
}

}  // namespace
}  // namespace starmantle::exedata
