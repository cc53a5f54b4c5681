// The surrender and rebellion steps on a game in progress: the fakegame
// directory's SAVE2.GAM continued on a Game without an engine.
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "base/log.h"
#include "game/core/state.h"
#include "game/turn/turn.h"
#include "game/turn/turn_rebellion.h"
#include "game/turn/turn_settlers.h"
#include "game/turn/turn_surrender.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

// Both passes of the test go through this one function, so the steps run in the same order each
// time and the two encoded results can be compared.
void runHandSteps(Game& g) {
  allocateMsgSlots(g);
  doSurrenders(g);
  moveSettlers(g);
  checkAllRebellions(g);
}

TEST(HandsOnASave, SurrendersAndSettlers) {
  base::setLogWriter([](std::string_view) {});
  testkit::RulesGame a(testkit::gameInProgress(), 1);
  ASSERT_TRUE(a.ok()) << a.error();
  Game& g = a.game();
  const State start = *g.state;
  // Taken from the copy, so it still holds the count from before the steps when the settlers'
  // arrival is checked below.
  const int pop = start.Colonies[testkit::kSettlersColony].PopCount;
  runHandSteps(g);
  // Encoded before the state is put back: the assignment that follows overwrites the result of the
  // first pass.
  const Bytes once = encodeSave(*g.state, 1, 0, g.settings);
  *g.state = start;
  // The caches belong to the Game, not to the State, so restoring the State leaves them as they
  // are; kept, they could carry the first pass into the second.
  g.prodCaches.reset();
  runHandSteps(g);
  base::setLogWriter(nullptr);
  const State& s = *g.state;
  EXPECT_EQ(encodeSave(s, 1, 0, g.settings), once) << "the same save and seed give the same turn";

  const Player& gone = s.Players[testkit::kWhollySurrendering];
  EXPECT_EQ(gone.Eliminated, 1);
  EXPECT_EQ(gone.BC, 0);
  EXPECT_EQ(gone.SurrenderTo, -1);
  EXPECT_EQ(s.Colonies[testkit::kSurrenderingColony].Owner, 2);
  EXPECT_EQ(s.Ships[6].Owner, 2);
  EXPECT_EQ(s.Colonies[testkit::kStarSurrenderedColony].Owner, 0);
  EXPECT_EQ(s.Colonies[3].Owner, 1) << "empire 1's other colonies stay";
  // Bit 0 alone: empire 0 holds the star and empire 1's bit, 0b10, is gone.
  EXPECT_EQ(s.Stars[testkit::kSurrenderStar].ColonyOwners, 0b1);
  EXPECT_EQ(s.Stars[testkit::kSurrenderStar].SurrenderTo[1], -1);

  EXPECT_EQ(s.Colonies[testkit::kSettlersColony].PopCount, pop + 1);
  EXPECT_EQ(s.Players[0].SettlersCount, 0);
  // Fatal on failure, because the next line uses the first message's index.
  ASSERT_EQ(s.NMsgs[0], 1);
  const auto& m = s.Msgs[s.FirstMsg[0]];
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[3], 5);
  EXPECT_EQ(m[4], 1);
  EXPECT_EQ(m[5], 0);
}

}  // namespace
}  // namespace starmantle::game
