// One turn of the game in progress (SAVE2.GAM) through the program: the
// surrenders agreed during the turn and the settler's arrival seen in the
// autosave that quitting writes.
#include <gtest/gtest.h>

#include <array>

#include "program.h"
#include "save/records.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

TEST(Hands, SurrendersAndSettlersOfTheGameInProgress) {
  SavedGame saved;
  ASSERT_EQ(gameInProgressAfterOneTurn(saved), "");
  const auto& players = saved.players;
  const auto& colonies = saved.colonies;
  const auto& ships = saved.ships;

  // Empire 3 handed everything to empire 2 and is gone.
  const save::Player& gone = players[testkit::kWhollySurrendering];
  EXPECT_EQ(gone.Eliminated, 1);
  EXPECT_EQ(gone.BC, 0);
  for (const save::Colony& c : colonies) EXPECT_NE(c.Owner, testkit::kWhollySurrendering);
  EXPECT_EQ(colonies[testkit::kSurrenderingColony].Owner, 2);
  EXPECT_EQ(ships[6].Owner, 2);
  // At star 3 empire 1's colony went to empire 0; its others stayed.
  EXPECT_EQ(colonies[testkit::kStarSurrenderedColony].Owner, 0);
  EXPECT_EQ(colonies[1].Owner, 1);
  EXPECT_EQ(colonies[3].Owner, 1);
  // Empire 0's settler joined its colony and the empire heard of it.
  SavedGame was;
  ASSERT_EQ(decodeSave(testkit::gameInProgress(), was), "");
  EXPECT_EQ(colonies[testkit::kSettlersColony].PopCount,
            was.colonies[testkit::kSettlersColony].PopCount + 1);
  EXPECT_EQ(players[0].SettlersCount, 0);
  int settlers = 0;
  for (const auto& m : saved.share(0)) settlers += m[0] == 0 && m[3] == 5 && m[4] == 1;
  EXPECT_EQ(settlers, 1);
}

}  // namespace
}  // namespace starmantle::e2e
