#include "game/combat/fire.h"

#include <gtest/gtest.h>

#include "game/combat/battle_fixture_test.h"
#include "game/combat/bonuses.h"
#include "game/combat/geometry.h"
#include "game/combat/load.h"
#include "game/combatview/volley.h"
#include "game/design/equipment.h"
#include "testkit/game/rules_game.h"
#include "testkit/human_battles.h"

namespace starmantle::game {
namespace {

// The fake weapon table: weapon 1 is a beam of 0..10 damage, 5 a missile;
// range 1 gives beams 25 to hit and +5 % damage.
class Fire : public BattleTest {
 protected:
  // Record 1 of side 1 at (10, 10) facing right, with a mount of n beams on
  // arc bits `arc`; record 2 of side 2 two cells to its right.
  void duel(int arc, int n = 1) {
    ship(1, 1, 0, 10, 10);
    ship(2, 2, 0, 12, 10);
    setWeaponMount(tsp(g, 1), 0, 1, 0, 1, n, arc);
  }
};

TEST_F(Fire, ArcsCountInBattleButNotInTheBombardment) {
  duel(8);  // the rear arc only
  g.tc->onScreen = 1;
  EXPECT_FALSE(fireShip(g, 1, 2, 240, 200, false));
  EXPECT_EQ(tsp(g, 1).u8(tw(0) + mountShots), 1);
  EXPECT_EQ(g.tc->realAttack, 0);
  g.tc->onScreen = 0;
  EXPECT_TRUE(fireShip(g, 1, 2, 240, 200, false));
  EXPECT_EQ(tsp(g, 1).u8(tw(0) + mountShots), 0);
  EXPECT_EQ(g.tc->realAttack, 1);

  // A switched-off mount, an empty one and one out of range do not fire.
  duel(15);
  tsp(g, 1).set8(tw(0) + mountOn, -1);
  EXPECT_FALSE(fireShip(g, 1, 2, 240, 200, false));
  duel(15);
  tsp(g, 1).set16(tw(0) + mountAmmo, 0);
  EXPECT_FALSE(fireShip(g, 1, 2, 240, 200, false)) << "a beam needs its per-weapon value";
  duel(15);
  ship(2, 2, 0, 40, 10);
  EXPECT_FALSE(fireShip(g, 1, 2, 800, 200, false));
}

TEST_F(Fire, EachShotDrawsToHitDodgeReflectionThenDamage) {
  duel(15, 3);
  tsp(g, 1).set16(tsOffenseBonus, 300);  // every roll is 100
  tship target = tsp(g, 2);
  fit(target, 8);
  fit(target, 26);
  random::Source want = s.Random;
  fireShip(g, 1, 2, 240, 200, false);
  // Each hit does the greatest damage: 10 x 105 % = 11 (rounded).
  int reflectedShots = 0, hits = 0;
  for (int shot = 0; shot < 3; ++shot) {
    want.Random(100);                                               // R
    if (want.Random(100) <= 30) continue;                           // R2: the dodge
    const bool back = 11 < static_cast<int>(want.Random(11 + 15));  // E
    want.Random(100);  // the internal pick of whichever record takes it
    (back ? reflectedShots : hits) += 1;
  }
  EXPECT_EQ(s.Random.Get(), want.Get());
  EXPECT_EQ(target.i16(tsStructureDamage), 11 * hits);
  EXPECT_EQ(tsp(g, 1).i16(tsStructureDamage), 11 * reflectedShots);
}

TEST_F(Fire, AShooterKilledByItsReflectionStopsAndIsDestroyed) {
  // A seed whose first shot is not dodged and comes back: R, R2 > 30 and
  // E above the 11 damage.
  std::uint32_t seed = 1;
  for (;; ++seed) {
    random::Source r;
    r.Set(seed);
    r.Random(100);
    if (r.Random(100) > 30 && r.Random(26) > 11) break;
  }
  s.Random.Set(seed);
  duel(15);
  tship shooter = tsp(g, 1);
  shooter.set16(tsOffenseBonus, 300);
  shooter.set16(tsStructure, 5);
  setWeaponMount(shooter, 1, 1, 0, 1, 1, 15);
  fit(tsp(g, 2), 8);
  fit(tsp(g, 2), 26);
  fireShip(g, 1, 2, 240, 200, false);
  EXPECT_EQ(shooter.u8(tsState), 5) << "destroyed at the end of the order";
  EXPECT_EQ(shooter.u8(tw(1) + mountShots), 1) << "its second mount never fired";
  EXPECT_EQ(tsp(g, 2).i16(tsStructureDamage), 0);
}

TEST_F(Fire, BeamModifiersByRangeAndMods) {
  ship(1, 1, 0, 0, 0);
  struct Case {
    const char* what;
    int range, eff, toHit, pct;
    int flags = 0;  // the weapon's
  };
  const Case cases[] = {
      {"range 1", 1, 0, 25, 105},
      {"range 6", 6, 0, 0, 70},
      {"mod 2 halves the range, +50 %", 6, 2, 15, 150},
      {"mod 4 doubles it, +25 to hit, -50 %", 2, 4, 35, 40},
      {"mod 4 stops at 8", 6, 4, 25, 0},
      {"mod 0x20: no range loss", 6, 0x20, 0, 100},
      {"flag 2 doubles the range's to hit", 1, 0, 50, 105, 2},
      {"flag 2 before mod 4's +25", 2, 4, 45, 40, 2},
  };
  const std::uint32_t flagsAt = kWeaponsTable.address + kWeaponsTable.size + 10;  // weapon 1's
  const int flags = g.exe->i16(flagsAt);
  for (const Case& c : cases) {
    exe16(flagsAt, flags | c.flags);
    const auto [toHit, pct] = beamWeaponModifiers(g, 1, c.range, c.eff, 1);
    EXPECT_EQ(toHit, c.toHit) << c.what;
    EXPECT_EQ(pct, c.pct) << c.what;
  }
  exe16(flagsAt, flags);
  fit(tsp(g, 1), 25);
  EXPECT_EQ(beamWeaponModifiers(g, 1, 6, 0, 1).first, 20) << "special 25 reads range / 3";
}

// A beam hits from the threshold 40 - to hit up (15 at range 1), with the
// least damage there; special 32 on the shooter doubles what lands.
TEST_F(Fire, ABeamHitsFromTheThresholdUp) {
  struct Case {
    const char* what;
    int roll;  // the draw plus the offence
    bool doubled;
    int damage;
  } const cases[] = {
      {"at the threshold", 15, false, 1},
      {"one below", 14, false, 0},
      {"halfway to 100", 57, false, 1 + 11 * 42 / 85},
      {"special 32 at the threshold", 15, true, 2},
      {"special 32 halfway", 57, true, 2 * (1 + 11 * 42 / 85)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ship(1, 1, 0, 10, 10);
    ship(2, 2, 0, 11, 10);
    setWeaponMount(tsp(g, 1), 0, 1, 0, 1, 1, 15);
    ASSERT_EQ(rangeToShip(g, 1, 2), 1);
    if (c.doubled) fit(tsp(g, 1), 32);
    random::Source probe = s.Random;
    const int R = static_cast<int>(probe.Random(100));
    ASSERT_LE(R, 95) << "a draw over 95 is a sure hit";
    tsp(g, 1).set16(tsOffenseBonus, c.roll - R);
    tsp(g, 2).set16(tsDefenseBonus, 0);
    tsp(g, 2).set16(tsStructureDamage, 0);
    fireShip(g, 1, 2, 240, 200, false);
    EXPECT_EQ(tsp(g, 2).i16(tsStructureDamage), c.damage);
  }
}

TEST_F(Fire, ThePlanet) {
  Colony& col = colonyAt(0, 2, 1, 0);
  g.tc->colony = 0;
  tship p = tsp(g, 0);
  p.set8(tsOwner, 2);
  p.set8(tsState, 0);

  // A biological weapon against shield building 23 only marks the accident.
  p.set8(tsShieldType, 23);
  std::int16_t d = 50;
  const std::uint32_t before = s.Random.Get();
  EXPECT_EQ(applyDamageToPlanet(g, d, 0, 0x80), 1);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(g.tc->bomb.Accident, 1);
  EXPECT_EQ(g.tc->bomb.BioHits, 0);
  EXPECT_EQ(s.Random.Get(), before);
  p.set8(tsShieldType, 0);

  // Without defence buildings every hit is surface damage; past 100 the
  // colony counts as bombed.
  p.set16(tsShields + 2, 5);
  d = 60;
  EXPECT_EQ(applyDamageToPlanet(g, d, 0, 0), 0);
  EXPECT_EQ(d, 55);
  EXPECT_EQ(g.tc->bomb.Kind, 0);
  d = 60;
  applyDamageToPlanet(g, d, 0, 0x20);
  EXPECT_EQ(p.i16(tsStructure), 55 + 110);
  EXPECT_EQ(g.tc->bomb.Kind, 1);

  // Losing defences: with only buildings 27 and 47 both go, and the beams
  // and fighters of the planet with them.
  col.Buildings[27] = 1;
  col.Buildings[47] = 1;
  setWeaponMount(p, 0, 1, 0, 1, 2, 15);
  setWeaponMount(p, 1, 30, 0, 1, 2, 15);
  setWeaponMount(p, 2, 5, 0, 4, 2, 15);
  random::Source want = s.Random;
  destroyColonyDefense(g, 3);
  want.Random(2);
  want.Random(1);
  EXPECT_EQ(s.Random.Get(), want.Get());
  EXPECT_EQ(col.Buildings[27], 0);
  EXPECT_EQ(col.Buildings[47], 0);
  EXPECT_EQ(p.i16(tw(0) + mountWeapon), 0);
  EXPECT_EQ(p.i16(tw(1) + mountWeapon), 0);
  EXPECT_EQ(p.i16(tw(2) + mountWeapon), 5) << "missiles belong to building 26";
}

// A volley's later bombs find the planet as its earlier ones left it: once
// a hit has destroyed the last defence building, the rest fall on the
// surface.
TEST_F(Fire, BombsAfterTheLastDefenceFallsHitTheSurface) {
  Colony& col = colonyAt(0, 2, 1, 0);
  col.Buildings[27] = 1;
  g.tc->colony = 0;
  tship p = tsp(g, 0);
  p.set8(tsOwner, 2);
  p.set8(tsState, 0);
  // Weapon 6 made a bomb of exactly 1000, well past the planet's armour.
  const std::uint32_t w = kWeaponsTable.address + 6u * kWeaponsTable.size;
  g.exe->bytes(w + kWpnKind - 8, 1)[0] = 3;
  exe16(w + 20 - 8, 1000);
  exe16(w + 22 - 8, 1000);
  tship bomber = ship(1, 1, 0, 0, 0);
  setWeaponMount(bomber, 0, 6, 0, 1, 3, 15);
  bomber.set8(tw(0) + mountShots, 3);
  EXPECT_EQ(fireBomb(g, 1, 0), 3000);
  EXPECT_EQ(col.Buildings[27], 0);
  EXPECT_EQ(p.i16(tsStructure), 2000) << "the second and third bombs";
}

}  // namespace
}  // namespace starmantle::game

namespace starmantle::game {
namespace {

// SAVE3.GAM's two battles loaded into one battle record, side by side in
// range: every ship fires once at the nearest enemy. From one state twice:
// the same memories, states and draws.
TEST(FireASave, EachShipFiresOnceTheSameFromTheSameState) {
  testkit::RulesGame rg(testkit::humanBattles(), 2);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  armHumanBattles(g);
  const State start = *g.state;
  const auto battle = [&](std::vector<std::uint32_t>& seeds) {
    *g.state = start;
    tactical& tc = newTactical(g);
    tc.onScreen = 1;
    tc.ordnance.fill(100);
    int rec = 1;
    for (int i = 0; i < g.state->NumShips; ++i) {
      const Ship& sh = g.state->Ships[static_cast<std::size_t>(i)];
      if (sh.Status != 0 ||
          (sh.Location != testkit::kHumanBattleStar && sh.Location != testkit::kComputerBattleStar))
        continue;
      loadCombatShip(g, i, rec);
      tship t = tsp(g, rec);
      // The human's ships on the left, the others on the right, facing
      // each other three cells apart.
      const bool human = sh.Owner == 0;
      t.set8(tsGridX, human ? 30 : 33);
      t.set8(tsGridY, 4 * rec);
      t.set8(tsFacing, human ? 0 : 8);
      ++rec;
    }
    tc.n = static_cast<std::int16_t>(rec);
    tc.att = 0;
    tc.def = 1;
    tsp(g, 0).set8(tsState, 5);
    setCombatOrdnanceValues(g);
    for (int i = 1; i < tc.n; ++i) {
      tsp(g, i).set16(tsOffenseBonus, offensiveCombatBonus(g, i));
      tsp(g, i).set16(tsDefenseBonus, defensiveCombatBonus(g, i, 0));
      tsp(g, i).set16(tsMissileDefenseBonus, defensiveCombatBonus(g, i, 1));
    }
    for (int i = 1; i < tc.n; ++i) {
      if (tsp(g, i).u8(tsState) != 0) continue;
      int nearest = -1, best = 1000;
      for (int j = 1; j < tc.n; ++j) {
        if (tsp(g, j).u8(tsOwner) == tsp(g, i).u8(tsOwner) || tsp(g, j).u8(tsState) != 0) continue;
        if (const int r = rangeToShip(g, i, j); r < best) best = r, nearest = j;
      }
      if (nearest < 0) continue;
      const tship t = tsp(g, nearest);
      fireShip(g, i, nearest, t.u8(tsGridX) * 20, t.u8(tsGridY) * 20, false);
      seeds.push_back(g.state->Random.Get());
    }
    return g.tc->mem;
  };
  std::vector<std::uint32_t> draws1, draws2;
  const std::vector<std::uint8_t> first = battle(draws1);
  const State after = *g.state;
  ASSERT_GT(g.tc->n, 3);
  EXPECT_NE(draws1.back(), start.Random.Get()) << "the fire drew";
  EXPECT_EQ(battle(draws2), first);
  EXPECT_EQ(draws2, draws1);
  EXPECT_EQ(g.state->Random.Get(), after.Random.Get());
  EXPECT_EQ(beamOf(g).nMsgs, 0) << "every volley played its numbers out";
}

}  // namespace
}  // namespace starmantle::game
