#include "game/combat/damage.h"

#include <gtest/gtest.h>

#include "game/combat/battle_fixture_test.h"
#include "game/combat/missiles.h"
#include "game/combatview/explode.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// The fake tables: shield class c stops 2c per hit; hull size 1 has 10
// drive points.
class Damage : public BattleTest {
 protected:
  tship target(int armour = 0) {
    tship t = ship(2, 2, 1, 5, 5);
    t.set16(tsArmorHits, armour);
    return t;
  }
  int hit(int rec, int damage, int arc = 0, int eff = 0, int flags = 0) {
    std::int16_t d = static_cast<std::int16_t>(damage), a = 0;
    const int bits = applyShipDamage(g, rec, d, a, arc, eff, flags, false, false, false);
    done = d;
    absorbed = a;
    return bits;
  }
  int done = 0, absorbed = 0;
};

TEST_F(Damage, ArmourTakesItsShareAndTheRestGoesInside) {
  tship t = target(10);
  random::Source want = s.Random;
  EXPECT_EQ(hit(2, 25), kHitPierced);
  EXPECT_EQ(t.i16(tsArmorHits), 0);
  EXPECT_EQ(t.i16(tsStructureDamage), 15) << "no systems inside: all to the structure";
  EXPECT_EQ(done, 25);
  want.Random(100);  // the armour's pick
  want.Random(100);  // the structure's
  EXPECT_EQ(s.Random.Get(), want.Get());

  // Marines aboard lose one for each point a target absorbs on a draw of 1.
  tship u = target(10);
  u.set16(tsStructureDamage, 0);
  u.set8(tsMarines, 200);
  want = s.Random;
  hit(2, 25);
  want.Random(100);
  int lost = 0;
  for (int p = 0; p < 10; ++p) lost += want.Random(100) == 1 ? 1 : 0;
  want.Random(100);
  for (int p = 0; p < 15; ++p) lost += want.Random(100) == 1 ? 1 : 0;
  EXPECT_EQ(s.Random.Get(), want.Get());
  EXPECT_EQ(u.u8(tsMarines), 200 - lost);
}

TEST_F(Damage, ShieldsStopTheirStrengthAndTheArcAbsorbs) {
  struct Case {
    const char* what;
    int damage, eff, flags, special;
    int bits, done, absorbed, arcLeft, inside;
  };
  // Shield class 2 stops 4; the arc holds 30.
  const Case cases[] = {
      {"stopped by the arc", 25, 0, 0, -1, kHitShields, 0, 21, 9, 0},
      {"through the arc", 40, 0, 0, -1, kHitShields | kHitPierced, 6, 30, 0, 6},
      {"piercing: no strength, no arc", 25, 0x40, 0, -1, kHitShields | kHitPierced, 25, 0, 30, 25},
      {"special 13 holds against piercing", 25, 0x40, 0, 13, kHitShields, 0, 18, 12, 0},
      {"special 7 quarters the hit", 40, 0, 0, 7, kHitShields, 0, 6, 24, 0},
      {"flag 1: no hull damage", 40, 0, 1, -1, kHitShields, 0, 30, 0, 0},
      {"flag 0x20 adds structure damage", 40, 0, 0x20, -1, kHitShields | kHitPierced, 9, 30, 0, 12},
  };
  for (const Case& c : cases) {
    tship t = target();
    t.set16(tsStructureDamage, 0);
    t.set8(tsShieldType, 2);
    t.set16(systemHits(sysShield), 5);
    t.set16(tsShields, 30);
    for (int b = 0; b < 5; ++b) t.set8(tsSpecials + b, 0);
    if (c.special >= 0) fit(t, c.special);
    EXPECT_EQ(hit(2, c.damage, 0, c.eff, c.flags), c.bits) << c.what;
    EXPECT_EQ(done, c.done) << c.what;
    EXPECT_EQ(absorbed, c.absorbed) << c.what;
    EXPECT_EQ(t.i16(tsShields), c.arcLeft) << c.what;
    // What passes goes to the structure or to the shield generator (5
    // points), as the internal draw falls.
    EXPECT_EQ(t.i16(tsStructureDamage) + 5 - t.i16(systemHits(sysShield)), c.inside) << c.what;
  }
}

