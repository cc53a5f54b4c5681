// The flight of salvos across the battle field: steps, hits, pursuit, the
// seeking phase and the first stretch at launch.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "game/combat/geometry.h"
#include "game/combat/missiles.h"
#include "game/combat/services.h"
#include "game/combat/ship_ai.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/combatview/draw.h"
#include "game/combatview/explode.h"
#include "game/combatview/volley.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"
#include "game/design/services.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kHitRadius = 0x17D881;  // int16 by hull size
constexpr int kHullSizes = 6;
// The seeking phase ends when no salvo moves; each pass spends movement, so
// it never needs more passes than a salvo has pixels.
constexpr int kMaxPasses = 4096;

// A size past the table gives radius 0, and since didMissileHit compares with a strict less-than,
// no distance counts as a hit on such a record.
int hitRadius(Game& g, int rec) {
  const int size = tsp(g, rec).u8(tsSize);
  if (size >= kHullSizes) {
    logOnce(g, "Did_Missile_Hit_: a record's size past the hit radius table reads 0");
    return 0;
  }
  return g.exe->i16(kHitRadius + 2u * static_cast<unsigned>(size));
}

// Empty slots carry weapon 0 or less, so the test on weapon comes first and keeps them from
// indexing the weapon table.
bool isFighters(Game& g, int weapon) { return weapon > 0 && combatWeaponU8(g, weapon, 12) == 4; }

// The salvos moving right now: two salvos chasing each other would
// otherwise follow each other without end.
std::array<bool, kTmissiles> moving{};

}  // namespace

// The longer axis moves the full n pixels and the other in proportion, truncated toward zero: from
// (0, 0) to (30, -10) with n = 12 gives (12, -4). Nothing stops it at the target, so callers must
// handle overshoot. Only the low byte of n counts.
std::pair<int, int> coordMovement(int x, int y, int tx, int ty, int n) {
  n &= 0xFF;
  const int ax = tx - x, ay = ty - y;
  if (ax == 0 && ay == 0) return {0, 0};
  if (std::abs(ax) >= std::abs(ay)) {
    const int sx = ax < 0 ? -n : n;
    return {sx, ay * sx / ax};
  }
  const int sy = ay < 0 ? -n : n;
  return {sy * ax / ay, sy};
}

// Scales the ship's step by the ratio of the two speeds, so a salvo at 20 beside a ship at 10
// covers 8 pixels for a step of 4. A ship of speed 0 would divide by zero and gets a fixed 5.
int missileStep(Game& g, int ship, int slot, int step) {
  const int speed = tsp(g, ship).i16(tsSpeed);
  if (speed == 0) return 5;
  return std::max(2, step * msl(g, slot).u8(tmSpeed) / speed);
}

// tmTarget is a salvo slot or a record number depending on tmTargetIsMissile; reading it without
// that flag indexes the wrong table.
std::pair<int, int> missileTargetXY(Game& g, int slot) {
  const tmissile m = msl(g, slot);
  const int target = m.i16(tmTarget);
  if (m.u8(tmTargetIsMissile) == 1) return {msl(g, target).i16(tmX), msl(g, target).i16(tmY)};
  return recordCentre(g, target);
}

// Compares squared distances, so no root is needed. Against a salvo the limit is 8 pixels
// exclusive: an offset of (7, 3) gives 58 and hits, (8, 0) gives 64 and misses.
bool didMissileHit(Game& g, int slot, int px, int py) {
  const tmissile m = msl(g, slot);
  const int dx = m.i16(tmX) - px, dy = m.i16(tmY) - py;
  const int d2 = dx * dx + dy * dy;
  if (m.u8(tmTargetIsMissile) == 1) return d2 < 64;
  const int r = hitRadius(g, m.i16(tmTarget));
  return d2 < r * r;
}

