// The command as a user meets it: flags, messages, exit statuses, the
// game-directory search and the headless shot.
#include <gtest/gtest.h>

#include <fstream>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "host/screen.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

class Command : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fakegame::write(game.path())); }
  TempDir game;
  TempDir work;
};

TEST_F(Command, VersionOnly) {
  Finished f = run({"-version"});
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.out, "starmantle v0.9.12\n");
  f = run({"-headless", "-frames", "5", "--version", "-game", game.path().string()});
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.out, "starmantle v0.9.12\n");
  EXPECT_EQ(f.err, "");
}

TEST_F(Command, NoGameFiles) {
  Finished f = run({"-headless", "-game", work.path().string()});
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.err, "starmantle: No Galactarch II files (FONTS.LBX) in " + work.path().string() +
                       ". Put Starmantle into the game's directory and start it there, or start "
                       "it with -game DIR.\n");
  // The search falls back to "game" beside the working directory.
  f = run({"-headless"}, {}, work.path());
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(f.err.find("(FONTS.LBX) in game."), std::string::npos) << f.err;
  // Without -game it also says how to point it at a game or a fakegame
  // directory; with -game (above) it does not.
  EXPECT_NE(f.err.find("starmantle -game /path/to/game"), std::string::npos) << f.err;
  EXPECT_NE(f.err.find("tools/fakegame"), std::string::npos) << f.err;
}

TEST_F(Command, BadValuesExitTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string err;  // the first line
  } cases[] = {
      {{"-netdrop", "x"}, "starmantle: -netdrop: ai or end"},
      {{"-netdrop", "AI"}, "starmantle: -netdrop: ai or end"},
      {{"-mouse", "1;2"}, "starmantle: -mouse: want x,y (input does not match format)"},
      {{"-logos", "of"}, "starmantle: -logos: on, off or auto"},
      {{"-load", "11"}, "starmantle: -load: a save slot from 1 to 10 (0: none)"},
      {{"-frames", "-1"}, "starmantle: -frames: 0 or more (0: run until closed)"},
      {{"-click", "10,20"},
       "invalid value \"10,20\" for flag -click: want x,y,frame (unexpected EOF)"},
      {{"-scale", "2", "big"},
       "starmantle: unexpected argument \"big\": flags begin with \"-\" (-help lists them)"},
      {{"-frames", "many"}, "invalid value \"many\" for flag -frames: parse error"},
      {{"-bogus"}, "flag provided but not defined: -bogus"},
      {{"-key", "esc"}, "invalid value \"esc\" for flag -key: want spec,frame"},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    args.insert(args.end(), {"-headless", "-game", game.path().string()});
    Finished f = run(args);
    EXPECT_EQ(f.status, 2) << c.err;
    EXPECT_EQ(f.err.substr(0, f.err.find('\n')), c.err);
  }
  Finished help = run({"-help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.err.starts_with("Usage of starmantle:\n")) << help.err;
  EXPECT_NE(help.err.find("  -announce string\n"), std::string::npos);
  EXPECT_NE(help.err.find("(default \"ai\")"), std::string::npos);
}

TEST_F(Command, HeadlessShot) {
  fs::path shot = work.path() / "out.png";
  Finished f = run({"-headless", "-game", game.path().string(), "-frames", "100", "-shot",
                    shot.string(), "-click", "5,5,3", "-key", "alt+x,4", "-mouse", "7,8"});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(withoutExeDataLines(f.err), "");
  auto bytes = base::readFile(shot);
  ASSERT_TRUE(bytes);
  auto png = host::decodePNG(*bytes);
  ASSERT_TRUE(png) << png.error().text();
  EXPECT_EQ(png->width, 640);
  EXPECT_EQ(png->height, 480);
}

TEST_F(Command, WindowShotNeedsAWindow) {
  // STARMANTLE_HEADLESS makes the run headless without the flag.
  Finished f = run({"-game", game.path().string(), "-wshot", "x.bmp"}, {"STARMANTLE_HEADLESS=1"});
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.err, "starmantle: a window shot needs a window; drop -headless\n");
}

TEST_F(Command, FindsLowerCaseFontsInTheWorkingDirectory) {
  ASSERT_TRUE(fakegame::write(work.path()));
  fs::rename(work.path() / "FONTS.LBX", work.path() / "fonts.lbx");
  Finished f = run({"-headless", "-frames", "1"}, {}, work.path());
  EXPECT_EQ(f.status, 0) << f.err;
}

// A window run on SDL's dummy drivers: the same frames end the run, and both
// pictures are written.
TEST_F(Command, WindowRunOnDummyDrivers) {
  fs::path shot = work.path() / "w.png", wshot = work.path() / "w.bmp";
  Finished f = run({"-game", game.path().string(), "-frames", "30", "-shot", shot.string(),
                    "-wshot", wshot.string()},
                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_TRUE(fs::exists(wshot));
  // Without game files a window run fails the same way; the message box
  // cannot show without a display and does not hold the run up.
  f = run({"-game", work.path().string()}, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(f.status, 1);
  EXPECT_TRUE(f.err.starts_with("starmantle: No Galactarch II files")) << f.err;
}

}  // namespace
}  // namespace starmantle::e2e
