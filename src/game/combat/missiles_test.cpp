#include "game/combat/missiles.h"

#include <gtest/gtest.h>

#include "game/combat/battle_fixture_test.h"
#include "game/combat/fire.h"
#include "game/combat/services.h"

namespace starmantle::game {
namespace {

// The fake weapon table: weapon 5 is a missile of 50 damage, 15 one of
// speed 12 + D, 16 one of 160, 28..31 fighters, 40 a missile of 400.
class Missiles : public BattleTest {
 protected:
  // A salvo in slot of the side's record `shooter` at record `target`.
  tmissile salvo(int slot, int weapon, int shooter, int target, int count) {
    tmissile m = msl(g, slot);
    m.set16(tmWeapon, weapon);
    m.set16(tmShooter, shooter);
    m.set8(tmOwner, tsp(g, shooter).u8(tsOwner));
    m.set16(tmTarget, target);
    m.set16(tmCount, count);
    m.set8(tmActive, 1);
    return m;
  }
};

TEST(CoordMovement, OneStepTowardThePoint) {
  struct Case {
    int x, y, tx, ty, n, dx, dy;
  };
  for (const Case c : {Case{0, 0, 100, 30, 12, 12, 3}, Case{0, 0, -100, 30, 12, -12, 3},
                       Case{0, 0, 30, -100, 12, 3, -12}, Case{5, 5, 15, 15, 4, 4, 4},
                       Case{0, 0, 100, 0, 256 + 7, 7, 0}}) {
    const auto [dx, dy] = coordMovement(c.x, c.y, c.tx, c.ty, c.n);
    EXPECT_EQ(dx, c.dx) << c.tx << "," << c.ty;
    EXPECT_EQ(dy, c.dy) << c.tx << "," << c.ty;
  }
}

TEST_F(Missiles, FiguresOfSalvos) {
  // Speeds: drive D = 2 x (best drive - 1); an empire without drives has
  // none, so D = -2.
  EXPECT_EQ(missileSpeed(g, 14, 0, 1), 12 - 2);
  EXPECT_EQ(missileSpeed(g, 19, 0x1000, 1), 24);
  s.Players[1].Picks[29] = 1;
  EXPECT_EQ(missileSpeed(g, 31, 0, 1), 14 - 2);
  EXPECT_EQ(missileDcv(g, 17, 2), 5 * (12 - 2) + 70);
  EXPECT_EQ(missileHits(g, 16, 1, 0), 12);
  EXPECT_EQ(missileHits(g, 16, 1, 0x800), 24);
  EXPECT_EQ(missileHits(g, 3, 1, 0), 1) << "no hit points read as 1";

  // Damage to a salvo: one missile at most per shot, the rest carried.
  ship(1, 1, 0, 0, 0);
  tmissile m = salvo(0, 16, 1, 2, 5);
  for (const auto& [damage, destroyed, carry] : {std::tuple{20, 1, 0}, {5, 0, 5}, {8, 1, 1}}) {
    std::int16_t d = static_cast<std::int16_t>(damage);
    applyDamageToMissile(g, 0, d);
    EXPECT_EQ(d, destroyed) << damage;
    EXPECT_EQ(m.i16(tmHitCarry), carry) << damage;
  }
  EXPECT_EQ(m.i16(tmCount), 5) << "the callers lower the count";
}

TEST_F(Missiles, LaunchesMergeAndAFullTableTakesNone) {
  ship(1, 1, 0, 10, 10);
  ship(2, 2, 0, 40, 10);
  g.tc->onScreen = 1;
  const auto fire = [&] {
    setWeaponMount(tsp(g, 1), 0, 15, 0, 3, 2, 15);
    return fireShip(g, 1, 2, 800, 200, false);
  };
  EXPECT_TRUE(fire());
  const tmissile first = msl(g, 0);
  EXPECT_EQ(first.i16(tmWeapon), 15);
  EXPECT_EQ(first.i16(tmCount), 2);
  EXPECT_EQ(first.i16(tmMovePixels), 20 * 10 - 36);
  EXPECT_EQ(first.i16(tmX), 10 * 20 + 10 + 36) << "the first stretch: three steps of 12";
  EXPECT_EQ(tsp(g, 1).i16(tw(0) + mountAmmo), 2);
  EXPECT_TRUE(fire());
  EXPECT_EQ(first.i16(tmCount), 4) << "the same salvo again joins it";
  EXPECT_EQ(msl(g, 1).i16(tmWeapon), 0);

  for (int slot = 0; slot < kTmissiles; ++slot) msl(g, slot).set16(tmWeapon, 5);
  EXPECT_TRUE(fire());
  EXPECT_EQ(tsp(g, 1).i16(tw(0) + mountAmmo), 2) << "the ammunition is spent all the same";
  EXPECT_EQ(nextMissileID(g), -1);
}

TEST_F(Missiles, LongRangeMissilesLoseDamageOverTheirFlight) {
  for (const auto& [pixels, damage] : {std::pair{9980, 400}, {9960, 385}, {10000, 400}}) {
    tship t = ship(2, 2, 0, 20, 10);
    t.set16(tsStructure, 1000);
    t.set16(tsStructureDamage, 0);
    ship(1, 1, 0, 10, 10);
    tmissile m = salvo(0, 40, 1, 2, 1);
    m.set16(tmMovePixels, pixels);
    resolveMissile(g, 0, 410, 210);
    EXPECT_EQ(t.i16(tsStructureDamage), damage) << pixels;
    EXPECT_EQ(msl(g, 0).i16(tmWeapon), 0);
  }
}

TEST_F(Missiles, FightersComeHomeAndReArm) {
  tship carrier = ship(1, 1, 3, 10, 10);
  setWeaponMount(carrier, 0, 28, 0, 0, 4, 15);
  setWeaponMount(carrier, 1, 28, 0, 0, 6, 15);
  setWeaponMount(carrier, 2, 28, 0, 1, 5, 15);  // still armed: stays as it is
  salvo(0, 28, 1, 1, 28);
  resolveMissile(g, 0, 230, 230);
  EXPECT_EQ(carrier.u8(tw(0) + mountCount), 4);
  EXPECT_EQ(carrier.u8(tw(1) + mountCount), 3);
  EXPECT_EQ(carrier.u8(tw(2) + mountCount), 5);
  EXPECT_EQ(carrier.i16(tw(1) + mountAmmo), 1);
  EXPECT_EQ(carrier.u8(tw(1) + mountShots), 0);
  EXPECT_EQ(msl(g, 0).i16(tmWeapon), 0);
}

TEST_F(Missiles, NewTargets) {
  ship(1, 1, 0, 10, 10);
  ship(2, 2, 0, 20, 10);
  tship other = ship(3, 2, 0, 30, 10);
  // Without application 46 a missile whose target is gone is freed.
  salvo(0, 5, 1, 2, 2);
  retargetMissile(g, 0);
  EXPECT_EQ(msl(g, 0).i16(tmWeapon), 0);
  // With it the salvo takes the nearest other enemy.
  s.Players[1].AppStatus[46] = 3;
  salvo(0, 5, 1, 2, 2);
  retargetMissile(g, 0);
  EXPECT_EQ(msl(g, 0).i16(tmTarget), 3);
  // Fighters turn to another target, or home when none is left.
  s.Players[1].AppStatus[46] = 0;
  salvo(1, 29, 1, 2, 8);
  retargetMissile(g, 1);
  EXPECT_EQ(msl(g, 1).i16(tmTarget), 3);
  other.set8(tsState, 5);
  retargetMissile(g, 1);
  EXPECT_EQ(msl(g, 1).i16(tmTarget), 2);
  tsp(g, 2).set8(tsState, 5);
  retargetMissile(g, 1);
  EXPECT_EQ(msl(g, 1).i16(tmTarget), 1) << "home";
  EXPECT_EQ(msl(g, 1).i16(tmWeapon), 29);
}

TEST_F(Missiles, InterceptorsWipeOutASalvoAndTurnToAShip) {
  ship(1, 1, 3, 10, 10);
  ship(2, 2, 1, 30, 10);
  g.tc->fighterBeam[1] = 3;
  s.Players[1].Picks[7] = 100;  // every fighter's roll is 100
  tmissile interceptors = salvo(0, 31, 1, 1, 8);
  interceptors.set16(tmTarget, 1);
  interceptors.set8(tmTargetIsMissile, 1);
  interceptors.set8(tmStrikes, 4);
  salvo(1, 15, 2, 1, 1);
  resolveMissile(g, 0, 400, 210);
  EXPECT_EQ(msl(g, 1).i16(tmWeapon), 0) << "the missile salvo is gone";
  EXPECT_EQ(interceptors.u8(tmTargetIsMissile), 0);
  EXPECT_EQ(interceptors.i16(tmTarget), 2) << "the nearest enemy record";
  EXPECT_EQ(interceptors.u8(tmStrikes), 3);
}

TEST_F(Missiles, FlightStepsAndHits) {
  ship(1, 1, 0, 0, 0);
  ship(2, 2, 1, 10, 0);  // hit radius 20
  tmissile m = salvo(0, 5, 1, 2, 1);
  m.set16(tmX, 10);
  m.set16(tmY, 10);
  m.set16(tmMovePixels, 24);
  EXPECT_FALSE(moveMissile(g, 0, 220, 40, 12));
  EXPECT_EQ(m.i16(tmX), 22);
  EXPECT_EQ(m.i16(tmY), 11);
  EXPECT_EQ(m.i16(tmMovePixels), 12);
  // A salvo already on its point hits without moving or spending.
  m.set16(tmX, 220);
  m.set16(tmY, 40);
  EXPECT_TRUE(moveMissile(g, 0, 220, 40, 12));
  EXPECT_EQ(m.i16(tmMovePixels), 12);
  // Without movement left it stays where it is.
  m.set16(tmX, 100);
  m.set16(tmMovePixels, 0);
  EXPECT_FALSE(moveMissile(g, 0, 220, 40, 12));
  EXPECT_EQ(m.i16(tmX), 100);
  // Held 3 pixels short, within the radius: a hit.
  m.set16(tmX, 205);
  m.set16(tmY, 40);
  m.set16(tmMovePixels, 20);
  EXPECT_TRUE(moveMissile(g, 0, 220, 40, 20));
  EXPECT_EQ(m.i16(tmX), 217);
}

TEST_F(Missiles, TheSeekingPhaseStrikes) {
  ship(1, 1, 0, 10, 10);
  tship t = ship(2, 2, 0, 14, 10);
  tmissile m = salvo(0, 5, 1, 2, 1);
  const auto [cx, cy] = missileTargetXY(g, 0);
  m.set16(tmX, cx - 60);
  m.set16(tmY, cy);
  m.set8(tmSpeed, 10);
  m.set16(tmMovePixels, 200);
  seekingMissiles(g, 1);
  EXPECT_EQ(msl(g, 0).i16(tmWeapon), 5) << "side 1's phase does not move salvos at side 2";
  seekingMissiles(g, 2);
  EXPECT_EQ(msl(g, 0).i16(tmWeapon), 0) << "struck and freed";
  EXPECT_GT(t.i16(tsStructureDamage), 0);
}

}  // namespace
}  // namespace starmantle::game
