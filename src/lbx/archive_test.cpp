/*
 * Checks the LBX reader against archives built in memory and, through the ArchiveFile fixture,
 * against files in a temporary directory. Well-formed archives come from the testkit writer, while
 * raw lays down a header and offsets without checking them, so that damaged layouts can be made.
 * Most failures are compared by their full message, so rewording an error in the reader breaks
 * these tests.
 */
#include "lbx/archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "testkit/lbx_writer.h"
#include "testkit/temp_dir.h"

namespace starmantle::lbx {
namespace {

Bytes bytesOf(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}

// A header with the given count and magic, followed by the given offsets.
Bytes raw(int count, std::uint16_t magic, std::vector<std::uint32_t> offsets, std::size_t pad = 0) {
  // The count is cut to 16 bits, so -1 is written as 0xFFFF. The header takes 8 bytes and each
  // offset 4, and pad adds the zeros that stand in for entry data.
  ByteWriter w;
  w.u16(static_cast<std::uint16_t>(count)).u16(magic).u16(0).u16(0);
  for (auto o : offsets) w.u32(o);
  w.zeros(pad);
  return w.take();
}

TEST(Archive, RoundTripsEntriesAndHeaderWords) {
  // The empty entry in the middle makes two neighbouring offsets equal, which must parse.
  const std::vector<Bytes> entries = {bytesOf({1, 2, 3}), {}, bytesOf({9})};
  auto a = Parse(testkit::lbxArchive(entries, 5, -2));
  ASSERT_TRUE(a) << a.error().text();
  EXPECT_EQ(a->Len(), 3);
  EXPECT_EQ(a->FileType, 5);
  EXPECT_EQ(a->Dummy, -2);
  for (int i = 0; i < 3; ++i) {
    auto e = a->Entry(i);
    ASSERT_TRUE(e);
    EXPECT_EQ(Bytes(e->begin(), e->end()), entries[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_EQ(a->Entry(3).error().text(), "entry 3 out of range [0,3)");
  EXPECT_EQ(a->Entry(-1).error().text(), "entry -1 out of range [0,3)");
}

TEST(Archive, ParseErrors) {
  Bytes smk = raw(0, 0xFEAD, {12});
  // Overwrites the count and the magic, so the header check would fail too; the expected text
  // proves that the video check comes first.
  std::memcpy(smk.data(), "SMK2", 4);
  Bytes smk4 = smk;
  smk4[3] = '4';
  // Each case has to get past the checks that come before the one it names. For example, two
  // entries need a table ending at byte 20, but two offsets end at 16. In the last case 8 + 8 + 16
  // bytes make a file of 0x20, and the entry ends one byte later, at 0x21.
  const struct {
    Bytes data;
    std::string want;
  } cases[] = {
      {bytesOf({1, 0, 0xAD, 0xFE, 0, 0, 0}), "file too short for an LBX header"},
      {smk, "Smacker video, not an LBX archive"},
      {smk4, "Smacker video, not an LBX archive"},
      {raw(0, 0x1234, {12}), "bad magic 0x1234"},
      {raw(510, 0xFEAD, {}), "entry count 510 out of range"},
      {raw(-1, 0xFEAD, {}), "entry count -1 out of range"},
      {raw(0, 0xFEAD, {}), "offset table truncated"},
      {raw(2, 0xFEAD, {20, 20}), "offset table truncated"},
      {raw(3, 0xFEAD, {24, 30, 28, 40}, 20), "entry 1 ends before it starts (0x1e > 0x1c)"},
      {raw(1, 0xFEAD, {16, 0x21}, 16), "last entry ends at 0x21, past the end of the file (0x20)"},
  };
  for (const auto& c : cases) {
    auto a = Parse(c.data);
    ASSERT_FALSE(a) << c.want;
    EXPECT_EQ(a.error().text(), c.want);
  }
}

TEST(Archive, EdgeLayoutsThatParse) {
  // Count 0 with any single offset, even one past the end.
  auto empty = Parse(raw(0, 0xFEAD, {0xFFFFFFFF}));
  ASSERT_TRUE(empty) << empty.error().text();
  EXPECT_EQ(empty->Len(), 0);
  EXPECT_EQ(empty->Entry(0).error().text(), "entry 0 out of range [0,0)");

  // 509 entries is the limit, and an offset table with room for them parses.
  std::vector<Bytes> many(509);
  // The 509 entries are all empty, so this exercises the count limit and a table of 510 offsets,
  // not the data.
  auto full = Parse(testkit::lbxArchive(many));
  ASSERT_TRUE(full) << full.error().text();
  EXPECT_EQ(full->Len(), 509);
  EXPECT_TRUE(full->Entry(508)->empty());

  // The last offset may equal the file's length.
  auto exact = Parse(raw(1, 0xFEAD, {16, 20}, 4));
  // The file is 8 + 8 + 4 = 20 bytes long, just where the entry ends.
  ASSERT_TRUE(exact) << exact.error().text();
  EXPECT_EQ(exact->Entry(0)->size(), 4u);
}

TEST(Archive, RecordTables) {
  const Bytes records = bytesOf({1, 2, 3, 4, 5, 6});
  Bytes overrun = bytesOf({3, 0, 10, 0});
  // The header asks for 3 * 10 = 30 bytes, and 33 - 4 leaves 29, so the table is one byte short.
  overrun.resize(33);
  Bytes withTail = testkit::lbxTable(2, 3, records);
  withTail.push_back(0xEE);
  auto a =
      Parse(testkit::lbxArchive({withTail, bytesOf({0, 0, 7, 0}), bytesOf({1, 0, 1}), overrun}));
  ASSERT_TRUE(a);

  auto t = a->Table(0);
  ASSERT_TRUE(t) << t.error().text();
  EXPECT_EQ(t->Count, 2);
  EXPECT_EQ(t->Size, 3);
  // Equality also shows that the trailing 0xEE was left out of the view.
  EXPECT_EQ(Bytes(t->Data.begin(), t->Data.end()), records);

  auto e = a->Table(1);
  // Zero records of 7 bytes need no data, so the 4-byte header alone is a valid table.
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Count, 0);
  EXPECT_TRUE(e->Data.empty());

  EXPECT_EQ(a->Table(2).error().text(), "entry 2 too short for a record table");
  EXPECT_EQ(a->Table(3).error().text(), "entry 3: 3 records of 10 bytes overrun its 33 bytes");
  EXPECT_EQ(a->Table(4).error().text(), "entry 4 out of range [0,4)");
}

// Gives each test its own temporary directory, held from SetUp until TearDown drops it.
class ArchiveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = std::make_unique<testkit::TempDir>("lbx_test");
    dir_ = tmp_->path();
  }
  void TearDown() override { tmp_.reset(); }
  std::unique_ptr<testkit::TempDir> tmp_;
  std::filesystem::path write(const std::string& name, const Bytes& b) {
    auto p = dir_ / name;
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // a test opens the path.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return p;
  }
  std::filesystem::path dir_;
};

TEST_F(ArchiveFile, OpenWrapsParseErrorsWithThePath) {
  auto good = write("GOOD.LBX", testkit::lbxArchive({bytesOf({4, 5})}));
  auto a = Open(good);
  ASSERT_TRUE(a) << a.error().text();
  EXPECT_EQ(a->Entry(0)->size(), 2u);

  auto bad = write("BAD.LBX", raw(0, 0x1111, {12}));
  EXPECT_EQ(Open(bad).error().text(), bad.string() + ": bad magic 0x1111");
  EXPECT_FALSE(Open(dir_ / "MISSING.LBX"));
}

TEST_F(ArchiveFile, ReadEntryReadsOneEntryFromDisk) {
  auto p = write("MUSIC.LBX", testkit::lbxArchive({bytesOf({1}), bytesOf({2, 3, 4})}));
  auto e = ReadEntry(p, 1);
  ASSERT_TRUE(e) << e.error().text();
  EXPECT_EQ(*e, bytesOf({2, 3, 4}));

  // One past the last index and one below the first.
  for (int i : {2, -1}) {
    EXPECT_EQ(ReadEntry(p, i).error().text(), p.string() + ": no entry " + std::to_string(i));
  }
  auto wrongMagic = write("WRONG.LBX", raw(1, 0x1111, {16, 16}));
  EXPECT_EQ(ReadEntry(wrongMagic, 0).error().text(), wrongMagic.string() + ": no entry 0");

  auto backwards = write("BACK.LBX", raw(1, 0xFEAD, {16, 12}));
  EXPECT_EQ(ReadEntry(backwards, 0).error().text(),
            backwards.string() + ": entry 0 ends before it starts");

  // A damaged offset past the end is a read error, not a huge allocation.
  auto cut = write("CUT.LBX", raw(1, 0xFEAD, {16, 0xFFFFFFF0}));
  EXPECT_FALSE(ReadEntry(cut, 0));
  // Two bytes cannot fill the 8-byte header, so the very first read fails.
  EXPECT_FALSE(ReadEntry(write("TINY.LBX", bytesOf({1, 0})), 0));
  EXPECT_FALSE(ReadEntry(dir_ / "MISSING.LBX", 0));
}

}  // namespace
}  // namespace starmantle::lbx
