/*
 * Loads ships of a state into tactical records and compares the resulting bytes with expected
 * values. Most cases build a ship with cruiser(), change a few design fields, and load it through
 * loadCombatShip into a record of the battle that SetUp creates. The records live in that battle,
 * so a tship is a view that a later load into the same record overwrites. The memo cases load one
 * design with and without an internalSpaceMemo and expect equal points. The last test does the
 * same job on a saved game, loading two fleets twice.
 */
#include "game/combat/load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "game/combat/combat_fixture_test.h"
#include "game/core/state.h"
#include "testkit/game/rules_game.h"
#include "testkit/human_battles.h"

namespace starmantle::game {
namespace {

// The fake game's tables: hulls of size 3 have 8 marines and 12 computer,
// 20 drive and 15 shield points; shield class c is 2c strong; computer c
// gives 10c; weapon 1 is a beam of space 12, weapon 5 a missile of space
// 13, weapon 39 a torpedo; special n takes (2 + n % 4) x (size + 1) space.
class Loading : public CombatTest {
 protected:
  void SetUp() override {
    // The base fixture comes first because newTactical needs its game; the records that
    // loadCombatShip writes belong to the battle made here.
    CombatTest::SetUp();
    newTactical(g);
  }
  Ship& cruiser(int i, int owner) {
    // Every test's expected numbers start from these values: size 3, drive 1, shield 2 and
    // computer 2 in the fake tables.
    Ship& sh = warship(i, owner, 1);
    sh.Design.Size = 3;
    sh.Design.Drive = 1;
    sh.Design.Shield = 2;
    sh.Design.Computer = 2;
    return sh;
  }
  // Record 1 is the default because the battle loop keeps record 0 for the planet.
  tship loaded(int ship, int rec = 1) {
    loadCombatShip(g, ship, rec);
    return tsp(g, rec);
  }
  static void special(Ship& sh, int n) {
    // Byte n / 8, bit n % 8: special 20 sets bit 4 of byte 2. The bit is added, so specials set
    // earlier stay.
    sh.Design.Specials[static_cast<std::size_t>(n / 8)] |= static_cast<std::uint8_t>(1 << n % 8);
  }
};

TEST_F(Loading, DamageCarriedIntoTheBattle) {
  Ship& sh = cruiser(0, 1);
  sh.DriveDamage = 40;
  sh.ShieldDamage = 50;
  sh.ComputerDamage = 3;
  const std::string_view name = "Lancer";
  std::ranges::copy(name, sh.Design.Name.begin());
  const tship t = loaded(0);
  EXPECT_STREQ(reinterpret_cast<const char*>(t.bytes().data()), "Lancer");
  EXPECT_EQ(t.i16(tsShipIndex), 0);
  EXPECT_EQ(t.u8(tsOwner), 1);
  EXPECT_EQ(t.i16(systemMax(sysDrive)), 20);
  // 40 % of 20 points is 8, which leaves 12. Drive and shield damage are percentages, unlike the
  // computer's below.
  EXPECT_EQ(t.i16(systemHits(sysDrive)), 12) << "40 % of the drive is gone";
  // Half of 15 is 7.5, and the points left are rounded down to 7.
  EXPECT_EQ(t.i16(systemHits(sysShield)), 7);
  EXPECT_EQ(t.i16(systemHits(sysComputer)), 12 - 3) << "computer damage counts points";
  // Shield class 2 is 4 strong, times size + 1 = 4, times 5, gives 80 for each arc. The 50 %
  // shield damage lowers the system's points but not this maximum.
  EXPECT_EQ(t.i16(tsShieldMax), 4 * 4 * 5);
  for (int arc = 0; arc < 4; ++arc) EXPECT_EQ(t.i16(tsShields + 2 * arc), 80) << arc;
  EXPECT_EQ(t.u8(tsMarines), 8);
  EXPECT_EQ(computerBonus(g, 1), 20);
  // The change is made in the record and not in the ship, so the next check shows that the bonus
  // follows the record's current points.
  tsp(g, 1).set16(systemHits(sysComputer), 0);
  EXPECT_EQ(computerBonus(g, 1), 0) << "a knocked-out computer gives nothing";
}

TEST_F(Loading, PicturesMarinesAndOfficers) {
  struct Case {
    const char* name;
    int owner, size, type, special, officerEta;
    int picture, marines, officer;
  };
  // A special or officerEta of -1 means none. Picture 200 reads back as -56 because it passes
  // through a signed byte: 200 - 256.
  const Case cases[] = {
      {"an empire's largest hull", 1, 5, 0, -1, -1, 43, 20, -1},
      {"a monster's keeps its own", 10, 5, 0, -1, -1, -56, 255, -1},
      {"no warship: no boarding", 1, 3, 2, -1, -1, 200 - 256, 255, -1},
      {"special 36 doubles the marines", 1, 3, 0, 36, -1, -56, 16, -1},
      {"an officer aboard", 1, 3, 0, -1, 0, -56, 8, 5},
      {"an officer still on the way", 1, 3, 0, -1, 2, -56, 8, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ship& sh = cruiser(0, c.owner);
    sh.Design.Size = static_cast<std::uint8_t>(c.size);
    sh.Design.Type = static_cast<std::uint8_t>(c.type);
    sh.Design.Picture = 200;
    // All cases reuse ship 0, so specials and officer are cleared before the case sets its own.
    sh.Design.Specials = {};
    if (c.special >= 0) special(sh, c.special);
    sh.Officer = -1;
    if (c.officerEta >= 0) {
      sh.Officer = 5;
      leader(5, 1, c.owner, 0, 1, c.officerEta);
    }
    const tship t = loaded(0);
    EXPECT_EQ(t.i16(tsPicture), c.picture);
    EXPECT_EQ(t.u8(tsMarines), c.marines);
    EXPECT_EQ(t.i16(tsOfficer), c.officer);
  }
}

TEST_F(Loading, MountsByWeaponClass) {
  Ship& sh = cruiser(0, 1);
  auto& w = sh.Design.Weapons;
  w[0] = {1, 3, 3, 16, 0, 0};  // a beam on arc 16
  w[1] = {5, 2, 2, 1, 0, 10};  // a missile with 10 shots
  w[2] = {39, 1, 1, 1, 0, 0};  // a torpedo: ready at once
  w[3] = {50, 2, 2, 1, 0, 0};  // no such weapon in the table
  w[4] = {-3, 2, 2, 1, 0, 0};
  w[5] = {33, 4, 4, 1, 0, 3};  // 3 shots a weapon, times 4 weapons
  sh.Design.Size = 9;          // no such hull
  const tship t = loaded(0);
  // Arc 16 in the design becomes 15 in the record.
  EXPECT_EQ(t.u8(tw(0) + mountArc), 15);
  EXPECT_EQ(t.u8(tw(0) + mountCount), 3);
  EXPECT_EQ(t.u8(tw(0) + mountShots), 3);
  EXPECT_EQ(t.i8(tw(0) + mountOn), 1);
  EXPECT_EQ(t.i16(tw(1) + mountAmmo), 10);
  EXPECT_EQ(t.i16(tw(2) + mountAmmo), 0);
  EXPECT_EQ(t.i16(tw(5) + mountAmmo), 12);
  // An unknown weapon empties its mount, weapon 0 and count 0, while the mounts after it still
  // load, as mount 5 shows.
  for (int k : {3, 4}) {
    EXPECT_EQ(t.i16(tw(k) + mountWeapon), 0) << k;
    EXPECT_EQ(t.u8(tw(k) + mountCount), 0) << k;
  }
  EXPECT_EQ(t.u8(tsSize), 0);
  // Weapons 50 and -3 and hull size 9 make the three messages; the hull falls back to size 0.
  EXPECT_EQ(count("outside the classic table"), 3) << "the weapons and the hull, once each";
  // Space of one weapon: a beam on arc 0x10 needs half as much again, a
  // missile on it nothing more; ammunition adds its own.
  EXPECT_EQ(oneWeaponSpaceWithoutMLevel(g, 1, 0x10, 0, 0), 18);
  // Arc 4 adds a quarter: 12 + 3 = 15.
  EXPECT_EQ(oneWeaponSpaceWithoutMLevel(g, 1, 0x04, 0, 0), 15);
  EXPECT_EQ(oneWeaponSpaceWithoutMLevel(g, 5, 0x10, 0, 0), 13);
  // Ten shots add 3 each to the missile's 13, so 13 + 30 = 43.
  EXPECT_EQ(oneWeaponSpaceWithoutMLevel(g, 5, 0x10, 10, 0), 43);
  // The mounts' points: a tenth of the space, at least 1, times the count.
  EXPECT_EQ(t.i16(systemMax(sysMountEach + 0)), 1);
  EXPECT_EQ(t.i16(systemMax(sysMountTotal + 0)), 3);
  // 43 / 10 gives 4 points for one missile weapon, and two of them give the total of 8 checked
  // next.
  EXPECT_EQ(t.i16(systemMax(sysMountEach + 1)), 4);
  EXPECT_EQ(t.i16(systemHits(sysMountTotal + 1)), 8);
}

TEST_F(Loading, SpecialsTakeSlotsAndStartTheirDevices) {
  Ship& sh = cruiser(0, 1);
  for (int n : {4, 16, 20, 23, 27}) special(sh, n);
  // Special 8 is bit 0 of byte 1. Being damaged it takes no slot, so slot 1 below goes to special
  // 16 and not to 8.
  sh.DamagedSpecials[1] |= 1;  // special 8, fitted below, knocked out
  special(sh, 8);
  sh.Design.Weapons[0] = {1, 1, 1, 1, 0, 0};
  sh.Design.Weapons[1] = {5, 1, 1, 1, 0, 5};
  const tship t = loaded(0);
  // Specials 4 and 27 take slots without points; 20 and 23 by their space.
  EXPECT_EQ(t.i16(systemMax(sysSpecial + 0)), 0);
  EXPECT_EQ(t.i16(systemMax(sysSpecial + 1)), 1) << "special 16: a tenth of 8, at least 1";
  EXPECT_EQ(t.i16(systemMax(sysSpecial + 2)), 1) << "special 20";
  EXPECT_EQ(t.i16(systemMax(sysSpecial + 3)), (2 + 3) * 4 / 10) << "special 23";
  EXPECT_EQ(t.i16(systemMax(sysSpecial + 4)), 0) << "special 27";
  EXPECT_EQ(t.i16(systemMax(sysSpecial + 5)), 0) << "no more";
  EXPECT_EQ(t.i16(systemMax(sysDrive)), 3 * 20) << "special 27 triples the drive";
  EXPECT_EQ(t.i16(tsShieldMax), 80 * 3 / 2) << "special 20";
  // The loop's endSideTurn takes one off the charge at the end of a side turn while the state is
  // 4, and changes the state to 1 when the charge runs out.
  EXPECT_EQ(t.u8(tsDeviceState), 4);
  EXPECT_EQ(t.u8(tsDeviceCharge), 10);
  EXPECT_EQ(t.u8(tw(0) + mountMode), 1) << "special 16 readies the beams' extra volley";
  EXPECT_EQ(t.u8(tw(1) + mountMode), 0);
  EXPECT_EQ(t.u8(tsTractorTarget), 255);
  EXPECT_EQ(t.i8(tsStasisHolder), -1);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(t.u8(tsSpecialOn + k), 1) << k;
}

TEST_F(Loading, ANebulaTakesTheShieldsUnlessSpecial13HoldsThem) {
  g.tc->nebula = 1;
  cruiser(0, 1);
  EXPECT_EQ(loaded(0).i16(tsShieldMax), 0);
  // The second ship uses its own state slot and record 2, under the same nebula flag.
  special(cruiser(1, 1), 13);
  EXPECT_EQ(loaded(1, 2).i16(tsShieldMax), 80);
}

// A ship loaded after another through one memo gets the points it would
// get alone, whichever field the two differ in.
TEST_F(Loading, KeptInternalSystemsFollowEachFieldTheyComeFrom) {
  const auto base = [&](int i) -> Ship& {
    // Everything the memo's key reads is set afresh, so a change made to ship 1 in one round of
    // the loop does not reach the next.
    Ship& sh = cruiser(i, 1);
    sh.Design.Specials = {};
    sh.DamagedSpecials = {};
    sh.Design.Weapons = {};
    special(sh, 16);
    special(sh, 20);
    // 18 / 10 gives 1 point, and half as much again, 27, gives 2, so the arc change shows. With
    // space 12 both would round to 1.
    sh.Design.Weapons[0] = {4, 3, 3, 1, 0, 0};  // a beam of space 18
    sh.Design.Weapons[1] = {5, 2, 2, 1, 0, 10};
    return sh;
  };
  const auto points = [&](int rec) {
    const auto b = tsp(g, rec).bytes();
    // The range is the one the memo stores, from tsSystemsMax up to tsBhgTurns, copied out because
    // the record is reused.
    return std::vector<std::uint8_t>(b.begin() + tsSystemsMax, b.begin() + tsBhgTurns);
  };
  struct change {
    const char* field;
    void (*apply)(Ship&);
  };
  const change changes[] = {
      {"size", [](Ship& sh) { sh.Design.Size = 2; }},
      {"shield", [](Ship& sh) { sh.Design.Shield = 0; }},
      {"drive", [](Ship& sh) { sh.Design.Drive = 0; }},
      {"special", [](Ship& sh) { sh.Design.Specials[3] |= 2; }},
      {"special", [](Ship& sh) { sh.Design.Specials[2] &= ~1; }},
      {"damaged special", [](Ship& sh) { sh.DamagedSpecials[2] |= 1; }},
      {"weapon", [](Ship& sh) { sh.Design.Weapons[0].Weapon = 6; }},
      {"count", [](Ship& sh) { sh.Design.Weapons[0].Working = 2; }},
      {"arc", [](Ship& sh) { sh.Design.Weapons[0].Arc = 16; }},
      {"modifications", [](Ship& sh) { sh.Design.Weapons[0].Mods = 0xFFFF; }},
      {"ammunition", [](Ship& sh) { sh.Design.Weapons[1].Ammo = 5; }},
      {"third mount", [](Ship& sh) { sh.Design.Weapons[2] = {1, 1, 1, 1, 0, 0}; }},
  };
  base(0);
  loadCombatShip(g, 0, 3);
  const std::vector<std::uint8_t> before = points(3);
  for (const change& c : changes) {
    // A new memo for each change holds only the unchanged design when the changed one arrives.
    internalSpaceMemo memo;
    loadCombatShip(g, 0, 1, &memo);
    ASSERT_EQ(points(1), before) << c.field;
    c.apply(base(1));
    loadCombatShip(g, 1, 2, &memo);
    loadCombatShip(g, 1, 3);
    // Without this check a change that left the points alone would let the memo comparison pass
    // while testing nothing.
    EXPECT_NE(points(3), before) << c.field << ": the change shows in the points";
    EXPECT_EQ(points(2), points(3)) << c.field;
    // Two designs fit in the memo's eight places, so the first is still kept and must not have
    // been overwritten by the second.
    loadCombatShip(g, 0, 4, &memo);
    EXPECT_EQ(points(4), before) << c.field << ": the first design again";
  }
  internalSpaceMemo memo;
  loadCombatShip(g, 0, 1, &memo);
  base(1);
  loadCombatShip(g, 1, 2, &memo);
  EXPECT_EQ(points(2), before) << "the same design";
}

}  // namespace
}  // namespace starmantle::game

namespace starmantle::game {
namespace {

// The human's battles of SAVE3.GAM: both fleets load into one battle's
// records, the same from the same state.
TEST(LoadingASave, BothFleetsOfTheHumansBattle) {
  testkit::RulesGame rg(testkit::humanBattles(), 2);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  const State& s = *g.state;
  const auto load = [&] {
    newTactical(g);
    // Records start at 1, and n ends one past the last record filled.
    int rec = 1;
    for (int i = 0; i < s.NumShips; ++i) {
      const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
      if (sh.Status == 0 &&
          (sh.Location == testkit::kHumanBattleStar || sh.Location == testkit::kComputerBattleStar))
        loadCombatShip(g, i, rec++);
    }
    g.tc->n = static_cast<std::int16_t>(rec);
    // The lambda returns a copy of the record memory, so the first result outlives the second
    // newTactical.
    return g.tc->mem;
  };
  const std::vector<std::uint8_t> first = load();
  ASSERT_GT(g.tc->n, 3);
  for (int rec = 1; rec < g.tc->n; ++rec) {
    const tship t = tsp(g, rec);
    const Ship& sh = s.Ships[static_cast<std::size_t>(t.i16(tsShipIndex))];
    SCOPED_TRACE(rec);
    EXPECT_EQ(t.u8(tsOwner), sh.Owner);
    EXPECT_EQ(t.u8(tsState), 0);
    EXPECT_GT(t.i16(tsStructure), 0);
    EXPECT_EQ(t.i16(tw(0) + mountWeapon), sh.Design.Weapons[0].Weapon);
    EXPECT_EQ(t.i16(systemHits(sysComputer)), t.i16(systemMax(sysComputer)) - sh.ComputerDamage);
  }
  // Equal bytes over the whole memory show that loading neither changes the state in a way that
  // matters nor leaves unset bytes in the records.
  EXPECT_EQ(load(), first);
}

}  // namespace
}  // namespace starmantle::game
