#include "game/combat/specials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "game/combat/battle_fixture_test.h"
#include "game/combat/fire.h"
#include "game/combat/ship_stats.h"
#include "game/combatview/special_fx.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kWeaponRows = 0x17F803;  // + 28 x weapon

// Records 1 (side 1) and 2 (side 2) of hull size 0 on row 10; the special
// weapons are of class 5 with their damage ranges set per test.
class Specials : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    for (int w : {13, 32, 33, 34, 35, 36, 37, 38, 39, 44, 45}) weaponRow(w, 5, 0, 0);
    weaponRow(5, 1, 0, 50);  // a missile
  }
  void weaponRow(int w, int cls, int least, int greatest) {
    const std::uint32_t at = kWeaponRows + 28u * static_cast<std::uint32_t>(w);
    g.exe->bytes(at + 12, 1)[0] = static_cast<std::uint8_t>(cls);
    exe16(at + 20, least);
    exe16(at + 22, greatest);
  }
  // Record 1 with mount 0 of the weapon and `shots` shots; record 2 at the
  // column given.
  void duel(int weapon, int shots, int column = 11) {
    for (int i = 1; i <= 3; ++i) std::ranges::fill(tsp(g, i).bytes(), 0);
    ship(1, 1, 0, 10, 10);
    ship(2, 2, 0, column, 10);
    setWeaponMount(tsp(g, 1), 0, weapon, 0, 10, shots, 15);
  }
  int shotsLeft() { return tsp(g, 1).u8(tw(0) + mountShots); }
  // The first seed from 1 on whose draw sequence passes the test.
  static std::uint32_t seedWhere(const std::function<bool(random::Source&)>& test) {
    for (std::uint32_t seed = 1;; ++seed) {
      random::Source r;
      r.Set(seed);
      if (test(r)) return seed;
    }
  }
  tmissile salvo(int slot, int weapon, int side, int x, int y, int count) {
    tmissile m = msl(g, slot);
    m.set16(tmWeapon, weapon);
    m.set8(tmOwner, side);
    m.set16(tmShooter, 2);
    m.set16(tmTarget, 1);
    m.set16(tmX, x);
    m.set16(tmY, y);
    m.set16(tmCount, count);
    return m;
  }
};

TEST_F(Specials, AntiMissileRocketsHitBelowTheirRangesChance) {
  // Range 1 gives the chance 61 (a draw of 60 hits, 61 misses), range 4
  // gives 51. Pixels from the shooter's centre: 20 is range 1, 200 range 4.
  struct Case {
    int dx, draw;
    bool hit;
  };
  for (const Case c :
       {Case{20, 60, true}, Case{20, 61, false}, Case{200, 50, true}, Case{200, 51, false}}) {
    duel(kAntiMissileRockets, 1);
    const auto [cx, cy] = recordCentre(g, 1);
    salvo(0, 5, 2, cx + c.dx, cy, 2);
    s.Random.Set(
        seedWhere([&](random::Source& r) { return static_cast<int>(r.Random(100)) == c.draw; }));
    fireSpecialWeapon(g, 1, 0, 0, true);
    EXPECT_EQ(msl(g, 0).i16(tmCount), c.hit ? 1 : 2) << c.dx << " " << c.draw;
    EXPECT_EQ(shotsLeft(), 0);
    EXPECT_EQ(tsp(g, 1).i16(tw(0) + mountAmmo), 9);
  }

  // The rockets stop when the salvo is gone; the shots left stay.
  duel(kAntiMissileRockets, 3);
  const auto [cx, cy] = recordCentre(g, 1);
  salvo(0, 5, 2, cx + 20, cy, 1);
  s.Random.Set(seedWhere([](random::Source& r) { return r.Random(100) < 61; }));
  random::Source want = s.Random;
  want.Random(100);
  fireSpecialWeapon(g, 1, 0, 0, true);
  EXPECT_EQ(msl(g, 0).i16(tmWeapon), 0) << "the slot is freed";
  EXPECT_EQ(shotsLeft(), 2);
  EXPECT_EQ(s.Random.Get(), want.Get());

  // Its own side's salvo and a record are no targets: nothing is drawn.
  duel(kAntiMissileRockets, 1);
  salvo(0, 5, 1, cx + 20, cy, 2);
  const std::uint32_t before = s.Random.Get();
  fireSpecialWeapon(g, 1, 0, 0, true);
  fireSpecialWeapon(g, 1, 2, 0, false);
  EXPECT_EQ(msl(g, 0).i16(tmCount), 2);
  EXPECT_EQ(shotsLeft(), 1);
  EXPECT_EQ(s.Random.Get(), before);
}

