// Continuing a saved game with the flag "load" on a fakegame directory.
#include <gtest/gtest.h>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

using Load = OnFakegame;

TEST_F(Load, Save1ReachesTheMainScreen) {
  Finished f = run(args({"-load", "1", "-frames", "120"}));
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(withoutExeDataLines(f.err),
            "starmantle: main screen is not ported yet: stardate 35017, Velari of 2 empires, 6 "
            "stars\n");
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
