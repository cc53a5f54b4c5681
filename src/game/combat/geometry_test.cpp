/*
 * Checks ranges, centres, bearings, arcs, death and target rules against small boards whose
 * answers can be worked out by hand. Tests place ships and mounts through the fixture, then call
 * the geometry functions on the same game g, with record 0 as the planet. Within a test the steps
 * build on each other, because a record keeps its changed fields until it is set again. Moving a
 * line can therefore change what the later expectations mean.
 */
#include "game/combat/geometry.h"

#include <gtest/gtest.h>

#include "game/combat/battle_fixture_test.h"

namespace starmantle::game {
namespace {

// The fake weapon table: 1 a beam, 5 a missile, 31 interceptors, 33 a
// special weapon that hits missiles, 36 a bomb, 39 a torpedo.
using Geometry = BattleTest;

TEST_F(Geometry, RangesFromTheNearestCoveredCells) {
  struct Case {
    const char* what;
    int sizeA, ax, ay, sizeB, bx, by, range;
  };
  // Both axes and both directions are covered, since rangeToShip treats a and b differently. Five
  // cells apart gives (5 + 2) / 3 = 2, and a gap inside the same hull gives 0.
  const Case cases[] = {
      {"two cells apart", 0, 10, 10, 0, 12, 10, 1},
      {"five cells apart", 0, 10, 10, 0, 15, 10, 2},
      {"3 x 3 diagonal", 0, 10, 10, 0, 13, 13, 2},
      {"from a big hull's nearest column", 3, 0, 0, 0, 4, 0, 1},
      {"the same the other way", 0, 4, 0, 3, 0, 0, 1},
      {"overlapping", 3, 5, 5, 0, 6, 6, 0},
  };
  for (const Case& c : cases) {
    // Records 1 and 2 are placed anew for each case, so no position carries over from the one
    // before.
    ship(1, 1, c.sizeA, c.ax, c.ay);
    ship(2, 2, c.sizeB, c.bx, c.by);
    EXPECT_EQ(rangeToShip(g, 1, 2), c.range) << c.what;
  }
  // A point three cells right of a size-3 corner: the nearest cell is
  // corner + 1, not the hull's third column.
  ship(1, 1, 3, 10, 10);
  // Pixel 265 falls in cell 13. The cells counted are 9 to 11, so the gap is 2 and the range (2 +
  // 2) / 3 = 1.
  EXPECT_EQ(rangeToXY(g, 1, 13 * 20 + 5, 10 * 20), 1);
  EXPECT_EQ(rangeToXY(g, 1, 9 * 20, 10 * 20), 0) << "left of the corner counts from corner - 1";
}

TEST_F(Geometry, CentresOfShipsAndThePlanet) {
  // Takes sizes from both ends of the groups 1..2 and 3..5, and size 6 for the fallback of 0.
  for (const auto& [size, offset] :
       {std::pair{0, 10}, {1, 20}, {2, 20}, {3, 30}, {5, 30}, {6, 0}}) {
    ship(1, 1, size, 0, 0);
    EXPECT_EQ(shipCenterOffsets(g, 1).first, offset) << size;
  }
  // Has to come before the battle is given a colony, as the 60 belongs to a battle without one.
  EXPECT_EQ(shipCenterOffsets(g, 0).first, 60) << "no colony";
  colonyAt(0, 2, 1, 0);
  // The 70 is read through colony 0 to its planet, so the size must be set on the planet that
  // colony stands on.
  s.Planets[5].Size = 3;
  g.tc->colony = 0;
  EXPECT_EQ(shipCenterOffsets(g, 0).first, 70);
}

TEST_F(Geometry, BearingsArcsAndShields) {
  // Facing 4 points up: a target straight above is dead ahead.
  ship(1, 1, 0, 10, 10, 4);
  // The centres are (210, 210) and (210, 110), so dy is 100 upward: 90 degrees less the facing's
  // 90 leaves 0.
  ship(2, 2, 0, 10, 5);
  EXPECT_EQ(relativeBearing(g, 1, 2), 0);
  ship(2, 2, 0, 15, 10);  // to the right: 270 relative to facing up
  EXPECT_EQ(relativeBearing(g, 1, 2), 270);
  EXPECT_EQ(relativeBearingXY(g, 1, 10 * 20 + 10, 20 * 20), 180);

  // The pairs sit on both sides of each border between arcs, where a changed comparison would show
  // first.
  for (const auto& [bearing, arc] :
       {std::pair{45, 0}, {46, 3}, {135, 3}, {136, 2}, {225, 2}, {226, 1}, {315, 1}, {316, 0}})
    EXPECT_EQ(facingShield(bearing), arc) << bearing;
  // 60, 120 and 300 are shared edges, so they carry the bits of the arcs on both sides.
  for (const auto& [bearing, bits] : {std::pair{60, 7}, {120, 14}, {180, 12}, {0, 3}, {300, 7}})
    EXPECT_EQ(getWeaponArc(bearing), bits) << bearing;

  tship t = ship(1, 1, 0, 0, 0);
  // The sets cover a tie below 200, where the lower arc wins, and a set with no arc under 200,
  // which falls back to arc 0.
  for (const auto& [points, weakest] : {std::pair{std::array{200, 200, 150, 150}, 2},
                                        {std::array{200, 250, 200, 300}, 0},
                                        {std::array{9, 3, 3, 9}, 1}}) {
    for (int a = 0; a < 4; ++a) t.set16(tsShields + 2 * a, points[static_cast<std::size_t>(a)]);
    EXPECT_EQ(findWeakestShield(g, 1), weakest);
  }
}

TEST_F(Geometry, DeathAndFunction) {
  // Owner 10 is above the limit of 9 for drive death, so the same lost drive counts only after the
  // owner becomes 3.
  tship t = ship(1, 10, 1, 0, 0);
  t.set8(tsDrive, 2);
  t.set16(systemHits(sysDrive), 0);
  EXPECT_EQ(isCombatShipDead(g, 1), 0) << "a monster does not die of a lost drive";
  t.set8(tsOwner, 3);
  EXPECT_EQ(isCombatShipDead(g, 1), 3);
  fit(t, 24);
  EXPECT_EQ(isCombatShipDead(g, 1), 4);
  // Repairing the drive shows that special 24 alone is no death; it only changes the kind of one.
  // The structure loss below is then the sole cause.
  t.set16(systemHits(sysDrive), 5);
  EXPECT_EQ(isCombatShipDead(g, 1), 0);
  t.set16(tsStructureDamage, 100);
  EXPECT_EQ(isCombatShipDead(g, 1), 4) << "structure gone, special 24";
  tsp(g, 0).set16(tsStructureDamage, 500);
  EXPECT_EQ(isCombatShipDead(g, 0), 0) << "the planet never dies";

  EXPECT_TRUE(combatShipIsFunctional(g, 1));
  t.set8(tsStasisHolder, 2);
  EXPECT_FALSE(combatShipIsFunctional(g, 1));
  // Stasis is lifted first so that capture alone explains the next failure.
  t.set8(tsStasisHolder, -1);
  t.set8(tsCaptured, 1);
  EXPECT_FALSE(combatShipIsFunctional(g, 1));
}

TEST_F(Geometry, WeaponsInRange) {
  struct Case {
    const char* what;
    int weapon, mods, range;
    bool in;
  };
  // A range other than 0 is used as given, so the ships' positions do not matter to these cases.
  const Case cases[] = {
      {"a beam at 8", 1, 0, 8, true},
      {"a beam at 9", 1, 0, 9, false},
      {"mod 4 doubles 5 to 10", 1, 4, 5, false},
      {"mod 2 halves 9 to 4", 1, 2, 9, true},
      {"both: 18 halved is 9", 1, 6, 9, false},
      {"a missile reaches anywhere", 5, 0, 60, true},
      {"weapon 40 stops at 5", 40, 0, 6, false},
      {"a special weapon 33 at 5", 33, 0, 5, true},
      {"a special weapon 33 at 6", 33, 0, 6, false},
  };
  ship(1, 1, 0, 0, 0);
  ship(2, 2, 0, 1, 0);
  for (const Case& c : cases) {
    setWeaponMount(tsp(g, 1), 0, c.weapon, c.mods, 1, 1, 15);
    EXPECT_EQ(weaponInRange(g, 0, 1, 2, false, c.range), c.in) << c.what;
  }
  // A bomb reaches only the planet, at 1, or at 4 with special 35.
  setWeaponMount(tsp(g, 1), 0, 36, 0, 1, 1, 15);
  // The range of 2 is over the limit of 1 now and inside the limit of 4 once special 35 is fitted
  // below.
  EXPECT_FALSE(weaponInRange(g, 0, 1, 0, false, 2));
  EXPECT_TRUE(weaponInRange(g, 0, 1, 0, false, 1));
  EXPECT_FALSE(weaponInRange(g, 0, 1, 2, false, 1)) << "a ship is no bomb target";
  fit(tsp(g, 1), 35);
  EXPECT_TRUE(weaponInRange(g, 0, 1, 0, false, 2));
}

TEST_F(Geometry, LegalTargets) {
  tship target = ship(2, 2, 0, 1, 0);
  EXPECT_TRUE(targetIsLegalForWeapon(g, 1, 0, 2, false));
  EXPECT_FALSE(targetIsLegalForWeapon(g, 33, 0, 2, false)) << "weapon 33 fires at missiles only";
  EXPECT_FALSE(targetIsLegalForWeapon(g, 36, 0, 2, false)) << "a bomb at a ship";
  EXPECT_TRUE(targetIsLegalForWeapon(g, 28, 0, 2, false));
  target.set8(tsOwner, 10);
  EXPECT_FALSE(targetIsLegalForWeapon(g, 28, 0, 2, false)) << "no boarding a monster";
  // The target stays in stasis from here on; the checks that follow aim at the planet or at
  // salvos, which do not read it.
  target.set8(tsStasisHolder, 1);
  EXPECT_FALSE(targetIsLegalForWeapon(g, 1, 0, 2, false));
  EXPECT_FALSE(targetIsLegalForWeapon(g, 28, 0, 0, false)) << "no boarding the planet";
  EXPECT_TRUE(targetIsLegalForWeapon(g, 36, 0, 0, false)) << "a bomb at the planet";

  // Salvos: weapon 33 and interceptors hit missiles; no one hits a
  // torpedo; weapon 33 leaves fighters alone; a beam with mod 2 cannot.
  msl(g, 0).set16(tmWeapon, 5);
  // Slots 0, 1 and 2 now hold a missile, a fighter and a torpedo salvo, told apart by their weapon
  // number.
  msl(g, 1).set16(tmWeapon, 30);
  msl(g, 2).set16(tmWeapon, 39);
  EXPECT_TRUE(targetIsLegalForWeapon(g, 33, 0, 0, true));
  EXPECT_FALSE(targetIsLegalForWeapon(g, 33, 0, 1, true));
  EXPECT_TRUE(targetIsLegalForWeapon(g, 31, 0, 1, true));
  EXPECT_FALSE(targetIsLegalForWeapon(g, 1, 0, 2, true));
  EXPECT_TRUE(targetIsLegalForWeapon(g, 1, 0, 0, true));
  EXPECT_FALSE(targetIsLegalForWeapon(g, 1, 2, 0, true));
  // A missile weapon is of a class that cannot fire at salvos at all.
  EXPECT_FALSE(targetIsLegalForWeapon(g, 5, 0, 0, true));
}

TEST_F(Geometry, FacingsRoundToTheNearest) {
  EXPECT_EQ(getFacing(g, 0, 0, 10, 0), 0);
  // Screen y falls going up, so the angle is 270 and the facing (90 * 4 + 45) / 90 = 4.
  EXPECT_EQ(getFacing(g, 0, 0, 0, -10), 4) << "up the screen";
  EXPECT_EQ(getFacing(g, 0, 0, -10, 0), 8);
  EXPECT_EQ(getFacing(g, 0, 0, 0, 10), 12);
  EXPECT_EQ(getFacing(g, 0, 0, 0, 0), 0);
}

}  // namespace
}  // namespace starmantle::game
