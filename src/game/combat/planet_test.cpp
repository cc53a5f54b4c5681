#include "game/combat/planet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/ai/aidesign.h"
#include "game/ai/aidesign_data.h"
#include "game/combat/battle_fixture_test.h"
#include "game/combat/bonuses.h"
#include "game/combat/load.h"
#include "game/combat/services.h"
#include "game/combat/ship_stats.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/poplimits.h"
#include "testkit/game/rules_game.h"
#include "testkit/human_battles.h"

namespace starmantle::game {
namespace {

// The fake game's tables: the bases 6, 7 and 8 have weapon budgets 600,
// 1000 and 1500, 10, 20 and 30 marines, armour 150, 300 and 500 and
// structure 200, 400 and 800; armour class 6 adds 300 %; the planetary
// shields of buildings 28, 24 and 23 are 5, 10 and 15 strong.
class Planet : public BattleTest {
 protected:
  static constexpr int kColony = 0, kStar = 1;
  void SetUp() override {
    BattleTest::SetUp();
    g.tc->colony = kColony;
    colonyAt(kColony, 2, kStar, 0);
  }
  Colony& col() { return s.Colonies[kColony]; }
  void build(std::initializer_list<int> buildings) {
    for (int b : buildings) col().Buildings[static_cast<std::size_t>(b)] = 1;
  }
  void know(int player, int app) {
    s.Players[static_cast<std::size_t>(player)].AppStatus[static_cast<std::size_t>(app)] = 3;
  }
  void exe8(std::uint32_t a, int v) { g.exe->bytes(a, 1)[0] = static_cast<std::uint8_t>(v); }
  // The miniaturisation levels of the planet's and stations' weapon
  // modifications: all reached (0) or none (255).
  void modLevels(int v) {
    for (std::uint32_t a : {0x17FD41u, 0x17FD50u, 0x17FD5Fu, 0x17FD6Eu, 0x17FDB9u, 0x17FDC8u})
      exe8(a, v);
  }
  void weaponSpaceOf(int w, int space) { exe16(weaponAt(g, w) + 4, space); }
  struct mount {
    int weapon, count, mods, ammo;
    bool operator==(const mount&) const = default;
  };
  std::vector<mount> mounts(int rec) {
    std::vector<mount> v;
    const tship t = tsp(g, rec);
    for (int k = 0; k < 8; ++k) {
      const int m = tw(k);
      if (t.i16(m + mountWeapon) == 0) continue;
      EXPECT_EQ(t.u8(m + mountArc), 15);
      EXPECT_EQ(t.u8(m + mountShots), t.u8(m + mountCount));
      v.push_back({t.i16(m + mountWeapon), t.u8(m + mountCount), t.u16(m + mountMods),
                   t.i16(m + mountAmmo)});
    }
    return v;
  }
  // Warships 0..count-1 of side 1 at the colony's star, a beam of weapon
  // 1 each, hull sizes 0..5 in turn.
  std::vector<std::int16_t> fleet(int count) {
    // The beam's mounts keep 20 in their ammunition: every one of the ten
    // rounds lowers it.
    g.exe->bytes(weaponAt(g, 1) + 3, 1)[0] = 20;
    std::vector<std::int16_t> v;
    for (int i = 0; i < count; ++i) {
      Ship& sh = warship(i, 1, kStar);
      sh.Design.Size = static_cast<std::uint8_t>(i % 6);
      sh.Design.Weapons[0].Weapon = 1;
      sh.Design.Weapons[0].Arc = 1;
      sh.Design.Weapons[0].Count = sh.Design.Weapons[0].Working = 3;
      v.push_back(static_cast<std::int16_t>(i));
    }
    return v;
  }
};

TEST_F(Planet, OneStationAtMostTheFirstOfItsBuildings) {
  struct Case {
    std::initializer_list<int> buildings;
    int kind;
  };
  for (const Case& c :
       {Case{{40, 41}, 6}, Case{{8, 41, 40}, 6}, Case{{8, 41}, 7}, Case{{41}, 8}, Case{{26}, 0}}) {
    SCOPED_TRACE(c.kind);
    col().Buildings.fill(0);
    build(c.buildings);
    newTactical(g);
    g.tc->colony = kColony;
    g.tc->def = 2;
    ASSERT_TRUE(loadColonyDefense(g, kColony));
    EXPECT_EQ(g.tc->n, c.kind == 0 ? 1 : 2);
    EXPECT_EQ(tsp(g, 0).u8(tsState), 0);
    if (c.kind == 0) continue;
    const tship t = tsp(g, 1);
    EXPECT_TRUE(t.satellite());
    EXPECT_EQ(t.u8(tsSize), c.kind - 4);
    EXPECT_EQ(t.i16(tsPicture), c.kind + 34);
    EXPECT_EQ(t.u8(tsOwner), 2);
    EXPECT_EQ(t.u8(tsMarines), 10 * (c.kind - 5));
  }
}

TEST_F(Planet, NoColonyLeavesAnEmptyPlanetOutOfBattle) {
  ASSERT_TRUE(loadColonyDefense(g, -1));
  const tship t = tsp(g, 0);
  EXPECT_EQ(t.u8(tsOwner), 8);
  EXPECT_EQ(t.u8(tsState), 5);
  EXPECT_EQ(t.i16(tsShipIndex), -1);
  EXPECT_EQ(g.tc->n, 1);
}

TEST_F(Planet, OnlyTheFirstPlanetaryShieldCountsAndArcZeroAddsTheBestShipShield) {
  struct Case {
    std::initializer_list<int> buildings;
    int type, strength;
  };
  know(2, 31);  // shield class 2, 4 strong
  for (const Case& c :
       {Case{{28, 23}, 28, 5}, Case{{23, 24}, 23, 15}, Case{{24}, 24, 10}, Case{{}, 0, 0}}) {
    col().Buildings.fill(0);
    build(c.buildings);
    loadTacticalColony(g, kColony);
    const tship t = tsp(g, 0);
    EXPECT_EQ(t.u8(tsShieldType), c.type);
    EXPECT_EQ(t.i16(tsShieldMax), c.strength);
    const int ship = shieldStr(g, bestShipShield(g, 2));
    ASSERT_GT(ship, 0);
    EXPECT_EQ(t.i16(tsShields), c.strength + ship) << "arc 0 alone adds the best ship shield";
    for (int arc = 1; arc < 4; ++arc) EXPECT_EQ(t.i16(tsShields + 2 * arc), c.strength);
    EXPECT_EQ(t.i16(systemMax(sysShield)), 0) << "the planet's shield is no internal system";
  }
}

TEST_F(Planet, TheNameIsThePlanetsAndEndsInAZero) {
  Star& st = s.Stars[kStar];
  st.Name.fill('x');  // a star name without its closing zero
  tsp(g, 0).bytes()[29] = 'y';
  loadTacticalColony(g, kColony);
  const std::string name(reinterpret_cast<const char*>(tsp(g, 0).bytes().data()));
  EXPECT_EQ(name, planetNameNoPrime(g, col().Planet));
  EXPECT_LE(name.size(), 29u);
}

TEST_F(Planet, MissileBaseSplitsAboveTen) {
  modLevels(255);  // no modification is reached: the space is the weapon's own
  know(2, 31);     // weapon 15 is the best missile
  build({26});
  // A missile of 5 rounds takes its space + 20: 27 gives 11, 30 gives 10.
  weaponSpaceOf(15, 7);
  loadTacticalColony(g, kColony);
  EXPECT_EQ(mounts(0), (std::vector<mount>{{15, 5, 0x400, 125}, {15, 5, 0x400, 125}}));
  weaponSpaceOf(15, 10);
  loadTacticalColony(g, kColony);
  EXPECT_EQ(mounts(0), (std::vector<mount>{{15, 10, 0x400, 125}}));
  weaponSpaceOf(15, 400);
  loadTacticalColony(g, kColony);
  EXPECT_EQ(mounts(0), (std::vector<mount>{{15, 0, 0x400, 125}}))
      << "a weapon larger than the budget still takes its mount";
}

TEST_F(Planet, FighterBaysByTheOwnersApplications) {
  struct Case {
    std::initializer_list<int> apps;
    int weapon, count;
  };
  build({47});
  for (const Case& c : {Case{{83, 31}, 29, 2}, Case{{31}, 30, 3}, Case{{}, 31, 5}}) {
    s.Players[2].AppStatus.fill(0);
    for (int a : c.apps) know(2, a);
    loadTacticalColony(g, kColony);
    EXPECT_EQ(mounts(0),
              (std::vector<mount>{{c.weapon, c.count, 0, 1}, {c.weapon, c.count, 0, 1}}));
    EXPECT_FALSE(tsp(g, 0).testBit(tsSpecials, 5));
  }
  know(2, 26);
  loadTacticalColony(g, kColony);
  EXPECT_TRUE(tsp(g, 0).testBit(tsSpecials, 5)) << "armed, and application 26 known";
}

TEST_F(Planet, BeamBatteryModificationsByLevelAndAllowance) {
  build({27, 42});
  // The owner knows no beam: weapon 3 (allowed 0x1FE) and point defence 3.
  modLevels(0);
  loadTacticalColony(g, kColony);
  std::vector<mount> m = mounts(0);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].weapon, 3);
  EXPECT_EQ(m[0].mods, 0x10 | 10 | 0x40 | 0x20);
  EXPECT_EQ(m[1].mods, 0x40 | 20);
  EXPECT_EQ(m[2], (mount{38, 1, 0, -1}));
  modLevels(255);
  loadTacticalColony(g, kColony);
  m = mounts(0);
  EXPECT_EQ(m[0].mods, 2);
  EXPECT_EQ(m[1].mods, 4);
  // Space 16 + 25 % for the heavy mount = 20: 225 / 20.
  EXPECT_EQ(m[0].count, 225 / weaponSpace(g, 2, 3, 1, 1, 1, 2));
  EXPECT_GT(m[0].count, 0);
}

