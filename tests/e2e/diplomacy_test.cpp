// One turn of the game in progress (SAVE2.GAM) through the diplomacy
// steps: empire 1's order of war on empire 2 is used up while their war
// goes on, the human's peace treaty with empire 2 runs out, the human
// meets empire 1, and the turn's treaty changes are reported.
#include <gtest/gtest.h>

#include "program.h"
#include "save/records.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

TEST(Turn, DiplomacyStepsMoveThePairState) {
  SavedGame saved;
  ASSERT_EQ(gameInProgressAfterOneTurn(saved), "");
  const auto& p = saved.players;
  constexpr std::size_t war = testkit::kDelayedWarTarget;
  for (auto [x, y] : {std::pair<std::size_t, std::size_t>{1, war}, {war, 1}}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(p[x].TreatyStatus[y], 4);
    EXPECT_GE(p[x].Relations[y], -100);
    EXPECT_LE(p[x].Relations[y], -90);
    // Empire 1 attacks empire 2's colony at star 4 in this turn's battles,
    // which starts its count anew.
    EXPECT_EQ(p[x].TurnsAtWar[y], x == 1 ? 0 : 1);
  }
  EXPECT_EQ(p[1].DelayedOrder[war], -1);

  constexpr std::size_t peace = testkit::kPeaceEmpire;
  EXPECT_EQ(p[0].TreatyStatus[peace], 0) << "the peace treaty ran out";
  EXPECT_EQ(p[peace].TreatyStatus[0], 0);

  constexpr std::size_t met = testkit::kFirstContactEmpire;
  EXPECT_EQ(p[0].WarDeclared[met], 1);
  EXPECT_EQ(p[met].MessageThisTurn[0], 17) << "first contact, for the greeting";
  EXPECT_EQ(p[met].MessageParam[0], 10000);

  bool reported = false;
  for (const auto& m : saved.share(0))
    reported = reported || (m[0] == 17 && m[2] == 0 && m[3] == 1 && m[4] == war);
  EXPECT_TRUE(reported) << "the war of 1 and 2 in the human's messages";

  for (std::size_t x = 0; x < 4; ++x)
    for (const auto& track : p[x].Modifiers)
      for (std::size_t y = 0; y < 4; ++y) EXPECT_LE(track[y], 0) << x << " toward " << y;
}

}  // namespace
}  // namespace starmantle::e2e