TEST_F(Specials, TheGyroSpinsOnlyWhenShownButAlwaysDamages) {
  weaponRow(kGyroDestabilizer, 5, 2, 5);
  // Not shown: the facing stays and only the damage draws are made, one
  // per shot, times the hull size + 1, the ordnance applied.
  duel(kGyroDestabilizer, 2);
  tsp(g, 2).set8(tsSize, 1);
  tsp(g, 2).set8(tsFacing, 3);
  g.tc->ordnance[1] = 150;
  random::Source want = s.Random;
  const int d =
      (2 + static_cast<int>(want.Random(4)) - 1 + 2 + static_cast<int>(want.Random(4)) - 1) * 2;
  fireSpecialWeapon(g, 1, 2, 0, false);
  EXPECT_EQ(tsp(g, 2).u8(tsFacing), 3);
  EXPECT_EQ(tsp(g, 2).i16(tsStructureDamage), d * 150 / 100);
  EXPECT_EQ(s.Random.Get(), want.Get());
  EXPECT_EQ(shotsLeft(), 0);

  // The damage stops at the structure.
  duel(kGyroDestabilizer, 2);
  tsp(g, 2).set16(tsStructureDamage, 98);
  fireSpecialWeapon(g, 1, 2, 0, false);
  EXPECT_EQ(tsp(g, 2).i16(tsStructureDamage), 100);

  // Shown: the phase-2 turns (8, or 4 at double speed) and then a spin
  // that never ends on the facing it started from nor one step off it.
  g.tc->onScreen = 1;
  for (int speedx2 : {0, 1}) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      g.tc->speedx2 = static_cast<std::int16_t>(speedx2);
      duel(kGyroDestabilizer, 1);
      tsp(g, 2).set8(tsFacing, 5);
      s.Random.Set(seed);
      fireSpecialWeapon(g, 1, 2, 0, false);
      const int spin = (tsp(g, 2).u8(tsFacing) - 5 - (speedx2 ? 4 : 8) + 32) % 16;
      EXPECT_GE(spin, 2) << seed;
      EXPECT_LE(spin, 14) << seed;
    }
  }
}

TEST_F(Specials, TheGyrosPhaseTwoTurnsWithoutAScreen) {
  duel(kGyroDestabilizer, 1);
  for (const auto& [speedx2, net, turns] :
       {std::tuple{0, 0, 8}, std::tuple{1, 0, 4}, std::tuple{0, 1, 4}}) {
    g.tc->speedx2 = static_cast<std::int16_t>(speedx2);
    g.tc->netFlag = static_cast<std::int16_t>(net);
    tsp(g, 2).set8(tsFacing, 14);
    const std::uint32_t before = s.Random.Get();
    drawGyroSpecialEffect(g, 1, 2);
    EXPECT_EQ(tsp(g, 2).u8(tsFacing), (14 + turns) % 16);
    EXPECT_EQ(s.Random.Get(), before);
  }
}

