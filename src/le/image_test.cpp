/*
 * Checks the LE loader against small images that testkit's writer builds in memory. The usual path
 * is to alter a copy of the twoObjects spec, or of its written bytes, parse the result and follow
 * it through BuildFlat, EachFixup, Relocate or SettleDataPage. Relocate patches the flat copy that
 * BuildFlat lays out, so the flat image has to be built first. The data page tests rest on one
 * property of the written files: before relocation a fixup site holds its own target offset.
 * Damage tests compare error texts, so a reworded message breaks them.
 */
#include "le/image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testkit/le_writer.h"

namespace starmantle::le {
namespace {

using testkit::LeFixup;
using testkit::LeObject;
using testkit::LeSpec;

constexpr std::uint32_t kCode = 0x10000;
constexpr std::uint32_t kData = 0x20000;

Bytes page(std::uint8_t fill) { return Bytes(4096, fill); }

// A code object of one page and a data object of two pages, with 32-bit
// internal fixups from data into data (targets at or above 4096, as the
// data-pages derivation wants them).
LeSpec twoObjects() {
  LeSpec s;
  s.objects.push_back(LeObject{kCode, 0x1000, {page(0x90)}});
  s.objects.push_back(LeObject{kData, 0x1800, {page(0), page(0)}});
  for (std::uint32_t k = 0; k < 8; ++k) {
    s.fixups.push_back(
        LeFixup{.va = kData + 0x10 + 8 * k, .targetObj = 2, .targetOff = 0x1100 + 0x10 * k});
  }
  // The ninth fixup sits on the code page, so page 0 has one record, page 1 has eight and page 2
  // has none. The counts of 9 in later tests come from here.
  s.fixups.push_back(LeFixup{.va = kCode + 4, .targetObj = 2, .targetOff = 0x1234});
  return s;
}

Image parse(const Bytes& b) {
  auto img = Image::Parse(b);
  // ADD_FAILURE is used because a fatal ASSERT cannot stand in a function that returns a value.
  // The test is marked as failed and the caller carries on with an empty Image.
  if (!img) ADD_FAILURE() << img.error().text();
  return img ? std::move(*img) : Image{};
}

std::uint32_t u32In(const Flat& f, std::uint32_t a) { return base::loadU32(f.At(a)->data()); }

TEST(LeHeader, ImplausibleHeadersAreNotFound) {
  const Bytes good = testkit::writeLe(twoObjects());
  struct Case {
    const char* name;
    std::size_t off;  // in the header
    std::uint32_t value;
    int width;
  };
  const Case cases[] = {
      {"byte order 1", 2, 1, 1},    {"page size 1024", 40, 1024, 4}, {"no pages", 20, 0, 4},
      {"cpu 5", 8, 5, 2},           {"65 objects", 68, 65, 4},       {"object map", 72, 999, 4},
      {"object table", 64, 100, 4},
  };
  for (const auto& c : cases) {
    Bytes b = good;
    // Writes the value low byte first, as the format stores it: 999 is 0x3E7, so E7 03 00 00 goes
    // to header offset 72. The added 0x80 is where the writer puts this header, which the last
    // check of the test confirms.
    for (int k = 0; k < c.width; ++k)
      b[0x80 + c.off + k] = static_cast<std::uint8_t>(c.value >> (8 * k));
    auto r = FindHeader(b);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().text(), "no plausible LE header found");
  }
  EXPECT_FALSE(FindHeader(Bytes(175, 0)));
  EXPECT_EQ(*FindHeader(good), 0x80u);
}

TEST(LeHeader, TablesAndPagesAreRelativeToTheHeader) {
  for (std::uint32_t at : {0u, 0x80u, 0x1235u}) {
    LeSpec s = twoObjects();
    s.headerAt = at;
    s.objects[0].pages[0][9] = 0x5A;
    Image img = parse(testkit::writeLe(s));
    EXPECT_EQ(img.Header.FileOff, at);
    ASSERT_EQ(img.Objects.size(), 2u);
    EXPECT_EQ(img.Objects[1].Index, 2);
    EXPECT_EQ(img.Objects[1].MappedSz, 8192u);
    EXPECT_THAT(img.PageVA, testing::ElementsAre(kCode, kData, kData + 4096));
    auto flat = img.BuildFlat();
    ASSERT_TRUE(flat) << flat.error().text();
    EXPECT_EQ(flat->Base, kCode);
    // The image runs from 0x10000 to the end of the data object's second page at 0x22000, with the
    // gap between the objects included.
    EXPECT_EQ(flat->Data.size(), 0x12000u);
    EXPECT_EQ((*flat->At(kCode + 9))[0], 0x5A);
    EXPECT_EQ(u32In(*flat, kData + 0x10), 0x1100u);  // unrelocated: the target offset
    EXPECT_FALSE(flat->At(kCode - 1));
    EXPECT_FALSE(flat->At(kCode + 0x12000));
  }
}

TEST(LeHeader, DamagedTablesAreErrors) {
  testkit::LeLayout lay;
  const Bytes good = testkit::writeLe(twoObjects(), &lay);

  Bytes b = good;
  b[lay.objTab + 12] = 0;  // object 1's first page: 0 wraps to a huge index
  EXPECT_EQ(Image::Parse(b).error().text(), "object 1 page map range out of bounds");

  b = good;
  // An object table entry takes 24 bytes, so 30 bytes leave entry 1 whole and cut entry 2 after
  // its first 6.
  b.resize(lay.objTab + 30);
  EXPECT_EQ(Image::Parse(b).error().text(), "object table entry 2 out of bounds");

  b = good;
  // The page map follows the two object entries (48 bytes). Its entries take 4 bytes and count
  // from 0, so 6 bytes hold entry 0 and half of entry 1.
  b.resize(lay.objTab + 48 + 6);
  EXPECT_EQ(Image::Parse(b).error().text(), "page map entry 1 out of bounds");

  b = good;
  b.resize(b.size() - 1);
  EXPECT_EQ(parse(b).BuildFlat().error().text(),
            fmt::format("page 2 data at {:#x} runs past end of file", lay.dataPages + 8192));

  Image img = parse(good);
  // Alters the parsed header, not the file: EachFixup takes the table's place from Header when it
  // is called.
  img.Header.FPageTab = static_cast<std::uint32_t>(good.size());
  EXPECT_EQ(img.EachFixup([](const Fixup&) { return true; }).error().text(),
            "fixup page table out of bounds");

  b = good;
  // Entry n + 1 of this table ends the records of page n, so entry 3 closes page 2.
  b[lay.fixupPages + 4 * 3] = 0xFF;  // the end of page 2's records
  b[lay.fixupPages + 4 * 3 + 1] = 0xFF;
  int seen = 0;
  auto r = parse(b).EachFixup([&](const Fixup&) { return ++seen, true; });
  EXPECT_EQ(r.error().text(), "fixup records for page 2 out of bounds");
  EXPECT_EQ(seen, 9);  // pages 0 and 1 were walked first

  LeSpec far = twoObjects();
  far.objects[1].base = kData;
  far.objects[1].vsize = 0x800;  // its second page lies past the image's end
  EXPECT_EQ(parse(testkit::writeLe(far)).BuildFlat().error().text(),
            "page 2 maps outside the flat image");
}

TEST(LeHeader, PagesWithoutDataStayZero) {
  LeSpec s = twoObjects();
  s.objects[1].pages[1] = page(0xEE);
  s.fixups.clear();
  s.pageFlags[2] = 1;
  auto flat = parse(testkit::writeLe(s)).BuildFlat();
  ASSERT_TRUE(flat);
  EXPECT_EQ((*flat->At(kData + 4096))[0], 0);
  EXPECT_EQ((*flat->At(kData + 8191))[0], 0);
}

TEST(LeFixups, SourceListsCutRecordsAndEarlyStop) {
  LeSpec s;
  s.objects.push_back(LeObject{kData, 0x2000, {page(0), page(0)}});
  // One record with three source offsets comes out as three fixups with the same target. The
  // offsets are signed: -2 gives kData - 2, a site that begins before its page.
  s.fixups.push_back(LeFixup{
      .va = kData, .targetObj = 1, .targetOff = 0x40, .list = std::vector<std::int16_t>{4, 8, -2}});
  s.fixups.push_back(
      LeFixup{.va = kData, .targetObj = 1, .targetOff = 0x44, .list = std::vector<std::int16_t>{}});
  // A cut-off record: source byte, flags and half its source offset.
  s.fixups.push_back(LeFixup{.va = kData + 4096, .raw = {0x07, 0x10, 0x05}});
  Image img = parse(testkit::writeLe(s));
  std::vector<Fixup> seen;
  ASSERT_TRUE(img.EachFixup([&](const Fixup& f) { return seen.push_back(f), true; }));
  ASSERT_EQ(seen.size(), 4u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(seen[k].TargetOff, 0x40u);
    EXPECT_EQ(seen[k].SrcCount, 3);
    EXPECT_EQ(seen[k].TargetOffSize, 4);
  }
  EXPECT_EQ(seen[0].VA, kData + 4);
  EXPECT_EQ(seen[2].VA, kData - 2);
  EXPECT_EQ(seen[3].VA, kData + 4096);  // offset cut off: read as 0
  EXPECT_EQ(seen[3].Obj, 0);
  EXPECT_EQ(seen[3].SrcType, 7);

  int calls = 0;
  // A callback that returns false ends the walk, and that counts as success, not as an error.
  EXPECT_TRUE(img.EachFixup([&](const Fixup&) { return ++calls, false; }));
  EXPECT_EQ(calls, 1);
}

TEST(LeFixups, RelocateWritesEachSourceType) {
  LeSpec s;
  s.objects.push_back(LeObject{kCode, 0x1000, {page(0)}});
  s.objects.push_back(LeObject{kData, 0x1000, {page(0)}});
  auto fx = [](std::uint32_t va, std::uint8_t type, std::uint32_t off) {
    return LeFixup{.va = va, .srcType = type, .targetObj = 2, .targetOff = off};
  };
  // The site at kData + 0xFFE has two bytes left before the image ends at 0x21000, so its
  // four-byte write does not fit and is counted in OutOfRange.
  s.fixups = {
      fx(kCode + 0x00, 7, 0x10), fx(kCode + 0x10, 6, 0x20), fx(kCode + 0x20, 8, 0x30),
      fx(kCode + 0x30, 5, 0x40), fx(kCode + 0x40, 0, 0x50), fx(kCode + 0x50, 3, 0x60),
      fx(kCode + 0x60, 2, 0),    fx(kCode + 0x70, 0x0F, 1), fx(kData + 0xFFE, 7, 0x70),
      fx(kCode + 0x80, 7, 0x80),
  };
  // back() is still the fixup at kCode + 0x80 here, so this must come before the next push_back.
  // The file has no object 9.
  s.fixups.back().targetObj = 9;
  s.fixups.push_back(LeFixup{.va = kCode + 0x90, .targetObj = 2, .targetOff = 0x10, .additive = 5});
  s.fixups.push_back(
      LeFixup{.va = kCode + 0xA0, .raw = {0x07, 0x01, 0xA0, 0x00, 0x01, 0x02, 0x00}});
  Image img = parse(testkit::writeLe(s));
  auto flat = img.BuildFlat();
  ASSERT_TRUE(flat);
  auto st = img.Relocate(*flat);
  ASSERT_TRUE(st) << st.error().text();
  EXPECT_EQ(u32In(*flat, kCode + 0x00), kData + 0x10);
  EXPECT_EQ(u32In(*flat, kCode + 0x10), kData + 0x20);
  // Relative to the end of the four-byte field: 0x20030 - 0x10020 - 4 = 0x1000C.
  EXPECT_EQ(u32In(*flat, kCode + 0x20), kData + 0x30 - (kCode + 0x20) - 4);
  EXPECT_EQ(base::loadU16(flat->At(kCode + 0x30)->data()), (kData + 0x40) & 0xFFFF);
  EXPECT_EQ((*flat->At(kCode + 0x40))[0], 0x50);
  EXPECT_EQ(base::loadU16(flat->At(kCode + 0x50)->data()), (kData + 0x60) & 0xFFFF);
  EXPECT_EQ(u32In(*flat, kCode + 0x90), kData + 0x15);
  EXPECT_EQ(st->Records, 12);
  EXPECT_EQ(st->Applied, 7);
  EXPECT_EQ(st->OutOfRange, 1);
  EXPECT_EQ(st->BySrcType[7], 5);
  // The two selector half entries belong to records that are also counted in Applied: the offset
  // was written and the selector left out. So 7 applied, 1 out of range and 6 skipped make 14, not
  // 12.
  EXPECT_THAT(st->Skipped, testing::UnorderedElementsAre(testing::Pair("16:32 selector half", 1),
                                                         testing::Pair("16:16 selector half", 1),
                                                         testing::Pair("selector-only", 1),
                                                         testing::Pair("src type 0x0f", 1),
                                                         testing::Pair("unknown target object", 1),
                                                         testing::Pair("import by ordinal", 1)));
  EXPECT_EQ(st->Sources.size(), 10u);
  EXPECT_EQ(st->Targets[kData + 0x10], 1);
}

TEST(LeDataPage, HeaderValueThatValidatesIsKept) {
  Image img = parse(testkit::writeLe(twoObjects()));
  const std::uint32_t before = img.Header.DataPage;
  auto line = img.SettleDataPage();
  ASSERT_TRUE(line) << line.error().text();
  EXPECT_EQ(*line, "from the header field, 100.0% of 9 fixup sites hold their own target offset");
  EXPECT_EQ(img.Header.DataPage, before);
}

TEST(LeDataPage, WrongHeaderValueIsDerivedFromTheFile) {
  for (std::int64_t error : {std::int64_t{-0x40}, std::int64_t{0x80}}) {
    LeSpec s = twoObjects();
    s.dataPageError = error;
    s.trailing = 0x100;
    testkit::LeLayout lay;
    Image img = parse(testkit::writeLe(s, &lay));
    auto line = img.SettleDataPage();
    ASSERT_TRUE(line) << line.error().text();
    // The layout gives file offsets, while the header field counts from the header.
    const std::uint32_t truth = lay.dataPages - lay.headerAt;
    EXPECT_EQ(img.Header.DataPage, truth);
    EXPECT_EQ(*line, fmt::format(
                         "derived from file contents on 9 agreeing samples; the header said {:#x}, "
                         "off by {:+#x}. 100.0% of 9 fixup sites hold their own target offset",
                         truth + error, error));
    auto flat = img.BuildFlat();
    ASSERT_TRUE(img.Relocate(*flat));
    EXPECT_EQ(u32In(*flat, kData + 0x10), kData + 0x1100);
  }
}

TEST(LeDataPage, NothingToCheckOrNothingToDeriveFrom) {
  LeSpec s = twoObjects();
  s.fixups.clear();
  Image img = parse(testkit::writeLe(s));
  // Without fixups nothing speaks against the header's value, so the result is a success with a
  // note.
  EXPECT_EQ(*img.SettleDataPage(), "no 32-bit fixups to check the data page offset against");

  s = twoObjects();
  for (auto& f : s.fixups) f.targetOff &= 0xFFF;  // no samples at or above 4096
  // The wrong header value is needed to reach the derivation, since a value that validates is
  // kept.
  s.dataPageError = -0x40;
  img = parse(testkit::writeLe(s));
  const std::uint32_t header = img.Header.DataPage;
  auto r = img.SettleDataPage();
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().text(),
              testing::StartsWith(
                  fmt::format("data page offset {:#x} fails validation (0 of 9 sites)", header)));
  EXPECT_THAT(r.error().text(),
              testing::EndsWith("could not be derived: no fixup target values found in the file"));
}

}  // namespace
}  // namespace starmantle::le
