// Deployment, the start of a record's turn and the defensive-fire reach.
#include "game/combat/deploy.h"

#include <algorithm>
#include <span>
#include <vector>

#include "clib/qsort.h"
#include "game/combat/geometry.h"
#include "game/combat/move.h"
#include "game/combat/services.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/netgame/services.h"

namespace starmantle::game {
namespace {

// Sets up the battle grid and renews a record at the start of its turn. deployShips sorts the
// records first, so indices taken earlier no longer hold, then places the planet, one satellite
// and both sides in that order, because shipCanDeployAt reads the planet's and satellite's cells
// while defenders are placed. initShipForStartOfTurn refills moves and shots, or stops early for a
// record that retreats or is captured. maxDefensiveFireRange works from those shots, the grid
// cells and the speeds.
constexpr int kPlanetRow = 34;
constexpr int kCursorStart = 34;
// Sort keys, not real sizes. They stand in the size byte only while sortRecordsBySize runs, and
// must exceed every ship size to keep the planet at index 0.
constexpr int kPlanetSort = 100;
constexpr int kSatelliteSort = 99;
constexpr int kPlanetSize = 3;
constexpr int kDeployStasisBeam = 32;

// The cells a ship of the size is tall.
int shipHeight(int size) { return size == 0 ? 1 : size <= 2 ? 2 : 3; }

struct sortedRecord {
  tshipBytes bytes;
  std::uint8_t size;  // a satellite's own size
};

// Sorts records 0..n-1 by size, largest first, the planet and then the
// satellites ahead of every ship.
void sortRecordsBySize(Game& g) {
  tactical& tc = tacticalOf(g);
  std::vector<sortedRecord> recs(static_cast<std::size_t>(tc.n));
  for (int i = 0; i < tc.n; ++i) {
    tship t = tsp(g, i);
    sortedRecord& r = recs[static_cast<std::size_t>(i)];
    // Saved before the key overwrites it; ships need no key, since their own size is what they are
    // sorted by.
    r.size = t.u8(tsSize);
    if (i == 0)
      t.set8(tsSize, kPlanetSort);
    else if (t.satellite())
      t.set8(tsSize, kSatelliteSort);
    std::copy(t.bytes().begin(), t.bytes().end(), r.bytes.begin());
  }
  clib::Qsort(std::span(recs), kTshipSize, [](const sortedRecord& a, const sortedRecord& b) {
    return static_cast<int>(b.bytes[tsSize]) - static_cast<int>(a.bytes[tsSize]);
  });
  for (int i = 0; i < tc.n; ++i) {
    const sortedRecord& r = recs[static_cast<std::size_t>(i)];
    tship t = tsp(g, i);
    // The satellite test below sees the record just copied in, so the saved size goes back to its
    // own satellite. The planet gets 3 whatever size it had.
    std::copy(r.bytes.begin(), r.bytes.end(), t.bytes().begin());
    if (i == 0)
      t.set8(tsSize, kPlanetSize);
    else if (t.satellite())
      t.set8(tsSize, r.size);
  }
}

// The two cursors of one side's column: ships go alternately below and
// above row 34.
struct column {
  int x;
  int step;
  int down = kCursorStart;
  int up = kCursorStart;
  // Both cursors restart together, so whichever direction fills first moves the whole side to the
  // new column.
  void next() {
    x += step;
    down = up = kCursorStart;
  }
};

}  // namespace

void deployShips(Game& g) {
  tactical& tc = tacticalOf(g);
  // A set netFlag fixes the layout whoever PlayerNum is.
  const bool right = tc.att == g.state->PlayerNum || tc.netFlag != 0;
  const int planetX = right ? 65 : 10;
  column att{right ? 25 : 55, right ? -3 : 3};
  column def{right ? 55 : 25, right ? 3 : -3};
  const int attFacing = right ? 0 : 8, defFacing = right ? 8 : 0;

  sortRecordsBySize(g);
  tship planet = tsp(g, 0);
  planet.set8(tsGridX, planetX);
  planet.set8(tsGridY, kPlanetRow);

  // Only the first satellite gets the reserved cell beside the planet; the sort has put it right
  // behind record 0.
  int satellite = -1;
  for (int i = 1; i < tc.n && satellite == -1; ++i)
    if (tsp(g, i).satellite()) satellite = i;
  if (satellite != -1) {
    tship s = tsp(g, satellite);
    // On the planet's side facing the attackers: 10 + 11 = 21 or 65 - 4 = 61.
    s.set8(tsGridX, def.x < 40 ? planetX + 11 : planetX - 4);
    s.set8(tsGridY, kPlanetRow + 1);
  }

  int attackers = 0, defenders = 0;
  for (int i = 1; i < tc.n; ++i) {
    if (i == satellite) continue;
    tship t = tsp(g, i);
    const int h = shipHeight(t.u8(tsSize));
    int x = 0, y = 0;
    if (t.u8(tsOwner) == tc.att) {
      // Each step is the ship's height plus one free row, so ships of height 2 take rows 34, 31,
      // 37, 28 and so on.
      if (attackers++ % 2 == 0) {
        x = att.x;
        y = att.down;
        att.down += h + 1;
        if (att.down > 64) att.next();
      } else {
        // The upward cursor moves before it is used, because row 34 belongs to the downward one; a
        // full column must therefore be left before the step.
        if (att.up < 4) att.next();
        att.up -= h + 1;
        x = att.x;
        y = att.up;
      }
      t.set8(tsFacing, attFacing);
    } else {
      if (defenders++ % 2 == 0) {
        x = def.x;
        y = def.down;
        // The ship already has its cell in x and y; this looks for the next one. With a size 2
        // planet at (65, 34), ships of height 1 entering column 64 skip from row 34 to row 42.
        do {
          def.down += h + 1;
          if (def.down > 64) def.next();
        } while (!shipCanDeployAt(g, def.x, def.down, satellite));
      } else {
        do {
          if (def.up < 4) def.next();
          def.up -= h + 1;
        } while (!shipCanDeployAt(g, def.x, def.up, satellite));
        // Read after the loop, which may have moved on to another column.
        x = def.x;
        y = def.up;
      }
      t.set8(tsFacing, defFacing);
    }
    t.set8(tsGridX, x);
    t.set8(tsGridY, y);
  }
}

bool shipCanDeployAt(Game& g, int x, int y, int satellite) {
  const tactical& tc = tacticalOf(g);
  if (tc.colony == -1) return true;
  const tship p = tsp(g, 0);
  const int px = p.u8(tsGridX), py = p.u8(tsGridY);
  int d = 0;
  switch (g.state->planet(g.state->colony(tc.colony).Planet).Size) {
    case 0:
      d = 3;
      break;
    case 1:
      d = 4;
      break;
    case 2:
      d = 6;
      break;
    case 3:
      d = 7;
      break;
    case 4:
      d = 8;
      break;
    default:
      break;
  }
  // The box starts two cells left of and above the planet's corner, room for a ship three cells
  // wide and high whatever its real size. With d = 6 at (65, 34) it closes columns 63 to 71 and
  // rows 32 to 40.
  const bool clear = x + 2 < px || x > px + d || y > py + d || y + 2 < py;
  if (satellite == -1) return clear;
  const tship s = tsp(g, satellite);
  const int sx = s.u8(tsGridX), sy = s.u8(tsGridY);
  // In the satellite's columns a ship must end above it or start more than three rows below. A
  // satellite at (61, 35) closes rows 33 to 38 in columns 59 to 64.
  if (sx - 2 <= x && x <= sx + 3 && y <= sy + 3) return clear && y + 2 < sy;
  return clear;
}

void initShipForStartOfTurn(Game& g, int i) {
  tactical& tc = tacticalOf(g);
  tship t = tsp(g, i);
  const int oldFlags = t.u8(tsTurnFlags);
  t.set8(tsTurnFlags, oldFlags & kBeingCaptured);
  t.set8(tsTurnFlags2, 0);
  if (t.u8(tsRetreat) == 1) {
    // The wait comes before the retreat changes anything; moves and shots are not renewed for a
    // record that leaves.
    if (tc.netFlag != 0 && tc.initOrder == 1) waitUntilNetOpponentFinished(g, 1);
    retreatShip(g, i);
    return;
  }
  if (t.u8(tsCaptured) != 0) {
    t.set16(tsMovesLeft, 0);
    t.set8(tsDeviceState, 2);
    for (int k = 0; k < 8; ++k) {
      t.set8(tw(k) + mountShots, 0);
      t.set8(tw(k) + mountMode, 0);
    }
    return;
  }
  int held = 0;
  // The holder is kept in a byte, so i is cut to eight bits for the comparison.
  for (int j = 1; j < tc.n; ++j)
    if (tsp(g, j).u8(tsStasisHolder) == (i & 0xFF)) ++held;
  const std::int16_t speed = calcCurrentSpeed(g, i);
  t.set16(tsSpeed, speed);
  t.set16(tsMovesLeft, speed);
  if (t.u8(tsDeviceState) == 2) t.set8(tsDeviceState, 3);
  if (t.u8(tsDeviceState) == 6) t.set8(tsDeviceState, 7);
  const bool beamMode = combatShipHasSpecial(g, i, 16),
             missileMode = combatShipHasSpecial(g, i, 12);
  for (int k = 0; k < 8; ++k) {
    const int m = tw(k);
    const int weapon = t.i16(m + mountWeapon);
    const int count = t.u8(m + mountCount);
    if (weapon == kDeployStasisBeam) {
      // Held ships use up whole mounts: one smaller than held loses its shots and takes its count
      // off held, and the first that covers the rest keeps its shots. Two mounts of 3 with 4 held
      // end with 0 and 3.
      if (count < held) {
        t.set8(m + mountShots, 0);
        held -= count;
      } else {
        t.set8(m + mountShots, (oldFlags & kBeingCaptured) != 0 ? count - 1 : count);
      }
    } else {
      t.set8(m + mountShots, count);
    }
    if (t.i8(m + mountOn) != -1) t.set8(m + mountOn, 1);
    const int cls = combatWeaponU8(g, weapon, 12);
    // A mount already in mode 1 keeps it.
    if (((beamMode && cls == 0) || (missileMode && cls == 1)) && t.u8(m + mountMode) != 1)
      t.set8(m + mountMode, 2);
    if (cls == 2 && t.i16(m + mountAmmo) > 0) t.add16(m + mountAmmo, -1);
  }
}

std::uint8_t maxDefensiveFireRange(Game& g, int i) {
  const tactical& tc = tacticalOf(g);
  const tship t = tsp(g, i);
  bool armed = false;
  for (int k = 0; k < 8 && !armed; ++k) {
    const int m = tw(k);
    const int weapon = t.i16(m + mountWeapon);
    // One beam mount with shots left and neither bit 2 nor bit 4 in its mods is enough, so the
    // search stops there.
    armed = weapon > 0 && combatWeaponU8(g, weapon, 12) == 0 && t.u8(m + mountShots) > 0 &&
            (t.u16(m + mountMods) & 6) == 0;
  }
  if (!armed) return 255;
  int best = 24;
  for (int j = 1; j < tc.n; ++j) {
    const tship e = tsp(g, j);
    if (e.u8(tsOwner) == t.u8(tsOwner) || e.u8(tsState) != 0 || e.u8(tsCaptured) != 0) continue;
    // An enemy at move cost 10 with speed 4 gives 6, and one that can arrive within its speed
    // gives 1. Without a nearer enemy the starting 24 stays.
    best =
        std::min(best, std::max(moveCost(g, j, t.u8(tsGridX), t.u8(tsGridY)) - e.i16(tsSpeed), 1));
  }
  return static_cast<std::uint8_t>(best);
}

}  // namespace starmantle::game
