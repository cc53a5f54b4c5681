// One turn of the game in progress (SAVE2.GAM) played from the main screen:
// T ends the turn, the game menu's Quit writes SAVE10.GAM, and the saved
// state shows what the ship, officer, retreat and blockade steps did.
#include <gtest/gtest.h>

#include <array>

#include "base/files.h"
#include "program.h"
#include "save/records.h"

namespace starmantle::e2e {
namespace {

TEST(Turn, ShipsOfTheGameInProgressMoveTrainRetreatAndBlockade) {
  SavedGame saved;
  ASSERT_EQ(gameInProgressAfterOneTurn(saved), "");
  EXPECT_EQ(saved.stardate, 35101u);
  const auto& ships = saved.ships;
  const auto& stars = saved.stars;
  const auto& msgs = saved.msgs;
  EXPECT_EQ(ships[0].Status, 0);  // speed -1: at its star
  EXPECT_EQ(ships[0].Location, 2);
  EXPECT_EQ(ships[1].Location, 506);  // departed: in flight
  EXPECT_EQ(ships[1].Status, 1);
  EXPECT_EQ(ships[3].Status, 5);  // marked for removal: free
  // Empires 1 and 2 fight at star 4 in strategic combat: their two small
  // warships destroy each other in the first round, so empire 2 blockades
  // nothing there.
  EXPECT_EQ(ships[4].Status, 5);
  EXPECT_EQ(ships[5].Status, 5);
  EXPECT_EQ(stars[4].Blockaded & 0b100, 0);
  EXPECT_EQ(ships[2].ShieldDamage, 0);
  EXPECT_EQ(ships[2].StructureDamage, 0);
  // The ship cut off from its empire's colony passed to empire 2 with the
  // surrender before the range step, and is kept: no retreat message. The
  // monster at star 5 may then attack it (its pick draws from the turn's
  // random sequence), and it retreats from that battle to empire 2's home.
  EXPECT_EQ(ships[6].Owner, 2);
  const bool stayed = ships[6].Status == 0 && ships[6].Location == 5;
  const bool retreated = ships[6].Status == 1 && ships[6].Location == 500 + 4;
  EXPECT_TRUE(stayed || retreated) << int{ships[6].Status} << " " << ships[6].Location;
  for (const auto& m : msgs) EXPECT_NE(m[0], 14);
}

}  // namespace
}  // namespace starmantle::e2e