TEST_F(Planet, StationWeaponGroupsKeepOneWeaponEachAndSpillOverMounts) {
  build({40});
  exe16(0x180020 + 36 * 6, 0);
  g.tc->n = 1;
  loadCombatSatelite(g, 6);
  std::vector<mount> m = mounts(1);
  ASSERT_EQ(m.size(), 4u);
  for (const mount& x : m) EXPECT_EQ(x.count, 1);
  EXPECT_EQ(m[0].mods, 2);
  EXPECT_EQ(m[1].mods, 0);
  EXPECT_EQ(m[2].mods, 4);
  EXPECT_EQ(m[3].mods & 0x400, 0x400);

  // A huge budget for weapons of the least space: 99, then 198 in two
  // mounts, 198 in two, 90 in three.
  exe16(0x180020 + 36 * 6, 30000);
  for (int w : {3, 14}) weaponSpaceOf(w, 1);
  loadCombatSatelite(g, 6);
  m = mounts(1);
  ASSERT_EQ(m.size(), 8u);
  const int counts[] = {99, 99, 99, 99, 99, 30, 30, 30};
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(m[k].count, counts[k]) << k;
}

TEST_F(Planet, StationSpecialsStrengthAndTheCapOfEight) {
  exe16(0x17F642 + 15 * 1, 50);  // armour class 1: +50 %
  build({8});
  g.tc->n = 1;
  loadCombatSatelite(g, 7);
  tship t = tsp(g, 1);
  const int armour = t.u8(tsArmor);
  const int pct = g.exe->i16(0x17F642 + 15u * static_cast<unsigned>(armour));
  EXPECT_EQ(t.i16(tsStructure), 400 + pct * 400 / 100);
  EXPECT_EQ(t.i16(tsArmorHits), 300 + pct * 300 / 100);

  for (int app : {82, 56, 161, 81, 112, 199, 111, 57, 196, 159, 26, 85}) know(2, app);
  loadCombatSatelite(g, 7);
  t = tsp(g, 1);
  std::vector<int> got;
  for (int sp = 0; sp < 40; ++sp)
    if (t.testBit(tsSpecials, sp)) got.push_back(sp);
  EXPECT_EQ(got, (std::vector<int>{13, 14, 20, 27, 29, 30, 37, 38}))
      << "199 wins over 111 and 57; the eighth is 159's, then none";
  EXPECT_EQ(t.i16(tsStructure), 3 * (400 + pct * 400 / 100));
  EXPECT_EQ(t.i16(tsArmorHits), 3 * (300 + pct * 300 / 100));

  s.Players[2].AppStatus.fill(0);
  for (int app : {111, 57}) know(2, app);
  loadCombatSatelite(g, 7);
  EXPECT_TRUE(tsp(g, 1).testBit(tsSpecials, 21));
  EXPECT_FALSE(tsp(g, 1).testBit(tsSpecials, 9)) << "only the first known of 199, 111, 57";
}

