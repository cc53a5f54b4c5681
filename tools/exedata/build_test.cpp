/*
 * Runs the extract builder on a small synthetic executable and on the project's real reads list.
 * The first two tests go the tool's whole way, from reads text and a made-up string archive to
 * buildExtract; one then opens the result as the game does and reads values back, the other feeds
 * in broken input and compares messages. The last test builds nothing: it compares the address
 * ranges of the reads list with those of the fake game's table, in both directions. The tests
 * share helpers but no state.
 */
#include "build.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "base/files.h"
#include "fakegame/classic.h"
#include "game/core/exe_image.h"
#include "testkit/lbx_writer.h"
#include "testkit/le_writer.h"

namespace starmantle::exedatatool {
namespace {

constexpr std::uint32_t kData = 0x180000;

// A data object with a table at 0x180020, two texts, and a table of two
// string pointers at 0x180010 fixed up to the texts.
le::Flat syntheticImage() {
  // Bytes 0x20 to 0x3f hold 1 to 32, so a value read back tells its own address: the four bytes at
  // 0x30 are 0x11 to 0x14. The zeros elsewhere end the two texts.
  Bytes data(4096, 0);
  for (int k = 0; k < 32; ++k) data[0x20 + k] = static_cast<std::uint8_t>(k + 1);
  const std::string a = "Veydrans", b = "Starwisp";
  std::copy(a.begin(), a.end(), data.begin() + 0x100);
  std::copy(b.begin(), b.end(), data.begin() + 0x200);
  testkit::LeSpec s;
  s.objects.push_back(testkit::LeObject{kData, 0x1000, {data}});
  // The pointers themselves are left zero in data; the fixups supply them when the image is
  // relocated, 0x180100 at 0x180010 and 0x180200 at 0x180014.
  s.fixups.push_back(testkit::LeFixup{.va = kData + 0x10, .targetObj = 1, .targetOff = 0x100});
  s.fixups.push_back(testkit::LeFixup{.va = kData + 0x14, .targetObj = 1, .targetOff = 0x200});
  auto flat = game::relocated(testkit::writeLe(s));
  EXPECT_TRUE(flat) << flat.error().text();
  return std::move(*flat);
}

// Builds an archive in which the given numbers hold the given texts and the rest of the 812 are
// empty. An empty text still adds its zero, which keeps the numbers after it in place.
Bytes estringsLbx(const std::vector<std::pair<int, std::string>>& texts) {
  std::vector<std::string> all(812);
  for (const auto& [n, t] : texts) all[n] = t;
  Bytes record;
  for (const auto& t : all) {
    record.insert(record.end(), t.begin(), t.end());
    record.push_back(0);
  }
  // The texts go in as one single record, since eStringTable reads no further than the first
  // record's size.
  return testkit::lbxArchive(
      {testkit::lbxTable(1, static_cast<std::uint16_t>(record.size()), record)});
}

TEST(ExedataTool, BuildsAnExtractThatServesWithoutFallback) {
  // The list has one of each kind of line, an address with and without 0x, and an overlap. The
  // pointer at 0x180014 is named twice, as a slot and as a text, so it must come out both as a
  // number and as readable bytes.
  auto reads = parseReads(
      "# comment\n"
      "180020 8\n"
      "180024 8   # overlaps the line above\n"
      "0x180030 4\n"
      "180100 9\n"
      "slots 180010 2\n"
      "text 180014\n");
  ASSERT_TRUE(reads) << reads.error().text();
  // The text at 658 stands again at 700, so that the slot check below shows which of two equal
  // texts is chosen.
  auto texts = eStringTable(estringsLbx({{658, "Veydrans"}, {659, "Starwisp"}, {700, "Veydrans"}}));
  ASSERT_TRUE(texts) << texts.error().text();
  ASSERT_EQ(texts->size(), 812u);
  auto built = buildExtract(syntheticImage(), *reads, *texts);
  ASSERT_TRUE(built) << built.error().text();
  // The pointer at 0x180014; 0x180020..0x18002c merged; 0x180030; the
  // text at 0x180100; the pointed text at 0x180200.
  EXPECT_EQ(built->ranges, 5u);
  EXPECT_EQ(built->slots, 2u);
  EXPECT_TRUE(built->warnings.empty());

  std::vector<std::string> logged;
  // The path names no executable, so the values read below have to come from the extract; the log
  // must stay empty as well.
  auto img = game::newExeImage(built->extract, "/nonexistent/KYRSE2.EXE",
                               [&](std::string_view m) { logged.emplace_back(m); });
  ASSERT_TRUE(img) << img.error().text();
  EXPECT_EQ(img->u32(kData + 0x20), 0x04030201u);
  EXPECT_EQ(img->u32(kData + 0x28), 0x0C0B0A09u);
  EXPECT_EQ(img->u32(kData + 0x30), 0x14131211u);
  EXPECT_EQ(img->cstring(kData + 0x100), "Veydrans");
  // Follows the pointer by hand: its 4 bytes and the text it leads to were both brought in by the
  // text line.
  EXPECT_EQ(img->cstring(img->u32(kData + 0x14)), "Starwisp");
  EXPECT_EQ(*img->slot(kData + 0x10), 658);  // the first E string with the text
  EXPECT_EQ(*img->slot(kData + 0x14), 659);
  EXPECT_TRUE(logged.empty());
  EXPECT_THROW(img->bytes(kData + 0x2C, 8), Fatal);  // spans two ranges
}

TEST(ExedataTool, BadInputIsReported) {
  EXPECT_EQ(parseReads("180020\n").error().text(),
            "reads.txt line 1: want \"ADDR LEN\" or \"slots ADDR COUNT\"");
  EXPECT_FALSE(parseReads("18002g 4\n"));
  EXPECT_FALSE(parseReads("180020 0\n"));
  EXPECT_EQ(parseReads("text\n").error().text(), "reads.txt line 1: want \"text ADDR\"");
  // The object ends at 0x181000, so a pointer at 0x180ffe has 2 of its 4 bytes inside.
  EXPECT_FALSE(buildExtract(syntheticImage(), *parseReads("text 180ffe\n"), {}));
  const le::Flat image = syntheticImage();
  auto far = buildExtract(image, *parseReads("\n\n180ffe 4\n"), {});
  EXPECT_EQ(far.error().text(),
            "reads.txt line 3: 4 bytes at 0x180ffe are not in the executable's image");
  // Slot tables without E strings fail as a whole, whereas one unmatched pointer, as in the next
  // case, costs a warning and leaves the other slot in place.
  EXPECT_FALSE(buildExtract(image, *parseReads("slots 180010 2\n"), {}));
  auto texts = eStringTable(estringsLbx({{658, "Veydrans"}}));
  auto built = buildExtract(image, *parseReads("slots 180010 2\n"), *texts);
  ASSERT_TRUE(built);
  EXPECT_EQ(built->slots, 1u);
  EXPECT_THAT(built->warnings,
              testing::ElementsAre("no E string holds the text at 0x180200 (pointer at 0x180014)"));
  EXPECT_FALSE(eStringTable(Bytes(10, 0)));
}

// reads.txt is what an extract is built from, and tools/fakegame's classic
// table is what every end-to-end run reads: each must hold what the other
// names, so that an extract built from reads.txt serves every read the fake
// game exercises, and the fake game holds a value for every listed read.
TEST(ExedataTool, ReadsTxtAndTheFakeGameNameTheSameAddresses) {
  auto file = base::readFile(STARMANTLE_READS_TXT);
  ASSERT_TRUE(file) << file.error().text();
  auto reads =
      parseReads(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  ASSERT_TRUE(reads) << reads.error().text();
  using fakegame::Role;
  const auto& table = fakegame::classicTable();

  using Span = std::pair<std::uint64_t, std::uint64_t>;  // [first, end)
  // The first byte of [a, a + n) that no span holds.
  auto firstMissing = [](std::vector<Span> spans, std::uint64_t a,
                         std::uint64_t n) -> std::optional<std::uint64_t> {
    const std::uint64_t end = a + n;
    // Sorting lets one pass suffice: a moves to the end of each span that holds it and stops at
    // the first gap. With spans [0, 4) and [4, 8), a = 2 and n = 5, a goes to 4, then 8, which is
    // past the end 7, so nothing is missing.
    std::sort(spans.begin(), spans.end());
    for (const auto& [first, last] : spans) {
      if (first <= a && a < last) a = last;
    }
    if (a >= end) return std::nullopt;
    return a;
  };
  std::vector<Span> listed, listedSlots, fake, fakeSlots;
  for (const auto& r : reads->ranges) listed.emplace_back(r.address, r.address + r.length);
  // Just the pointer's 4 bytes are listed, because the address of its text can be known only from
  // an image.
  for (const auto& t : reads->pointedTexts) listed.emplace_back(t.address, t.address + 4);
  for (const auto& t : reads->slotTables)
    listedSlots.emplace_back(t.address, t.address + 4 * std::uint64_t{t.length});
  for (const auto& v : table) {
    if (v.role == Role::Read) fake.emplace_back(v.address, v.address + v.bytes.size());
    if (v.role == Role::Slots) fakeSlots.emplace_back(v.address, v.address + v.bytes.size());
  }

  for (const auto& v : table) {
    const std::size_t n = v.bytes.size();
    if (v.role == Role::Read) {
      // Tested over the row's full length, and adjoining lines of reads.txt may cover it together.
      if (auto m = firstMissing(listed, v.address, n)) {
        ADD_FAILURE() << fmt::format(
            "{:#x} ({}) is missing from tools/exedata/reads.txt: tools/fakegame/classic.cpp "
            "holds {} bytes at {:#x}; add the line \"{:x} {}\"",
            *m, v.meaning, n, v.address, v.address, n);
      }
    } else if (v.role == Role::Slots) {
      if (auto m = firstMissing(listedSlots, v.address, n)) {
        ADD_FAILURE() << fmt::format(
            "the string pointer at {:#x} ({}) is missing from tools/exedata/reads.txt; add the "
            "line \"slots {:x} {}\"",
            *m, v.meaning, v.address, n / 4);
      }
    }
  }
  for (const auto& r : reads->ranges) {
    // One byte is enough here, so a listed range may be longer than the fake row at its address.
    if (firstMissing(fake, r.address, 1)) {
      ADD_FAILURE() << fmt::format(
          "{:#x} (tools/exedata/reads.txt line {}) is missing from tools/fakegame/classic.cpp; "
          "add a row of plausible invented values to classicTable()",
          r.address, r.line);
    }
  }
  for (const auto& t : reads->pointedTexts) {
    if (firstMissing(fake, t.address, 4)) {
      ADD_FAILURE() << fmt::format(
          "the text pointer at {:#x} (tools/exedata/reads.txt line {}) is missing from "
          "tools/fakegame/classic.cpp",
          t.address, t.line);
    }
  }
  for (const auto& t : reads->slotTables) {
    // The whole table is tested, and the message names the first pointer address not covered,
    // which may lie in the middle of the table.
    if (auto m = firstMissing(fakeSlots, t.address, 4 * std::uint64_t{t.length})) {
      ADD_FAILURE() << fmt::format(
          "the string pointer at {:#x} (tools/exedata/reads.txt line {}) is missing from "
          "tools/fakegame/classic.cpp; add its table with stringTable()",
          *m, t.line);
    }
  }
}

}  // namespace
}  // namespace starmantle::exedatatool
