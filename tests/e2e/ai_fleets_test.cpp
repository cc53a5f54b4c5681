// Three turns of the game in progress (SAVE2.GAM): empire 1's colony ship
// settles the free planet beside it, its escort is released, and of the two
// space eels at star 5 one falls in battle with the monster there while the
// other sets out.
#include <gtest/gtest.h>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"
#include "save/records.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

TEST(Turn, ComputerFleetsColoniseAndEelsRoam) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  ASSERT_EQ(playTurnsAndQuit(game.path(), "2", 35101, 3), "");

  SavedGame saved;
  ASSERT_EQ(readAutosave(game.path(), saved), "");
  EXPECT_EQ(saved.stardate, 35103u);
  int settled = -1;
  for (int c = 0; c < 250; ++c) {
    const auto& col = saved.colonies[static_cast<std::size_t>(c)];
    if (col.Planet == testkit::kColonyShipPlanet && col.Owner != -1) settled = c;
  }
  ASSERT_GE(settled, 0) << "the free planet is colonised";
  EXPECT_EQ(saved.colonies[static_cast<std::size_t>(settled)].Owner, 1);
  EXPECT_NE(saved.colonies[static_cast<std::size_t>(settled)].PopCount, 0);
  EXPECT_EQ(saved.ships[testkit::kColonyShip].Status, 5) << "the colony ship is used up";
  EXPECT_NE(saved.ships[testkit::kAssaultShip].AIMission, 4) << "its escort is released";

  const auto& a = saved.ships[static_cast<std::size_t>(testkit::kEelShips[0])];
  const auto& b = saved.ships[static_cast<std::size_t>(testkit::kEelShips[1])];
  // The monster at star 5 attacks one eel on the first turn: the strategic
  // battle destroys both.
  EXPECT_EQ(b.Status, 5) << "the eel the monster attacked is gone (its slot free)";
  EXPECT_EQ(saved.ships[7].Status, 5) << "the monster";
  EXPECT_EQ(a.Owner, 13);
  EXPECT_NE(a.Location, testkit::kEelStar) << "the other one is on its way";
  EXPECT_LE(a.Status, 2);
}

}  // namespace
}  // namespace starmantle::e2e