TEST_F(Damage, InternalTargets) {
  tship t = target();
  // A mount of 3 weapons of 4 points each hit for 5 loses one weapon.
  setWeaponMount(t, 0, 1, 0, 1, 3, 15);
  t.set16(systemHits(sysMountEach), 4);
  t.set16(systemHits(sysMountTotal), 12);
  std::int16_t d = 5;
  applyInternalDamage(g, 2, d, internalMount, 0, false);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(t.i16(systemHits(sysMountTotal)), 8);
  EXPECT_EQ(t.u8(tw(0) + mountCount), 2);

  // A special brought to exactly 0 keeps working; below it is knocked out,
  // the k-th fitted special counting every fitted one.
  fit(t, 4);
  fit(t, 13);
  t.set16(systemHits(sysSpecial + 1), 3);
  d = 3;
  applyInternalDamage(g, 2, d, internalSpecial, 1, false);
  EXPECT_EQ(d, 0);
  EXPECT_TRUE(combatShipHasSpecial(g, 2, 13));
  g.tc->nebula = 1;
  t.set16(tsShieldMax, 40);
  d = 2;
  applyInternalDamage(g, 2, d, internalSpecial, 1, false);
  EXPECT_EQ(d, 2);
  EXPECT_FALSE(combatShipHasSpecial(g, 2, 13));
  EXPECT_EQ(t.i16(tsShieldMax), 0) << "in a nebula the shields fall with special 13";

  // The drive: what it cannot take goes to the structure.
  t.set16(systemHits(sysDrive), 3);
  t.set16(systemMax(sysDrive), 10);
  d = 5;
  applyInternalDamage(g, 2, d, internalDrive, 0, false);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(t.i16(systemHits(sysDrive)), 0);
  EXPECT_EQ(t.i16(tsStructureDamage), 2);

  // The shield generator: its loss empties every arc.
  t.set16(systemHits(sysShield), 4);
  t.set16(tsShields + 2, 9);
  d = 6;
  applyInternalDamage(g, 2, d, internalShield, 0, false);
  EXPECT_EQ(d, 2);
  EXPECT_EQ(t.i16(tsShields + 2), 0);
}

TEST_F(Damage, NoSystemLeftLosesTheRest) {
  tship t = target();
  std::int16_t d = 30;
  // With every weight 0 the structure still takes what the chance gives it:
  // chance 100 with flag 8 sends the hit inside, where nothing is left.
  const int before = t.i16(tsStructureDamage);
  std::int16_t a = 0;
  applyShipDamage(g, 2, d, a, 0, 0, 8, false, false, false);
  EXPECT_EQ(t.i16(tsStructureDamage), before);
}

TEST_F(Damage, RemovingARecord) {
  tship dead = ship(1, 1, 1, 0, 0);
  ship(2, 2, 1, 5, 0);
  // A salvo of the dead record at itself goes; one of side 2 at it finds
  // no other target and goes too (no application 46).
  tmissile own = msl(g, 0), other = msl(g, 1);
  own.set16(tmWeapon, 5);
  own.set16(tmShooter, 1);
  own.set16(tmTarget, 1);
  own.set8(tmOwner, 1);
  other.set16(tmWeapon, 5);
  other.set16(tmShooter, 2);
  other.set16(tmTarget, 1);
  other.set8(tmOwner, 2);
  const std::uint32_t before = s.Random.Get();
  destroyShip(g, 1, 0, 0, 3);
  EXPECT_EQ(dead.u8(tsState), 5);
  EXPECT_EQ(s.Random.Get(), before) << "not shown: no blast, no draw";
  EXPECT_EQ(msl(g, 0).i16(tmWeapon), 0);
  EXPECT_EQ(msl(g, 1).i16(tmWeapon), 0);

  // The monster that takes ships over dies: its captives go back.
  tship monster = ship(3, 11, 2, 10, 10);
  monster.set8(tsBuilder, 11);
  tship taken = ship(4, 11, 1, 12, 10);
  taken.set8(tsBuilder, 1);
  g.tc->att = 11;
  destroyShip(g, 3, 200, 200, 1);
  EXPECT_EQ(taken.u8(tsOwner), 2);
}