// Moves one salvo up to step pixels toward (px, py), drags along the salvos chasing it, and
// returns whether it now hits. The caller resolves the hit. The slot may be empty on return,
// because weapons 20 and 40 can run out here.
bool moveMissile(Game& g, int slot, int px, int py, int step) {
  tmissile m = msl(g, slot);
  const int weapon = m.i16(tmWeapon);
  // Fighters aim half a hit radius right of the centre; the clamp and hit test below use this
  // shifted point too.
  if (isFighters(g, weapon) && m.u8(tmTargetIsMissile) == 0)
    px += hitRadius(g, m.i16(tmTarget)) / 2;
  // Arrival costs no movement, so a caller's loop can't rely on tmMovePixels running down.
  if (m.i16(tmX) == px && m.i16(tmY) == py) return true;
  if (weapon <= 0) return false;
  const int s = std::min<int>(m.i16(tmMovePixels), step);
  const auto [dx, dy] = coordMovement(m.i16(tmX), m.i16(tmY), px, py, s);
  int x = m.i16(tmX) + dx, y = m.i16(tmY) + dy;
  // Stored before the chasers move, since their own hit tests and facing work from this salvo's
  // new place.
  m.set16(tmX, x);
  m.set16(tmY, y);
  const bool inTable = slot >= 0 && slot < kTmissiles;
  if (inTable) moving[static_cast<std::size_t>(slot)] = true;
  for (int j = 0; j < kTmissiles; ++j) {
    const tmissile f = msl(g, j);
    if (j == slot || f.i16(tmWeapon) <= 0 || f.u8(tmTargetIsMissile) != 1 ||
        f.i16(tmTarget) != slot)
      continue;
    if (moving[static_cast<std::size_t>(j)]) {
      logOnce(g,
              "Move_Missile_: two salvos chase each other; the one already moving does not follow "
              "again");
      continue;
    }
    // A chaser gets the same s, further limited by its own remaining pixels, and its hit is
    // resolved at once rather than left to the outer caller.
    if (moveMissile(g, j, x, y, s)) resolveMissile(g, j, x, y);
  }
  if (inTable) moving[static_cast<std::size_t>(slot)] = false;
  // Holds the salvo at least 3 pixels short on each axis it moved along: going from 90 to 110 with
  // the target at 100 leaves it at 97.
  if (dx > 0) x = std::min(x, px - 3);
  if (dx < 0) x = std::max(x, px + 3);
  if (dy > 0) y = std::min(y, py - 3);
  if (dy < 0) y = std::max(y, py + 3);
  m.set16(tmX, x);
  m.set16(tmY, y);
  const bool hit = didMissileHit(g, slot, px, py);
  m.add16(tmMovePixels, -s);
  m.set8(tmFacing, getFacing(g, x, y, px, py));
  // Weapons 20 and 40 fade with distance unless mod 0x20 is set. With missileSpeed 10, one strike
  // counted and 100 pixels left, flown is (2 * 10 * 20 - 100) / 20 = 15 cells; weapon 20 then
  // loses 75, and the salvo dies once that reaches its table value scaled by ordnance. A salvo
  // that hit in this step is spared.
  if (!hit && (weapon == 20 || weapon == 40) && (m.u16(tmMods) & 0x20) == 0) {
    const int owner = m.u8(tmOwner);
    const std::int16_t flown = static_cast<std::int16_t>(
        ((m.u8(tmStrikes) + 1) * missileSpeed(g, weapon, m.u16(tmMods), owner) * 20 -
         m.i16(tmMovePixels)) /
        20);
    const int ordnance = sideOrdnance(g, owner) + ((m.u16(tmMods) & 0x4000) != 0 ? 50 : 0);
    if (flown * (weapon == 20 ? 5 : 15) >= combatWeaponI16(g, weapon, 22) * ordnance / 100)
      killMissile(g, slot);
  }
  return hit;
}

// With initOrder set, every salvo flies except those marked 255. Otherwise a side's turn moves the
// salvos aimed at its own records, and the defender's turn also those aimed back at their own
// shooter. The target must be a record, so callers rule out salvo targets first.
bool seeksThisTurn(Game& g, int slot, int side) {
  const tactical& tc = tacticalOf(g);
  const tmissile m = msl(g, slot);
  if (tc.initOrder != 0) return m.u8(tmStrikes) != 255;
  const int target = m.i16(tmTarget);
  const int owner = tsp(g, target).u8(tsOwner);
  if (owner == side) return true;
  return side == tc.def && target == m.i16(tmShooter) && owner != side;
}

