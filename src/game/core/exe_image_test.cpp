#include "game/core/exe_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/files.h"
#include "exedata/extract.h"
#include "testkit/le_writer.h"
#include "testkit/temp_dir.h"

namespace starmantle::game {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kData = 0x170000;

// A classic executable whose data object holds a text at 0x170100, a run of
// 300 non-zero bytes at 0x170400 and, at 0x170010, a pointer fixed up to
// 0x170100.
Bytes syntheticExe() {
  Bytes data(4096, 0);
  const std::string text = "SAVE%d.GAM";
  std::copy(text.begin(), text.end(), data.begin() + 0x100);
  std::fill(data.begin() + 0x400, data.begin() + 0x400 + 300, 'x');
  for (int k = 0; k < 16; ++k) data[0x200 + k] = static_cast<std::uint8_t>(0xA0 + k);
  testkit::LeSpec s;
  s.objects.push_back(testkit::LeObject{kData, 0x1000, {data}});
  s.fixups.push_back(testkit::LeFixup{.va = kData + 0x10, .targetObj = 1, .targetOff = 0x100});
  return testkit::writeLe(s);
}

struct ExeImageTest : testing::Test {
  testkit::TempDir tmp{"exe_image"};
  fs::path dir = tmp.path();
  fs::path exe = dir / "KYRSE2.EXE";
  std::vector<std::string> logged;

  void SetUp() override {
    fs::create_directories(dir);
    ASSERT_TRUE(base::writeFileAtomic(exe, syntheticExe()));
    unsetenv("STARMANTLE_NO_EXE");
  }
  void TearDown() override {
    unsetenv("STARMANTLE_NO_EXE");
    fs::remove_all(dir);
  }

  // An extract of the 16 bytes at 0x170200 and the text at 0x170100 cut
  // before its terminator, with two slots.
  Bytes extract() {
    exedata::Extract e;
    e.ranges.push_back(exedata::Range{kData + 0x200, Bytes(16, 0x11)});
    e.ranges.push_back(exedata::Range{kData + 0x100, Bytes{'S', 'A', 'V', 'E'}});
    e.slots.push_back(exedata::Slot{0x192644, 658});
    e.slots.push_back(exedata::Slot{0x192648, 600});
    e.slots.push_back(exedata::Slot{0x192648, 659});
    return exedata::encodeExtract(e);
  }

  exeImage make(const fs::path& path) {
    auto img = newExeImage(extract(), path, [this](std::string_view m) { logged.emplace_back(m); });
    EXPECT_TRUE(img) << img.error().text();
    return std::move(*img);
  }
};

TEST_F(ExeImageTest, ExtractServesWithoutTheExecutable) {
  exeImage img = make(dir / "none.EXE");
  EXPECT_FALSE(img.orig);
  EXPECT_EQ(img.at(kData + 0x20E).size(), 2u);
  EXPECT_TRUE(img.at(kData + 0x210).empty());
  EXPECT_TRUE(img.at(0).empty());
  EXPECT_EQ(img.u32(kData + 0x20C), 0x11111111u);
  EXPECT_TRUE(logged.empty());
  EXPECT_THAT([&] { img.bytes(kData + 0x20E, 4); },
              testing::ThrowsMessage<Fatal>(
                  "exe data: 4 bytes at 0x17020e are not in exedata.bin (tools/exedata)"));
  EXPECT_THAT([&] { img.cstring(kData + 0x100); },
              testing::ThrowsMessage<Fatal>(
                  "exe data: the string at 0x170100 is not in exedata.bin (tools/exedata)"));
}

TEST_F(ExeImageTest, ReadsAcrossARangeEndFallBackAndAreReportedOnce) {
  exeImage img = make(exe);
  ASSERT_TRUE(img.orig);
  const auto b = img.bytes(kData + 0x20E, 4);
  EXPECT_THAT(b, testing::ElementsAre(0xAE, 0xAF, 0, 0));  // the executable's bytes
  img.bytes(kData + 0x20E, 2);                             // the extract serves this one
  img.bytes(kData + 0x20E, 4);
  img.bytes(kData + 0x20E, 8);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0],
            "exe data: 4 bytes at 0x17020e read from KYRSE2.EXE; add them to "
            "tools/exedata/reads.txt: 17020e 4");
  EXPECT_EQ(img.u32(kData + 0x10), kData + 0x100);  // relocated
  EXPECT_THROW(img.bytes(kData + 0x1000, 1), Fatal);
}

TEST_F(ExeImageTest, NoExeMakesUnservedReadsFatal) {
  setenv("STARMANTLE_NO_EXE", "1", 1);
  exeImage img = make(exe);
  EXPECT_FALSE(img.orig);
  EXPECT_EQ(img.u8(kData + 0x200), 0x11);
  EXPECT_THROW(img.bytes(kData + 0x300, 4), Fatal);
}

TEST_F(ExeImageTest, StringsFallBackWhenTheRangeEndsBeforeTheTerminator) {
  exeImage img = make(exe);
  EXPECT_EQ(img.cstring(kData + 0x100), "SAVE%d.GAM");
  EXPECT_EQ(img.cstring(kData + 0x400), std::string(256, 'x'));
  EXPECT_THAT(logged, testing::ElementsAre(testing::HasSubstr("11 bytes at 0x170100"),
                                           testing::HasSubstr("257 bytes at 0x170400")));
  EXPECT_EQ(img.cstring(kData + 0x400 + 299), "x");
}

