// Turning and moving records on the battle grid.
#include "game/combat/move.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "game/combat/deploy.h"
#include "game/combat/estimates.h"
#include "game/combat/fire.h"
#include "game/combat/geometry.h"
#include "game/combat/missiles.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/combatview/anim.h"
#include "game/combatview/draw.h"
#include "game/combatview/explode.h"
#include "game/combatview/fields.h"
#include "game/combatview/screen.h"
#include "game/combatview/special_fx.h"
#include "game/combatview/volley.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"

namespace starmantle::game {
namespace {

// Turns and moves records over a grid of cells 20 pixels wide, while salvos chase them and enemies
// fire at them on the way. assignCombatGrids writes the records into the grid and setLegalMoves
// marks the cells the current ship may enter; moveShip accepts just those marks unless the ship
// teleports. Before a real move, testMoveUntilImpact can fly the salvos ahead on trial to shorten
// it, then put them back. The real turn and run share chaseStep and defensiveFireCheck, so the
// ship can die at any step and the loops test for that.
constexpr int kSpecials = 39;
constexpr int kTeleportReach = 20;

bool onGrid(int x, int y) { return x >= 0 && x < kGridColumns && y >= 0 && y < kGridRows; }

std::int16_t& cell(tactical& tc, int x, int y) {
  return tc.grid[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
}

// The cells a record covers from its corner, square.
int footprint(Game& g, int rec) {
  if (rec == 0) {
    const int c = tacticalOf(g).colony;
    if (c == -1) return 6;
    switch (g.state->planet(g.state->colony(c).Planet).Size) {
      case 0:
        return 3;
      case 1:
        return 4;
      case 2:
        return 6;
      case 3:
        return 7;
      case 4:
        return 8;
      default:
        return 6;
    }
  }
  const int k = (tsp(g, rec).u8(tsSize) + 1) / 2;
  return k == 1 ? 2 : k == 2 || k == 3 ? 3 : 1;
}

// Needs special 33 or 22 and a teleporter not yet used.
bool canTeleport(Game& g, int ship) {
  return (combatShipHasSpecial(g, ship, 33) || combatShipHasSpecial(g, ship, 22)) &&
         !usedTeleporter(g, ship);
}

bool fastFX(const tactical& tc) { return tc.speedx2 == 1 || tc.netFlag != 0; }

std::pair<int, int> corner(Game& g, int ship) {
  const tship t = tsp(g, ship);
  return {20 * t.u8(tsGridX), 20 * t.u8(tsGridY)};
}

// The salvos in flight aimed at the ship.
bool chasing(Game& g, int slot, int ship) {
  const tmissile m = msl(g, slot);
  return m.i16(tmWeapon) > 0 && m.i16(tmTarget) == ship && m.u8(tmTargetIsMissile) == 0;
}

// The chasing salvos step toward the ship's centre (cx, cy); those that
// arrive and still target it strike while it is in battle.
void chaseStep(Game& g, int ship, int cx, int cy, int step,
               const std::function<void()>& frame = nullptr) {
  // All salvos move and the frame is shown before any strikes. A strike can destroy the ship or
  // change another salvo's target, so both are tested again for each arrival.
  std::vector<int> arrived;
  for (int s = 0; s < kTmissiles; ++s)
    if (chasing(g, s, ship) && moveMissile(g, s, cx, cy, missileStep(g, ship, s, step)))
      arrived.push_back(s);
  if (frame) frame();
  for (const int s : arrived)
    if (tsp(g, ship).u8(tsState) == 0 && chasing(g, s, ship)) resolveMissile(g, s, cx, cy);
}

// The salvos a move must fear: aimed at the ship by others, harmful and
// active.
std::vector<int> threats(Game& g, int ship) {
  std::vector<int> v;
  for (int s = 0; s < kTmissiles; ++s) {
    const tmissile m = msl(g, s);
    if (chasing(g, s, ship) && m.i16(tmShooter) != ship && willMissileDoDamage(g, ship, s) &&
        m.u8(tmActive) != 0)
      v.push_back(s);
  }
  return v;
}

// A cell coordinate of a point on a move, rounded toward the start.
int cellToward(int p, int start) { return p < start ? (p + 19) / 20 : p / 20; }

}  // namespace

// Move points per facing step. Special 18 is tested first, so a ship with both 17 and 18 pays 1.
int turnMultiplier(Game& g, int ship) {
  if (combatShipHasSpecial(g, ship, 18)) return 1;
  if (combatShipHasSpecial(g, ship, 17)) return 0;
  return 2;
}

// The shorter way round the 16 facings: from 14 to 2 is 4 steps, not 12. The second modulo brings
// a negative remainder back into 0..15.
int facingSteps(int from, int to) {
  const int d = ((to - from) % 16 + 16) % 16;
  return std::min(d, 16 - d);
}

// From 1 to 15 the answer is -1, through 0. A half turn goes down from the higher number and up
// from the lower, 8 to 0 by -1 and 0 to 8 by +1. Equal facings give -1, so callers must stop on
// equality themselves.
int turnDirection(int from, int to) {
  const int d = from - to;
  return (d >= 0 && d <= 8) || to - from >= 9 ? -1 : 1;
}

// Distance rounded up plus the price of the turn. Three cells across and one down is a square of
// 10, so 4; two facing steps at 2 points each make it 8. It reads the record's present facing and
// cell, so it must be asked before the ship turns or moves.
std::int16_t moveCost(Game& g, int ship, int x, int y) {
  const tship t = tsp(g, ship);
  const int gx = t.u8(tsGridX), gy = t.u8(tsGridY);
  if (x == gx && y == gy) return 0;
  const int d2 = (x - gx) * (x - gx) + (y - gy) * (y - gy);
  int d = 1;
  while (d <= 80 && d * d < d2) ++d;
  const int steps = facingSteps(t.u8(tsFacing), getFacing(g, gx, gy, x, y));
  return static_cast<std::int16_t>(d + steps * turnMultiplier(g, ship));
}

void assignCombatGrids(Game& g, int ship) {
  tactical& tc = tacticalOf(g);
  // The grid is built anew each time, which also wipes the legal moves of whichever ship was
  // marked before.
  for (auto& c : tc.grid) c.fill(kGridFree);
  if (tc.orderInfo == 1) {
    for (int i = 0; i < tc.n; ++i) {
      const tship t = tsp(g, i);
      if (t.u8(tsState) != 0) continue;
      const int x = t.u8(tsGridX), y = t.u8(tsGridY);
      // The moving ship enters just its corner cell, so the rest of its own footprint stays free
      // and it can shift by a single cell. While tc.skan or tc.board is 1 it takes its full
      // footprint.
      const int k = i == ship && tc.skan != 1 && tc.board != 1 ? 1 : footprint(g, i);
      for (int dx = 0; dx < k; ++dx)
        for (int dy = 0; dy < k; ++dy)
          if (onGrid(x + dx, y + dy)) cell(tc, x + dx, y + dy) = static_cast<std::int16_t>(i);
    }
  }
  if (ship == tc.cur) setLegalMoves(g, ship, tsp(g, ship).i16(tsMovesLeft), true);
  if (tc.scr) assignMouseImages(g);
}

// Marks free cells within reach where the ship's whole footprint fits; with check, the cell must
// also be affordable. Expects a grid fresh from assignCombatGrids, because cells that are not
// kGridFree are skipped.
void setLegalMoves(Game& g, int ship, int reach, bool check) {
  tactical& tc = tacticalOf(g);
  const tship t = tsp(g, ship);
  const bool teleport = canTeleport(g, ship);
  if (teleport) reach = std::max(reach, kTeleportReach);
  // With special 33 switched on, a cell too dear to fly to is still allowed below range 21.
  const bool wideJump = combatShipHasSpecial(g, ship, 33) && specialIsTurnedOn(g, ship, 33) &&
                        !usedTeleporter(g, ship);
  const int gx = t.u8(tsGridX), gy = t.u8(tsGridY);
  const int k = (t.u8(tsSize) + 1) / 2;
  // Size 0 gets 0 and skips the footprint loops, as its one cell is already known to be free.
  const int side = k == 0 ? 0 : k == 1 ? 2 : 3;
  for (int i = 0; i < kGridColumns; ++i) {
    for (int j = 0; j < kGridRows; ++j) {
      std::int16_t& c = cell(tc, i, j);
      if (c != kGridFree || std::abs(gx - i) > reach || std::abs(gy - j) > reach) continue;
      // The mark is set first and serves as the loop flag: a blocked or off-grid cell takes it
      // back, which also ends the outer loop. Cells marked earlier count as free ground, and so
      // does the ship's own corner.
      c = kGridMove;
      for (int dx = 0; dx < side && c == kGridMove; ++dx) {
        for (int dy = 0; dy < side; ++dy) {
          const int x = i + dx, y = j + dy;
          const int v = onGrid(x, y) ? cell(tc, x, y) : 0;
          if (!onGrid(x, y) || (v != kGridFree && v != kGridMove && v != ship)) {
            c = kGridFree;
            break;
          }
        }
      }
      if (c != kGridMove || !check) continue;
      if (t.i16(tsMovesLeft) < moveCost(g, ship, i, j)) {
        c = kGridFree;
        if (wideJump && rangeToXY(g, ship, 20 * i, 20 * j) < 21) c = kGridMove;
      }
    }
  }
}

// The switches are stored by rank among the fitted specials: with 3, 10 and 33 fitted, 33 uses
// switch 2. Bit n itself is not tested, so check first that the ship has the special. Ranks from 8
// up read as off.
bool specialIsTurnedOn(Game& g, int ship, int n) {
  if (n >= kSpecials || n < 0) return false;
  const tship t = tsp(g, ship);
  int k = 0;
  for (int s = 0; s < n; ++s)
    if (t.testBit(tsSpecials, s)) ++k;
  return k < 8 && t.u8(tsSpecialOn + k) == 1;
}

// Turns one facing at a time; at each one the chasing salvos advance by a step of 5 pixels and
// enemies may fire. The turn stops early if the ship leaves battle, so the wanted facing is not
// guaranteed on return.
void rotateShip(Game& g, int ship, int facing) {
  tship t = tsp(g, ship);
  const std::shared_ptr<combatScreen> scr = tacticalOf(g).scr;
  facing &= 15;
  const int dir = turnDirection(t.u8(tsFacing), facing);
  const std::int16_t kept = scr ? scr->dontDrawShip : -1;
  if (scr) scr->dontDrawShip = static_cast<std::int16_t>(ship);
  while (t.u8(tsFacing) != facing && t.u8(tsState) == 0) {
    if (scr && g.e) engine::MarkTime(*g.e);
    t.set8(tsFacing, (t.u8(tsFacing) + dir) & 15);
    const auto [cx, cy] = recordCentre(g, ship);
    const std::pair<int, int> at = corner(g, ship);
    chaseStep(g, ship, cx, cy, 5, [&] {
      if (scr && effectsShown(g) && shipOnScreen(g, ship))
        rotateShipFrame(g, ship, at.first, at.second);
    });
    if (isCombatShipDead(g, ship) == 0)
      defensiveFireCheck(g, ship, at.first, at.second, at.first, at.second);
  }
  // Puts back the value found on entry rather than -1, since a turn can run inside a move that has
  // set its own.
  if (scr) scr->dontDrawShip = kept;
}

// Spends move points on a turn and turns as far as they reach. The grid is rebuilt afterwards
// because both the facing and the points left change the legal moves.
void turnToFace(Game& g, int ship, int x, int y) {
  tship t = tsp(g, ship);
  const int left = t.i16(tsMovesLeft);
  if (left == 0) return;
  const int m = turnMultiplier(g, ship);
  const int from = t.u8(tsFacing);
  int target = getFacing(g, t.u8(tsGridX), t.u8(tsGridY), x, y);
  const int steps = facingSteps(from, target);
  if (left >= steps * m) {
    t.set16(tsMovesLeft, left - steps * m);
  } else {
    t.set16(tsMovesLeft, 0);
    // Part of a step buys a whole one: with 3 points at 2 a step and four steps wanted, (3 + 1) /
    // 2 = 2 steps are made. A multiplier of 0 with points left takes the branch above and never
    // reaches this division.
    target = (from + turnDirection(from, target) * ((left + m - 1) / m)) & 15;
  }
  rotateShip(g, ship, target);
  assignCombatGrids(g, ship);
}

// Advances along the longer axis and works out the other from the line's start, so rounding errors
// don't add up. Pass the same (x1, y1) on every call. From (0, 0) to (100, 30) by 12 the points
// are (12, 3), then (24, 7). The clamp lands exactly on the end, which callers' loops wait for; a
// step below 1 does not move at all.
void absoluteInterpolateLine(int& px, int& py, int x1, int y1, int x2, int y2, int step) {
  if (step < 1 || (px == x2 && py == y2)) return;
  if (std::abs(x2 - x1) > std::abs(y2 - y1)) {
    px = x2 > px ? std::min(px + step, x2) : std::max(px - step, x2);
    py = y1 + (px - x1) * (y2 - y1) / (x2 - x1);
  } else if (y2 != y1) {
    py = y2 > py ? std::min(py + step, y2) : std::max(py - step, y2);
    px = x1 + (py - y1) * (x2 - x1) / (y2 - y1);
  } else {
    // A line of one point: the point joins its end.
    px = x2;
    py = y2;
  }
}

// Rehearses the turn without touching the ship. On an impact, facing comes back as the last one
// before it; otherwise it is unchanged. The salvos really move, so the caller must restore them
// from saved.
bool rotateShipUntilImpact(Game& g, int ship, int& facing, missileSave& saved) {
  const std::vector<int> slots = threats(g, ship);
  int f = tsp(g, ship).u8(tsFacing);
  const int dir = turnDirection(f, facing);
  const auto [cx, cy] = recordCentre(g, ship);
  while (f != facing) {
    const int before = f;
    f = (f + dir) & 15;
    bool impact = false;
    for (const int s : slots) {
      if (msl(g, s).i16(tmWeapon) <= 0) continue;
      saveMissile(g, saved, s);
      if (moveMissile(g, s, cx, cy, missileStep(g, ship, s, 5))) impact = true;
    }
    if (impact) {
      facing = before;
      return true;
    }
  }
  return false;
}

// Takes a pixel goal and cuts it back where a salvo would hit. Returns true only for an impact
// during the turn, with x and y back at the start. An impact on the way returns false with a
// nearer x and y, so callers must compare those too.
bool testMoveUntilImpact(Game& g, int ship, int& x, int& y, int& facing) {
  const tactical& tc = tacticalOf(g);
  auto saved = std::make_unique<missileSave>();
  const int pixels = fastFX(tc) ? 12 : 2;
  const auto [sx, sy] = corner(g, ship);
  const int offset = shipCenterOffsets(g, ship).first;
  if (const int f = getFacing(g, sx, sy, x, y); f != facing) {
    int left = f;
    const bool impact = rotateShipUntilImpact(g, ship, left, *saved);
    facing = left;
    if (impact) {
      x = sx;
      y = sy;
      restoreMissiles(g, *saved);
      return true;
    }
  }
  // The salvos keep the positions the rehearsed turn gave them, so the run starts from where they
  // would be by then.
  const std::vector<int> slots = threats(g, ship);
  int px = sx, py = sy, safeX = sx, safeY = sy;
  bool impact = false;
  while ((px != x || py != y) && !impact) {
    const int cx = cellToward(px, sx), cy = cellToward(py, sy);
    if (onGrid(cx, cy)) {
      const int v = tacticalOf(g).grid[static_cast<std::size_t>(cx)][static_cast<std::size_t>(cy)];
      // Only a legal cell or the ship's own counts as a stopping place, noted before the step that
      // may bring the impact.
      if (v == kGridMove || v == tc.cur) {
        safeX = px;
        safeY = py;
      }
    }
    absoluteInterpolateLine(px, py, sx, sy, x, y, pixels);
    for (const int s : slots) {
      if (msl(g, s).i16(tmWeapon) <= 0) continue;
      saveMissile(g, *saved, s);
      if (moveMissile(g, s, px + offset, py + offset, missileStep(g, ship, s, pixels)))
        impact = true;
    }
  }
  // The stopping point is rounded to a whole cell toward the start: from 100, going right to 134
  // gives 120 and going left to 66 gives 80.
  if (impact && (safeX != sx || safeY != sy)) {
    safeX = x < sx ? (safeX + 19) / 20 * 20 : safeX / 20 * 20;
    safeY = y < sy ? (safeY + 19) / 20 * 20 : safeY / 20 * 20;
  }
  if (impact) {
    x = safeX;
    y = safeY;
  }
  restoreMissiles(g, *saved);
  return false;
}

// Returns the move's cost, and this body does not take it from tsMovesLeft. A cell not marked
// kGridMove gives 0 and no movement, so the grid must have been prepared for this ship.
std::int16_t moveShip(Game& g, int ship, int x, int y) {
  tactical& tc = tacticalOf(g);
  tship t = tsp(g, ship);
  // A teleport costs 0 and returns before the chase, the defensive fire and the tractor release
  // below.
  if (canTeleport(g, ship)) {
    if (rangeToXY(g, ship, 20 * x, 20 * y) < 21) {
      t.set8(tsTurnFlags, t.u8(tsTurnFlags) | kJumped);
      drawTeleportingShip(g, ship, x, y);
    }
    t.set8(tsGridX, x);
    t.set8(tsGridY, y);
    tc.cur = static_cast<std::int16_t>(ship);
    return 0;
  }
  // The ship, if it holds a target, and the records that hold the ship; 255 means no target.
  std::vector<int> tractors;
  if (t.u8(tsTractorTarget) != 255) tractors.push_back(ship);
  for (int i = 0; i < tc.n; ++i)
    if (tsp(g, i).u8(tsState) == 0 && tsp(g, i).u8(tsTractorTarget) == (ship & 0xFF))
      tractors.push_back(i);
  if (!onGrid(x, y) || cell(tc, x, y) != kGridMove) {
    tc.shieldsFlag = 0;
    return 0;
  }
  if (tc.scr) moveShipStart(g, ship);
  const int pixels = tc.netFlag != 0 ? 6 : tc.speedx2 == 1 ? 12 : 2;
  // Read before the rehearsal, so a warning raised by this very move stays up. One that stood
  // before is cleared once the move costs something.
  const bool warned = tc.mslWarning > 0;
  const int from = t.u8(tsFacing);
  int dx = 20 * x, dy = 20 * y, facing = from;
  bool impact = false;
  if (tc.mslImpact == 1 && tc.autoMslOff == 0 && tc.mslWarning != 2) {
    impact = testMoveUntilImpact(g, ship, dx, dy, facing);
    if (impact || dx != 20 * x || dy != 20 * y) tc.mslWarning = 1;
  }
  const int gx = t.u8(tsGridX), gy = t.u8(tsGridY);
  int destX = gx, destY = gy;
  int cost = 0;
  if (impact) {
    // An impact during the turn leaves the ship in its cell, and it pays just for the facings it
    // made.
    cost = turnMultiplier(g, ship) * facingSteps(from, facing);
  } else {
    destX = dx / 20;
    destY = dy / 20;
    cost = moveCost(g, ship, destX, destY);
    // Taken again, because a shortened goal rounded to a cell can lie in another direction than
    // the one asked for.
    if (cost > 0) facing = getFacing(g, gx, gy, destX, destY);
  }
  if (cost > 0 && warned) tc.mslWarning = 0;
  if (facing != t.u8(tsFacing)) rotateShip(g, ship, facing);
  if (t.u8(tsState) == 0 && !impact && (destX != gx || destY != gy)) {
    const int P[2] = {20 * gx, 20 * gy}, D[2] = {20 * destX, 20 * destY};
    const int offset = shipCenterOffsets(g, ship).first;
    int px = P[0], py = P[1];
    // The record keeps its old cell until the run is over, so the salvos and the defensive fire
    // are given the pixel point. Enemies get their chance at the first step and every third one
    // after it.
    for (int step = 0; (px != D[0] || py != D[1]) && isCombatShipDead(g, ship) == 0; ++step) {
      absoluteInterpolateLine(px, py, P[0], P[1], D[0], D[1], pixels);
      chaseStep(g, ship, px + offset, py + offset, pixels,
                [&] { moveShipFrame(g, ship, px, py, tractors); });
      if (isCombatShipDead(g, ship) == 0 && t.u8(tsDeviceState) != 4 && step % 3 == 0)
        defensiveFireCheck(g, ship, px, py, D[0], D[1]);
    }
  }
  t.set8(tsGridX, destX);
  t.set8(tsGridY, destY);
  tc.cur = static_cast<std::int16_t>(ship);
  // Once the new cell is set, tractor holds longer than 4 are dropped, on either end.
  for (const int i : tractors) {
    tship h = tsp(g, i);
    if (h.u8(tsState) == 0 && rangeToShip(g, i, h.u8(tsTractorTarget)) > 4)
      h.set8(tsTractorTarget, 255);
  }
  if (tc.scr) moveShipEnd(g);
  return static_cast<std::int16_t>(cost);
}

// Lets each able enemy with a defensive range react to a ship at pixel corner (x, y) bound for
// (dx, dy).
void defensiveFireCheck(Game& g, int ship, int x, int y, int dx, int dy) {
  const tactical& tc = tacticalOf(g);
  const tship t = tsp(g, ship);
  if (t.u8(tsDeviceState) == 4) return;
  const int offset = shipCenterOffsets(g, ship).first;
  for (int i = 0; i < tc.n && isCombatShipDead(g, ship) == 0; ++i) {
    tship e = tsp(g, i);
    if (e.u8(tsOwner) == t.u8(tsOwner) || !combatShipIsFunctional(g, i) ||
        e.u8(tsDeviceState) == 1 || e.u8(tsDeviceState) == 4 || e.u8(tsDefFireRange) == 0)
      continue;
    const int r1 = std::max<int>(rangeToXY(g, i, x + offset, y + offset), 1);
    const int r2 = rangeToXY(g, i, dx + offset, dy + offset);
    // An enemy holds its fire while the goal is nearer to it than the present point, and shoots
    // when the range will stay the same or grow.
    if (r1 >= 9 || r2 < r1) continue;
    const std::optional<int> chance = defensiveFireChance(r1, e.u8(tsDefFireRange));
    if (!chance) {
      logOnce(g, fmt::format("Defensive_Fire_Check_: record {} has a reach without a chance", i));
      continue;
    }
    // One random number is drawn per enemy that passes the tests above, so reordering those tests
    // changes the battle's sequence of numbers.
    if (*chance < combatDraw(g, 100)) continue;
    std::int8_t saved[8];
    for (int k = 0; k < 8; ++k) saved[k] = e.i8(tw(k) + mountOn);
    for (int k = 0; k < 8; ++k) {
      const int m = tw(k);
      const int weapon = e.i16(m + mountWeapon);
      // Just beams without mods 2 or 4 that can expect damage at this range are switched on; a
      // mount already at -1 stays off.
      const bool fires = weapon > 0 && combatWeaponU8(g, weapon, 12) == 0 && saved[k] != -1 &&
                         (e.u16(m + mountMods) & 6) == 0 &&
                         expectedWeaponDamage(g, i, k, ship, false, r1) > 0;
      e.set8(m + mountOn, fires ? 1 : 255);
    }
    fireShip(g, i, ship, x, y, false);
    // The range is worked out again after the shots, while the temporary switches are still set;
    // the saved ones go back last.
    e.set8(tsDefFireRange, maxDefensiveFireRange(g, i));
    for (int k = 0; k < 8; ++k) e.set8(tw(k) + mountOn, saved[k]);
  }
}

// A percentage that falls with range: reach 4 gives a divisor of 7, so range 3 yields 600 / 7 =
// 85. Reaches of 25 to 27 would make the divisor 0 and return no value.
std::optional<int> defensiveFireChance(int range, int reach) {
  const int divisor = 9 - (reach + 2) / 3;
  if (divisor == 0) return std::nullopt;
  return (900 - 100 * range) / divisor;
}

void drawTeleportingShip(Game& g, int ship, int x, int y) {
  tactical& tc = tacticalOf(g);
  if (tc.superFast != 0) return;
  // Each frame dissolves the ship at its old cell and brings it up at the
  // new one; the dissolve draws one number for each shown strength, with
  // or without a screen.
  const bool drawn = combatDrawing(g);
  const tship t = tsp(g, ship);
  int voice = 0;
  if (drawn) {
    if (x < tc.curX || x >= tc.curX + kViewColumns || y < tc.curY || y >= tc.curY + kViewRows)
      fxMust(snapCenterCombatScreen(g, x, y));
    tc.scr->dontDrawShip = static_cast<std::int16_t>(ship);
    g.e->V.SetPageOff();
    fxMust(drawMainCombatScreen(g));
    voice = zelPlaySound(g, 55);
    pitchBendSound(g, voice, 5000 - 2500 * t.u8(tsSize));
  }
  const int h = fastFX(tc) ? 2 : 1;
  for (int m = 0; m < 10; m += h) {
    if (!drawn) {
      // Strengths 0 and 100 draw nothing, so the first frame is skipped: 18 numbers at normal
      // speed, 8 at double. The bounds must match the drawn path, or the random sequence would
      // depend on having a screen.
      for (const int strength : {m * 10, 100 - m * 10})
        if (strength >= 1 && strength <= 99) combatDraw(g, 500);
      continue;
    }
    fxBeginFrame(g);
    fxMust(drawMainCombatScreen(g));
    fxMust(drawShipToBitmap(g, ship, 0, 0));
    const auto [ox, oy] = getDrawShipOffsets(g, ship);
    const std::pair<int, int> cells[2] = {{t.u8(tsGridX), t.u8(tsGridY)}, {x, y}};
    for (int k = 0; k < 2; ++k) {
      // The two strengths add up to 100: in frame 3 the old cell gets 30 and the new one 70.
      gfx::Picture shown = vanishBitmap(g, tc.scr->drawShipBitmap, k == 0 ? m * 10 : 100 - m * 10);
      fxClipToView(g);
      fxMust(engine::Draw(*g.e, (cells[k].first - tc.curX) * 20 + ox,
                          (cells[k].second - tc.curY) * 20 + oy, shown));
    }
    fxClipOff(g);
    fxMust(engine::TogglePages(*g.e));
  }
  if (drawn) {
    if (voice != 0) fadeoutSound(g, voice, 10);
    // Without this reset the ship would stay marked as not to be drawn after the effect.
    tc.scr->dontDrawShip = -1;
  }
}

}  // namespace starmantle::game
