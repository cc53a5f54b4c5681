#pragma once

// Where the battle's records stand to one another: centres, ranges in
// combat-range units, bearings, the shield arc and the firing arcs they
// select, how a record counts as dead, and whether a mount may fire at a
// target. Nothing here changes a record or draws a random number.

#include <cstdint>
#include <utility>

namespace starmantle::game {

struct Game;

// Pixels from a record's top-left corner to its centre, the same on both
// axes.
std::pair<std::int16_t, std::int16_t> shipCenterOffsets(Game& g, int rec);
// The range between two records, and from a record to a pixel point or a
// missile salvo.
std::int16_t rangeToShip(Game& g, int a, int b);
std::int16_t rangeToXY(Game& g, int a, int x, int y);
std::int16_t rangeToMissile(Game& g, int a, int m);
// The bearing 0..359 of b's centre (or of a point) seen from a's centre,
// relative to a's facing.
std::int16_t relativeBearing(Game& g, int a, int b);
std::int16_t relativeBearingXY(Game& g, int a, int x, int y);
// The bearing of a target record, or of a salvo's position when isMissile.
std::int16_t bearingToTarget(Game& g, int a, int target, bool isMissile);
// The shield arc 0..3 that a bearing strikes, and the firing-arc bits that
// hold it.
int facingShield(int bearing);
int getWeaponArc(int bearing);
// The arc with the fewest shield points (ties to the lower arc).
std::int16_t findWeakestShield(Game& g, int rec);
// 0 alive; 1 structure destroyed, 3 drive destroyed, 4 either with
// special 24.
std::int16_t isCombatShipDead(Game& g, int rec);
// In battle, not captured and not held in stasis.
bool combatShipIsFunctional(Game& g, int rec);
// Whether mount k of rec reaches the target (a missile slot when
// isMissile); a range of 0 is measured.
bool weaponInRange(Game& g, int k, int rec, int target, bool isMissile, int range);
bool weaponCanFireAtMissiles(Game& g, int weapon, int mods);
bool targetIsLegalForWeapon(Game& g, int weapon, int mods, int target, bool isMissile);
// The facing 0..15 from (x1, y1) toward (x2, y2), in any unit.
int getFacing(Game& g, int x1, int y1, int x2, int y2);

}  // namespace starmantle::game