TEST_F(ExeImageTest, WritesAreSeenByLaterReads) {
  exeImage img = make(exe);
  img.bytes(kData + 0x200, 2)[1] = 0x77;
  EXPECT_EQ(img.u16(kData + 0x200), 0x7711);
  img.bytes(kData + 0x300, 1)[0] = 0x42;
  EXPECT_EQ(img.u8(kData + 0x300), 0x42);
  int runs = 0;
  img.techOnce([&] { ++runs; });
  img.techOnce([&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

TEST_F(ExeImageTest, KeptTablesAreReadOnceAndFollowTheirImage) {
  exeImage img = make(exe);
  const auto t = img.table(kData + 0x400, 300);
  EXPECT_EQ(t.size(), 300u);
  EXPECT_EQ(img.table(kData + 0x200, 16)[15], 0x11);  // the extract's
  img.bytes(kData + 0x400, 1)[0] = 'y';
  const auto again = img.table(kData + 0x400, 300);
  EXPECT_EQ(again.data(), t.data());
  EXPECT_EQ(again[0], 'y');
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_THAT(logged[0], testing::HasSubstr("tools/exedata/reads.txt: 170400 300"));
  // A copy reads its own bytes; an image whose source is gone reads again.
  exeImage copy = img;
  EXPECT_EQ(copy.table(kData + 0x400, 300).data(), copy.bytes(kData + 0x400, 1).data());
  img.orig.reset();
  EXPECT_THROW(img.table(kData + 0x400, 300), Fatal);
}

// Reads and kept tables remember where they were served from; replacing
// the extract's ranges must not leave them on the old bytes.
TEST_F(ExeImageTest, ReadsFollowReplacedRanges) {
  setenv("STARMANTLE_NO_EXE", "1", 1);
  exeImage img = make(exe);
  EXPECT_EQ(img.u8(kData + 0x20F), 0x11);
  EXPECT_EQ(img.table(kData + 0x200, 16)[0], 0x11);
  img.starts = {kData + 0x1F0, kData + 0x20F};
  img.ranges = std::vector<Bytes>{Bytes(0x10, 0x22), Bytes(0x10, 0x33)};  // a new vector
  EXPECT_EQ(img.u8(kData + 0x20F), 0x33);
  EXPECT_EQ(img.u8(kData + 0x1FF), 0x22);
  EXPECT_THROW(img.table(kData + 0x200, 16), Fatal);  // no range holds it now
  img.starts.clear(), img.ranges.clear();
  EXPECT_THROW(img.u8(kData + 0x20F), Fatal);
}

TEST_F(ExeImageTest, SlotsFallBackToTheExecutableLikeTheExtractBuilder) {
  const std::vector<std::string> texts{"t0", "SAVE%d.GAM", "SAVE%d.GAM"};
  exeImage img = make(exe);
  // The pointer at 0x170010 names "SAVE%d.GAM": the first E string of that
  // text, which the image keeps as the slot the extract lacked.
  EXPECT_EQ(img.slotText(kData + 0x10, texts).value(), "SAVE%d.GAM");
  EXPECT_EQ(img.slot(kData + 0x10).value(), 1);
  EXPECT_EQ(img.slotText(0x192644, texts).error().text(), "E string 658 out of range at 0x192644");
  EXPECT_EQ(img.slotText(kData + 0x20, texts).error().text(),
            "no E string is stored at 0x170020: pointer at 0x170020 points outside the image "
            "(0x0)");
  // No E string of equal text: the text itself, reported once.
  exeImage other = make(exe);
  const std::vector<std::string> none{"t0"};
  EXPECT_EQ(other.slotText(kData + 0x10, none).value(), "SAVE%d.GAM");
  EXPECT_EQ(other.slotText(kData + 0x10, none).value(), "SAVE%d.GAM");
  EXPECT_FALSE(other.slot(kData + 0x10));
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1],
            "exe data: the string pointer at 0x170010 read from KYRSE2.EXE; add it to "
            "tools/exedata/reads.txt: slots 170010 1");
  setenv("STARMANTLE_NO_EXE", "1", 1);
  EXPECT_EQ(make(exe).slotText(kData + 0x10, texts).error().text(),
            "no E string is stored at 0x170010");
}

TEST_F(ExeImageTest, SlotsAndDamage) {
  exeImage img = make(exe);
  EXPECT_EQ(*img.slot(0x192644), 658);
  EXPECT_EQ(*img.slot(0x192648), 659);  // the later slot wins
  EXPECT_EQ(img.slot(0x19264C).error().text(), "no E string is stored at 0x19264c");

  EXPECT_EQ(newExeImage(Bytes{'K', 'V', 'T'}, exe, {}).error().text(),
            "exedata.bin: not the game's data");
  ASSERT_TRUE(base::writeFileAtomic(exe, Bytes(1000, 'L')));
  auto garbage = newExeImage(extract(), exe, {});
  ASSERT_TRUE(garbage);
  EXPECT_FALSE(garbage->orig);
  EXPECT_TRUE(newExeImage(exe, {}));  // the built-in extract
}

}  // namespace
}  // namespace starmantle::game
