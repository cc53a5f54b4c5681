// The tactical computer player's turn of one ship.
#include "game/combat/ship_ai.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "game/combat/boarding.h"
#include "game/combat/damage.h"
#include "game/combat/estimates.h"
#include "game/combat/fire.h"
#include "game/combat/geometry.h"
#include "game/combat/missiles.h"
#include "game/combat/mode.h"
#include "game/combat/move.h"
#include "game/combat/ship_stats.h"
#include "game/combat/specials.h"
#include "game/combat/tactical.h"
#include "game/combatview/draw.h"
#include "game/combatview/explode.h"
#include "game/combatview/fields.h"
#include "game/combatview/input.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/netgame/net_message.h"

namespace starmantle::game {
namespace {

// Plays the turn of the current record tc.cur for the computer side: doAutoShipTurn picks a
// target, closes in, fires mount by mount, then tries boarding and may blow the ship up.
// autoMoveShip scores the reachable cells with evaluatePossibleMove, and autoMountTarget decides
// what a mount shoots at. The steps pass data through the ship's own record (fire range class,
// mount switches, whether the target is a salvo) and through the tactical record, so their order
// matters. The other functions judge ammunition, incoming missiles and stasis, and handle the
// automatic-combat button.
constexpr int kCrystalSide = 11;
constexpr int kAutoCombatMessage = 1002;

int shipAiWtype(Game& g, int weapon) { return combatWeaponU8(g, weapon, 12); }
int sideOf(Game& g, int rec) { return tsp(g, rec).u8(tsOwner); }
int modeOf(Game& g, int side) {
  return tacticalOf(g).playerMode[static_cast<std::size_t>(std::clamp(side, 0, 14))];
}
int enemySide(Game& g, int side) {
  const tactical& tc = tacticalOf(g);
  return side == tc.att ? tc.def : tc.att;
}
// The distance a ship tries to close to, by fire range class; -1 means no preference, and
// autoMoveShip then stays where it is.
int preferredDistance(int rangeClass) {
  switch (rangeClass) {
    case 0:
      return 3;
    case 1:
      return 15;
    case 2:
      return 50;
    default:
      return -1;
  }
}
// The larger difference plus half the smaller, rounded down: 4 columns and 3 rows apart give 4 + 1
// = 5.
int cellDistance(int x1, int y1, int x2, int y2) {
  const int dx = std::abs(x1 - x2), dy = std::abs(y1 - y2);
  return std::max(dx, dy) + std::min(dx, dy) / 2;
}
void allMounts(tship t, int on) {
  for (int k = 0; k < 8; ++k) t.set8(tw(k) + mountOn, on);
}

}  // namespace

// Each pass of the loop moves at most once and then fires the mounts. Another pass needs movement
// left and either success from the last move or shot (flag) or the retry granted after a failed
// move.
void doAutoShipTurn(Game& g) {
  tactical& tc = tacticalOf(g);
  const int ship = tc.cur;
  tship t = tsp(g, ship);
  if (shipInStasis(g, ship)) return;
  if (g.e && tc.scr && !shipCompletelyOnScreen(g, ship))
    fxMust(snapCenterCombatScreen(g, t.u8(tsGridX), t.u8(tsGridY)));
  const int side = t.u8(tsOwner);
  // Only an empire's ship with a drive gets the order, and only while aiRetreat allows it and no
  // enemy dissipator exists. The order is just marked here; the rest of the turn still runs.
  if ((isShipOutOfAmmo(g, ship) || modeOf(g, side) == -1) && t.u8(tsDrive) != 0 &&
      !enemyDissipatorExists(g, side) && side <= 7 && tc.aiRetreat == 1)
    t.set8(tsRetreat, 1);
  // Called for its side effect: when every enemy is held in stasis, one is released before a
  // target is chosen.
  aiStasisCheck(g, side);
  assignCombatGrids(g, ship);

  bool flag = false, retry = false;
  do {
    const int target = chooseTarget(g, ship);
    if (autoPressed(g)) toggleAutoCombatFlags(g);
    if (target == -1) {
      flag = false;
      retry = false;
    } else {
      t.set8(tsDefFireRange, combatShipClass(g, ship, target));
      flag = autoMoveShip(g, ship, target);
      if (flag) {
        retry = false;
      } else {
        tc.mslWarning = 2;
        // The first failed move allows one more pass, a second in a row does not; from then on
        // only a successful shot keeps the loop going.
        retry = !retry;
      }
    }
    if (autoPressed(g)) toggleAutoCombatFlags(g);
    // A ship lost or captured by now fires nothing; continue jumps to the loop's condition, not to
    // its top.
    if (t.u8(tsState) != 0 || t.u8(tsCaptured) != 0) continue;
    // All mounts go off first because autoMountTarget switches on mount k alone, so one mount is
    // on at a time.
    allMounts(t, 255);
    std::int16_t last = -1;
    // k advances only when the mount has no target or spent nothing, so a mount with several shots
    // asks for a target before each one.
    for (int k = 0; k < 8 && isCombatShipDead(g, ship) == 0;) {
      const int m = tw(k);
      const int shots = t.u8(m + mountShots), ammo = t.i16(m + mountAmmo);
      const int aim = autoMountTarget(g, k, last);
      if (aim == -1) {
        t.set8(m + mountOn, 255);
        ++k;
        continue;
      }
      if (t.u8(tsTargetIsMissile) == 1) {
        const tmissile salvo = msl(g, aim);
        flag = fireShip(g, ship, aim, salvo.i16(tmX), salvo.i16(tmY), true);
      } else {
        const tship at = tsp(g, aim);
        // Salvoes carry map positions, ships grid cells of 20 units: column 7 becomes x 140.
        flag = fireShip(g, ship, aim, 20 * at.u8(tsGridX), 20 * at.u8(tsGridY), false);
        if (side == kCrystalSide) crystalControl(g, aim);
      }
      combatFrame(g);
      aiStasisCheck(g, side);
      if (t.u8(m + mountShots) == shots && t.i16(m + mountAmmo) == ammo) {
        // A mount that spends nothing would be asked for ever.
        logOnce(g, fmt::format("Do_Auto_Ship_Turn_: mount {} of record {} spent no shot; it stops",
                               k, ship));
        t.set8(m + mountOn, 255);
        ++k;
      }
    }
    allMounts(t, 1);
  } while (t.i16(tsMovesLeft) > 0 && (flag || retry));

  if (combatShipIsFunctional(g, ship))
    for (int d = 0; d < tc.n; ++d)
      if (const int type = boardingActionType(g, ship, d); type != 0)
        resolveAiBoarding(g, ship, d, type);
  if (autoPressed(g)) toggleAutoCombatFlags(g);
  if (aiSelfDestructCheck(g, ship)) {
    // destroyShip runs with the drive's system hits at 0 and the drive set to 1; the real drive
    // number is put back afterwards.
    t.set16(systemHits(sysDrive), 0);
    const int drive = t.u8(tsDrive);
    t.set8(tsDrive, 1);
    destroyShip(g, ship, 20 * t.u8(tsGridX), 20 * t.u8(tsGridY), isCombatShipDead(g, ship));
    t.set8(tsDrive, drive);
    if (tc.curPtr >= 0 && tc.curPtr < kTurnOrder)
      tc.order[static_cast<std::size_t>(tc.curPtr)] = -1;
  }
}

// Returns the record or salvo that mount k should fire at, or -1 to pass it over;
// tsTargetIsMissile tells the caller which of the two it is. The weapon checks come first, so a
// refused mount is never switched on. last carries the previous ship target from mount to mount,
// and salvoes leave it alone.
std::int16_t autoMountTarget(Game& g, int k, std::int16_t& last) {
  const tactical& tc = tacticalOf(g);
  const int ship = tc.cur;
  tship t = tsp(g, ship);
  const int weapon = t.i16(tw(k) + mountWeapon);
  if (weapon == 13 && doesShipHaveMissilesIncoming(g, ship)) return -1;
  if ((weapon == 13 || weapon == 36) && !safeToFireSphereWeapon(g, ship)) return -1;
  // Needs two free enemies, so that holding one more still leaves one free: with 3 enemies and 2
  // held, the count is 1 and the mount passes.
  if (weapon == 32 && aiStasisCheck(g, t.u8(tsOwner)) < 2) return -1;
  t.set8(tw(k) + mountOn, 1);
  std::int16_t target = getCurrentTarget(g, ship, last);
  if (t.u8(tsTargetIsMissile) == 0) {
    if (target != -1) last = target;
    if (const int type = boardingActionType(g, ship, target); type != 0) {
      resolveAiBoarding(g, ship, target, type);
      // Boarding may have changed the target's state, so the target is asked for again.
      target = getCurrentTarget(g, ship, target);
    }
  }
  return target;
}

// Moves toward the target until the preferred distance is reached, never nearer, and returns
// whether movement was spent. The ship turns to face the target even when it stays put, except on
// the early return below.
bool autoMoveShip(Game& g, int ship, int target) {
  tactical& tc = tacticalOf(g);
  tship t = tsp(g, ship);
  const int mode = modeOf(g, t.u8(tsOwner));
  if (mode == -1) t.set8(tsDefFireRange, 2);
  const bool salvo = t.u8(tsTargetIsMissile) == 1;
  // Modes 2 and 3 hold position against ships, except on turn 1 when the first mount's weapon is
  // of type 1. Salvo targets are not bound by this.
  if (!salvo && (mode == 2 || mode == 3) &&
      !(tc.turn == 1 && shipAiWtype(g, t.i16(tw(0) + mountWeapon)) == 1))
    return false;
  tc.autoMslOff = 0;
  int px = 0, py = 0;
  if (salvo) {
    const tmissile m = msl(g, target);
    px = m.i16(tmX) / 20;
    py = m.i16(tmY) / 20;
  } else {
    px = tsp(g, target).u8(tsGridX);
    py = tsp(g, target).u8(tsGridY);
  }
  const int rangeClass = t.u8(tsDefFireRange);
  const int preferred = preferredDistance(rangeClass);
  // The excess over the preferred distance: 20 cells away with range class 1 gives 20 - 15 = 5. At
  // 0 or below no move is looked for.
  const int e = preferred < 0 ? 0 : cellDistance(t.u8(tsGridX), t.u8(tsGridY), px, py) - preferred;
  bool moved = false;
  if (e > 0) {
    moveCandidates xs{}, ys{};
    int count = 0, best = e;
    for (int i = 0; i < kGridColumns; ++i)
      for (int j = 0; j < kGridRows; ++j)
        if (tc.grid[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] == kGridMove)
          best = evaluatePossibleMove(cellDistance(i, j, px, py), i, j, rangeClass, count, xs, ys,
                                      best);
    if (count > 0) {
      // Equally good cells are drawn at random; the draw counts from 1, the arrays from 0.
      const int pick = combatDraw(g, count) - 1;
      const int cost =
          moveShip(g, ship, xs[static_cast<std::size_t>(pick)], ys[static_cast<std::size_t>(pick)]);
      if (cost > 0) t.set16(tsMovesLeft, t.i16(tsMovesLeft) - cost);
      moved = cost > 0;
    }
  }
  turnToFace(g, ship, px, py);
  tc.autoMslOff = 0;
  return moved;
}

// Keeps the list of cells whose excess over the preferred distance is the smallest so far, and
// returns that excess for the next call. With preferred 15 and best 5, a cell at 17 scores 2 and
// restarts the list, another at 17 joins it, and one at 14 scores -1 and is refused as too near.
int evaluatePossibleMove(int distance, int x, int y, int rangeClass, int& count, moveCandidates& xs,
                         moveCandidates& ys, int best) {
  const int preferred = preferredDistance(rangeClass);
  if (preferred < 0) return best;
  const int v = distance - preferred;
  if (v < 0 || v > best) return best;
  if (v < best) count = 0;
  if (count < kMoveCandidates) {
    xs[static_cast<std::size_t>(count)] = static_cast<std::int16_t>(x);
    ys[static_cast<std::size_t>(count)] = static_cast<std::int16_t>(y);
    ++count;
  }
  return v;
}

// One usable mount is enough to return false, as is special 37 or 38. Empty mounts are skipped, so
// a ship with no weapons counts as out of ammunition.
bool isShipOutOfAmmo(Game& g, int ship) {
  if (combatShipHasSpecial(g, ship, 37) || combatShipHasSpecial(g, ship, 38)) return false;
  const tship t = tsp(g, ship);
  for (int k = 0; k < 8; ++k) {
    const int m = tw(k);
    const int weapon = t.i16(m + mountWeapon);
    if (weapon <= 0 || t.u8(m + mountCount) == 0) continue;
    const int ammo = t.i16(m + mountAmmo);
    bool out = true;
    switch (shipAiWtype(g, weapon)) {
      case 0:
      case 2:
        out = false;
        break;
      case 1:
        out = ammo < 1;
        break;
      case 3:
        // Type 3 weapons count only for the attacker, whatever their ammunition.
        out = ammo < 1 || t.u8(tsOwner) != tacticalOf(g).att;
        break;
      case 4:
        // Fighters still in flight keep the mount in use although its ammunition is 0.
        out = ammo < 1 && !checkForLaunchedFighters(g, ship);
        break;
      case 5:
        out = weapon == 33 && ammo < 1;
        break;
      default:
        break;
    }
    if (!out) return false;
  }
  return true;
}

bool checkForLaunchedFighters(Game& g, int ship) {
  for (int s = 0; s < kTmissiles; ++s) {
    const tmissile m = msl(g, s);
    if (m.i16(tmWeapon) > 0 && m.i16(tmShooter) == ship && shipAiWtype(g, m.i16(tmWeapon)) == 4)
      return true;
  }
  return false;
}

// Counts salvoes of either side, but not the ship's own. A target index means a ship only while
// tmTargetIsMissile is 0.
bool isShipTargetedByMissile(Game& g, int ship) {
  for (int s = 0; s < kTmissiles; ++s) {
    const tmissile m = msl(g, s);
    if (m.i16(tmWeapon) > 0 && m.i16(tmTarget) == ship && m.u8(tmTargetIsMissile) == 0 &&
        m.i16(tmShooter) != ship)
      return true;
  }
  return false;
}

// Stricter than isShipTargetedByMissile: the salvo must belong to another side and be able to
// damage the ship.
bool doesShipHaveMissilesIncoming(Game& g, int ship) {
  const int side = sideOf(g, ship);
  for (int s = 0; s < kTmissiles; ++s) {
    const tmissile m = msl(g, s);
    if (m.i16(tmWeapon) > 0 && m.u8(tmOwner) != side && m.i16(tmTarget) == ship &&
        m.u8(tmTargetIsMissile) == 0 && willMissileDoDamage(g, ship, s))
      return true;
  }
  return false;
}

// Record 0 is never released. Among equal sizes the lowest index wins, and nothing happens when no
// ship qualifies.
void releaseSmallestShipFromStasis(Game& g, int side) {
  const tactical& tc = tacticalOf(g);
  int found = -1, size = 0;
  for (int i = 1; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    if (t.u8(tsOwner) != side || t.u8(tsState) != 0 || t.u8(tsCaptured) != 0 || !shipInStasis(g, i))
      continue;
    if (found == -1 || t.u8(tsSize) < size) {
      found = i;
      size = t.u8(tsSize);
    }
  }
  if (found != -1) removeStasisBeam(g, found);
}

// Returns how many enemies are free of stasis. The count is taken before any release, so it is 0
// even when a ship was just let go. Record 0 counts only while the planet has defences.
std::int16_t aiStasisCheck(Game& g, int side) {
  const tactical& tc = tacticalOf(g);
  const bool defended = doesCombatPlanetHaveDefenses(g) != 0;
  int total = 0, held = 0;
  for (int i = 0; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    if (t.u8(tsOwner) == side || t.u8(tsState) != 0 || t.u8(tsCaptured) != 0 ||
        (i == 0 && !defended))
      continue;
    ++total;
    if (shipInStasis(g, i)) ++held;
  }
  if (held == total) releaseSmallestShipFromStasis(g, enemySide(g, side));
  return static_cast<std::int16_t>(total - held);
}

// Weighs what the blast would hit on both sides, plus the threat of capture, into a percentage T.
// Record 0, ships without a drive and sides from 9 up never self-destruct.
bool aiSelfDestructCheck(Game& g, int ship) {
  const tactical& tc = tacticalOf(g);
  const tship t = tsp(g, ship);
  const int s = t.u8(tsOwner);
  const int e = enemySide(g, s);
  if (s >= 9 || ship == 0 || t.u8(tsDrive) == 0) return false;
  const bool boarders = e < g.state->NumPlayers;
  int Se = 0, So = 0;
  if (boarders) {
    const int defBonus = fleetSkillBonus(g, s, 0) + fleetSkillBonus(g, s, 1) +
                         crewBoardingCombatBonus(g, ship) +
                         (combatShipHasSpecial(g, ship, 29) ? 20 : 0);
    const auto forces = getBoardingInfo(g, e, 5, fleetSkillBonus(g, e, 0), s, 5, defBonus);
    Se = forces[0].strength[1];
    So = forces[1].strength[1];
  }
  int A = 0, N = 0, V = 0;
  const int speed = t.i16(tsSpeed);
  for (int i = 1; i < tc.n; ++i) {
    const tship o = tsp(g, i);
    if (i == ship || o.u8(tsState) != 0 || shipInStasis(g, i)) continue;
    Se += crewBoardingCombatBonus(g, i);
    const int r = rangeToShip(g, ship, i);
    const int near = r < 2 ? 2 : r == 2 ? 1 : 0;
    if (o.u8(tsOwner) == s) {
      A += near;
      continue;
    }
    N += near;
    const bool leaps = combatShipHasSpecial(g, i, 35);
    // Half the marines of each enemy able to reach the ship: within 2 cells if this ship has speed
    // 0 or the enemy has special 35, from 3 to 6 cells only with the special.
    if ((r <= 2 && (leaps || speed == 0)) || (r >= 3 && r <= 6 && leaps)) V += o.u8(tsMarines) / 2;
  }
  int OF = 0, OM = 0, EF = 0, EM = 0;
  for (int k = 0; k < kTmissiles; ++k) {
    const tmissile m = msl(g, k);
    const int weapon = m.i16(tmWeapon);
    if (weapon <= 0 || shipAiWtype(g, weapon) == 2 ||
        rangeToXY(g, ship, m.i16(tmX), m.i16(tmY)) >= 3)
      continue;
    const bool fighters = shipAiWtype(g, weapon) == 4;
    if (m.u8(tmOwner) == s)
      (fighters ? OF : OM) += m.i16(tmCount);
    else
      (fighters ? EF : EM) += m.i16(tmCount);
  }
  // For example, 4 enemy missiles, 2 enemy fighters, N 2 and A 1 give 4 + 10 + 40 - 10 = 44.
  int T = EM + 5 * EF + 20 * N - 5 * OF - OM - 10 * A;
  if (V > 0 && boarders) {
    const int d = Se - So;
    int M = t.u8(tsMarines);
    const auto factor = [](int x) {
      return x > 50 ? 10 : x >= 40 ? 7 : x >= 30 ? 4 : x >= 20 ? 3 : x >= 10 ? 2 : 1;
    };
    // The stronger side's marines are scaled up by its lead: with d 25 and V 6, V becomes 18;
    // against M 10 that adds 8 * 5 = 40 to T, or 80 with pick 25.
    if (d >= 10) V *= factor(d);
    if (d <= -10) M *= factor(-d);
    if (V > M) T += (V - M) * (g.state->player(e).Picks[25] != 0 ? 10 : 5);
  }
  if (T <= 0) return false;
  // The draw comes before the speed test, so a ship that can still move uses up a random number
  // too. T 44 succeeds on draws below 44.
  return combatDraw(g, 100) < T && speed == 0;
}

bool autoPressed(Game& g) {
  const tactical& tc = tacticalOf(g);
  if (tc.scr) return screenAutoPressed(g);
  return tc.ui && tc.ui->AutoPressed(g);
}

// Only ever clears flags. The value sent names the flag cleared: 0 for autoAtt, 1 for autoDef. A
// local side clears its own flag and tells the opponent; a remote side has the opposing flag
// cleared and is told itself.
void toggleAutoCombatFlags(Game& g) {
  tactical& tc = tacticalOf(g);
  const int s = sideOf(g, tc.cur);
  const bool local = s == g.state->PlayerNum || g.gameType == 1;
  const bool attacker = s == tc.att;
  int to = 0, value = 0;
  if (attacker) {
    if (local)
      tc.autoCombat = tc.autoAtt = 0;
    else
      tc.autoDef = 0;
    to = local ? tc.def : s;
    value = local ? 0 : 1;
  } else {
    if (local)
      tc.autoCombat = tc.autoDef = 0;
    else
      tc.autoAtt = 0;
    to = local ? tc.att : s;
    value = local ? 1 : 0;
  }
  tc.superFast = 0;
  if (tc.netFlag == 0) return;
  // Sides from 8 up are not empires and have no NetID to send to.
  if (to < 0 || to >= 8) {
    logOnce(g, "Toggle_Auto_Combat_Flags_: the other side is no player; nothing is sent");
    return;
  }
  const std::uint8_t payload[2] = {static_cast<std::uint8_t>(value), 0};
  zelSendMessageStale(g, static_cast<std::uint16_t>(g.state->player(to).NetID), kAutoCombatMessage,
                      payload);
}

void combatFrame(Game& g) {
  if (!combatDrawing(g)) return;
  fxBeginFrame(g);
  fxMust(drawMainCombatScreen(g));
  fxEndFrame(g);
  if (const auto& hook = tacticalOf(g).phaseMark) hook("frame shown");
}

}  // namespace starmantle::game
