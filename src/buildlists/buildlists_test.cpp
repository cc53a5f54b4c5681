/*
 * Checks the parser on literal texts, the built-in defaults against their expected orders, and the
 * reader on real folders. The parser tests come first because the tests of the defaults use the
 * parser to turn each text into comparable operations. The reader tests each make a temporary game
 * directory, arrange its "buildlists" entry, and then look at both the returned text and what is
 * on disk.
 */
#include "buildlists/buildlists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "testkit/temp_dir.h"

namespace starmantle::buildlists {
namespace {

// These three helpers build the expected operations. Fields they don't set keep their defaults, so
// comparing with == also catches a parser that fills in a field too many.
blOp product(int code) { return blOp{.product = static_cast<std::int16_t>(code)}; }
blOp mode(int m) { return blOp{.mode = m, .isMode = true}; }
blOp command(std::string c) { return blOp{.cmd = std::move(c)}; }

TEST(ParseBuildList, Words) {
  struct Case {
    std::string text;
    std::vector<blOp> ops;
  };
  // In the fourth case "stop" ends the whole list and not just its line: only "housing" (-3)
  // remains, and neither the unknown word nor "spy" has any effect.
  const std::vector<Case> cases = {
      {"", {}},
      {"# only a comment\n\n   \n\t# another\n", {}},
      {"stop housing", {}},
      {"housing\nstop frobnicate\nspy", {product(-3)}},
      {"DESIGN1 Design1 design1", {product(-50), product(-50), product(-50)}},
      {"housing#trade_goods\r\nspy\r\n", {product(-3), product(-7)}},
      {" prepend\tcolony_base  repeat\n", {mode(1), product(11), product(-10)}},
      {"merge append prepend", {mode(2), mode(0), mode(1)}},
      {"buy buy10% BUY50% buy75% unbuy clear clear_refits",
       {command("buy"), command("buy10%"), command("buy50%"), command("buy75%"), command("unbuy"),
        command("clear"), command("clear_refits")}},
      {"alien_control_center artificial_planet freighter_fleet transport outpost_ship",
       {product(1), product(48), product(-15), product(-11), product(-17)}},
      {"android_farmer android_worker android_scientist trade_goods design6",
       {product(-4), product(-5), product(-6), product(-2), product(-55)}},
  };
  for (const Case& c : cases) {
    auto ops = parseBuildList(c.text);
    ASSERT_TRUE(ops) << c.text << ": " << ops.error().text();
    EXPECT_EQ(*ops, c.ops) << c.text;
  }
}

TEST(ParseBuildList, UnknownWordIsTheErrorLowerCased) {
  struct Case {
    std::string text;
    std::string word;
  };
  // A comma is no separator, so it stays part of the word "housing," and makes it unknown. A word
  // of 100 letters comes back cut to 40.
  const std::vector<Case> cases = {
      {"housing frobnicate", "frobnicate"},
      {"housing\nFrobNicate spy", "frobnicate"},
      {"hous", "hous"},  // no abbreviations
      {"housing, spy", "housing,"},
      {std::string(100, 'X'), std::string(kMaxErrorWord, 'x')},
      {"design7", "design7"},
  };
  for (const Case& c : cases) {
    auto ops = parseBuildList(c.text);
    ASSERT_FALSE(ops) << c.text;
    EXPECT_EQ(ops.error().text(), c.word);
  }
}

TEST(DefaultBuildLists, EveryFileParsesToItsOrders) {
  // Row i belongs to kFileNames[i], so "BUILD1.CFG" is row 2: prepend, then design1 (-50). Row 0
  // only holds the place of the main list, whose orders the next test checks.
  const std::vector<std::vector<blOp>> want = {
      {},  // BUILD.CFG, below
      {command("clear")},
      {mode(1), product(-50)},
      {mode(1), product(-51)},
      {mode(1), product(-52)},
      {mode(1), product(-53)},
      {mode(1), product(-54)},
      {mode(1), product(-55)},
      {mode(1), product(-15)},
      {mode(1), product(-7)},
      {product(-3)},
  };
  for (int i = 0; i < kFiles; ++i) {
    auto text = defaultBuildList(kFileNames[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(text) << kFileNames[static_cast<std::size_t>(i)];
    // Seven comment lines and a blank line head every file.
    std::size_t at = 0;
    for (int line = 0; line < 8; ++line) {
      std::size_t end = text->find('\n', at);
      ASSERT_NE(end, std::string_view::npos);
      EXPECT_EQ(line < 7, text->substr(at, 1) == "#") << kFileNames[static_cast<std::size_t>(i)];
      // A blank line has its newline at its very start.
      if (line == 7) EXPECT_EQ(end, at);
      at = end + 1;
    }
    auto ops = parseBuildList(*text);
    ASSERT_TRUE(ops);
    if (i > 0)
      EXPECT_EQ(*ops, want[static_cast<std::size_t>(i)]) << kFileNames[static_cast<std::size_t>(i)];
  }
  EXPECT_FALSE(defaultBuildList("BUILD10.CFG"));
  // The defaults, too, are found under a name in any letter case.
  EXPECT_EQ(defaultBuildList("build9.cfg"), defaultBuildList("BUILD9.CFG"));
}

TEST(DefaultBuildLists, TheMainListMergesItsPriorityOrder) {
  auto ops = parseBuildList(*defaultBuildList("BUILD.CFG"));
  ASSERT_TRUE(ops);
  // One mode word and 45 products.
  ASSERT_EQ(ops->size(), 46u);
  EXPECT_EQ(ops->front(), mode(2));
  std::vector<int> b;
  for (std::size_t i = 1; i < ops->size(); ++i) {
    ASSERT_FALSE((*ops)[i].isMode);
    ASSERT_TRUE((*ops)[i].cmd.empty());
    b.push_back((*ops)[i].product);
  }
  // The list opens with alien_control_center (1) and marine_barracks (22).
  EXPECT_EQ(std::vector<int>(b.begin(), b.begin() + 2), (std::vector<int>{1, 22}));
  // It closes with four times colony_base (11), then artificial_planet (48) and space_academy
  // (38).
  EXPECT_EQ(std::vector<int>(b.end() - 6, b.end()), (std::vector<int>{11, 11, 11, 11, 48, 38}));
  std::set<int> distinct(b.begin(), b.end());
  // The four colony_base entries count once, so 45 products leave 42 distinct numbers. This also
  // shows that no other product is repeated.
  EXPECT_EQ(distinct.size(), 42u);
  for (int left : {9, 10, 14, 16, 45}) EXPECT_FALSE(distinct.count(left)) << left;
  for (int kept : {42, 26, 27, 47, 40, 8, 41, 23, 24, 28, 3, 2})
    EXPECT_TRUE(distinct.count(kept)) << kept;
}

// Reads without the code under test, so a fault in readFile cannot hide here. A file that cannot
// be opened gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
// The mask drops the file type and keeps the permission, set-id and sticky bits. If stat fails,
// the expectation is recorded and the zeroed struct gives 0.
unsigned modeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(ReadBuildList, AMissingFileIsWrittenFromItsDefaultThenReadBack) {
  testkit::TempDir dir;
  auto text = readBuildList(dir.path(), "BUILD5.CFG");
  ASSERT_TRUE(text) << text.error().text();
  EXPECT_EQ(*text, *defaultBuildList("BUILD5.CFG"));
  const fs::path folder = dir / "buildlists";
  // These modes must hold whatever umask the tests run under.
  EXPECT_EQ(modeOf(folder), 0755u);
  EXPECT_EQ(modeOf(folder / "BUILD5.CFG"), 0644u);
  EXPECT_EQ(slurp(folder / "BUILD5.CFG"), *text);
  // Only the file asked for is written, and nothing else is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  // Text edited by the player must win over the default at the next read.
  put(folder / "BUILD5.CFG", "spy\n");
  EXPECT_EQ(readBuildList(dir.path(), "BUILD5.CFG").value(), "spy\n");
  // A file the player deleted is written again at its next use.
  fs::remove(folder / "BUILD5.CFG");
  EXPECT_EQ(readBuildList(dir.path(), "BUILD5.CFG").value(), *defaultBuildList("BUILD5.CFG"));
}

TEST(ReadBuildList, NamesMatchInAnyCaseTheFirstInNameOrder) {
  testkit::TempDir dir;
  fs::create_directory(dir / "buildlists");
  // The two names differ only in case, so this test needs a file system that tells them apart.
  put(dir / "buildlists" / "build.cfg", "housing\n");
  put(dir / "buildlists" / "Build.cfg", "spy\n");
  // "Build.cfg" sorts before "build.cfg".
  EXPECT_EQ(readBuildList(dir.path(), "BUILD.CFG").value(), "spy\n");
  // A match in another spelling counts as present, so the default must not be written beside it.
  EXPECT_FALSE(fs::exists(dir / "buildlists" / "BUILD.CFG"));
}

TEST(ReadBuildList, LimitsAndRefusals) {
  testkit::TempDir dir;
  fs::create_directory(dir / "buildlists");
  // Blanks are enough, since the reader looks at the size and not the words: 65536 bytes pass and
  // one more is refused.
  put(dir / "buildlists" / "BUILD1.CFG", std::string(kMaxFileSize, ' '));
  EXPECT_TRUE(readBuildList(dir.path(), "BUILD1.CFG"));
  put(dir / "buildlists" / "BUILD2.CFG", std::string(kMaxFileSize + 1, ' '));
  EXPECT_FALSE(readBuildList(dir.path(), "BUILD2.CFG"));
  // A listed entry that cannot be read is an error, not a reason to write.
  fs::create_directory(dir / "buildlists" / "BUILD3.CFG");
  EXPECT_FALSE(readBuildList(dir.path(), "BUILD3.CFG"));
  // Names come only from the table.
  for (const char* name : {"../BUILD.CFG", "SAVE1.GAM", "BUILD10.CFG", ""}) {
    // The table check comes before the folder is touched, so an empty name or one with a path in
    // it is never used to open or create a file.
    EXPECT_FALSE(readBuildList(dir.path(), name)) << name;
  }
  EXPECT_FALSE(fs::exists(dir / "SAVE1.GAM"));
}

TEST(ReadBuildList, AFolderThatCannotBeMadeGivesTheDefaultUnwritten) {
  testkit::TempDir dir;
  // A plain file under the folder's name makes the listing fail and keeps the folder from being
  // created, which leads to the early return of the default.
  put(dir / "buildlists", "not a folder");
  auto text = readBuildList(dir.path(), "BUILD0.CFG");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, *defaultBuildList("BUILD0.CFG"));
  // The obstacle must keep its contents.
  EXPECT_EQ(slurp(dir / "buildlists"), "not a folder");
}

}  // namespace
}  // namespace starmantle::buildlists
