// The battle's geometry and the tests of whether a mount may fire.
#include "game/combat/geometry.h"

#include <algorithm>
#include <cstdlib>

#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/angle.h"

namespace starmantle::game {
namespace {

// Offsets 10, 20 and 30 give 0, 1 and 2: the steps from a hull's corner cell to its last one, a
// cell being 20 pixels wide. The larger planet offsets stay at 2.
int span(int offset) { return (offset > 10 ? 1 : 0) + (offset > 20 ? 1 : 0); }
int mid(int offset) { return offset > 20 ? 1 : 0; }

// The nearest of the cells corner..corner+width to the cell c, measured
// from the covered middle.
int nearestCell(int c, int corner, int offset) {
  // The two branches together clamp c to the covered cells. With corner 10 and offset 30, 8
  // becomes 10, 11 stays 11 and 20 becomes 12.
  if (c < corner + mid(offset)) return std::max(c, corner);
  return std::min(c, corner + span(offset));
}

// The longer leg plus half the shorter approximates the diagonal, and the division rounds up to
// units of three cells. Legs 3 and 3 make 4, then 6 / 3 = 2.
std::int16_t rangeXY(int d1, int d2) {
  d1 = std::abs(d1);
  d2 = std::abs(d2);
  const int d = std::max(d1, d2) + std::min(d1, d2) / 2;
  return static_cast<std::int16_t>((d + 2) / 3);
}

// Sixteen facings of 22.5 degrees with the half dropped, so facing 3 gives 67.
int facingAngle(int facing) { return facing * 22 + facing / 2; }

int weaponClass(Game& g, int weapon) { return combatWeaponU8(g, weapon, 12); }

}  // namespace

std::pair<std::int16_t, std::int16_t> shipCenterOffsets(Game& g, int rec) {
  std::int16_t d = 0;
  // Record 0 is the planet: its offset follows the size of the colony's planet, or is 60 when
  // there is no colony.
  if (rec != 0) {
    const int size = tsp(g, rec).u8(tsSize);
    d = size == 0 ? 10 : size <= 2 ? 20 : size <= 5 ? 30 : 0;
  } else if (const int c = tacticalOf(g).colony; c != -1) {
    switch (g.state->planet(g.state->colony(c).Planet).Size) {
      case 0:
        d = 30;
        break;
      case 1:
        d = 40;
        break;
      case 2:
        d = 60;
        break;
      case 3:
        d = 70;
        break;
      case 4:
        d = 80;
        break;
      default:
        d = 0;
        break;
    }
  } else {
    d = 60;
  }
  return {d, d};
}

std::int16_t rangeToShip(Game& g, int a, int b) {
  const tship A = tsp(g, a), B = tsp(g, b);
  const int ca = shipCenterOffsets(g, a).first, cb = shipCenterOffsets(g, b).first;
  const int ax = A.u8(tsGridX), ay = A.u8(tsGridY), bx = B.u8(tsGridX), by = B.u8(tsGridY);
  // Starts from b's middle cell, finds a's cell nearest to it, then b's cell nearest to that one.
  // A size-3 hull at column 0 and a size-0 ship at column 4 give px 2 and qx 4, which is range 1.
  const int mx = bx + mid(cb), my = by + mid(cb);
  const int px = nearestCell(mx, ax, ca), py = nearestCell(my, ay, ca);
  const int qx = nearestCell(px, bx, cb), qy = nearestCell(py, by, cb);
  return rangeXY(qx - px, qy - py);
}

std::int16_t rangeToXY(Game& g, int a, int x, int y) {
  const tship A = tsp(g, a);
  // k is 0 for offset 10 and 1 for 20 or 30. The cells counted lie k to either side of the corner
  // cell, so this is not the run of cells that rangeToShip uses.
  const int k = shipCenterOffsets(g, a).first / 20;
  const int cx = x / 20, cy = y / 20;
  const int ax = A.u8(tsGridX), ay = A.u8(tsGridY);
  const int px = std::clamp(cx, ax - k, ax + k), py = std::clamp(cy, ay - k, ay + k);
  return rangeXY(cx - px, cy - py);
}

std::int16_t rangeToMissile(Game& g, int a, int m) {
  const tmissile s = msl(g, m);
  return rangeToXY(g, a, s.i16(tmX), s.i16(tmY));
}

std::int16_t relativeBearingXY(Game& g, int a, int x, int y) {
  const tship A = tsp(g, a);
  const int ca = shipCenterOffsets(g, a).first;
  const int dx = x - (A.u8(tsGridX) * 20 + ca);
  // Screen y grows downward, so the subtraction is turned round to make up positive for getAngle.
  const int dy = (A.u8(tsGridY) * 20 + ca) - y;
  int b = getAngle(g, dx, dy) - facingAngle(A.u8(tsFacing));
  // Facing 4 is 90 degrees, so a target at angle 0 gives -90, which becomes 270.
  if (b < 0) b += 360;
  return static_cast<std::int16_t>(b);
}

std::int16_t relativeBearing(Game& g, int a, int b) {
  const tship B = tsp(g, b);
  const int cb = shipCenterOffsets(g, b).first;
  return relativeBearingXY(g, a, B.u8(tsGridX) * 20 + cb, B.u8(tsGridY) * 20 + cb);
}

std::int16_t bearingToTarget(Game& g, int a, int target, bool isMissile) {
  if (!isMissile) return relativeBearing(g, a, target);
  const tmissile m = msl(g, target);
  return relativeBearingXY(g, a, m.i16(tmX), m.i16(tmY));
}

int facingShield(int bearing) {
  // This arc wraps through 0, so it is tested first and the later tests need just an upper limit.
  // Expects a bearing of 0..359.
  if (bearing >= 316 || bearing <= 45) return 0;
  if (bearing <= 135) return 3;
  if (bearing <= 225) return 2;
  return 1;
}

int getWeaponArc(int bearing) {
  // The arcs overlap and share their edges: 60 sets bits 1, 2 and 4, giving 7, and 120 sets 2, 4
  // and 8, giving 14.
  int bits = 0;
  if (bearing < 61 || bearing > 299) bits |= 1;
  if (bearing < 121 || bearing > 239) bits |= 2;
  if (bearing >= 60 && bearing <= 300) bits |= 4;
  if (bearing >= 120 && bearing <= 240) bits |= 8;
  return bits;
}

std::int16_t findWeakestShield(Game& g, int rec) {
  const tship t = tsp(g, rec);
  // An arc must hold fewer than 200 points to be picked; when none does, the answer is arc 0.
  int best = 200, arc = 0;
  for (int k = 0; k < 4; ++k) {
    if (t.i16(tsShields + 2 * k) < best) {
      best = t.i16(tsShields + 2 * k);
      arc = k;
    }
  }
  return static_cast<std::int16_t>(arc);
}

std::int16_t isCombatShipDead(Game& g, int rec) {
  if (rec == 0) return 0;
  const tship t = tsp(g, rec);
  int kind = 0;
  // Structure is tested first, so a ship that lost both reports 1 before special 24 is considered.
  // The drive test asks for a fitted drive because a ship without one is loaded with 0 drive hits
  // and would otherwise count as dead.
  if (t.i16(tsStructureDamage) >= t.i16(tsStructure))
    kind = 1;
  else if (t.i16(systemHits(sysDrive)) == 0 && t.u8(tsOwner) <= 9 && t.u8(tsDrive) != 0)
    kind = 3;
  if (kind != 0 && combatShipHasSpecial(g, rec, 24)) kind = 4;
  return static_cast<std::int16_t>(kind);
}

bool combatShipIsFunctional(Game& g, int rec) {
  const tship t = tsp(g, rec);
  if (t.u8(tsState) != 0 || t.u8(tsCaptured) != 0) return false;
  // The signed read matters: the free marker -1 is stored as the byte 255.
  return t.i8(tsStasisHolder) == -1;
}

bool weaponInRange(Game& g, int k, int rec, int target, bool isMissile, int range) {
  const tship t = tsp(g, rec);
  const int weapon = t.i16(tw(k) + mountWeapon);
  const int mods = t.u16(tw(k) + mountMods);
  if (range == 0) range = isMissile ? rangeToMissile(g, rec, target) : rangeToShip(g, rec, target);
  // The modifications change the measured range, not the limit, so doubling it shortens the reach.
  // With bit 2 alone a beam reaches 17, as 17 / 2 is 8; with both bits the range is unchanged.
  if (mods & 4) range *= 2;
  if (mods & 2) range /= 2;
  switch (weaponClass(g, weapon)) {
    case 0:
      return range <= 8;
    case 1:
    case 2:
    case 4:
      if (weapon == 19) return range <= 8;
      if (weapon == 40) return range <= 5;
      return true;
    case 3:
      // Class 3 reaches nothing but record 0, the planet.
      return !isMissile && target == 0 && range <= (combatShipHasSpecial(g, rec, 35) ? 4 : 1);
    case 5:
      switch (weapon) {
        case 13:
        case 32:
        case 36:
        case 44:
          return range <= 1;
        case 33:
        case 34:
        case 35:
        case 37:
        case 45:
          return range <= 5;
        case 38:
          return true;
        case 39:
          return range <= 4;
        default:
          return false;
      }
    default:
      return false;
  }
}

bool weaponCanFireAtMissiles(Game& g, int weapon, int mods) {
  if (weapon == 0) return false;
  switch (weaponClass(g, weapon)) {
    case 0:
      return (mods & 2) == 0;
    case 4:
      return weapon == 31;
    case 5:
      return weapon == 13 || weapon == 33 || weapon == 36;
    default:
      return false;
  }
}

bool targetIsLegalForWeapon(Game& g, int weapon, int mods, int target, bool isMissile) {
  if (isMissile) {
    if (!weaponCanFireAtMissiles(g, weapon, mods)) return false;
    // The salvo is judged by the class of the weapon that launched it: class 2 cannot be shot at,
    // and weapon 33 also leaves class 4 alone.
    const int salvoClass = weaponClass(g, msl(g, target).i16(tmWeapon));
    if (salvoClass == 2) return false;
    return !(weapon == 33 && salvoClass == 4);
  }
  const tship t = tsp(g, target);
  if (t.i8(tsStasisHolder) != -1) return false;
  const int builder = t.u8(tsBuilder);
  if ((combatWeaponI16(g, weapon, 18) & 8) != 0 && builder >= 8 && builder != 9) return false;
  if (weaponClass(g, weapon) == 3 && target != 0) return false;
  if (weapon == 33) return false;
  bool legal = true;
  // From here on, record 0 and ships follow separate rules: weapon 28 needs a ship with an owner
  // of 8 or less, and several class 5 weapons are refused against the planet.
  if (target != 0) {
    legal = weapon != 28 || t.u8(tsOwner) <= 8;
  } else if (weapon == 28) {
    legal = false;
  } else if (weaponClass(g, weapon) == 5) {
    switch (weapon) {
      case 13:
      case 32:
      case 34:
      case 35:
      case 36:
      case 37:
      case 39:
      case 44:
      case 45:
        legal = false;
        break;
      default:
        break;
    }
  }
  if (legal && weapon == 37 && t.u8(tsBhgTurns) != 0) legal = false;
  return legal;
}

int getFacing(Game& g, int x1, int y1, int x2, int y2) {
  const int a = getAngle(g, x2 - x1, y2 - y1);
  if (a == 0) return 0;
  // Here y is not turned round, so 360 - a does it. Adding 45 rounds to the nearest 22.5 degrees:
  // an angle of 270 gives 405 / 90 = 4. The remainder brings 16 back to 0.
  return ((360 - a) * 4 + 45) / 90 % 16;
}

}  // namespace starmantle::game
