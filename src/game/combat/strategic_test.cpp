/*
 * Checks strategic combat at two levels: single attack, targeting and loading steps on a battle
 * record filled by hand, and whole battles run through strategicCombat on ships and colonies
 * placed in the state. Both kinds work on the one record held by the game object, so a test starts
 * it afresh before filling it. Expected random results come from a copy of the state's generator,
 * drawn in the same order as the code under test; comparing the two generators afterwards also
 * proves how many draws were made. Rule tables are patched in the loaded executable image to make
 * a result certain.
 */
#include "game/combat/strategic.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "base/index.h"
#include "game/combat/bombard.h"
#include "game/combat/combat_fixture_test.h"
#include "game/core/exe_image.h"
#include "game/design/equipment.h"
#include "game/design/services.h"

namespace starmantle::game {
namespace {

// Hand-built tests call battle first, then rec for each combatant, then one routine; fight instead
// lets strategicCombat load the record itself, and q() afterwards shows how the battle ended.
class Strategic : public CombatTest {
 protected:
  qcombat& q() { return qcombatOf(g); }
  // A fresh battle of att against def over the colony (-1 none).
  void battle(int att, int def, int colony) {
    // The whole record is replaced, so nothing of an earlier case remains. Record 0 is reserved
    // for the colony, which is why the count starts at 1, and its dead value 2 keeps it out of the
    // battle until a test sets another.
    q() = qcombat{};
    q().att = static_cast<std::int16_t>(att);
    q().def = static_cast<std::int16_t>(def);
    q().colony = static_cast<std::int16_t>(colony);
    q().n = 1;
    q().rec[0].dead = 2;
  }
  // Needs battle to have run. The record stands for no real ship or officer (-1), and the default
  // 30000 hit points, near the 16-bit limit of 32767, let it survive ordinary attacks so that the
  // damage can be read.
  qship& rec(int i, int owner, int size = 1, int hits = 30000) {
    qship& r = q().rec[u(i)];
    r = qship{};
    r.owner = static_cast<std::uint8_t>(owner);
    r.size = static_cast<std::uint8_t>(size);
    r.ship = -1;
    r.officer = -1;
    r.hits = static_cast<std::int16_t>(hits);
    // The maximum keeps the count right when records are filled out of order or a lower one is
    // filled again.
    q().n = static_cast<std::int16_t>(std::max<int>(q().n, i + 1));
    return r;
  }
  // Sets the percentage chance of a net hit for one hull size, a 16-bit entry per size.
  void netChance(int size, int pct) { exe16(0x180EC8 + 2u * u(size), pct); }
  // A seed whose first draws of 1..100 are the given rolls.
  static std::uint32_t seedRolling(std::initializer_list<int> rolls) {
    // A plain search upwards from seed 1 with no upper bound. Each roll asked for matches about
    // one seed in 100, so the search grows a hundredfold per roll and the list must stay very
    // short.
    for (std::uint32_t seed = 1;; ++seed) {
      random::Source r{seed};
      bool ok = true;
      for (int x : rolls) ok = ok && static_cast<int>(r.Random(100)) == x;
      if (ok) return seed;
    }
  }
  // Results seen in the tests below: 1 when the attacker wins, 2 when the defence falls before a
  // round is fought, -1 when the attacker loses.
  std::int16_t fight(std::initializer_list<int> att, std::initializer_list<int> def, int star,
                     int colony = -1) {
    return strategicCombat(g, list(att), list(def), combatPlace(star, colony, false), colony);
  }
  void knows(int e, int app) { s.Players[u(e)].AppStatus[u(app)] = 3; }
  // Counts are 16-bit, low byte first: setV stores 300 as 44 and 1, and 44 | 1 << 8 gives 300
  // back, the shift binding before the or.
  int vcount(int at) { return s.Veydrans[u(at)] | s.Veydrans[u(at + 1)] << 8; }
  void setV(int at, int v) {
    s.Veydrans[u(at)] = static_cast<std::uint8_t>(v);
    s.Veydrans[u(at + 1)] = static_cast<std::uint8_t>(v >> 8);
  }
};

// The draw k picks the k-th live enemy in record order. With record 3 dead, record 1 can aim at 2
// or 4, so k = 1 gives 2 and k = 2 gives 4.
TEST_F(Strategic, TargetsAreDrawnAmongLiveEnemiesElseTheArmedColony) {
  battle(1, 2, 0);
  rec(1, 1);
  rec(2, 2);
  rec(3, 2).dead = 2;
  rec(4, 2);
  q().rec[0].owner = 2;
  random::Source twin = s.Random;
  const int k = static_cast<int>(twin.Random(2));
  EXPECT_EQ(qgetTarget(g, 1), k == 1 ? 2 : 4);
  EXPECT_EQ(s.Random.Get(), twin.Get()) << "one draw 1..2";

  // With both enemies gone only record 0 is left to aim at, and it counts as a target only when a
  // colony is at stake and its dead value is 0.
  q().rec[2].dead = q().rec[4].dead = 1;
  struct Case {
    const char* what;
    int colony, r0dead, from, want;
  };
  const Case cases[] = {
      {"the armed colony", 0, 0, 1, 0},
      {"an unarmed colony is no target", 0, 2, 1, -1},
      {"no colony at stake", -1, 0, 1, -1},
      {"the defender never aims at record 0", 0, 0, 2, 1},
  };
  for (const Case& c : cases) {
    q().colony = static_cast<std::int16_t>(c.colony);
    q().rec[0].dead = static_cast<std::uint8_t>(c.r0dead);
    const std::uint32_t before = s.Random.Get();
    EXPECT_EQ(qgetTarget(g, c.from), c.want) << c.what;
    // The last case aims from the defender's side, where record 1 is still a candidate, so the
    // rule of no draw does not apply to it.
    if (c.from == 1) EXPECT_EQ(s.Random.Get(), before) << c.what << ": no draw without candidates";
  }
}

TEST_F(Strategic, TheRoundsTargetCountFollowsTheRecordsDestroyed) {
  battle(1, 2, -1);
  rec(1, 1);
  rec(2, 2, 1, 10);
  rec(3, 2);
  rec(4, 2);
  // The count is taken once the records are in place; from here on applyDamageToQship has to keep
  // it right. Were the second hit on record 2 to lower it again, one enemy would be counted where
  // two live, and the draw would no longer match.
  countLivingRecords(q());
  applyDamageToQship(g, 2, 1000);
  applyDamageToQship(g, 2, 1000);  // a destroyed record leaves the count once
  applyDamageToQship(g, 0, 1000);  // record 0 is never counted
  random::Source twin = s.Random;
  const int k = static_cast<int>(twin.Random(2));
  EXPECT_EQ(qgetTarget(g, 1), k == 1 ? 3 : 4);
  EXPECT_EQ(s.Random.Get(), twin.Get()) << "one draw 1..2, as if counted afresh";
  // Damage equal to the hit points is enough to destroy a record, here 30000 against 30000.
  applyDamageToQship(g, 3, 30000);
  applyDamageToQship(g, 4, 30000);
  EXPECT_EQ(qgetTarget(g, 1), -1);
  EXPECT_EQ(qgetTarget(g, 3), 1) << "the other side's count is its own";
}

// A shot misses when its roll is below the defence less what the application takes off: 20 for
// 181, 40 for 116, 70 for 160. The boundary is pinned from both sides: 120 - 70 = 50 is hit by a
// roll of 50, while 91 - 40 = 51 is not. The monster knows no application yet gets the 70, and its
// 50 percent raises 100 damage to 150.
TEST_F(Strategic, MissilesHitAboveTheDefenceTheirApplicationsLower) {
  // One missile shot of weapon 10 (100 damage); the roll is 50.
  struct Case {
    const char* what;
    int owner, app, mdef, misPct;
    int damage;
  };
  const Case cases[] = {
      {"no application: 50 < 60", 1, 0, 60, 0, 0},
      {"application 181: 40", 1, 181, 60, 0, 100},
      {"application 116: 70 - 40", 1, 116, 70, 0, 100},
      {"application 116 not enough", 1, 116, 91, 0, 0},
      {"application 160: 120 - 70", 1, 160, 120, 0, 100},
      {"a monster always has the best", 10, 0, 120, 50, 150},
  };
  for (const Case& c : cases) {
    // Applications learnt in an earlier case would lower this one's defence too.
    for (auto& p : s.Players) p.AppStatus.fill(0);
    if (c.app != 0) knows(c.owner, c.app);
    battle(c.owner, 2, -1);
    rec(1, c.owner, 1).missile = 10;
    q().rec[1].misPct = static_cast<std::int16_t>(c.misPct);
    rec(2, 2).mdef = static_cast<std::int16_t>(c.mdef);
    s.Random.Set(seedRolling({50}));
    missileAttack(g, 1, 2);
    EXPECT_EQ(q().rec[2].damage, c.damage) << c.what;
  }
  // A roll above 95 always hits.
  battle(1, 2, -1);
  rec(1, 1, 1).missile = 10;
  rec(2, 2).mdef = 500;
  // Against a defence of 500 no application could help, so the hit can only come from the rule for
  // high rolls.
  s.Random.Set(seedRolling({96}));
  missileAttack(g, 1, 2);
  EXPECT_EQ(q().rec[2].damage, 100);
}

TEST_F(Strategic, BeamsHitFromDefenceLessAttackPlus40AndDrawDamageOnlyOnAHit) {
  // Size 1 fires two beams; weapon 2 does 0..20, raised by beamPct.
  struct Case {
    int defense, ocv, pct;
  };
  for (const Case c : {Case{30, 10, 0}, Case{200, 0, 50}, Case{0, 60, 0}}) {
    battle(1, 2, -1);
    qship& a = rec(1, 1, 1);
    a.beam = 2;
    a.ocv = static_cast<std::int16_t>(c.ocv);
    a.beamPct = static_cast<std::int16_t>(c.pct);
    rec(2, 2).defense = static_cast<std::int16_t>(c.defense);
    random::Source twin = s.Random;
    // The three cases give 30 - 10 + 40 = 60, then 240 held to 95, then -20, which every roll
    // passes.
    const int threshold = std::min(c.defense - c.ocv + 40, 95);
    // 50 percent on a greatest damage of 20 gives 10 + 20 = 30; with no bonus it stays 20.
    const int greatest = 20 * c.pct / 100 + 20;
    int want = 0;
    for (int shot = 0; shot < 2; ++shot) {
      // A miss uses one draw and a hit two, so the generators agree only if damage is drawn
      // straight after each hit and not for a miss.
      if (static_cast<int>(twin.Random(100)) < threshold) continue;
      // Random(21) yields 1..21, and taking 1 off makes it 0..20, so a hit may do no damage.
      want += static_cast<int>(twin.Random(static_cast<unsigned>(greatest + 1))) - 1;
    }
    beamAttack(g, 1, 2);
    EXPECT_EQ(q().rec[2].damage, want) << c.defense;
    EXPECT_EQ(s.Random.Get(), twin.Get()) << c.defense;
  }
}

TEST_F(Strategic, ShieldsAbsorbAndADestroyedTargetIsReplaced) {
  battle(1, 2, -1);
  rec(1, 1);
  // The shield value counts twice: 10 - 6 leaves 4, and 5 - 6 is taken as 0 rather than healing
  // the record.
  rec(2, 2, 1, 50).shield = 3;  // absorbs 6 a hit
  applyDamageToQship(g, 2, 10);
  EXPECT_EQ(q().rec[2].damage, 4);
  applyDamageToQship(g, 2, 5);
  EXPECT_EQ(q().rec[2].damage, 4) << "never below 0";
  // A quarter of 203 is just over 50, enough to reach this record's 50 hit points and destroy it.
  rec(3, 8, 1, 50).shield = 7;
  applyDamageToQship(g, 3, 203);
  EXPECT_EQ(q().rec[3].damage, 50) << "the Veydran shield takes three quarters";
  EXPECT_EQ(q().rec[3].dead, 1);
  // 29990 + 100 would be 30090; the stored damage stops at 30000, which is also this record's hit
  // points.
  rec(4, 2).damage = 29990;
  applyDamageToQship(g, 4, 100);
  EXPECT_EQ(q().rec[4].damage, 30000);

  // Special 37 fires half its shots: size 5 has 3, so 2, each hitting; the
  // first destroys record 2 and the second goes to the other live enemy.
  battle(1, 2, -1);
  rec(1, 1, 5).special = 37;
  rec(2, 2, 1, 1);
  // Plenty of hit points keep the second target alive, so the shot passed on to it shows as
  // damage.
  rec(3, 2, 1, 30000);
  stratSpecialAttack(g, 1, 2);
  EXPECT_EQ(q().rec[2].dead, 1);
  EXPECT_GT(q().rec[3].damage, 0);
}

// Whole 40s are taken out of the damage and the rest carries over: 95 - 80 = 15 costs two
// buildings. 130 falls to 10 although only one weapon was there to lose, and with no flag left the
// colony's dead value becomes 1.
TEST_F(Strategic, AColonyLosesAWeaponBuildingPer40DamageInARound) {
  struct Case {
    const char* what;
    int flags, damage, r0dead;
    int flagsAfter, damageAfter, deadAfter;
    std::vector<int> removed;
  };
  const Case cases[] = {
      {"42 then 26", 4 | 1 | 2, 95, 0, 2, 15, 0, {42, 26}},
      {"the beam base, then none left", 2, 130, 0, 0, 10, 1, {27}},
      {"under 40", 8, 39, 0, 8, 39, 0, {}},
      {"an unarmed colony", 0, 200, 2, 0, 200, 2, {}},
  };
  for (const Case& c : cases) {
    Colony& col = colonyAt(0, 2, 1, 0);
    col.PopCount = 2;
    // All four buildings stand in each case, so the flags of the battle record, not the buildings,
    // decide which can be lost.
    for (int b : {42, 26, 27, 47}) col.Buildings[u(b)] = 1;
    battle(1, 2, 0);
    q().flags = static_cast<std::uint8_t>(c.flags);
    qship& r0 = q().rec[0];
    r0.owner = 2;
    r0.damage = static_cast<std::int16_t>(c.damage);
    r0.dead = static_cast<std::uint8_t>(c.r0dead);
    r0.mdef = 30;
    r0.hits = 1000;
    resolveStratColonyDamage(g);
    EXPECT_EQ(q().flags, c.flagsAfter) << c.what;
    EXPECT_EQ(r0.damage, c.damageAfter) << c.what;
    EXPECT_EQ(r0.dead, c.deadAfter) << c.what;
    // The case that loses building 27 is the one in which missile defence drops, from 30 to 20.
    EXPECT_EQ(r0.mdef, c.flags == 2 ? 20 : 30) << c.what;
    for (int b : {42, 26, 27, 47}) {
      const bool gone = std::ranges::find(c.removed, b) != c.removed.end();
      EXPECT_EQ(col.Buildings[u(b)], gone ? 0 : 1) << c.what << " " << b;
    }
  }
}

TEST_F(Strategic, TheArtemisNetStrikesBeforeTheDefendersLoad) {
  colonyAt(0, 2, 1, 0).PopCount = 3;
  // The net is a bit per empire, here that of empire 2, which owns the colony.
  s.Stars[1].ArtemisNet = 1 << 2;
  for (int size = 0; size < 6; ++size) netChance(size, 100);
  warship(0, 1, 1).Design.Size = 0;  // 5 hit points: any net hit destroys it
  warship(1, 1, 1).Design.Size = 0;
  warship(2, 2, 1);
  random::Source twin = s.Random;
  for (int i = 0; i < 2; ++i) {
    // The hit roll is drawn even at a chance of 100, so the twin has to spend it before the damage
    // draw.
    twin.Random(100);
    const int dmg = 74 + static_cast<int>(twin.Random(201));
    EXPECT_TRUE(dmg >= 75 && dmg <= 275);
  }
  EXPECT_EQ(fight({0, 1}, {2}, 1, 0), -1);
  EXPECT_EQ(s.Random.Get(), twin.Get()) << "a roll and a damage draw per attacker, nothing else";
  // Record 0 and the two attackers make 3; a loaded defender would have made it 4.
  EXPECT_EQ(q().n, 3) << "the defenders were never loaded";
  EXPECT_EQ(q().nAtt, 0);
  EXPECT_EQ(s.Ships[0].Status, 5);
  EXPECT_EQ(s.Ships[1].Status, 5);

  // A net that misses leaves the attacker in the battle.
  netChance(1, 0);
  battle(1, 2, 0);
  rec(1, 1, 1, 100);
  // No ships were loaded here, so the count of attackers is set by hand to match the one record.
  q().nAtt = 1;
  EXPECT_FALSE(applyCombatArtemisNet(g));
  EXPECT_EQ(q().rec[1].damage, 0);
}

TEST_F(Strategic, ADefenderWithoutWarshipsOrWeaponsLosesAtOnce) {
  Colony& col = colonyAt(0, 2, 1, 0);
  col.PopCount = 3;
  col.Buildings[5] = 1;
  warship(0, 1, 1);
  warship(1, 1, 1);
  shipOfType(2, 2, 1, 2);  // a transport: no record
  const std::uint32_t before = s.Random.Get();
  EXPECT_EQ(fight({0, 1}, {2}, 1, 0), 2);
  EXPECT_EQ(s.Random.Get(), before) << "no round is fought";
  EXPECT_EQ(q().rec[0].dead, 2) << "the unarmed colony is out of the battle";
  // 40 hit points for each of the 3 population units and the one building, 160 in all.
  EXPECT_EQ(q().rec[0].hits, 40 * (3 + 1));
  EXPECT_EQ(s.Colonies[0].Owner, 2) << "the colony stands; its fate is the aftermath's";
  // An emptied colony without buildings is destroyed.
  col.PopCount = 0;
  // With neither population nor buildings the same formula gives 0.
  col.Buildings[5] = 0;
  fight({0, 1}, {2}, 1, 0);
  EXPECT_EQ(s.Colonies[0].Owner, -1);
}

TEST_F(Strategic, BombsFallFromTheFourthRound) {
  // Hull size 1 only bombs, 50 a bomb; the colony's one weapon (building 47)
  // has no special to fire, so only the bombs decide.
  for (int k = 16; k <= 20; k += 2) exe16(0x18001E + 36 + u(k), 0);
  // Least and greatest damage of weapon 21 are made equal, so a bomb does exactly 50 and one hit
  // already passes the 40 that cost the colony its only weapon.
  exe16(0x17F803 + 28 * 21 + 20, 50);
  exe16(0x17F803 + 28 * 21 + 22, 50);
  Colony& col = colonyAt(0, 2, 1, 0, 47);
  col.PopCount = 5;
  warship(0, 1, 1);
  EXPECT_EQ(fight({0}, {}, 1, 0), 1);
  EXPECT_EQ(q().turn, 4);
  EXPECT_EQ(col.Buildings[47], 0) << "lost to the first 40 points of bombing";
  EXPECT_EQ(q().flags, 0);
}

TEST_F(Strategic, FiftyUndecidedRoundsAreLostByTheAttacker) {
  // Hull size 1 has no shots at all: the sides only choose targets.
  for (int k = 16; k <= 22; k += 2) exe16(0x18001E + 36 + u(k), 0);
  // No colony is at stake and neither ship can be harmed, so only the limit on rounds ends the
  // battle. Losing this way does not destroy the attacker: both ships keep status 0.
  warship(0, 1, 1);
  warship(1, 2, 1);
  EXPECT_EQ(fight({0}, {1}, 1), -1);
  EXPECT_EQ(q().turn, 50);
  EXPECT_EQ(s.Ships[0].Status, 0);
  EXPECT_EQ(s.Ships[1].Status, 0);
}

TEST_F(Strategic, ADestroyedShipsOfficerEscapesOnlyWithApplication179OrBeforeArriving) {
  struct Case {
    const char* what;
    bool app179;
    int eta;
    bool survivorHasOfficer, survivor;
    int status;    // of leader 3 afterwards: 1 aboard, 0 pool, -2 dead
    int location;  // its ship, when aboard
  };
  const Case cases[] = {
      {"escapes to the ship without an officer", true, 0, false, true, 1, 1},
      {"every survivor has one: the pool", true, 0, true, true, 0, -1},
      {"no survivor: dies", true, 0, false, false, -2, -1},
      {"without 179 it dies", false, 0, false, true, -2, -1},
      {"still on its way: the pool", false, 2, false, true, 0, -1},
  };
  // Hull size 0 is surely hit by the net and the other sizes surely missed, so a ship's size alone
  // decides whether it survives: ship 0 is lost in each case, ship 1 only when given size 0.
  for (int size = 0; size < 6; ++size) netChance(size, size == 0 ? 100 : 0);
  for (const Case& c : cases) {
    // Ships, leaders and applications are put back first, since each case moves officers and
    // destroys ships.
    for (auto& sh : s.Ships) sh.Status = 5;
    for (auto& l : s.Leaders) l.Status = -1, l.Owner = -1, l.Location = -1;
    for (auto& p : s.Players) p.AppStatus.fill(0);
    if (c.app179) knows(1, 179);
    colonyAt(0, 2, 1, 0).PopCount = 3;
    s.Stars[1].ArtemisNet = 1 << 2;
    warship(0, 1, 1).Design.Size = 0;
    s.Ships[0].Officer = 3;
    leader(3, 0, 1, 0, 1, c.eta);
    warship(1, 1, 1).Design.Size = c.survivor ? 5 : 0;
    if (c.survivorHasOfficer) {
      s.Ships[1].Officer = 4;
      leader(4, 0, 1, 1, 1);
    }
    fight({0, 1}, {}, 1, 0);
    EXPECT_EQ(s.Ships[0].Status, 5) << c.what;
    EXPECT_EQ(s.Leaders[3].Status, c.status == -2 ? -2 : c.status) << c.what;
    if (c.status == 1) {
      EXPECT_EQ(s.Ships[1].Officer, 3) << c.what;
      EXPECT_EQ(s.Leaders[3].Location, c.location) << c.what;
    }
  }
}

// Ship 0 enters with 30 damage and carries the officer; ship 1 has none of its own, which shows
// that the repair covers the side and not just the engineer's ship.
TEST_F(Strategic, AnEngineerAboardKeepsEveryShipOfItsSideUndamaged) {
  g.settings.Data[216] = 1;  // the damage is written back as it is
  for (int engineer : {0, 1}) {
    for (auto& sh : s.Ships) sh.Status = 5;
    s.Random.Set(7);
    warship(0, 1, 1).Design.Size = 5;
    warship(1, 1, 1).Design.Size = 5;
    warship(2, 2, 1).Design.Size = 5;
    s.Ships[0].StructureDamage = 30;
    s.Ships[0].Officer = 3;
    leader(3, 0, 1, 0, 1).SpecialSkills = engineer;
    fight({0, 1}, {2}, 1);
    for (int i : {0, 1}) {
      // The battle may destroy either ship, and only a survivor has its damage to check.
      if (s.Ships[u(i)].Status != 0) continue;
      if (engineer != 0) EXPECT_EQ(s.Ships[u(i)].StructureDamage, 0) << i;
    }
    if (engineer == 0 && s.Ships[0].Status == 0)
      EXPECT_GE(s.Ships[0].StructureDamage, 30) << "damage stays without one";
  }
}

// The guardian wins from either side: as attacker the result is 1, as defender -1, and the
// unchanged generator shows that no round was rolled.
TEST_F(Strategic, MonstersAndTheGuardian) {
  // The guardian destroys a monster fleet without a draw.
  at(0, kGuardianSide, 2);
  at(1, 10, 2);
  at(2, 11, 2);
  const std::uint32_t before = s.Random.Get();
  EXPECT_EQ(fight({0}, {2, 1}, 2), 1);
  EXPECT_EQ(s.Ships[1].Status, 5);
  EXPECT_EQ(s.Ships[2].Status, 5);
  EXPECT_EQ(s.Random.Get(), before);
  at(3, 12, 2);
  EXPECT_EQ(fight({3}, {0}, 2), -1);
  EXPECT_EQ(s.Ships[3].Status, 5);

  // A roaming monster (with a drive) beaten by an empire is reported.
  for (int size = 0; size < 6; ++size) netChance(size, 100);
  for (int drive : {0, 1}) {
    // Cleared for each drive value, so that an entry can only come from the battle just fought;
    // without a drive it must stay 0.
    s.EventData[19] = {};
    colonyAt(0, 2, 3, 0).PopCount = 3;
    s.Stars[3].ArtemisNet = 1 << 2;
    at(4, 10, 3).Design.Size = 0;
    s.Ships[4].Design.Drive = static_cast<std::uint8_t>(drive);
    EXPECT_EQ(fight({4}, {}, 3, 0), -1);
    EXPECT_EQ(s.EventData[19][1], drive ? 4 : 0);
    EXPECT_EQ(s.EventData[19][0], drive ? 2 : 0);
  }
}

TEST_F(Strategic, VeydranCounts) {
  // The home defence loses a ship; the fleet out on raids replaces it.
  struct Case {
    int home, out, homeAfter, outAfter;
  };
  // With 3 at home and 2 out, the loss makes 2 at home and one raider returns: 3 and 1. With none
  // out, 3 simply becomes 2, and 0 stays 0.
  for (const Case c : {Case{3, 0, 2, 0}, Case{3, 2, 3, 1}, Case{0, 0, 0, 0}}) {
    // Each hull size has a two-byte count, so size 2 lies 4 bytes into both lists.
    setV(6 + 4, c.home);
    setV(24 + 4, c.out);
    killVeydranDefensiveShip(s, 2);
    EXPECT_EQ(vcount(6 + 4), c.homeAfter);
    EXPECT_EQ(vcount(24 + 4), c.outAfter);
  }
  // The home fleet: at least one ship of size 4, then the home planet.
  s.Veydrans.fill(0);
  setV(6, 2);
  battle(1, kVeydranSide, -1);
  qloadVeydranDefenseFleet(g);
  // No ship of size 4 was set, so the loading itself raised that count from 0 to 1.
  EXPECT_EQ(vcount(6 + 8), 1);
  // Record 0, two ships of size 0, the added ship of size 4 and the planet; the checks below rely
  // on these positions.
  ASSERT_EQ(q().n, 1 + 2 + 1 + 1);
  EXPECT_EQ(q().rec[3].size, 4);
  EXPECT_EQ(q().rec[4].size, 8);
  EXPECT_EQ(q().rec[4].shield, 7);
  EXPECT_EQ(q().rec[1].beamPct, 105);

  // Raiders destroyed elsewhere lower both their counts, never below 0.
  for (int size = 0; size < 6; ++size) netChance(size, 100);
  colonyAt(0, 2, 1, 0).PopCount = 3;
  s.Stars[1].ArtemisNet = 1 << 2;
  at(0, kVeydranSide, 1).Design.Size = 0;
  at(1, kVeydranSide, 1).Design.Size = 0;
  // Two raiders are lost but the count at 24 is only 1, so it stops at 0, while the one at 42 goes
  // from 5 to 3.
  setV(24, 1);
  setV(42, 5);
  EXPECT_EQ(fight({0, 1}, {}, 1, 0), -1);
  EXPECT_EQ(vcount(24), 0);
  EXPECT_EQ(vcount(42), 3);
}

TEST_F(Strategic, ANewBattleFindsTheRecordAsNew) {
  colonyAt(0, 2, 1, 0, 26).PopCount = 4;
  s.Colonies[0].Buildings[40] = 1;
  for (int i = 0; i < 4; ++i) warship(i, 1, 1);
  warship(4, 2, 1);
  fight({0, 1, 2, 3}, {4}, 1, 0);
  ASSERT_GT(q().n, 5);
  // A bombardment after it starts over at record 1 and uses fewer.
  strategicBombardment(g, list({0}), 0);
  // The bombardment's lower count leaves records of the earlier battle beyond it. Clearing by the
  // count alone would miss them, so the check below runs over the entire array.
  ASSERT_LT(q().n, 5);
  q().endText = "left over";
  clearStrategicRecord(q());
  // A field added to the record is checked here only once it is listed in this tuple.
  const auto fields = [](const qship& r) {
    return std::tuple(r.owner, r.size, r.ship, r.unk4, r.dead, r.officer, r.shield, r.missile,
                      r.beam, r.bomb, r.special, r.mdef, r.defense, r.ocv, r.beamPct, r.misPct,
                      r.hits, r.damage);
  };
  for (std::size_t i = 0; i < q().rec.size(); ++i)
    EXPECT_EQ(fields(q().rec[i]), fields(qship{})) << "record " << i;
  EXPECT_EQ(std::tuple(q().n, q().turn, q().flags, q().livingKnown, q().endText.empty()),
            std::tuple(0, 0, 0, false, true));
}

// Each ship of a side carries the best special weapon its own hull allows:
// the largest specials are for the largest hulls only.
TEST_F(Strategic, EachShipCarriesTheSpecialItsHullAllows) {
  // Weapon 37, for hulls above 3 only, rated above every other special.
  const std::uint32_t w37 = kWeaponsTable.address + 37u * kWeaponsTable.size;
  // The field constants count from 8 bytes before the row's address, hence the 8 taken off each.
  exe16(w37 + kWpnApplication - 8, 1);
  g.exe->bytes(w37 + kWpnKind - 8, 1)[0] = 5;
  g.exe->bytes(w37 + kWpnStrategicRating - 8, 1)[0] = 255;
  s.Players[1].AppStatus[1] = 3;
  // Sizes alternate so that a weapon remembered from the previous ship, rather than looked up by
  // hull size, would be wrong on the next one.
  const std::array<int, 4> sizes{5, 3, 5, 3};
  for (int i = 0; i < 4; ++i) warship(i, 1, 1).Design.Size = static_cast<std::uint8_t>(sizes[u(i)]);
  // If both sizes had the same best weapon, the loop below would prove nothing.
  ASSERT_NE(bestStratSpecialWeapon(g, 1, 5), bestStratSpecialWeapon(g, 1, 3));
  battle(1, 2, -1);
  qloadShips(g, list({0, 1, 2, 3}), 0, 0, 0);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(q().rec[u(i + 1)].special, bestStratSpecialWeapon(g, 1, sizes[u(i)])) << i;
}

// The working specials raise a ship's figures by the best value of each
// kind that the side's ships loaded so far carry; a damaged one counts not.
TEST_F(Strategic, SpecialsRaiseTheFiguresByTheSidesBestSoFar) {
  const auto special = [&](int sp, int kind, int value) {
    const std::uint32_t row = 0x17EEE6 + 47u * u(sp);
    g.exe->bytes(row + 38, 1)[0] = static_cast<std::uint8_t>(kind);
    exe16(row + 39, value);
  };
  special(3, 3, 10);  // defence
  special(9, 3, 25);
  special(12, 7, 6);  // beams and missiles
  for (int i = 0; i < 3; ++i) warship(i, 1, 1).Design.Size = 2;
  battle(1, 2, -1);
  qloadShips(g, list({0, 1, 2}), 0, 0, 0);
  // Figures of the same ships without specials, subtracted later so that only the raise is
  // compared.
  const std::array<qship, 3> plain{q().rec[1], q().rec[2], q().rec[3]};
  const auto fit = [&](int ship, std::initializer_list<int> sps) {
    // Eight specials to a byte: special 12 is bit 4 of byte 1, the bit set in the damaged list
    // below.
    for (const int sp : sps) s.Ships[u(ship)].Design.Specials[u(sp / 8)] |= 1 << (sp % 8);
  };
  fit(0, {3});
  fit(1, {3, 9, 12});
  s.Ships[1].DamagedSpecials[1] |= 1 << 4;  // special 12
  fit(2, {3, 12});
  battle(1, 2, -1);
  qloadShips(g, list({0, 1, 2}), 0, 0, 0);
  struct raised {
    int defense, beamPct, misPct;
  };
  // Values of one kind do not add up: ship 1 has 10 and 25 and gets 25. Ship 2 carries only the 10
  // but inherits the 25 from ship 1, and its working special 12 gives the 6 that ship 1's damaged
  // one could not. Ship 0 was loaded first and gains nothing from later ships.
  const std::array<raised, 3> want{raised{10, 0, 0}, raised{25, 0, 0}, raised{25, 6, 6}};
  for (int i = 0; i < 3; ++i) {
    const qship& r = q().rec[u(i + 1)];
    EXPECT_EQ(r.defense - plain[u(i)].defense, want[u(i)].defense) << i;
    EXPECT_EQ(r.beamPct - plain[u(i)].beamPct, want[u(i)].beamPct) << i;
    EXPECT_EQ(r.misPct - plain[u(i)].misPct, want[u(i)].misPct) << i;
  }
}

// The equipment a side loads with, kept through the battle phase, follows
// each application and both race picks it rests on, and is each empire's
// own; so is the special weapon of each hull size.
TEST_F(Strategic, KeptEquipmentFollowsApplicationsAndPicks) {
  // Weapon 37, of application 1, the best special for hulls above 3 only.
  const std::uint32_t w37 = kWeaponsTable.address + 37u * kWeaponsTable.size;
  exe16(w37 + kWpnApplication - 8, 1);
  g.exe->bytes(w37 + kWpnKind - 8, 1)[0] = 5;
  g.exe->bytes(w37 + kWpnStrategicRating - 8, 1)[0] = 255;
  warship(0, 1, 1).Design.Size = 2;
  warship(1, 2, 1).Design.Size = 2;
  // Sizes 2 and 5 lie on either side of the hull limit of weapon 37, so both outcomes for the
  // special weapon are loaded for empire 1.
  warship(2, 1, 1).Design.Size = 5;
  using figures = std::tuple<int, int, int, int, int, int, int, int>;
  const auto loaded = [&](std::initializer_list<int> ships) {
    clearStrategicRecord(q());  // as a battle does: what is kept stays
    q().att = s.ship(*ships.begin()).Owner;
    q().def = 3;
    q().colony = -1;
    q().n = 1;
    qloadShips(g, list(ships), 0, 0, 0);
    std::vector<figures> v;
    for (int i = 1; i < q().n; ++i) {
      const qship& r = q().rec[u(i)];
      v.emplace_back(r.missile, r.beam, r.bomb, r.shield, r.hits, r.ocv, r.defense, r.special);
    }
    return v;
  };
  // The reference result: what is kept in g.cf is set aside so that the equipment is worked out
  // anew, then put back so that the next load still meets the older kept values.
  const auto plain = [&](std::initializer_list<int> ships) {
    auto phase = std::move(g.cf);
    const auto v = loaded(ships);
    g.cf = std::move(phase);
    return v;
  };
  newBattleSearch(g);
  auto before = plain({0, 2});
  int changes = 0;
  const auto check = [&](const std::string& what) {
    SCOPED_TRACE(what);
    const auto want = plain({0, 2});
    EXPECT_EQ(loaded({0, 2}), want);
    // Only empire 1 changes during the test, so empire 2's ship shows whether its kept equipment
    // gets mixed up with the other's.
    EXPECT_EQ(loaded({1}), plain({1})) << "the other empire's";
    changes += want != before;
    before = want;
  };
  check("none");
  for (int app = 0; app < 212; ++app) {
    // Applications add up and are not taken back, so each check compares with the step just before
    // it.
    s.Players[1].AppStatus[u(app)] = 3;
    check("application " + std::to_string(app));
  }
  s.Players[1].Picks[6] = 2;
  check("pick 6");
  s.Players[1].Picks[7] = 2;
  check("pick 7");
  // Guards against an empty proof: were the figures never to change, a stale copy would pass each
  // comparison.
  EXPECT_GE(changes, 4) << "applications and picks the equipment rests on";
}

TEST_F(Strategic, TheSameStateGivesTheSameBattle) {
  colonyAt(0, 2, 1, 0, 26).PopCount = 4;
  s.Colonies[0].Buildings[40] = 1;
  for (int i = 0; i < 4; ++i) warship(i, 1, 1).Design.Size = static_cast<std::uint8_t>(i + 1);
  warship(4, 2, 1).Design.Size = 3;
  // The copy includes the random generator, so restoring it replays the same draws; the encoded
  // saves then compare the whole outcome, not just the winner.
  State twin = s;
  const int first = fight({0, 1, 2, 3}, {4}, 1, 0);
  const Bytes once = encodeSave(s, 1, 0, g.settings);
  s = twin;
  EXPECT_EQ(fight({0, 1, 2, 3}, {4}, 1, 0), first);
  EXPECT_EQ(encodeSave(s, 1, 0, g.settings), once);
  // Makes sure that at least one round was fought, so the comparison covers the attacks and their
  // draws.
  EXPECT_GT(q().turn, 0);
}

}  // namespace
}  // namespace starmantle::game