TEST_F(Specials, ThePlasmaWebAddsDrawnDamageForTheTurnsEnd) {
  weaponRow(kPlasmaWeb, 5, 10, 30);
  duel(kPlasmaWeb, 2);
  g.tc->ordnance[1] = 150;  // 15..45 a shot
  tsp(g, 2).set16(tsWebDamage, 7);
  random::Source want = s.Random;
  int sum = 7;
  for (int i = 0; i < 2; ++i) sum += 15 + static_cast<int>(want.Random(100)) * 30 / 100;
  fireSpecialWeapon(g, 1, 2, 0, false);
  EXPECT_EQ(tsp(g, 2).i16(tsWebDamage), sum);
  EXPECT_EQ(shotsLeft(), 0);
  EXPECT_EQ(s.Random.Get(), want.Get());

  // At the planet the shots stay.
  duel(kPlasmaWeb, 2);
  fireSpecialWeapon(g, 1, 0, 0, false);
  EXPECT_EQ(shotsLeft(), 2);
}

TEST_F(Specials, HoldsAndTheirShots) {
  // Stasis: one shot a fire order, however many it has; the target is
  // held by the shooter.
  duel(kStasisField, 3);
  fireShip(g, 1, 2, 220, 200, false);
  EXPECT_EQ(tsp(g, 2).u8(tsStasisHolder), 1);
  EXPECT_EQ(shotsLeft(), 2);

  // The black hole holds the target for the turn.
  duel(kBlackHoleGenerator, 2);
  fireSpecialWeapon(g, 1, 2, 0, false);
  EXPECT_EQ(tsp(g, 2).u8(tsBhgTurns), 1);
  EXPECT_EQ(tsp(g, 2).u8(tsBhgHolder), 1);
  EXPECT_EQ(shotsLeft(), 0);
  EXPECT_EQ(calcCurrentSpeed(g, 2), 0);

  // The tractor beam takes hold and spends its shots; at a target it
  // already holds it only spends them.
  duel(kTractorBeamWeapon, 2);
  fireSpecialWeapon(g, 1, 2, 0, false);
  EXPECT_EQ(tsp(g, 1).u8(tsTractorTarget), 2);
  EXPECT_EQ(shotsLeft(), 0);
  tsp(g, 1).set8(tw(0) + mountShots, 2);
  fireSpecialWeapon(g, 1, 2, 0, false);
  EXPECT_EQ(shotsLeft(), 0);

  // Weapons at targets outside their rules keep their shots.
  for (const auto& [weapon, target, isMissile] :
       {std::tuple{kStasisField, 0, false}, std::tuple{kGyroDestabilizer, 0, false},
        std::tuple{kBlackHoleGenerator, 0, true}, std::tuple{kStellarConverter, 0, true}}) {
    duel(weapon, 2);
    if (isMissile) salvo(0, 5, 2, 300, 200, 1);
    fireSpecialWeapon(g, 1, target, 0, isMissile);
    EXPECT_EQ(shotsLeft(), 2) << weapon;
  }
}

TEST_F(Specials, ASphereWeaponNotShownOnlyUsesItsShots) {
  for (int weapon : {kSphereWeapon44, kSphereWeapon36, kSphereWeapon13}) {
    duel(weapon, 3);
    const auto before = memory();
    const std::uint32_t seed = s.Random.Get();
    fireSpecialWeapon(g, 1, 2, 0, false);
    EXPECT_EQ(shotsLeft(), 0);
    tsp(g, 1).set8(tw(0) + mountShots, 3);
    EXPECT_EQ(memory(), before) << weapon;
    EXPECT_EQ(s.Random.Get(), seed);
  }
}

TEST_F(Specials, TheStellarConverterHitsAllFourArcs) {
  weaponRow(kStellarConverter, 5, 0, 10);  // its greatest damage is the converter's per shot
  duel(kStellarConverter, 2);
  tship t = tsp(g, 2);
  t.set8(tsShieldType, 1);
  t.set16(systemHits(sysShield), 5);
  for (int arc = 0; arc < 4; ++arc) t.set16(tsShields + 2 * arc, 100);
  // 2 shots x 10 = 20 an arc, less the shield class's 2: each arc absorbs 18.
  fireSpecialWeapon(g, 1, 2, 0, false);
  for (int arc = 0; arc < 4; ++arc) EXPECT_EQ(t.i16(tsShields + 2 * arc), 82) << arc;
  EXPECT_EQ(shotsLeft(), 0);
}

