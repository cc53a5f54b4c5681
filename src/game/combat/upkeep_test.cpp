/*
 * These tests run the upkeep functions on records of the fixture's battle and read the results
 * back from the same records. A case places a record with ship() or mobile(), sets the fields that
 * matter, makes the call and compares structure, armour, systems or state. Where hull and armour
 * figures count, exe16 first writes known words into the tables, so the expected numbers can be
 * worked out by hand. The repair cases build on each other: the armour cap test explains the full
 * value that the repair test stops at.
 */
#include "game/combat/upkeep.h"

#include <gtest/gtest.h>

#include <array>

#include "game/combat/battle_fixture_test.h"
#include "game/combat/services.h"
#include "game/design/services.h"

namespace starmantle::game {
namespace {

// Base armour of hull row 0. Row 6 lies at + 216, and + 20 from a row's word is the word that
// gives a Veydran ship its armour.
constexpr std::uint32_t kHullWord = 0x180024;   // + 36 x row + byte
// The armour bonus in percent of class 0. Class 6 lies at + 90, which is 0x17F69C, the address
// veydrans.cpp reads.
constexpr std::uint32_t kArmourPct = 0x17F642;  // + 15 x class

// The records made here are handles on the battle's state: what a call changes in g shows in the
// tship the test already holds.
class Upkeep : public BattleTest {
 protected:
  // Record i of the attacker that can move 5 a turn.
  tship mobile(int i, int side = 1) {
    tship t = ship(i, side, 1, 10 + 4 * i, 10);
    t.set8(tsDrive, 1);
    t.set8(tsCombatSpeed, 5);
    // The drive starts with all 10 of its hits; the retreat test cuts them to 5 to pin the ship
    // down.
    t.set16(systemMax(sysDrive), 10);
    t.set16(systemHits(sysDrive), 10);
    return t;
  }
};

// The points go round the arcs below full: 6 points on arcs 1 and 3 are 3 each, so 15 becomes 18
// and 10 becomes 13. With special 30 the 20 points fall on four empty arcs, 5 each.
TEST_F(Upkeep, ShieldsRechargeOnePointAtATimeOverTheArcsBelowFull) {
  struct Case {
    const char* what;
    bool booster;
    int generator;
    std::array<int, 4> before, after;
  };
  for (const Case& c : {
           Case{"30 % of 20 is 6: arcs 1 and 3 alternate",
                false,
                10,
                {20, 15, 20, 10},
                {20, 18, 20, 13}},
           Case{"a burnt-out generator recharges nothing",
                false,
                0,
                {20, 15, 20, 10},
                {20, 15, 20, 10}},
           Case{"special 30 recharges the whole 20", true, 10, {0, 0, 0, 0}, {5, 5, 5, 5}},
       }) {
    tship t = ship(1, 1, 1, 5, 5);
    t.set8(tsShieldType, 1);
    t.set16(tsShieldMax, 20);
    t.set16(systemHits(sysShield), c.generator);
    t.setBit(tsSpecials, 30, c.booster);
    for (int a = 0; a < 4; ++a) t.set16(tsShields + 2 * a, c.before[static_cast<std::size_t>(a)]);
    rechargeShields(g);
    for (int a = 0; a < 4; ++a)
      EXPECT_EQ(t.i16(tsShields + 2 * a), c.after[static_cast<std::size_t>(a)]) << c.what << a;
  }
}

TEST_F(Upkeep, RepairMendsStructureThenArmourUpToFullThenTheSystemsInOrder) {
  // Ship 1: hull size 1 of base armour 30, armour class 0 without a bonus.
  exe16(kHullWord + 36, 30);
  // With 0 % for class 0 the full armour is the bare hull figure, 30, and it enters both the
  // repair points and the cap.
  exe16(kArmourPct, 0);
  at(1, 1, 0).Design.Size = 1;
  struct Case {
    const char* what;
    int p, structure, damage, armour;
    int wantDamage, wantArmour;
  };
  // The points are p percent of structure plus full armour, and armour sees only what the
  // structure damage leaves. In the second case 8 - 5 = 3 lifts armour from 20 to 23; in the third
  // all 8 go into the damage, 20 to 12. In the last, 1 % of 32 rounds down to 0 and is raised to
  // 1.
  for (const Case& c : {
           Case{"10 % of 50 + 30 is 8: 5 to the structure, 3 to the armour", 10, 50, 5, 28, 0, 30},
           Case{"armour below full takes the rest", 10, 50, 5, 20, 0, 23},
           Case{"more damage than r: the structure only", 10, 50, 20, 20, 12, 20},
           Case{"1 % still mends one point", 1, 2, 3, 0, 2, 0},
       }) {
    tship t = ship(1, 1, 1, 5, 5);
    t.set16(tsStructure, c.structure);
    t.set16(tsStructureDamage, c.damage);
    t.set16(tsArmorHits, c.armour);
    // A computer at 0 of 4 gives each case a lacking system, so the minimum of one system point
    // can be seen beside the structure result.
    t.set16(systemMax(sysComputer), 4);
    t.set16(systemHits(sysComputer), 0);
    repairCombatShip(g, 1, c.p);
    EXPECT_EQ(t.i16(tsStructureDamage), c.wantDamage) << c.what;
    EXPECT_EQ(t.i16(tsArmorHits), c.wantArmour) << c.what;
    EXPECT_GE(t.i16(systemHits(sysComputer)), 1) << c.what << ": at least one system point";
  }

  // Systems: q = 20 % of 30 / 2 = 3 points, the drive's lack first, then
  // the computer's; the shield generator gets none. A special slot below
  // full is set full by whatever is left.
  tship t = ship(1, 1, 1, 5, 5);
  t.set16(tsStructure, 50);
  for (const auto& [k, full, now] :
       {std::tuple{sysDrive, 20, 18}, {sysComputer, 10, 8}, {sysShield, 10, 5}}) {
    t.set16(systemMax(k), full);
    t.set16(systemHits(k), now);
  }
  // The 30 is the drive's 20 plus the computer's 10. If the generator's 10 counted too, 4 points
  // would be shared out and the computer would end at 10 instead of 9.
  repairCombatShip(g, 1, 20);
  EXPECT_EQ(t.i16(systemHits(sysDrive)), 20);
  EXPECT_EQ(t.i16(systemHits(sysComputer)), 9);
  EXPECT_EQ(t.i16(systemHits(sysShield)), 5);
  // The three systems are filled so that the special slot is the only one still lacking.
  for (const int k : {sysDrive, sysComputer, sysShield})
    t.set16(systemHits(k), t.i16(systemMax(k)));
  t.set16(systemMax(sysSpecial + 2), 8);
  t.set16(systemHits(sysSpecial + 2), 0);
  // Even 1 % lifts the slot from 0 to its full 8, because a special slot is not mended point by
  // point.
  repairCombatShip(g, 1, 1);
  EXPECT_EQ(t.i16(systemHits(sysSpecial + 2)), 8);
}

// A station of size 2 to 4 reads hull row size + 4, and any bonus of its armour class is added
// before special 14 triples the sum. Other sizes have no row and give 0.
TEST_F(Upkeep, TheArmourCapsOfStationsAndVeydranShipsComeFromTheHullRows) {
  for (int row = 0; row < 9; ++row) {
    // Each row gets its own figure, 10 for row 0 up to 90 for row 8, so a read from the wrong row
    // gives a wrong cap.
    exe16(kHullWord + 36u * static_cast<unsigned>(row), 10 * (row + 1));
    exe16(kHullWord + 36u * static_cast<unsigned>(row) + 20, 1000 + row);
  }
  exe16(kArmourPct, 0);
  exe16(kArmourPct + 15, 50);  // class 1: +50 %
  struct Case {
    const char* what;
    int index, size, armourClass;
    bool strong;
    int want;
  };
  for (const Case& c : {
           Case{"star base: row 6", -1, 2, 0, false, 70},
           Case{"battle station: row 7, +50 %", -1, 3, 1, false, 120},
           Case{"star fortress: row 8, tripled by special 14", -1, 4, 0, true, 270},
           Case{"no station of size 5", -1, 5, 0, false, 0},
           Case{"a Veydran ship: hull word 20 of its size", -257, 2, 1, false, 1002 + 501},
       }) {
    tship t = ship(3, 2, c.size, 5, 5);
    // -1 marks a station; -257 is 0xFEFF as a signed word, the index that loadCombatVeydranShip
    // writes.
    t.set16(tsShipIndex, c.index);
    t.set8(tsArmor, c.armourClass);
    t.setBit(tsSpecials, 14, c.strong);
    EXPECT_EQ(combatShipFullArmor(g, 3), c.want) << c.what;
  }
  // A station that lost armour gets back at most what it was loaded with.
  tship st = ship(3, 2, 4, 5, 5);
  st.set16(tsShipIndex, -1);
  st.set8(tsArmor, 0);
  st.setBit(tsSpecials, 14, false);
  st.set16(tsStructure, 500);
  st.set16(tsArmorHits, 80);
  // 50 % of 500 + 90 is 295 points, far more than the 10 missing, so it is the cap of 90 that
  // stops the armour.
  repairCombatShip(g, 3, 50);
  EXPECT_EQ(st.i16(tsArmorHits), 90);
}

// Record 0 is mended by another rule than a ship: 20 % comes off the damage, 10 to 8, and only
// when the damage is 0 does it come off tsStructure, 50 to 40. Zero in both stays zero.
TEST_F(Upkeep, ThePlanetMendsItsDamageCounter) {
  tship p = tsp(g, 0);
  for (const auto& [damage, structure, wantDamage, wantStructure] :
       {std::tuple{10, 50, 8, 50}, {0, 50, 0, 40}, {0, 0, 0, 0}}) {
    p.set16(tsStructureDamage, damage);
    p.set16(tsStructure, structure);
    repairCombatShip(g, 0, 20);
    EXPECT_EQ(p.i16(tsStructureDamage), wantDamage) << damage << " " << structure;
    EXPECT_EQ(p.i16(tsStructure), wantStructure) << damage << " " << structure;
  }
}

TEST_F(Upkeep, EngineersRepairTheirSideOnly) {
  leader(5, 0, 1, 1, 1).SpecialSkills = 1;  // engineer, level 0: 2 %
  for (const int i : {1, 2}) {
    tship t = ship(i, i, 1, 5 * i, 5);
    t.set16(tsStructureDamage, 50);
  }
  // The leader counts for the side whose record names him as its officer, so side 1 gains his 2 %
  // and side 2 none.
  tsp(g, 1).set16(tsOfficer, 5);
  EXPECT_EQ(fleetEngineerBonus(g, 1), 2);
  EXPECT_EQ(fleetEngineerBonus(g, 2), 0);
  repairAllCombatShips(g);
  EXPECT_LT(tsp(g, 1).i16(tsStructureDamage), 50);
  // The damage must stay at exactly 50: the minimum of one point in repairCombatShip must not
  // reach a side without a bonus.
  EXPECT_EQ(tsp(g, 2).i16(tsStructureDamage), 50);
}

// A count of 1 rises to 2 and the record stays; a count of 2 reaches the third turn and the record
// goes to state 5, out of the battle.
TEST_F(Upkeep, ABlackHoleCrushesAtItsThirdCount) {
  for (const auto& [turns, gone] : {std::pair{1, false}, {2, true}}) {
    tship t = ship(2, 2, 1, 5, 5);
    t.set8(tsBhgHolder, 1);
    t.set8(tsBhgTurns, turns);
    incrementBhg(g, 1);
    EXPECT_EQ(t.u8(tsBhgTurns), turns) << "another side's count stays";
    // Only the call for the side that owns the held record moves its count, whichever record holds
    // it.
    incrementBhg(g, 2);
    EXPECT_EQ(t.u8(tsState) == 5, gone) << turns;
    if (!gone) EXPECT_EQ(t.u8(tsBhgTurns), turns + 1);
  }
}

// The web burns with its strength before the weakening: 12, then 7, then 2 on each of four arcs,
// 84 in all. 2 - 5 stops at 0, and the fourth pass burns nothing.
TEST_F(Upkeep, APlasmaWebBurnsEveryArcThenWeakensByFive) {
  tship t = ship(2, 2, 1, 5, 5);
  t.set16(tsStructure, 1000);
  t.set16(tsWebDamage, 12);
  int last = 0;
  for (const int after : {7, 2, 0, 0}) {
    plasmaWebDamage(g, 2);
    EXPECT_EQ(t.i16(tsWebDamage), after);
    if (after == 7) EXPECT_EQ(t.i16(tsStructureDamage), 4 * 12) << "12 on each arc";
    EXPECT_GE(t.i16(tsStructureDamage), last);
    last = t.i16(tsStructureDamage);
  }
  EXPECT_EQ(last, 4 * (12 + 7 + 2));
  // A web that kills takes the record out.
  t.set16(tsWebDamage, 300);
  // Four arcs of 300 are 1200, more than the 1000 - 84 = 916 of structure that is left.
  plasmaWebDamage(g, 2);
  EXPECT_EQ(t.u8(tsState), 5);
}

// tsRetreat goes from 1, ordered, to 2 once the record has left, or back to 0 when it cannot
// leave. Leaving also has to free what the record held, or the ship in stasis would stay bound to
// a holder that is gone.
TEST_F(Upkeep, ARetreatLeavesTheBattleUnlessTheShipCannotMove) {
  tship held = ship(3, 2, 1, 40, 10);
  held.set8(tsStasisHolder, 1);
  tship t = mobile(1);
  t.set8(tsRetreat, 1);
  retreatShip(g, 1);
  EXPECT_EQ(t.u8(tsState), 5);
  EXPECT_EQ(t.u8(tsRetreat), 2);
  EXPECT_EQ(held.i8(tsStasisHolder), -1) << "its stasis beam lets go";

  tship slow = mobile(2);
  slow.set16(systemHits(sysDrive), 5);  // half the drive: speed 0
  slow.set8(tsRetreat, 1);
  // The moves are set to 3 so that the check below shows a refused retreat also costs the ship the
  // rest of its turn.
  slow.set16(tsMovesLeft, 3);
  retreatShip(g, 2);
  EXPECT_EQ(slow.u8(tsState), 0);
  EXPECT_EQ(slow.u8(tsRetreat), 0) << "the order is cancelled";
  EXPECT_EQ(slow.u8(tsMovesLeft), 0);

  // Shown, the ship first turns its back on the enemy: the attacker left.
  g.tc->onScreen = 1;
  tship shown = mobile(4);
  shown.set8(tsFacing, 4);
  shown.set8(tsRetreat, 1);
  retreatShip(g, 4);
  EXPECT_EQ(shown.u8(tsFacing), 8);
  EXPECT_EQ(shown.u8(tsRetreat), 2);
}

TEST_F(Upkeep, FighterBaysRefillEveryTenthTurn) {
  tship p = tsp(g, 0);
  p.set8(tsState, 0);
  int fighters = 0;
  // Takes the first weapon whose table byte 12 is 4, so the test does not depend on a fixed weapon
  // number.
  for (int w = 1; w < 46 && fighters == 0; ++w)
    if (wpnU8(g, w, 12) == 4) fighters = w;
  ASSERT_NE(fighters, 0) << "the fake tables have a fighter";
  // The mount starts with no ammunition and a count of 1, so one refill shows as 1.
  setWeaponMount(p, 0, fighters, 0, 0, 1, 15);
  for (const auto& [turn, want] : {std::pair{9, 0}, {10, 1}}) {
    g.tc->turn = static_cast<std::int16_t>(turn);
    endOfTurnBookkeeping(g);
    EXPECT_EQ(p.u8(tw(0) + mountAmmo), want) << turn;
  }
}

}  // namespace
}  // namespace starmantle::game
