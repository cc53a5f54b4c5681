/*
 * Plays the end of small battles between empire 1, attacking, and empire 2, and checks what is
 * left in the State. The helpers build a saved ship and its battle record under the same index, so
 * a test can change the record and then look at the ship. Most tests run a table of cases, and
 * freshBattle clears records, ships and leaders before each one; players and colonies are not
 * cleared, which some expected values rely on.
 */
#include "game/combat/end.h"

#include <gtest/gtest.h>

#include "game/combat/battle_fixture_test.h"
#include "game/galaxy/shipstats.h"

namespace starmantle::game {
namespace {

constexpr std::int8_t kDeadLeader = -2;
// Repeated here because the constant in end.cpp is in an unnamed namespace and cannot be reached
// from another source file.
constexpr int kNoWinner = 666;

// Records stand for the state's ships of the same index; the attacker is
// empire 1, the defender empire 2.
class EndOfCombat : public BattleTest {
 protected:
  // Ship i of the side at star 0 and its record in battle.
  tship warshipRecord(int i, int side, int size = 1) {
    Ship& sh = at(i, side, 0);
    sh.Design.Type = 0;
    sh.Design.Size = static_cast<std::uint8_t>(size);
    sh.Design.CombatSpeed = 5;
    tship t = ship(i, side, size, 5 * i, 5);
    // Full armor and speed 5 describe an undamaged ship: unloadCombatShip then saves no armor
    // damage and leaves the drive points as they are.
    t.set16(tsArmorHits, shipArmorHits(g, i));
    t.set16(tsSpeed, 5);
    return t;
  }
  tship destroyed(int i, int side, int size = 1) {
    tship t = warshipRecord(i, side, size);
    t.set8(tsState, 5);
    return t;
  }
  // Leader l commands ship i of its owner.
  void officer(int l, int i, int eta = 0) {
    const int owner = s.Ships[static_cast<std::size_t>(i)].Owner;
    leader(l, 0, owner, i, 1, eta);
    s.Ships[static_cast<std::size_t>(i)].Officer = static_cast<std::int16_t>(l);
    // An officer still travelling is listed on the saved ship but not in the battle record.
    tsp(g, i).set16(tsOfficer, eta == 0 ? l : -1);
  }
  // A fresh battle record between the same sides.
  void freshBattle() {
    tactical& t = newTactical(g);
    t.att = 1;
    t.def = 2;
    tship p = tsp(g, 0);
    p.set8(tsState, 5);
    p.set16(tsShipIndex, -1);
    for (auto& sh : s.Ships) {
      sh = Ship{};
      // The tests read status 5 as gone and 0 as in service, so every slot starts as gone until
      // warshipRecord fills it.
      sh.Status = 5;
    }
    for (auto& l : s.Leaders) l = Leader{};
  }
};

TEST_F(EndOfCombat, ASurvivorCarriesItsDamageHomeInPercentages) {
  tship t = warshipRecord(1, 1);
  t.set8(tsDrive, 1);
  t.set8(tsCombatSpeed, 5);
  for (const auto& [k, full, now] :
       {std::tuple{sysShield, 40, 30}, {sysDrive, 40, 10}, {sysComputer, 8, 2}}) {
    t.set16(systemMax(k), full);
    t.set16(systemHits(k), now);
  }
  setWeaponMount(t, 0, 3, 0, 0, 1, 15);
  t.set8(tsDamagedSpecials, 0x04);
  t.set16(tsStructureDamage, 7);
  t.add16(tsArmorHits, -3);
  t.set8(tsOwner, 2);  // captured
  // Old values that differ from the expected ones, so the checks show that both fields are
  // overwritten.
  s.Ships[1].ComputerDamage = 9;
  s.Ships[1].Design.Weapons[0].Working = 3;
  unloadCombatShip(g, 1);
  const Ship& sh = s.Ships[1];
  // 30 of 40 shield points are 75 percent, so the damage is 25; the drive with 10 of 40 has 75.
  EXPECT_EQ(sh.ShieldDamage, 25);
  EXPECT_EQ(sh.DriveDamage, 75);
  EXPECT_EQ(sh.ComputerDamage, 0);
  EXPECT_EQ(sh.Design.Weapons[0].Working, 1);
  EXPECT_EQ(sh.DamagedSpecials[0], 0x04);
  EXPECT_EQ(sh.StructureDamage, 7);
  EXPECT_EQ(sh.ArmorDamage, 3);
  EXPECT_EQ(sh.Owner, 2) << "a captured ship changes hands";

  // A ship left without speed is given drive points until it moves again
  // (speed 5 × (hits − 20) / 20 reaches 1 at 24 of 40); a design without
  // combat speed gets the whole drive.
  t.set16(tsSpeed, 0);
  t.set16(systemHits(sysDrive), 20);
  unloadCombatShip(g, 1);
  EXPECT_EQ(t.i16(systemHits(sysDrive)), 24);
  // 24 of 40 points are 60 percent, which leaves 40 as damage: the points given to the drive are
  // saved too.
  EXPECT_EQ(sh.DriveDamage, 40);
  s.Ships[1].Design.CombatSpeed = 0;
  unloadCombatShip(g, 1);
  EXPECT_EQ(sh.DriveDamage, 0);
  // Without a drive no drive points make it move: mended to full, not for
  // ever.
  s.Ships[1].Design.CombatSpeed = 5;
  // With no drive fitted the speed stays 0 at any number of points, so the loop has to end at the
  // maximum of 40.
  t.set8(tsDrive, 0);
  t.set16(tsSpeed, 0);
  t.set16(systemHits(sysDrive), 20);
  unloadCombatShip(g, 1);
  EXPECT_EQ(sh.DriveDamage, 0);
  EXPECT_EQ(count("Unload_Combat_Ship_: a ship that cannot move keeps speed 0"), 1);
}

TEST_F(EndOfCombat, WhoComesHomeAndWhoGainsExperience) {
  struct Case {
    const char* what;
    // A state of 5 with retreat 2 is a ship that got away. Winner -1 stands for the defender,
    // empire 2, and 1 for the attacker.
    int state, retreat, owner, captured, winner;
    bool survives;
    int owns;
  };
  for (const Case& c : {
           Case{"destroyed", 5, 0, 1, 0, 1, false, 1},
           Case{"retreated", 5, 2, 1, 0, 1, true, 1},
           Case{"captured by the side that won", 0, 0, 2, 1, -1, true, 2},
           Case{"captured by the side that lost", 0, 0, 2, 1, 1, false, 1},
           Case{"taken over by a monster", 0, 0, 11, 0, 1, false, 1},
       }) {
    // Record 1 is always built by empire 1, and the case then changes its owner. That makes owner
    // 2 a captor and owner 11 a monster holding a ship it did not build.
    freshBattle();
    tship t = warshipRecord(1, 1);
    t.set8(tsState, c.state);
    t.set8(tsRetreat, c.retreat);
    t.set8(tsOwner, c.owner);
    t.set8(tsCaptured, c.captured);
    officer(5, 1);
    warshipRecord(2, 1);  // a survivor of the attacker
    warshipRecord(3, 2);  // and of the defender
    endOfCombat(g, 0, 0, c.winner);
    const Ship& sh = s.Ships[1];
    EXPECT_EQ(sh.Status == 0, c.survives) << c.what;
    // The ship is out of the game, so owner and experience are not looked at.
    if (!c.survives) continue;
    EXPECT_EQ(sh.Owner, c.owns) << c.what;
    const int winnerSide = c.winner < 0 ? 2 : 1;
    const bool gains = c.owns == winnerSide;
    // With no losses half the size sum is 0, which is raised to 1 for ships and officers of the
    // winning side.
    EXPECT_EQ(sh.Experience, gains ? 1 : 0) << c.what << ": nothing was lost, xp is 1";
    EXPECT_EQ(s.Leaders[5].Experience, c.owner == winnerSide ? 1 : 0) << c.what;
  }
}

TEST_F(EndOfCombat, TwoEmpiresCountTheirLossesAndTheWinnersLearnFromThem) {
  for (const int winner : {1, kNoWinner}) {
    freshBattle();
    // Makes the attack count for relations as well, so this path runs along with the war losses.
    g.tc->realAttack = 1;
    warshipRecord(1, 1);
    officer(5, 1);
    for (const int i : {2, 3, 4}) destroyed(i, 2, 2);
    endOfCombat(g, 0, 0, winner);
    for (const int i : {2, 3, 4}) EXPECT_EQ(s.Ships[static_cast<std::size_t>(i)].Status, 5);
    // Players keep their losses across freshBattle, so the second pass adds another 24 and expects
    // 48. Losses are counted even without a winner.
    EXPECT_EQ(s.Players[2].WarLosses[1], 24 * (winner == 1 ? 1 : 2)) << "3 × 2^3 each battle";
    EXPECT_EQ(s.Players[1].WarLosses[2], 0);
    // The defender's sum of sizes is 9: xp 4; with no winner none.
    EXPECT_EQ(s.Ships[1].Experience, winner == 1 ? 4 : 0);
    EXPECT_EQ(s.Leaders[5].Experience, winner == 1 ? 4 : 0);
  }
}

TEST_F(EndOfCombat, TheOfficerOfALostShipDiesEscapesOrGoesBackToThePool) {
  struct Case {
    const char* what;
    bool pods;
    int eta;
    bool survivor, survivorOfficer;
    int status, location;  // of leader 5 afterwards; location -2: the survivor
  };
  for (const Case& c : {
           Case{"escapes to a ship of its empire without an officer", true, 0, true, false, 1, -2},
           Case{"no survivor of its empire: dies", true, 0, false, false, kDeadLeader, -1},
           Case{"every survivor has an officer: the pool", true, 0, true, true, 0, -1},
           Case{"no escape pods: dies", false, 0, true, false, kDeadLeader, -1},
           Case{"still on its way to the ship: the pool", false, 2, true, false, 0, -1},
       }) {
    freshBattle();
    // Technology 179 counts as known at 3 and as unknown at 0.
    s.Players[2].AppStatus[179] = c.pods ? 3 : 0;
    destroyed(1, 2);
    officer(5, 1, c.eta);
    // An attacker's ship without an officer comes first in the record order, so the officer of
    // empire 2 finds a place only if owners are compared.
    warshipRecord(2, 1);
    if (c.survivor) warshipRecord(3, 2);
    if (c.survivorOfficer) officer(6, 3);
    endOfCombat(g, 0, 0, 1);
    const Leader& l = s.Leaders[5];
    EXPECT_EQ(l.Status, c.status) << c.what;
    // The marker -2 is turned into ship 3, the only ship of empire 2 that can survive here.
    EXPECT_EQ(l.Location, c.location == -2 ? 3 : c.location) << c.what;
    EXPECT_EQ(s.Ships[1].Status, 5) << c.what;
    if (c.location == -2) {
      EXPECT_EQ(s.Ships[3].Officer, 5) << c.what;
      // The battle record has to name the new officer as well as the saved ship.
      EXPECT_EQ(tsp(g, 3).i16(tsOfficer), 5) << c.what;
    }
  }
}

TEST_F(EndOfCombat, AnEmptiedColonyGoesAndALostStationTakesItsBuilding) {
  struct Case {
    const char* what;
    bool outpost;
    int building;
    bool gone;
  };
  for (const Case& c : {
           Case{"no colonists, no buildings", false, 0, true},
           Case{"no colonists but a building", false, 3, false},
           Case{"an outpost", true, 0, false},
       }) {
    freshBattle();
    Colony& col = colonyAt(0, 2, 0, 0, c.building);
    col.IsOutpost = c.outpost ? 1 : 0;
    // No colonists in any of the cases, so only the building or the outpost flag can save the
    // colony.
    col.PopCount = 0;
    g.tc->colony = 0;
    warshipRecord(1, 1);
    endOfCombat(g, 0, 0, 1);
    EXPECT_EQ(s.Colonies[0].Owner == -1, c.gone) << c.what;
  }

  freshBattle();
  Colony& col = colonyAt(0, 2, 0, 0, 8);
  col.Buildings[41] = 1;
  // Colonists keep the colony alive, so its buildings can still be read after the battle.
  col.PopCount = 3;
  g.tc->colony = 0;
  warshipRecord(1, 1);
  tship station = ship(2, 2, 2, 50, 30);
  // Without a saved ship the record counts as a station, and state 5 makes it a destroyed one.
  station.set16(tsShipIndex, -1);
  station.set8(tsState, 5);
  endOfCombat(g, 0, 0, 1);
  // Both 8 and 41 are present and one station was lost, so only one building goes.
  EXPECT_EQ(col.Buildings[8], 0) << "the first of 40, 8 and 41 it has";
  EXPECT_EQ(col.Buildings[41], 1);
}

}  // namespace
}  // namespace starmantle::game
