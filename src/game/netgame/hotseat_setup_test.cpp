// The hot-seat set-up's question before a start with fewer humans than
// empires, on the fake game's texts.
#include <gtest/gtest.h>

#include "game/netgame/hotseat.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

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

}  // namespace
}  // namespace starmantle::game
