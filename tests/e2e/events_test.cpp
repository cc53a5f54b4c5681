// One turn of the game in progress (SAVE2.GAM) through the program: the
// luck, officer and history steps seen in the autosave that quitting
// writes.
#include <gtest/gtest.h>

#include <array>

#include "base/bytes.h"
#include "base/files.h"
#include "program.h"
#include "save/records.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

TEST(Events, OneTurnOfTheGameInProgress) {
  SavedGame saved;
  ASSERT_EQ(gameInProgressAfterOneTurn(saved), "");
  const auto& players = saved.players;
  const auto& leaders = saved.leaders;
  const auto& vosk = saved.vosk;

  EXPECT_EQ(players[testkit::kLuckyEmpire].LuckyCounter, 0);
  const save::Player& free = players[testkit::kLeaderlessEmpire];
  ASSERT_GE(free.OfficerForHire, 0);
  EXPECT_LT(free.OfficerForHire, 34);
  EXPECT_EQ(free.OfficerOfferDate, 35100);
  EXPECT_EQ(leaders[static_cast<std::size_t>(free.OfficerForHire)].Owner,
            testkit::kLeaderlessEmpire);
  EXPECT_EQ(leaders[static_cast<std::size_t>(free.OfficerForHire)].Status, -1);
  EXPECT_EQ(base::loadU16(&vosk[2]), 1);
  const int scale = base::loadU16(&vosk[4]);
  for (std::size_t e = 0; e < 4; ++e)
    EXPECT_EQ(players[e].History[2][0], players[e].Population / scale) << e;
}

}  // namespace
}  // namespace starmantle::e2e
