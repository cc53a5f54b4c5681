// tools/fakegame as a user meets it: its help, its options and its refusal
// to write over a game.
#include <gtest/gtest.h>

#include "base/files.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

TEST(Fakegame, HelpAndBadArguments) {
  for (const char* help : {"-h", "--help"}) {
    Finished f = runFakegame({help});
    EXPECT_EQ(f.status, 0) << help;
    EXPECT_TRUE(f.out.starts_with("usage: fakegame [--force] DIR\n")) << f.out;
    EXPECT_EQ(f.err, "");
  }
  TempDir work;
  struct Case {
    std::vector<std::string> args;
    std::string err;  // the first line
  } cases[] = {
      {{"-x"}, "fakegame: unknown option -x"},
      {{"--forse", "dir"}, "fakegame: unknown option --forse"},
      {{}, "fakegame: no directory given"},
      {{"a", "b"}, "fakegame: more than one directory given"},
  };
  for (const auto& c : cases) {
    Finished f = runFakegame(c.args, work.path());
    EXPECT_EQ(f.status, 2) << c.err;
    EXPECT_EQ(f.err.substr(0, f.err.find('\n')), c.err);
    EXPECT_NE(f.err.find("usage: fakegame"), std::string::npos) << f.err;
  }
  // Not one of them was taken for a directory to write.
  EXPECT_TRUE(fs::is_empty(work.path()));
}

TEST(Fakegame, RefusesADirectoryWithAGameUnlessForced) {
  const Bytes mine{'m', 'i', 'n', 'e'};
  for (const char* name : {"FONTS.LBX", "kyrse2.exe", "Other.lbx", "save3.gam", "ZEL.SET"}) {
    TempDir dir;
    ASSERT_TRUE(base::writeFileAtomic(dir / name, mine));
    Finished f = runFakegame({dir.path().string()});
    EXPECT_EQ(f.status, 1) << name;
    EXPECT_EQ(f.err, "fakegame: " + dir.path().string() + " already holds game files (" + name +
                         "); not writing over them. Give --force to replace them.\n");
    EXPECT_EQ(base::readFile(dir / name).value(), mine) << name;
    EXPECT_FALSE(fs::exists(dir / "MAINMENU.LBX")) << name;
  }
  TempDir forced;
  ASSERT_TRUE(base::writeFileAtomic(forced / "FONTS.LBX", mine));
  Finished f = runFakegame({"--force", forced.path().string()});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_NE(base::readFile(forced / "FONTS.LBX").value(), mine);

  // Other files are no game: the directory is written beside them, and made
  // when missing.
  TempDir dir;
  ASSERT_TRUE(base::writeFileAtomic(dir / "notes.txt", mine));
  ASSERT_TRUE(base::writeFileAtomic(dir / "SAVE.TXT", mine));
  for (const fs::path& d : {dir.path(), dir / "new"}) {
    f = runFakegame({d.string()});
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_TRUE(fs::exists(d / "FONTS.LBX")) << d;
  }
  // A second run finds the game of the first.
  EXPECT_EQ(runFakegame({(dir / "new").string()}).status, 1);
}

TEST(Fakegame, WithoutItsFontWritesNothing) {
  TempDir fonts, work;
  const fs::path dir = work / "game";
  Finished f =
      run(Launch{{dir.string()}, {"FAKEGAME_FONT_DIR=" + fonts.path().string()}, {}, FAKEGAME_BIN});
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.err, "fakegame: no font " + (fonts / "DejaVuSans.ttf").string() +
                       " (Debian's fonts-dejavu-core, see scripts/install-deps)\n");
  EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
}  // namespace starmantle::e2e
