/*
 * Exercises reading, atomic writing and name look-up on real files in a temporary directory.
 * Contents, permissions and directory entries are inspected after the calls, so leftovers of a
 * write show up as well as wrong bytes.
 */
#include "base/files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testkit/temp_dir.h"

namespace starmantle::base {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  testkit::TempDir tmp_{"files"};
  // Members are initialised in declaration order, so tmp_ must stay above the path taken from it.
  fs::path dir_ = tmp_.path();
};

TEST_F(FilesTest, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
  fs::path p = dir_ / "SAVE1.GAM";
  ASSERT_TRUE(writeFileAtomic(p, Bytes{1, 2, 3}).has_value());
  ASSERT_TRUE(writeFileAtomic(p, Bytes{9, 8}).has_value());
  EXPECT_EQ(readFile(p).value(), (Bytes{9, 8}));
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  // Two writes have gone to one name, so a temporary file left by either would raise the count
  // above 1.
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(FilesTest, FailedWriteKeepsTheOldFile) {
  fs::path p = dir_ / "ZEL.SET";
  ASSERT_TRUE(writeFileAtomic(p, Bytes{5}).has_value());
  // A directory in the way of the rename makes the write fail.
  fs::path blocked = dir_ / "sub";
  fs::create_directories(blocked / "x");
  // The temporary file is written in full here and only the rename fails, because a file cannot
  // replace a directory.
  EXPECT_FALSE(writeFileAtomic(blocked, Bytes{1}).has_value());
  // The parent directory is absent, so this call already fails when it creates the temporary file.
  EXPECT_FALSE(writeFileAtomic(dir_ / "missing" / "f", Bytes{1}).has_value());
  EXPECT_EQ(readFile(p).value(), (Bytes{5}));
}

TEST_F(FilesTest, ReadFileErrorsAndLimit) {
  EXPECT_FALSE(readFile(dir_ / "nope").has_value());
  fs::path p = dir_ / "big";
  ASSERT_TRUE(writeFileAtomic(p, Bytes(100, 0)).has_value());
  // The limit is inclusive: 100 bytes are refused at 99 and read at 100.
  EXPECT_FALSE(readFile(p, 99).has_value());
  EXPECT_EQ(readFile(p, 100).value().size(), 100u);
  // A head is read whatever the file's size, and is short for a short file.
  EXPECT_EQ(readFileHead(p, 46).value().size(), 46u);
  EXPECT_EQ(readFileHead(p, 200).value().size(), 100u);
  EXPECT_FALSE(readFileHead(dir_ / "nope", 46).has_value());
}

TEST_F(FilesTest, FindsNamesIgnoringCaseButOnlyBareOnes) {
  std::ofstream(dir_ / "fonts.lbx") << "x";
  // The result carries the name as stored on disk, not the spelling that was asked for.
  EXPECT_EQ(findCaseInsensitive(dir_, "FONTS.LBX").value().filename(), "fonts.lbx");
  EXPECT_FALSE(findCaseInsensitive(dir_, "MISSING.LBX").has_value());
  for (const char* bad : {"", ".", "..", "../fonts.lbx", "a/b", "a\\b", "c:x"}) {
    EXPECT_FALSE(isBareName(bad)) << bad;
    EXPECT_FALSE(findCaseInsensitive(dir_, bad).has_value()) << bad;
  }
  EXPECT_TRUE(isBareName("SAVE10.GAM"));
}

}  // namespace
}  // namespace starmantle::base
