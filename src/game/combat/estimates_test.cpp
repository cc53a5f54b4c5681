#include "game/combat/estimates.h"

#include <gtest/gtest.h>

#include "game/combat/battle_fixture_test.h"

namespace starmantle::game {
namespace {

// The fake weapon table: weapon 1 a beam of 0..10 damage, 39 a torpedo of
// 390; at range 1 beams get 25 to hit and 105 % damage.
class AIEstimates : public BattleTest {
 protected:
  // Record 1 of side 1 at (10, 10) facing right with a mount of two beams;
  // record 2 of side 2 two cells to its right.
  void duel() {
    ship(1, 1, 0, 10, 10);
    ship(2, 2, 0, 12, 10);
    setWeaponMount(tsp(g, 1), 0, 1, 0, 1, 2, 15);
  }
  // Two beams at range 1: damage 1..11, threshold 40 - 25.
  static int beamsRaw() { return 2 * actualExpectedDamage(1, 11, 15, 0, 0); }
};

TEST(ActualExpectedDamage, HundredRollsInHundredths) {
  struct row {
    int lo, hi, t, b, h, want;
  };
  for (const row& r : {
           row{10, 10, 0, 0, 0, 1000},  // every roll hits for 10
           row{5, 10, 0, 0, 10, 0},     // the shield stops the greatest hit
           row{4, 4, 50, 0, 1, 153},    // rolls 50..100 hit, 3 each past the shield
       }) {
    EXPECT_EQ(actualExpectedDamage(r.lo, r.hi, r.t, r.b, r.h), r.want)
        << r.lo << ".." << r.hi << " t " << r.t << " h " << r.h;
  }
}

TEST_F(AIEstimates, AMountCountsOnlyWhenItCouldFireWithARangeGiven) {
  duel();
  tship a = tsp(g, 1);
  const int full = (beamsRaw() + 99) / 100;
  ASSERT_GT(full, 0);
  EXPECT_EQ(expectedWeaponDamage(g, 1, 0, 2, false, 1), full);
  a.set8(tw(0) + mountOn, 255);
  EXPECT_EQ(expectedWeaponDamage(g, 1, 0, 2, false, 1), 0) << "switched off";
  EXPECT_EQ(expectedWeaponDamage(g, 1, 0, 2, false, 0), full) << "range 0 takes every weapon";
  a.set8(tw(0) + mountOn, 1);
  a.set16(tw(0) + mountAmmo, 0);
  EXPECT_EQ(expectedWeaponDamage(g, 1, 0, 2, false, 1), 0) << "a beam without its value";

  // A torpedo estimates only while it is loaded (no turns left to wait).
  setWeaponMount(a, 0, 39, 0, 1, 1, 15);
  EXPECT_EQ(expectedWeaponDamage(g, 1, 0, 2, false, 1), 0);
  a.set16(tw(0) + mountAmmo, 0);
  EXPECT_EQ(expectedWeaponDamage(g, 1, 0, 2, false, 1), 390);
}

TEST_F(AIEstimates, Special7QuartersTheRawEstimateBeforeRoundingUp) {
  duel();
  fit(tsp(g, 2), 7);
  EXPECT_EQ(expectedWeaponDamage(g, 1, 0, 2, false, 1), ((beamsRaw() >> 2) + 99) / 100);
}

TEST_F(AIEstimates, WithoutShipsOnlyTheAttackerTurnsToThePlanet) {
  ship(1, 1, 0, 10, 10);
  ship(2, 2, 0, 30, 10);
  tsp(g, 0).set8(tsState, 0);
  EXPECT_EQ(chooseTarget(g, 1), 0) << "no ship to target: the attacker takes the planet";
  EXPECT_EQ(chooseTarget(g, 2), -1) << "the defender has none";
  EXPECT_EQ(tsp(g, 2).u8(tsTargetIsMissile), 0);
}

TEST_F(AIEstimates, NothingToTargetLeavesTheModesChoiceOfKind) {
  ship(1, 1, 0, 10, 10);
  for (const auto& [mode, salvo] : {std::pair{0, 0}, {1, 1}, {2, 0}, {3, 1}}) {
    g.tc->playerMode[1] = static_cast<std::int8_t>(mode);
    EXPECT_EQ(getCurrentTarget(g, 1, -1), -1);
    EXPECT_EQ(tsp(g, 1).u8(tsTargetIsMissile), salvo) << "mode " << mode;
  }
}

TEST(FavouredTargetValue, LastTargetThenFleetTargetCappedAt60000) {
  struct row {
    std::int32_t v;
    bool preferred, fleet;
    std::int32_t want;
  };
  for (const row& r : {
           row{7000, true, false, 60000},
           row{7000, true, true, 60000},
           row{600, true, false, 6000},
           row{600, true, true, 30000},
           row{3000, false, true, 15000},
           row{-50, true, true, -50},
       }) {
    EXPECT_EQ(favouredTargetValue(r.v, r.preferred, r.fleet), r.want) << r.v;
  }
}

TEST_F(AIEstimates, TargetValues) {
  duel();
  setWeaponMount(tsp(g, 2), 0, 1, 0, 1, 2, 15);
  const std::int32_t armed = targetShipValue(g, 1, 2, true);
  EXPECT_GT(armed, 0);
  tsp(g, 2).set8(tsStasisHolder, 1);
  EXPECT_EQ(targetShipValue(g, 1, 2, true), -20000) << "held in stasis";
  tsp(g, 2).set8(tsStasisHolder, -1);
  tsp(g, 1).set8(tw(0) + mountOn, 255);
  EXPECT_EQ(targetShipValue(g, 1, 2, true), -10000) << "nothing of a's reaches b";
  tsp(g, 1).set8(tw(0) + mountOn, 1);

  // A record without hit points divides as 1, said once.
  tsp(g, 2).set16(tsStructure, 0);
  const std::int32_t weak = targetShipValue(g, 1, 2, true);
  EXPECT_GT(weak, armed);
  EXPECT_EQ(targetShipValue(g, 1, 2, true), weak);
  EXPECT_EQ(count("Target_Ship_Value_: a target without hit points counts as 1"), 1);
}

}  // namespace
}  // namespace starmantle::game
