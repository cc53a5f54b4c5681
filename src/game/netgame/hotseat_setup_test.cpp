// The hot-seat set-up (screen 16) on the fake game, driven as a player
// would: race selections entered and cancelled, Start and its question.
#include <gtest/gtest.h>

#include "game/core/game.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/state.h"
#include "game/netgame/hotseat.h"
#include "game/netgame/services.h"
#include "game/newgame/racesel.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::pause;
using testing::PopupTest;
using testing::Step;

// Plays scripted clicks and keys through hotseatScreen and checks where it leaves the game. The
// fixture's play sets the number of empires, runs the screen and copies the results into an
// Outcome, which the tests then compare. The scripts begin inside a race selection, because the
// screen opens the first one without a click on Add. This first test needs no script: it checks
// the wording of the question alone.
TEST(HotseatSetup, TheStartQuestionCountsHumansAndComputerPlayers) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  struct Case {
    int humans, players;
    const char* want;
  };
  const Case cases[] = {
      {1, 4, "Start the game with one human player?"},
      {2, 4, "Start with 2 human players and 2 computer players?"},
      {3, 4, "Start with 3 human players and 1 computer player?"},
      {7, 8, "Start with 7 human players and 1 computer player?"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hotseatStartQuestion(rg.game(), c.humans, c.players), c.want) << c.humans;
}

// A human enters: the race, the suggested name, the banner colour (a
// colour taken is no longer offered).
std::vector<Step> human(int race, int colour) {
  // Races stand in columns of seven, 126 pixels apart, with rows 48 apart. Race 8 is column 1, row
  // 1, so the click lands at 537, 158.
  const bannerPlace b = bannerAt(colour);
  return {pause(), click(351 + 126 * (race / 7) + 60, 90 + 48 * (race % 7) + 20), pause(),
          key("enter"), pause(), click(b.x + 40, b.y + 50)};
}

// The fake box's buttons (360 x 240 in the middle of the screen).
const Step kAdd = click(265 + 50, 219 + 13);
// The box corner is at 140, 120 and Start is 125, 136 from it, which gives 265, 256; the added 50
// and 13 land inside the button.
const Step kStart = click(265 + 50, 256 + 13);

class HotseatScreen : public PopupTest {
 protected:
  struct Outcome {
    // The -1 values show up as mismatches if the script ends before the results are read.
    int screen = -1, gameType = -1, humans = -1;
    std::vector<int> objectives;
  };
  Outcome play(std::vector<Step> script, int players) {
    Outcome out;
    auto r = run(
        script,
        [players](Game& g) {
          // Starts as 1 so that a test can tell whether the screen changed it to 0.
          g.gameType = 1;
          g.settings.Data[213] = static_cast<std::uint8_t>(players);
        },
        [](Game& g) { return hotseatScreen(g); },
        [&](Game& g) {
          out.screen = g.currentScreen;
          out.gameType = g.gameType;
          out.humans = g.hs->humans;
          for (int p = 0; p < 4; ++p) out.objectives.push_back(g.state->Players[p].Objective);
        });
    EXPECT_TRUE(r) << r.error().text();
    return out;
  }
};

TEST_F(HotseatScreen, CancellingTheFirstRaceSelectionGoesBackToTheMultiplayerScreen) {
  // The escape key answers the race selection, not the set-up box.
  const Outcome o = play({pause(), key("esc")}, 4);
  EXPECT_EQ(o.screen, kScreenMultiplayer);
  EXPECT_EQ(o.humans, 0);
}

TEST_F(HotseatScreen, ALaterCancelKeepsTheHumansAndOneConfirmedHumanPlaysAlone) {
  std::vector<Step> script = human(0, 0);
  // Add opens the selection for slot 1 and escape leaves it; the set-up box then returns, since
  // one human is already in.
  for (Step s : {pause(), kAdd, pause(), key("esc"), pause(), kStart, pause(), key("y")})
    script.push_back(s);
  const Outcome o = play(script, 4);
  EXPECT_EQ(o.screen, kScreenHotseatPlayer);
  EXPECT_EQ(o.humans, 1);
  EXPECT_EQ(o.gameType, 0) << "a single-player game";
  EXPECT_EQ(o.objectives[0], 100);
  EXPECT_NE(o.objectives[1], 100);
}

TEST_F(HotseatScreen, AsManyHumansAsEmpiresStartWithoutAQuestion) {
  std::vector<Step> script = human(0, 0);
  script.push_back(pause());
  script.push_back(kAdd);
  for (Step s : human(1, 1)) script.push_back(s);
  const Outcome o = play(script, 2);
  EXPECT_EQ(o.screen, kScreenHotseatPlayer);
  // Still the type set by play: the count was reached, so hotseatConfirmStart did not run.
  EXPECT_EQ(o.gameType, 1);
  EXPECT_EQ(o.humans, 2);
  EXPECT_EQ(o.objectives[0], 100);
  EXPECT_EQ(o.objectives[1], 100);
}

}  // namespace
}  // namespace starmantle::game
