// Continuing a saved game with the flag "load" on a fakegame directory.
#include <gtest/gtest.h>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "host/screen.h"
#include "program.h"
#include "screen_text.h"

namespace starmantle::e2e {
namespace {

using Load = OnFakegame;

TEST_F(Load, Save1ReachesTheMainScreen) {
  TempDir work;
  const fs::path png = work / "main.png";
  Finished f = run(args({"-load", "1", "-frames", "120", "-shot", png.string()}));
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(withoutExeDataLines(f.err),
            "starmantle: main screen is not ported yet: stardate 35017, Velari of 2 empires, 6 "
            "stars\n");
  // Its stand-in says what it is and which keys work, in the fake font.
  auto shot = host::decodePNG(base::readFile(png).value());
  ASSERT_TRUE(shot);
  const std::vector<std::array<std::uint8_t, 3>> mint{paletteFive(152)};
  // Lines from y 180 on, each a line feed and a gap below the last.
  const int title = fontHeight(game.path(), 4), text = fontHeight(game.path(), 2);
  EXPECT_EQ(readText(game.path(), *shot, 4, mint, 180, 180 + title - 1),
            "Main screen (not built yet)");
  const int second = 180 + title + 1 + 12, third = second + text + 1 + 4;
  EXPECT_EQ(readText(game.path(), *shot, 2, mint, second, second + text - 1),
            "Stardate 3501.7: the Velari, 2 empires, 6 stars");
  EXPECT_EQ(readText(game.path(), *shot, 2, mint, third, third + text - 1),
            "G: game menu (save, load, options, quit)");
}

TEST_F(Load, LeavingTheMainScreenBringsBackTheMenuChoices) {
  // Escape leaves the main screen; Q must then work on the menu again.
  Finished f = run(args({"-load", "1", "-frames", "100000", "-key", "esc,60", "-key", "q,400"}));
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(withoutExeDataLines(f.err).find("without fields"), std::string::npos) << f.err;
}

TEST_F(Load, ADamagedSaveGoesToTheMainMenu) {
  base::Bytes save = *base::readFile(game.path() / "SAVE1.GAM");
  save[96977] = 200;  // NUM_STARS
  ASSERT_TRUE(base::writeFileAtomic(game.path() / "SAVE1.GAM", save));
  Finished f = run(args({"-load", "1", "-frames", "120"}));
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(withoutExeDataLines(f.err),
            "starmantle: Load_Game_: " + (game.path() / "SAVE1.GAM").string() +
                ": save: NUM_STARS is 200, outside 0..72\n");
}

}  // namespace
}  // namespace starmantle::e2e
