#include "game/combat/bonuses.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/combat/battle_fixture_test.h"

namespace starmantle::game {
namespace {

// The fake tables: computer c attacks with 10c; crew level i gives 5i
// attack and 5i defence.
class Bonuses : public BattleTest {
 protected:
  // Leader i aboard record rec with these special skills and experience.
  void officer(int rec, int i, std::uint32_t skills, int experience) {
    Leader& l = leader(i, 1, tsp(g, rec).u8(tsOwner), 0, 0);
    l.SpecialSkills = skills;
    l.Experience = static_cast<std::int16_t>(experience);
    tsp(g, rec).set16(tsOfficer, i);
  }
};

TEST_F(Bonuses, AttackAddsComputerCrewOfficerRaceAndDevice) {
  tship t = ship(1, 1, 1, 0, 0);
  t.set8(tsComputer, 2);
  t.set16(systemHits(sysComputer), 4);
  t.set8(tsCrewLevel, 2);
  officer(1, 3, 0x4000, 150);  // the attack skill at level 2
  s.Players[1].Picks[7] = 3;
  fit(t, 5);
  EXPECT_EQ(offensiveCombatBonus(g, 1), 20 + 10 + 15 + 3 + 50);

  // Against monsters the skill against them and special 28 count as well;
  // a station of size 4 on the side gives 20.
  g.tc->def = 10;
  tship station = ship(2, 1, 4, 5, 5);
  station.set16(tsShipIndex, -1);
  officer(2, 4, 0x20, 0);  // expert against monsters at level 0: 7
  fit(station, 28);
  EXPECT_EQ(fleetOffensiveBonus(g, 1), 15 + 7 + 20 + 20);
  station.set8(tsState, 5);
  EXPECT_EQ(fleetOffensiveBonus(g, 1), 15) << "records out of battle count for nothing";
}

TEST_F(Bonuses, BeamDefenceBySpeed) {
  tship t = ship(1, 1, 1, 0, 0);
  t.set16(tsSpeed, 0);
  EXPECT_EQ(defensiveCombatBonus(g, 1, 0), -20);
  t.set16(tsSpeed, 6);
  EXPECT_EQ(defensiveCombatBonus(g, 1, 0), 30);
  t.set8(tsDeviceState, 1);
  EXPECT_EQ(defensiveCombatBonus(g, 1, 0), 30 + 80) << "cloaked";
  EXPECT_EQ(defensiveCombatBonus(g, 1, 1), 0) << "a cloak does not stop missiles";
}

TEST_F(Bonuses, OnlyTheBetterMissileDefenceCounts) {
  tship own = ship(1, 1, 1, 0, 0);
  fit(own, 21);
  ship(2, 1, 1, 3, 0);
  tship jammer = ship(3, 1, 1, 6, 0);
  fit(jammer, 38);
  officer(2, 5, 0x40, 0);  // the defence skill at level 0: 5, halved for missiles
  EXPECT_EQ(defensiveCombatBonus(g, 1, 1), 100 + 2) << "its own 100, not the fleet's 70";
  EXPECT_EQ(defensiveCombatBonus(g, 2, 1), 70 + 2) << "the fleet's 70";
  EXPECT_EQ(defensiveCombatBonus(g, 3, 1), 130 + 2);
  EXPECT_EQ(defensiveCombatBonus(g, 2, 0), 5 - 20) << "beams: the whole officer bonus";
}

// A record's own defensive specials, a damaged one counting for nothing.
TEST_F(Bonuses, OwnDefensiveSpecialsWorkUndamaged) {
  tship t = ship(1, 1, 1, 0, 0);
  for (const int sp : {9, 17, 18, 38}) fit(t, sp);
  t.setBit(tsDamagedSpecials, 38);
  t.setBit(tsDamagedSpecials, 18);
  std::int16_t out = 0;
  EXPECT_EQ(shipSpecialsDefensiveBonus(g, 1, 0, out), 100);
  EXPECT_EQ(shipSpecialsDefensiveBonus(g, 1, 1, out), 70 + 50) << "9 stands in for 38";
  EXPECT_EQ(out, 70);
  t.setBit(tsDamagedSpecials, 18, false);
  t.setBit(tsDamagedSpecials, 17);
  EXPECT_EQ(shipSpecialsDefensiveBonus(g, 1, 0, out), 50);
  EXPECT_EQ(shipSpecialsDefensiveBonus(g, 1, 1, out), 70 + 25);
}

TEST_F(Bonuses, AllRecordsAtOnceAsOneAtATime) {
  // Two sides with different fleet shares: an officer and a missile jammer
  // on side 1 only; records of the sides interleaved.
  tship a = ship(1, 1, 1, 0, 0);
  fit(a, 38);
  ship(2, 2, 1, 5, 0).set16(tsSpeed, 3);
  tship c = ship(3, 1, 2, 1, 0);
  fit(c, 21);
  c.set16(tsSpeed, 4);
  ship(4, 2, 3, 6, 0);
  officer(3, 5, 0x4040, 60);  // attack and defence skills at level 1
  std::vector<std::array<int, 3>> one;
  for (int i = 1; i < g.tc->n; ++i)
    one.push_back(
        {offensiveCombatBonus(g, i), defensiveCombatBonus(g, i, 0), defensiveCombatBonus(g, i, 1)});
  setCombatBonuses(g, 1, false);
  for (int i = 1; i < g.tc->n; ++i) {
    const tship t = tsp(g, i);
    EXPECT_EQ((std::array<int, 3>{t.i16(tsOffenseBonus), t.i16(tsDefenseBonus),
                                  t.i16(tsMissileDefenseBonus)}),
              one[static_cast<std::size_t>(i - 1)])
        << "record " << i;
  }
  EXPECT_NE(one[0], one[1]) << "the sides' shares differ";
}

TEST_F(Bonuses, OrdnanceOfBothSides) {
  ship(1, 1, 1, 0, 0);
  ship(2, 2, 1, 5, 0);
  officer(1, 6, 0x400, 60);  // the ordnance skill at level 1: 10
  setCombatOrdnanceValues(g);
  EXPECT_EQ(g.tc->ordnance[1], 110);
  EXPECT_EQ(g.tc->ordnance[2], 100);
}

}  // namespace
}  // namespace starmantle::game
