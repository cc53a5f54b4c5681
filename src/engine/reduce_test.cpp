#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/remap.h"

namespace starmantle::engine {
namespace {

std::vector<uint8_t> pool(const std::vector<std::array<uint8_t, 3>>& colours) {
  std::vector<uint8_t> out;
  for (auto c : colours) out.insert(out.end(), {0, c[0], c[1], c[2]});
  return out;
}

TEST(ReducePalette, SplitsOnTheWeightedMedian) {
  auto p = pool({{62, 0, 0}, {0, 0, 0}, {60, 1, 0}, {2, 0, 0}});
  ASSERT_TRUE(reducePalette(p, 0, 4, 2));
  EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 8),
            (std::vector<uint8_t>{1, 1, 0, 0, 1, 61, 0, 0}));
}

TEST(ReducePalette, SplitsTheWidestAxisFirst) {
  // Green spans 40, red 10: the first cut is on green.
  auto p = pool({{0, 0, 0}, {10, 40, 0}, {0, 40, 0}, {10, 0, 0}});
  ASSERT_TRUE(reducePalette(p, 0, 4, 2));
  EXPECT_EQ(p[2], 0);   // cube 0: green 0..0
  EXPECT_EQ(p[1], 5);   // red midpoint of 0 and 10
  EXPECT_EQ(p[6], 40);  // cube 1: green 40
}

TEST(ReducePalette, StopsWhenNoCubeHoldsTwoColoursAndRepeatsTheLast) {
  std::vector<std::array<uint8_t, 3>> colours;
  for (int i = 0; i < 300; ++i) {
    int k = i % 100;
    colours.push_back({static_cast<uint8_t>(k % 50), static_cast<uint8_t>(k / 50 * 30), 7});
  }
  std::set<std::array<uint8_t, 3>> pooled(colours.begin(), colours.end());
  auto p = pool(colours);
  p.resize(512 * 4);
  ASSERT_TRUE(reducePalette(p, 0, 300, 200));
  // A cut may fall inside a run of equal colours, so a colour can end in
  // two cubes; once no cube holds two different colours the cutting stops,
  // every result is a pooled colour and the tail repeats the last one made.
  std::set<std::array<uint8_t, 3>> distinct;
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(p[4 * i], 1);
    std::array<uint8_t, 3> c = {p[4 * i + 1], p[4 * i + 2], p[4 * i + 3]};
    EXPECT_TRUE(pooled.count(c)) << i;
    distinct.insert(c);
  }
  EXPECT_EQ(distinct.size(), 100u);
  int last = 199;
  while (last > 0 && std::equal(&p[4 * last], &p[4 * last + 4], &p[4 * (last - 1)])) --last;
  EXPECT_LT(last, 199);
}

TEST(ReducePalette, FewDistinctColoursLeaveARepeatedTail) {
  std::vector<std::array<uint8_t, 3>> colours(6, {20, 0, 0});
  colours[0] = {0, 0, 0};
  auto p = pool(colours);
  p.resize(10 * 4);
  ASSERT_TRUE(reducePalette(p, 0, 6, 10));
  EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 12),
            (std::vector<uint8_t>{1, 0, 0, 0, 1, 20, 0, 0, 1, 20, 0, 0}));
  EXPECT_EQ(p[4 * 9 + 1], 20);
}

TEST(ReducePalette, RefusesOversizedCounts) {
  std::vector<uint8_t> p(600 * 4);
  auto r = reducePalette(p, 0, 513, 10);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Too many colors to reduce from");
  r = reducePalette(p, 0, 10, 257);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Too many colors to reduce to");
}

}  // namespace
}  // namespace starmantle::engine