TEST_F(Specials, AFireOrderEndsWhenTheRuleLeavesTheShots) {
  // Rockets at a salvo of their own side keep their shots; the firing walk
  // goes on past them instead of firing them forever.
  duel(kAntiMissileRockets, 2);
  const auto [cx, cy] = recordCentre(g, 1);
  salvo(0, 5, 1, cx + 20, cy, 2);
  fireShip(g, 1, 0, cx + 20, cy, true);
  EXPECT_EQ(shotsLeft(), 2);
  EXPECT_EQ(msl(g, 0).i16(tmCount), 2);
}

TEST_F(Specials, TheEnergyAbsorbersDischarge) {
  // Charge 20, ordnance 100, at range 2 where the damage percent is 100.
  auto discharge = [&](bool special8) {
    duel(3, 0, 15);
    tsp(g, 1).set16(tsAbsorberCharge, 20);
    if (special8) fit(tsp(g, 2), 8);
    energyAbsorberAttack(g, 1, 2);
    EXPECT_EQ(tsp(g, 1).i16(tsAbsorberCharge), 0);
    return tsp(g, 2).i16(tsStructureDamage);
  };
  EXPECT_EQ(discharge(false), 20);
  int landed = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    random::Source r;
    r.Set(seed);
    s.Random.Set(seed);
    const bool lands = r.Random(100) <= 30;
    EXPECT_EQ(discharge(true), lands ? 20 : 0) << seed;
    landed += lands ? 1 : 0;
  }
  EXPECT_GT(landed, 0);
  EXPECT_LT(landed, 40);

  // A discharge that destroys its target takes it out of the battle.
  duel(3, 0, 15);
  tsp(g, 1).set16(tsAbsorberCharge, 20);
  tsp(g, 2).set16(tsStructureDamage, 90);
  energyAbsorberAttack(g, 1, 2);
  EXPECT_EQ(tsp(g, 2).u8(tsState), 5);
}

TEST_F(Specials, SphereSafetyWeighsTheNeighbourhood) {
  // Hull size 0 covers one cell: one column off is range 1, four are 2.
  struct Case {
    int ownColumn, enemyColumn, enemyMissiles;
    bool safe;
  };
  for (const Case c : {Case{14, 11, 0, true},     // 15 x 2 - 10 x 1 = 20
                       Case{11, 14, 0, false},    // 15 - 20
                       Case{11, 14, 5, true},     // 15 + 5 - 20 = 0
                       Case{11, 30, 19, false},   // 19 - 20
                       Case{30, 30, 0, true}}) {  // nobody near
    duel(0, 0);
    ship(2, 1, 0, c.ownColumn, 10);
    ship(3, 2, 0, c.enemyColumn, 10);
    for (int slot = 0; slot < kTmissiles; ++slot) msl(g, slot).set16(tmWeapon, 0);
    const auto [cx, cy] = recordCentre(g, 1);
    if (c.enemyMissiles > 0) salvo(0, 5, 2, cx, cy, c.enemyMissiles);
    EXPECT_EQ(safeToFireSphereWeapon(g, 1), c.safe) << c.ownColumn << " " << c.enemyColumn;
  }
  // Records in stasis do not count.
  duel(0, 0);
  ship(2, 1, 0, 11, 10);
  ship(3, 2, 0, 40, 10);
  EXPECT_FALSE(safeToFireSphereWeapon(g, 1));
  tsp(g, 2).set8(tsStasisHolder, 3);
  EXPECT_TRUE(safeToFireSphereWeapon(g, 1));
}

}  // namespace
}  // namespace starmantle::game