TEST_F(Planet, ArtemisNet) {
  exe16(0x180EC8 + 2 * 1, 100);  // size 1 is always hit
  exe16(0x180EC8 + 2 * 2, 0);    // size 2 never
  auto attacker = [&](int i, int size, int structure) {
    tship t = ship(i, 1, size, 10, 10 + 3 * i);
    t.set16(tsStructure, structure);
    t.set8(tsShieldType, 2);
    for (int arc = 0; arc < 4; ++arc) t.set16(tsShields + 2 * arc, 7);
    return t;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> ships;  // size, structure
    bool over;
    std::vector<int> states;
  };
  const Case cases[] = {
      {"no attacker", {}, true, {}},
      {"every hit ship dies", {{1, 100}, {1, 149}}, true, {5, 5}},
      {"one hit ship lives: the battle is fought", {{1, 100}, {1, 30000}}, false, {5, 0}},
      {"a missed ship lives", {{1, 100}, {2, 100}}, false, {5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newTactical(g);
    int i = 1;
    for (auto [size, structure] : c.ships) attacker(i++, size, structure);
    EXPECT_EQ(applyTacticalArtemisNet(g), c.over);
    for (std::size_t k = 0; k < c.states.size(); ++k)
      EXPECT_EQ(tsp(g, static_cast<int>(k) + 1).u8(tsState), c.states[k]) << k;
  }
  // The ship of size 2 was missed: untouched.
  EXPECT_EQ(tsp(g, 2).i16(tsStructureDamage), 0);
  EXPECT_EQ(tsp(g, 2).i16(tsShields), 7);
  // A hit survivor lost 150..550 points and got its shields back.
  for (std::uint32_t seed : {7u, 8u, 9u}) {
    newTactical(g);
    attacker(1, 1, 30000);
    s.Random.Set(seed);
    EXPECT_FALSE(applyTacticalArtemisNet(g));
    const int taken = tsp(g, 1).i16(tsStructureDamage) + 7;  // the shield took its share first
    EXPECT_GE(taken, 150);
    EXPECT_LE(taken, 560);
    EXPECT_EQ(tsp(g, 1).i16(tsShields), calcCombatShieldMax(g, 1));
    EXPECT_GT(calcCombatShieldMax(g, 1), 0);
  }
}

// The bombarding ships' records are each as the ship alone loads it, also
// where a ship is alike the one before but for one field the load reads; a
// record told to be a copy takes the bonuses its own fields give.
TEST_F(Planet, EachBombardingShipIsLoadedAsItAloneLoads) {
  struct Case {
    const char* field;
    void (*change)(Ship&);
  };
  const Case cases[] = {
      {"none", [](Ship&) {}},
      {"owner", [](Ship& sh) { sh.Owner = 3; }},
      {"crew level", [](Ship& sh) { sh.CrewLevel = 2; }},
      {"structure damage", [](Ship& sh) { sh.StructureDamage = 9; }},
      {"armour damage", [](Ship& sh) { sh.ArmorDamage = 4; }},
      {"shield damage", [](Ship& sh) { sh.ShieldDamage = 50; }},
      {"drive damage", [](Ship& sh) { sh.DriveDamage = 50; }},
      {"computer damage", [](Ship& sh) { sh.ComputerDamage = 1; }},
      {"damaged specials", [](Ship& sh) { sh.DamagedSpecials[0] = 0x02; }},
      {"design", [](Ship& sh) { sh.Design.Weapons[0].Working = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    for (int i = 0; i < 3; ++i) s.Ships[static_cast<std::size_t>(i)] = Ship{};
    std::vector<std::int16_t> ships = fleet(3);
    for (const std::int16_t i : ships) {
      Ship& sh = s.Ships[static_cast<std::size_t>(i)];
      sh.Design.Size = 2;
      sh.Design.Shield = 1;
      sh.Design.Drive = 1;
      sh.Design.Computer = 1;
      sh.Design.Specials[0] = 0x02;
    }
    c.change(s.Ships[1]);
    newTactical(g).n = 1;
    std::array<std::int16_t, 4> sameAs{7, 7, 7, 7};
    loadBombardingShips(g, ships, sameAs);
    ASSERT_EQ(g.tc->n, 4);
    const bool alike = c.field == cases[0].field;
    EXPECT_EQ(sameAs,
              (std::array<std::int16_t, 4>{7, -1, static_cast<std::int16_t>(alike ? 1 : -1), 1}));
    setCombatBonuses(g, 1, false, sameAs);
    for (int r = 1; r <= 3; ++r) {
      const tship t = tsp(g, r);
      EXPECT_EQ((std::array<int, 3>{t.i16(tsOffenseBonus), t.i16(tsDefenseBonus),
                                    t.i16(tsMissileDefenseBonus)}),
                (std::array<int, 3>{offensiveCombatBonus(g, r), defensiveCombatBonus(g, r, 0),
                                    defensiveCombatBonus(g, r, 1)}))
          << r;
      tsp(g, r).set16(tsOffenseBonus, 0);
      tsp(g, r).set16(tsDefenseBonus, 0);
      tsp(g, r).set16(tsMissileDefenseBonus, 0);
    }
    std::vector<std::vector<std::uint8_t>> loaded;
    for (int r = 1; r <= 3; ++r) {
      const auto b = tsp(g, r).bytes();
      loaded.emplace_back(b.begin(), b.end());
    }
    for (int r = 1; r <= 3; ++r) {
      newTactical(g).n = 1;
      loadCombatShip(g, ships[static_cast<std::size_t>(r - 1)], 1);
      const auto b = tsp(g, 1).bytes();
      EXPECT_EQ(loaded[static_cast<std::size_t>(r - 1)],
                std::vector<std::uint8_t>(b.begin(), b.end()))
          << r;
    }
    // Apart from the ship's index, the changed field shows in the record.
    std::copy_n(loaded[0].begin() + tsShipIndex, 2, loaded[1].begin() + tsShipIndex);
    EXPECT_EQ(loaded[0] != loaded[1], c.field != cases[0].field);
  }
}

TEST_F(Planet, BombardmentFiresEveryWarshipAndScoresTheSurfaceDamage) {
  const std::vector<std::int16_t> ships = fleet(150);
  s.Ships[149].Design.Type = 2;  // not a warship: stays out
  bombHits hits;
  hits.Attacker = 1;
  hits.Colony = kColony;
  s.Random.Set(99);
  tacticalBombardment(g, ships, hits);
  EXPECT_EQ(g.tc->n, 150) << "149 warships and the planet";
  EXPECT_EQ(g.tc->att, 1);
  EXPECT_EQ(g.tc->def, 2);
  EXPECT_EQ(g.tc->onScreen, 0);
  EXPECT_EQ(tsp(g, 1).u8(tsSize), 5) << "largest first";
  EXPECT_EQ(tsp(g, 149).u8(tsSize), 0);
  EXPECT_GT(hits.Hits, 0);
  EXPECT_EQ(hits.Hits, tsp(g, 0).i16(tsStructure) / 100);
  EXPECT_EQ(hits.Kind, 1);

  // The same seed gives the same bombardment and leaves the same state.
  const bombHits first = hits;
  const auto mem = g.tc->mem;
  const auto after = s.Random;
  s.Random.Set(99);
  tacticalBombardment(g, ships, hits);
  EXPECT_EQ(hits.Hits, first.Hits);
  EXPECT_EQ(g.tc->mem, mem);
  EXPECT_EQ(s.Random.Get(), after.Seed);
}

// Only mounts switched on, in an arc and loaded fire in the rounds: a beam
// with ammunition or a bomb does, a beam without or out of every arc does
// not and draws nothing.
TEST_F(Planet, BombardmentFiresOnlyLoadedMountsInTheArcs) {
  struct mountCase {
    int kind, ammo, arc;
    bool fires;
  };
  for (const mountCase m : {mountCase{0, 20, 1, true}, mountCase{3, 20, 1, true},
                            mountCase{0, 0, 1, false}, mountCase{0, 20, 32, false}}) {
    SCOPED_TRACE(::testing::Message() << m.kind << " " << m.ammo << " " << m.arc);
    const std::vector<std::int16_t> ships = fleet(6);
    exe8(weaponAt(g, 1) + 2, m.kind);
    exe8(weaponAt(g, 1) + 3, m.ammo);
    for (const std::int16_t i : ships)
      s.Ships[static_cast<std::size_t>(i)].Design.Weapons[0].Arc = static_cast<std::uint8_t>(m.arc);
    bombHits hits;
    hits.Attacker = 1;
    hits.Colony = kColony;
    s.Random.Set(99);
    tacticalBombardment(g, ships, hits);
    EXPECT_EQ(g.tc->realAttack != 0, m.fires);
    EXPECT_EQ(s.Random.Get() != 99u, m.fires);
  }
}

// A reloading launcher (class 2) fires when its count reaches 0, is set
// to the reload and counts down again in the rounds after, also the rounds
// it cannot fire in; a beam without ammunition beside it never fires.
TEST_F(Planet, BombardmentReloadsCountDownBetweenLaunches) {
  struct reloadCase {
    int reload, ammoAfter;
  };
  // Launches in rounds 0, R, 2R...; the count after the tenth round.
  for (const reloadCase r : {reloadCase{3, 3}, reloadCase{4, 3}, reloadCase{20, 11}}) {
    SCOPED_TRACE(r.reload);
    const std::vector<std::int16_t> ships = fleet(3);
    exe8(weaponAt(g, 1) + 2, 2);
    exe8(weaponAt(g, 1) + 3, r.reload);
    s.Ships[2].Design.Weapons[0].Weapon = 2;  // a beam
    exe8(weaponAt(g, 2) + 2, 0);
    exe8(weaponAt(g, 2) + 3, 0);
    bombHits hits;
    hits.Attacker = 1;
    hits.Colony = kColony;
    s.Random.Set(99);
    tacticalBombardment(g, ships, hits);
    ASSERT_EQ(g.tc->n, 4);
    for (int i = 1; i < 4; ++i) {
      const tship t = tsp(g, i);
      const bool beam = t.i16(tw(0) + mountWeapon) == 2;
      EXPECT_EQ(t.i16(tw(0) + mountAmmo), beam ? 0 : r.ammoAfter) << i;
    }
  }
}

TEST_F(Planet, BombardmentLoadsAtMost208ShipsLargestFirst) {
  std::vector<std::int16_t> ships = fleet(212);
  for (std::int16_t i : {1, 7})
    s.Ships[static_cast<std::size_t>(i)].Design.Size = 0;  // two more of the smallest
  bombHits hits;
  hits.Colony = kColony;
  tacticalBombardment(g, ships, hits);
  EXPECT_EQ(g.tc->n, 209);
  int smallest = 0;
  for (int i = 1; i < 209; ++i)
    if (tsp(g, i).u8(tsSize) == 0) ++smallest;
  EXPECT_EQ(smallest, 36 + 2 - 4) << "four of the smallest stay out";
}

TEST_F(Planet, BombardmentWithoutShipsScoresNothing) {
  bombHits hits;
  hits.Colony = kColony;
  hits.Hits = 7;
  hits.Kind = 1;
  const auto before = s.Random;
  tacticalBombardment(g, {}, hits);
  EXPECT_EQ(hits.Hits, 0);
  EXPECT_EQ(hits.Kind, 0);
  EXPECT_EQ(s.Random.Get(), before.Seed);
}

// SAVE3.GAM's defended home: empire 1's attack there meets the net, a
// planet with missiles and a star base; its ships carry their specials and
// its officer.
TEST(DefendedSave, TheHumansHomeFieldsItsDefences) {
  testkit::RulesGame rg(testkit::humanBattles(testkit::kSave3Battles), 2);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  const State& s = *g.state;
  EXPECT_EQ(s.star(testkit::kComputerBattleStar).ArtemisNet & 1, 1);
  EXPECT_EQ(s.ship(testkit::kComputerFleet[0]).Officer, testkit::kFleetOfficer);
  EXPECT_EQ(s.leader(testkit::kFleetOfficer).Location, testkit::kComputerFleet[0]);
  EXPECT_EQ(s.player(1).AppStatus[179], 3);
  EXPECT_NE(s.ship(testkit::kComputerFleet[1]).Design.Specials[3] & 1, 0) << "special 24";

  tactical& tc = newTactical(g);
  tc.att = 1;
  tc.def = 0;
  tc.colony = 0;
  ASSERT_EQ(s.colony(0).Owner, 0);
  for (const int i : testkit::kComputerFleet) loadCombatShip(g, i, tc.n++);
  const bool over = applyTacticalArtemisNet(g);
  EXPECT_EQ(over, tsp(g, 1).u8(tsState) == 5 && tsp(g, 2).u8(tsState) == 5);
  ASSERT_TRUE(loadColonyDefense(g, 0));
  EXPECT_EQ(tc.n, 4);
  EXPECT_EQ(tsp(g, 3).u8(tsSize), 2) << "the star base, kind 6";
  bool missiles = false;
  for (int k = 0; k < 8; ++k)
    missiles = missiles || (tsp(g, 0).u16(tw(k) + mountMods) & 0x400) != 0;
  EXPECT_TRUE(missiles) << "the missile base";
}

}  // namespace
}  // namespace starmantle::game
