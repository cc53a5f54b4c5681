// One turn of the game in progress (SAVE2.GAM) through the program: the
// player phase, the hyperspace beast, contacts and the trade agreement seen
// in the autosave that quitting writes.
#include <gtest/gtest.h>

#include <array>

#include "base/bytes.h"
#include "program.h"
#include "save/records.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

TEST(PlayerPhase, OneTurnOfTheGameInProgress) {
  SavedGame saved;
  ASSERT_EQ(gameInProgressAfterOneTurn(saved), "");
  const auto& players = saved.players;
  const auto& ships = saved.ships;
  // The empire's messages of a type (and colony sub-type).
  auto share = [&](int e, int type, int sub = -1) {
    int n = 0;
    for (const auto& m : saved.share(e)) n += m[0] == type && (sub == -1 || m[3] == sub);
    return n;
  };

  // The beast took the broke empire's only ship in flight and told all.
  EXPECT_EQ(ships[8].Status, 8);
  for (int e = 0; e < 4; ++e) EXPECT_EQ(share(e, 9), 1) << e;
  // The broke empire sold buildings to pay.
  EXPECT_GT(share(testkit::kBrokeEmpire, 0, 0), 0);
  // Empires 0 and 1 stay in contact; their agreement fell to its goal.
  EXPECT_EQ(players[0].Contact[1], 1);
  EXPECT_EQ(players[1].Contact[0], 1);
  EXPECT_EQ(players[0].TradeValue[1], 20);
  EXPECT_EQ(players[0].TradeGoal[1], 20);
  EXPECT_EQ(players[1].TradeValue[0], 20);
  EXPECT_EQ(players[1].TradeGoal[0], 20);
}

}  // namespace
}  // namespace starmantle::e2e
