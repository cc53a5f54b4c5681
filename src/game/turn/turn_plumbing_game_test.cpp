// The ship, officer and message steps on a game in progress: the fakegame
// directory's SAVE2.GAM continued on a Game without an engine, the steps
// run in the turn's order.
#include <gtest/gtest.h>

#include "base/log.h"
#include "game/core/state.h"
#include "game/turn/turn_move.h"
#include "game/turn/turn_msgs.h"
#include "game/turn/turn_retreat.h"
#include "game/turn/turn_ships.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

// The steps of this area in the turn's order, after the message slots are
// shared out as the turn's first step does.
void runPlumbingSteps(Game& g) {
  State& s = *g.state;
  for (int p = 0; p < s.NumPlayers; ++p) {
    s.FirstMsg[p] = static_cast<std::uint8_t>(100 * p / s.NumPlayers);
    s.MaxMsgs[p] = static_cast<std::uint8_t>(100 * (p + 1) / s.NumPlayers - s.FirstMsg[p]);
    s.NMsgs[p] = 0;
  }
  makeScrapShipsDead(g);
  moveAllShipsTowardStars(g);
  doAllShipsXPCheck(g);
  loseOutOfRangeShips(g);
  computeBlockades(g);
  allocateNewShipSlots(g);
  checkForOfficerLevel(g);
  decrementOfficerETA(g);
  repairShipsAtColonies(g);
  resetNeedlessIgnoreCombatShipsFlags(g);
  addOngoingEventMsgs(g);
}

TEST(PlumbingOnASave, OneTurnOfShipsAndMessages) {
  std::vector<std::string> lines;
  base::setLogWriter([&](std::string_view line) { lines.emplace_back(line); });
  testkit::RulesGame a(testkit::gameInProgress(), 1);
  ASSERT_TRUE(a.ok()) << a.error();
  testkit::RulesGame b(testkit::gameInProgress(), 1);
  ASSERT_TRUE(b.ok()) << b.error();
  runPlumbingSteps(a.game());
  runPlumbingSteps(b.game());
  base::setLogWriter(nullptr);
  const State& s = *a.game().state;
  EXPECT_EQ(encodeSave(s, 1, 0, a.game().settings),
            encodeSave(*b.game().state, 1, 0, b.game().settings))
      << "the same save and seed give the same turn";

  const Ship* sh = s.Ships.data();
  EXPECT_EQ(sh[0].Status, 0);  // speed -1: at its star
  EXPECT_EQ(sh[0].Location, 2);
  EXPECT_EQ(sh[1].Status, 1);  // departing: in flight
  EXPECT_EQ(sh[1].Location, 506);
  EXPECT_EQ(sh[1].Y, 70);
  EXPECT_EQ(sh[3].Status, 5);  // marked for removal: free
  EXPECT_EQ(sh[4].Experience, 500);
  EXPECT_EQ(sh[2].ShieldDamage, 0);
  EXPECT_EQ(sh[2].StructureDamage, 0);
  EXPECT_EQ(sh[2].Design.Weapons[0].Working, 2);
  // The empire without colonies loses its ship: one message, reason 2.
  EXPECT_EQ(sh[6].Status, 5);
  ASSERT_EQ(s.NMsgs[3], 1);
  const auto& m = s.Msgs[s.FirstMsg[3]];
  EXPECT_EQ(m[0], 14);
  EXPECT_EQ(m[2], 5);
  EXPECT_EQ(m[3], 2);
  EXPECT_EQ(m[4], 1);
  EXPECT_EQ(s.Stars[2].Visited & 1, 1);
  // At star 4 the warships of empires 1 and 2, at war, blockade each
  // other; both have a colony there, so relations are left alone.
  EXPECT_EQ(s.Stars[4].Blockaded, 0b110);
  EXPECT_EQ(s.Stars[4].BlockadedBy[2], 0b010);
  EXPECT_EQ(s.Stars[4].BlockadedBy[1], 0b100);
  for (const auto& l : lines) EXPECT_EQ(l.find("Change_Relations_"), std::string::npos) << l;
  for (const auto& l : lines) EXPECT_EQ(l.find("outside"), std::string::npos) << l;
}

}  // namespace
}  // namespace starmantle::game