// Each pass moves every eligible salvo one step, draws at most one frame, and only then resolves
// the hits, so the salvos advance together.
void seekingMissiles(Game& g, int side) {
  struct listed {
    int slot, target;
  };
  const bool screen = g.e && tacticalOf(g).scr;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    bool moved = false, allExact = true, seen = false;
    std::vector<listed> hits;
    for (int s = 0; s < kTmissiles; ++s) {
      const tmissile m = msl(g, s);
      if (m.i16(tmWeapon) <= 0 || m.i16(tmMovePixels) <= 0 || m.u8(tmTargetIsMissile) != 0 ||
          !seeksThisTurn(g, s, side))
        continue;
      const auto [px, py] = missileTargetXY(g, s);
      const bool hit = moveMissile(g, s, px, py, m.u8(tmSpeed));
      moved = true;
      if (screen && missileInView(g, s)) seen = true;
      if (m.i16(tmX) != px || m.i16(tmY) != py) allExact = false;
      // Fighters that reach their target are resolved only while tmActive is 1.
      if (hit && !(isFighters(g, m.i16(tmWeapon)) && m.u8(tmActive) != 1))
        hits.push_back({s, m.i16(tmTarget)});
    }
    if (seen) combatFrame(g);
    for (const listed& h : hits) {
      const tmissile m = msl(g, h.slot);
      // An earlier hit in this list may have emptied the slot or turned the salvo to another
      // target.
      if (m.i16(tmWeapon) <= 0 || m.i16(tmTarget) != h.target) continue;
      const tship t = tsp(g, h.target);
      // A salvo is dropped if its target is out of action or belongs to its own side, except when
      // that target is its shooter.
      if (t.u8(tsState) != 0 || (m.u8(tmOwner) == t.u8(tsOwner) && m.i16(tmShooter) != h.target)) {
        killMissile(g, h.slot);
      } else {
        const auto [cx, cy] = missileTargetXY(g, h.slot);
        resolveMissile(g, h.slot, cx, cy);
      }
    }
    // A salvo sitting on its point still counts as moved but spends nothing, so without allExact
    // the loop would run to kMaxPasses.
    if (!moved || allExact) break;
  }
  const tactical& tc = tacticalOf(g);
  for (int s = 0; s < kTmissiles; ++s) {
    tmissile m = msl(g, s);
    if (m.i16(tmWeapon) <= 0 || isFighters(g, m.i16(tmWeapon)) || m.u8(tmTargetIsMissile) != 0) {
      if (m.u8(tmStrikes) == 255) m.set8(tmStrikes, 0);
      continue;
    }
    // 255 marks a salvo whose count starts now: it becomes 0 without counting this phase. The
    // others that flew gain one, which moveMissile uses to work out the distance flown.
    if (m.u8(tmStrikes) == 255) {
      m.set8(tmStrikes, 0);
      continue;
    }
    const int target = m.i16(tmTarget);
    const int owner = tsp(g, target).u8(tsOwner);
    if (tc.initOrder != 0 || owner == side ||
        (side == tc.def && target == m.i16(tmShooter) && owner != side))
      m.set8(tmStrikes, m.u8(tmStrikes) + 1);
  }
}

void missileLaunchFX(Game& g, int slot, int px, int py, bool salvoTarget) {
  tmissile m = msl(g, slot);
  const int weapon = m.i16(tmWeapon);
  int stretch = 8;
  // These two fly on until they hit or are lost, instead of stopping after the first stretch.
  if (weapon == 19 || weapon == 40) {
    stretch = 10000;
    m.set16(tmMovePixels, 10000);
  }
  // Both rates cover the same 36 pixels in the normal stretch of 8: three frames of 12, or one of
  // 36.
  const int f = fxStep(g) == 2 ? 9 : 3;
  if (tacticalOf(g).superFast == 0) missileLaunchSound(g, weapon);
  bool hit = false;
  for (int flown = 0; flown < stretch && !hit && m.i16(tmWeapon) > 0; flown += f) {
    hit = moveMissile(g, slot, px, py, 4 * f);
    combatFrame(g);
    if (m.i16(tmWeapon) <= 0) return;
    const int target = m.i16(tmTarget);
    const bool gone =
        salvoTarget ? msl(g, target).i16(tmCount) < 1 : tsp(g, target).u8(tsState) != 0;
    // A hit on a target already gone must not be resolved, so it is cleared along with the new
    // aim.
    if (gone) {
      retargetMissile(g, slot);
      hit = false;
    }
  }
  if (hit) resolveMissile(g, slot, px, py);
}

// Weapons 14, 16 and 17 share the default sound 32 and differ only in its pitch bend.
void missileLaunchSound(Game& g, int weapon) {
  switch (weapon) {
    case 14:
      pitchBendSound(g, zelPlaySound(g, 32), 500);
      break;
    case 16:
      pitchBendSound(g, zelPlaySound(g, 32), -1500);
      break;
    case 17:
      pitchBendSound(g, zelPlaySound(g, 32), -2500);
      break;
    case 18:
      zelPlaySound(g, 61);
      break;
    case 19:
      zelPlaySound(g, 60);
      break;
    case 20:
      zelPlaySound(g, 59);
      break;
    default:
      zelPlaySound(g, 32);
      break;
  }
}

// The first save of a slot wins, so repeated calls during one action still restore the place it
// started from.
void saveMissile(Game& g, missileSave& table, int slot) {
  if (slot < 0 || slot >= kTmissiles || table.e[slot].saved) return;
  const tmissile m = msl(g, slot);
  table.e[slot] = {m.i16(tmX), m.i16(tmY), m.i16(tmMovePixels), true};
}

// Puts back only position and remaining movement; facing, target and strikes stay as the flight
// left them.
void restoreMissiles(Game& g, const missileSave& table) {
  for (int s = 0; s < kTmissiles; ++s) {
    if (!table.e[s].saved) continue;
    tmissile m = msl(g, s);
    m.set16(tmX, table.e[s].x);
    m.set16(tmY, table.e[s].y);
    m.set16(tmMovePixels, table.e[s].movePixels);
  }
}

}  // namespace starmantle::game