TEST_F(Damage, ExplosionsOnScreen) {
  g.tc->onScreen = 1;
  // A ship's explosion: one draw for its sound, then gone.
  ship(1, 1, 1, 0, 0);
  random::Source want = s.Random;
  destroyShip(g, 1, 0, 0, 1);
  want.Random(3);
  EXPECT_EQ(s.Random.Get(), want.Get());
  EXPECT_EQ(tsp(g, 1).u8(tsState), 5);
  // A monster's death draws nothing.
  tship monster = ship(2, 10, 2, 10, 10);
  monster.set8(tsBuilder, 10);
  want = s.Random;
  destroyShip(g, 2, 200, 200, 1);
  EXPECT_EQ(s.Random.Get(), want.Get());
  EXPECT_EQ(monster.u8(tsState), 5);
}

TEST_F(Damage, TheCollapsingShipGoesAtItsFrame) {
  // The blast plays frames 0..Frames: kind 3 removes its ship at frame 10,
  // kind 4 at frame 17.
  struct Case {
    int kind, frames, state;
  };
  for (const Case c : {Case{3, 9, 0}, Case{3, 10, 5}, Case{4, 16, 0}, Case{4, 17, 5}}) {
    ship(1, 1, 3, 10, 10);
    gfx::Picture pic;
    pic.Frames = c.frames;
    sphericalSFXFrames(g, 1, 200, 200, c.kind, pic, {});
    EXPECT_EQ(tsp(g, 1).u8(tsState), c.state) << c.kind << " " << c.frames;
  }
}

TEST_F(Damage, ShakingTakesTwoDrawsPerRecordAndShownFrame) {
  ship(1, 1, 3, 10, 10);
  ship(2, 2, 0, 12, 10);
  gfx::Picture pic;
  pic.Frames = 10;
  const std::vector<sphereHit> ring1{{2, 1, 400}};
  for (const auto& [fast, frames] : {std::pair{0, 5}, {1, 3}}) {
    g.tc->speedx2 = static_cast<std::int16_t>(fast);
    random::Source want = s.Random;
    sphericalSFXFrames(g, 1, 200, 200, 0, pic, ring1);
    for (int f = 0; f < 2 * frames; ++f) want.Random(5);
    EXPECT_EQ(s.Random.Get(), want.Get()) << "ring 1 shakes while the frame is below 5";
  }
}

TEST_F(Damage, ASphereBlastOfKind2AddsItsStrengthToTheStructure) {
  // The sphere picture of kind 2 (CMBTSFX 6) is 120 pixels wide: radius 60.
  ship(1, 1, 1, 10, 10);
  tship near = ship(2, 2, 0, 12, 10);
  tship far = ship(3, 2, 0, 20, 10);
  doSphericalSFX(g, 1, 200, 200, 2, 1);
  EXPECT_GT(near.i16(tsStructureDamage), 0);
  EXPECT_EQ(far.i16(tsStructureDamage), 0);

  // A blast whose picture cannot be read does nothing and says so.
  ASSERT_TRUE(base::writeFileAtomic(dir / "SPHERSFX.LBX", Bytes{1, 2, 3}));
  const std::uint32_t before = s.Random.Get();
  doSphericalSFX(g, 1, 200, 200, 4, 50);
  EXPECT_EQ(s.Random.Get(), before);
  EXPECT_EQ(count("Do_Spherical_SFX_: "), 1);
}

}  // namespace
}  // namespace starmantle::game
