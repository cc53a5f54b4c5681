// The event, officer and history steps on a game in progress: the fakegame
// directory's SAVE2.GAM continued on a Game without an engine.
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "base/log.h"
#include "game/core/state.h"
#include "game/turn/turn_events.h"
#include "game/turn/turn_history.h"
#include "game/turn/turn_officers.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

void runEventSteps(Game& g) {
  determineEvent(g);
  randomOfficerCheck(g);
  recordHistory(g);
}

TEST(EventsOnASave, LuckOfficersAndHistory) {
  base::setLogWriter([](std::string_view) {});
  testkit::RulesGame a(testkit::gameInProgress(), 2);
  ASSERT_TRUE(a.ok()) << a.error();
  testkit::RulesGame b(testkit::gameInProgress(), 2);
  ASSERT_TRUE(b.ok()) << b.error();
  runEventSteps(a.game());
  runEventSteps(b.game());
  base::setLogWriter(nullptr);
  const State& s = *a.game().state;
  EXPECT_EQ(encodeSave(s, 2, 0, a.game().settings),
            encodeSave(*b.game().state, 2, 0, b.game().settings))
      << "the same save and seed give the same turn";

  // The lucky empire's counter (8000 + 1) over 6 beats any draw.
  EXPECT_EQ(s.Players[testkit::kLuckyEmpire].LuckyCounter, 0);
  // The empire without leaders is offered one of the free leaders 0..33
  // (a range of 100 / 5 + 4 + 10), certain at a chance of 101.
  const Player& free = s.Players[testkit::kLeaderlessEmpire];
  ASSERT_GE(free.OfficerForHire, 0);
  EXPECT_LT(free.OfficerForHire, 34);
  EXPECT_EQ(free.OfficerOfferDate, 35100);
  const Leader& l = s.Leaders[static_cast<std::size_t>(free.OfficerForHire)];
  EXPECT_EQ(l.Owner, testkit::kLeaderlessEmpire);
  EXPECT_EQ(l.Status, -1);
  // The first column of the history.
  EXPECT_EQ(base::loadU16(&s.VoskSavegame[kHistoryPosition]), 1);
  const int scale = base::loadU16(&s.VoskSavegame[kHistoryScale[2]]);
  for (int p = 0; p < s.NumPlayers; ++p) {
    EXPECT_EQ(s.Players[static_cast<std::size_t>(p)].History[2][0],
              s.Players[static_cast<std::size_t>(p)].Population / scale)
        << p;
  }
}

}  // namespace
}  // namespace starmantle::game
