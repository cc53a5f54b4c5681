#include "game/combat/mode.h"

#include <gtest/gtest.h>

#include "game/combat/battle_fixture_test.h"

namespace starmantle::game {
namespace {

// The fake weapon table: 1 a beam of 0..10, 15 and 20 missiles of 150 and
// 200, 29 fighters of 290; shield class 2 stops 4 per hit.
class BattleMode : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    g.tc->aiRetreat = 1;
  }
  // Record i of the side with one mount.
  tship armed(int i, int side, int weapon, int count, int x = 10) {
    tship t = ship(i, side, 1, x, 4 * i);
    setWeaponMount(t, 0, weapon, 0, 1, count, 15);
    return t;
  }
};

TEST_F(BattleMode, OnlyComputerEmpiresRetreat) {
  ship(1, 1, 1, 10, 10).set16(tsStructure, 5);
  armed(2, 2, 1, 10, 12);
  EXPECT_TRUE(retreatCheck(g, 1)) << "outgunned";
  EXPECT_EQ(getPlayerMode(g, 1), -1);
  EXPECT_FALSE(retreatCheck(g, 2));
  s.Players[1].Objective = 100;
  EXPECT_FALSE(retreatCheck(g, 1)) << "a human decides for himself";
  s.Players[1].Objective = 1;
  g.tc->aiRetreat = 0;
  EXPECT_FALSE(retreatCheck(g, 1)) << "the battle allows no retreat";
  g.tc->aiRetreat = 1;
  fit(tsp(g, 2), 37);
  EXPECT_FALSE(retreatCheck(g, 1)) << "the enemy's dissipator holds it";
  ship(3, 8, 1, 30, 30).set16(tsStructure, 5);
  EXPECT_FALSE(retreatCheck(g, 8));
}

TEST_F(BattleMode, TheRetreatPercentagesWrapAtTwoToThe32) {
  ship(1, 1, 1, 10, 10);
  EXPECT_FALSE(retreatCheck(g, 1)) << "no enemy: 0 against 5 x 3,000,000,000 wrapped";
  tsp(g, 1).set8(tsState, 5);
  EXPECT_TRUE(retreatCheck(g, 1)) << "nobody at all: 3,000,000,000 above the wrapped product";
}

TEST_F(BattleMode, MissileStrengthAfterTheEnemysShields) {
  armed(1, 1, 15, 2);
  EXPECT_EQ(
      [&] {
        std::int16_t left = 0;
        return getEffectiveMissileStrength(g, 1, left);
      }(),
      300)
      << "side 2 has no shield";
  s.Players[2].AppStatus[31] = 3;  // shield class 2
  std::int16_t left = -1;
  EXPECT_EQ(getEffectiveMissileStrength(g, 1, left), 2 * (150 - 4));
  EXPECT_EQ(left, 0);
  g.tc->def = 8;  // the Veydrans' class-7 shield quarters every missile
  EXPECT_EQ(getEffectiveMissileStrength(g, 1, left), 2 * (150 / 4));

  // Fighter bays count four a weapon, fighters in flight their salvo.
  g.tc->def = 2;
  s.Players[2].AppStatus[31] = 0;
  armed(1, 1, 29, 2);
  tmissile m = msl(g, 0);
  m.set16(tmWeapon, 29);
  m.set16(tmShooter, 1);
  m.set16(tmCount, 3);
  EXPECT_EQ(getEffectiveMissileStrength(g, 1, left), (4 * 2 + 3) * 290);
}

TEST_F(BattleMode, PointDefenceUsesItsShotsAndTheScanStopsWithTheLastMissile) {
  armed(1, 1, 15, 2);
  armed(2, 2, 1, 5, 20).set16(tsOffenseBonus, 300);  // every shot kills
  armed(3, 2, 1, 4, 20);
  std::int16_t left = 0;
  EXPECT_EQ(getEffectiveMissileStrength(g, 1, left), 0);
  EXPECT_EQ(left, 3 * 10) << "three shots of the first mount left; the second is not looked at";

  tsp(g, 1).set8(tw(0) + mountCount, 0);  // no missiles: the enemy's whole beam count
  EXPECT_EQ(getEffectiveMissileStrength(g, 1, left), 0);
  EXPECT_EQ(left, 9);
}

TEST_F(BattleMode, StandOffFollowsOnlyARetreatTurn) {
  g.tc->aiRetreat = 0;
  armed(1, 1, 15, 2);
  tship pd = armed(2, 2, 1, 1, 20);
  pd.set16(tw(0) + mountMods, 2);  // no point defence: nothing left over
  for (const auto& [before, want] : {std::pair{-1, 3}, {0, 1}, {1, 1}, {2, 3}}) {
    g.tc->playerMode[1] = static_cast<std::int8_t>(before);
    EXPECT_EQ(getPlayerMode(g, 1), want) << "after mode " << before;
  }
  // A point defence with 51 or more of its damage left: the attacker closes
  // in, the defender stands off.
  armed(1, 1, 15, 1);
  setWeaponMount(tsp(g, 1), 1, 20, 0, 1, 2, 15);
  pd.set16(tw(0) + mountMods, 0);
  pd.set8(tw(0) + mountCount, 7);
  pd.set16(tsOffenseBonus, 300);
  g.tc->playerMode[1] = -1;
  EXPECT_EQ(getPlayerMode(g, 1), 0);
  g.tc->att = 2;
  g.tc->def = 1;
  EXPECT_EQ(getPlayerMode(g, 1), 2);
}

}  // namespace
}  // namespace starmantle::game
