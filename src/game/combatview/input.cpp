// Human input on the combat screen: the pass of the side to move, the
// inputs of both modes, the press on the battle view, the choice of the
// current ship, super-fast combat's still picture, the sliding options
// panel and the ship view of a scanned record.
#include "game/combatview/input.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/field_draw.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "game/combat/damage.h"
#include "game/combat/fire.h"
#include "game/combat/geometry.h"
#include "game/combat/loop.h"
#include "game/combat/mode.h"
#include "game/combat/move.h"
#include "game/combat/ship_ai.h"
#include "game/combat/tactical.h"
#include "game/combatview/board_popup.h"
#include "game/combatview/draw.h"
#include "game/combatview/fields.h"
#include "game/combatview/panels.h"
#include "game/combatview/screen.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/design/shipview.h"
#include "game/netgame/net_message.h"
#include "game/netgame/services.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kViewPointer = 0x17CF00;  // one 12-byte pointer region
constexpr int kMissileImpactMessage = 1003;
constexpr int kTractorBeam = 39;
// Heights of the options panel and its step in pixels. The way is 445 - 298 = 147, which is 21
// steps of 7.
constexpr int kOptionsOpen = 298, kOptionsClosed = 445, kOptionsStep = 7;

tactical& tcOf(Game& g) { return tacticalOf(g); }

// Errors inside a pass end the run with a crash report.
void inputMust(const Result<void>& r) {
  // The passes return a plain number with no room for an error, so a failed result has to leave
  // through here.
  if (!r) raiseRunError(r.error());
}

// Called after an action has been sent and carried out locally. Without a network game it returns
// at once.
void waitForOpponent(Game& g) {
  if (tcOf(g).netFlag != 0) waitUntilNetOpponentFinished(g, 1);
}

// Owners 0 to 7 have a player record; any other owner must not be used as an index into the
// players.
bool empire(int side) { return side >= 0 && side < 8; }

// Whether the current record is commanded by a human on the screen.
bool humanLed(Game& g) {
  // takeControl wins over everything else. Otherwise the owner must be an empire, have an
  // Objective of 100 and not be on automatic combat; empire() is tested first because it guards
  // the player lookup.
  const tactical& tc = tcOf(g);
  if (tc.takeControl != 0) return true;
  const int side = tsp(g, tc.cur).u8(tsOwner);
  return empire(side) && g.state->player(side).Objective == 100 && tc.autoCombat != 1;
}

// Gives a reference, so callers switch the stored flag itself. An owner other than the attacker
// counts as the defender. tc.autoCombat is a second copy of the flag, which callers must set along
// with it.
std::int16_t& sideAuto(Game& g) {
  tactical& tc = tcOf(g);
  return tsp(g, tc.cur).u8(tsOwner) == tc.att ? tc.autoAtt : tc.autoDef;
}

// Marks the current record's place in the turn order as used with -1, a value setCurShipTo takes
// as free. With no valid curPtr nothing happens, and tc.cur stays as it is. Callers that end a
// ship's turn do this before nextShipFrom, while curPtr still names the ship's own place.
void finishPlace(Game& g) {
  tactical& tc = tcOf(g);
  if (tc.curPtr >= 0 && tc.curPtr < kTurnOrder) tc.order[u(tc.curPtr)] = -1;
}

void redoFieldsAndGrid(Game& g) {
  inputMust(addTacticalCombatFields(g));
  assignCombatGrids(g, tcOf(g).cur);
}

void refresh(Game& g) { inputMust(refreshCombatScreenFull(g)); }

// Every mount switched off for one shot is switched on again.
void mountsBackOn(Game& g) {
  // A mount at 0 goes back to 1, while one at -1 stays off until switchMount brings it round
  // again.
  tship t = tsp(g, tcOf(g).cur);
  for (int k = 0; k < 8; ++k)
    if (t.i8(tw(k) + mountOn) == 0) t.set8(tw(k) + mountOn, 1);
}

// Sends the changed colours out and then clears the change marks of all 256 entries, so that the
// same changes are not sent twice.
void commitPalette(Game& g) {
  if (!g.e) return;
  engine::RefreshPalette(*g.e);
  engine::ClearPaletteChanges(*g.e, 0, 255);
}

// A field that was not added has an id of 0 or less. Without the test for a positive id, such a
// field would match an input of 0, which means no input.
bool isField(std::int64_t in, std::int64_t id) { return id > 0 && in == id; }

// Local input sends an action before carrying it out, so the message holds the state the player
// acted on. The watcher, when set, sees the action first.
void send(Game& g, int code, int a, int b, int c) {
  if (tacSendWatch) tacSendWatch(code, a, b, c);
  tacSend(g, code, a, b, c);
}

// The actions both a local input and a network replay carry out.

void selfDestruct(Game& g) {
  // The drive's hits go to 0 so that isCombatShipDead gives the kind of death destroyShip asks
  // for. tsDrive is held at 1 during both calls and put back afterwards. Positions are 20 units to
  // a cell, so column 7 becomes 140.
  tactical& tc = tcOf(g);
  tship t = tsp(g, tc.cur);
  const int drive = t.u8(tsDrive);
  t.set16(systemHits(sysDrive), 0);
  t.set8(tsDrive, 1);
  const int kind = isCombatShipDead(g, tc.cur);
  destroyShip(g, tc.cur, 20 * t.u8(tsGridX), 20 * t.u8(tsGridY), kind);
  t.set8(tsDrive, drive);
  finishPlace(g);
}

void fireAtMissile(Game& g, int slot) {
  // A missile already stores its position in fine units, unlike a record, whose cells are
  // multiplied by 20. The last argument of fireShip tells the two kinds of target apart.
  const tmissile m = msl(g, slot);
  fireShip(g, tcOf(g).cur, slot, m.i16(tmX), m.i16(tmY), true);
  if (combatScreenOf(g) != nullptr) redoFieldsAndGrid(g);
  mountsBackOn(g);
}

void fireAtRecord(Game& g, int target) {
  const tship t = tsp(g, target);
  fireShip(g, tcOf(g).cur, target, 20 * t.u8(tsGridX), 20 * t.u8(tsGridY), false);
  // Without a combat screen there are no fields to rebuild, but the mounts are still switched back
  // on.
  if (combatScreenOf(g) != nullptr) redoFieldsAndGrid(g);
  mountsBackOn(g);
}

void switchMount(Game& g, int k) {
  tship t = tsp(g, tcOf(g).cur);
  const int on = t.i8(tw(k) + mountOn);
  // Goes round 1 (on), 0 (off for one shot), -1 (off), and back to 1. A tractor beam that leaves
  // the on state also drops its target, for which 255 stands for none.
  const int next = on == 1 ? 0 : on == 0 ? -1 : 1;
  t.set8(tw(k) + mountOn, next);
  if (next != 1 && t.i16(tw(k) + mountWeapon) == kTractorBeam) t.set8(tsTractorTarget, 255);
}

void switchAuto(Game& g) {
  tactical& tc = tcOf(g);
  std::int16_t& flag = sideAuto(g);
  flag = flag == 0 ? 1 : 0;
  tc.autoCombat = flag;
  // Super-fast combat depends on the side playing itself, so it ends together with automatic
  // combat.
  if (tc.autoCombat == 0) tc.superFast = 0;
}

// Moves the current ship to the cell; the next-ship result when its turn
// ends by it.
std::int16_t moveTo(Game& g, int column, int row) {
  tactical& tc = tcOf(g);
  tship t = tsp(g, tc.cur);
  // A negative rest is raised to 0 first, so that the cost is not taken from an old debt.
  if (t.i16(tsMovesLeft) < 0) t.set16(tsMovesLeft, 0);
  const int jumped = t.u8(tsTurnFlags) & kJumped;
  const int owner = t.u8(tsOwner);
  const std::int16_t cost = moveShip(g, tc.cur, column, row);
  // moveShip sets the jump flag when the ship teleports. If the flag differs from the one saved
  // before the move, the cost is not taken; an ordinary move of cost 3 with 8 left leaves 5.
  if ((t.u8(tsTurnFlags) & kJumped) == jumped) t.add16(tsMovesLeft, -cost);
  assignCombatGrids(g, tc.cur);
  if (combatScreenOf(g) != nullptr) refresh(g);
  // The owner is compared with the one before the move, because a ship that changed hands on the
  // way must not go on under the old side's orders.
  if (shipDoneCheck(g) || t.u8(tsOwner) != owner) {
    finishPlace(g);
    return nextShipFrom(g, false);
  }
  return 0;
}

std::int16_t endOfTurn(Game& g) {
  tactical& tc = tcOf(g);
  // With initiative the side is marked as finished and the order goes on to the next ship. Owners
  // above 14 share the last mark. Without initiative the result is 1 straight away.
  if (tc.initOrder != 0) {
    tc.sideEnd[u(std::min<int>(tsp(g, tc.cur).u8(tsOwner), 14))] = 1;
    return nextShipFrom(g, false);
  }
  return 1;
}

std::int16_t done(Game& g) {
  tship t = tsp(g, tcOf(g).cur);
  // The flag is added to the others, so marks such as a jump or sent marines survive the end of
  // the turn.
  t.set8(tsTurnFlags, t.u8(tsTurnFlags) | kTurnOver);
  finishPlace(g);
  return nextShipFrom(g, false);
}

std::int16_t retreat(Game& g) {
  tsp(g, tcOf(g).cur).set8(tsRetreat, 1);
  finishPlace(g);
  return nextShipFrom(g, false);
}


Result<void> leftPanel(Game& g) {
  return combatScreenOf(g)->statusDisplay == 1 ? drawSpecialStatusDisplay(g)
                                               : drawWeaponStatusDisplay(g, -1, -1);
}

Result<void> rightPanel(Game& g) {
  interlacedFill(g, 401, 362, 489, 374, 0, 199);
  interlacedFill(g, 401, 379, 488, 467, 0, 199);
  return drawInternalsDisplay(g, 401, 379);
}

}  // namespace

// Builds six signed 16-bit numbers from the twelve bytes, low byte first, so the bytes FF FF give
// -1. The shape is checked right after, so the new pointer shows without waiting for a mouse move.
void setViewPointer(Game& g) {
  const auto b = g.exe->bytes(kViewPointer, 12);
  const auto w = [&b](int i) {
    return static_cast<std::int64_t>(static_cast<std::int16_t>(b[u(2 * i)] | b[u(2 * i + 1)] << 8));
  };
  engine::SetMouseList(*g.e, {{w(0), w(1), w(2), w(3), w(4), w(5)}});
  engine::checkMouseShape(*g.e);
}

// Checks a network action's arguments before they are used as indices. Every code needs a valid
// current record; codes that carry no checked argument need nothing more. The third argument is
// not looked at.
bool tacActionValid(Game& g, int code, int a, int b, int c) {
  (void)c;
  const tactical& tc = tcOf(g);
  const auto record = [&tc](int r) { return r >= 0 && r < tc.n; };
  const auto cell = [](int x, int y) { return x >= 0 && x < kGridColumns && y >= 0 && y < kGridRows; };
  bool ok = record(tc.cur);
  switch (code) {
    case kTacMove:
      // A move reaches only a legal cell, a teleport's as well.
      ok = ok && cell(a, b) && tc.grid[u(a)][u(b)] == kGridMove;
      break;
    case kTacTurnToFace:
      ok = ok && cell(a, b);
      break;
    case kTacFire:
      // b chooses the kind of target: 1 makes a a missile slot, 0 a record, and other values are
      // refused.
      ok = ok && (b == 1 ? a >= 0 && a < kTmissiles : b == 0 && record(a));
      break;
    case kTacMount:
      ok = ok && a >= 0 && a < 8;
      break;
    case kTacReleaseStasis:
    case kTacChooseShip:
      ok = ok && record(a);
      break;
    default:
      break;
  }
  if (!ok)
    logOnce(g, fmt::format("a network tactical action out of range is refused: {} ({}, {}, {})",
                           code, a, b, c));
  return ok;
}

// Carries out one action from the network with the same helpers as local input, so both machines
// reach the same battle. It neither sends nor waits, or the action would echo back. A result of 0
// means the current pass goes on; a refused or unknown action also gives 0 and changes nothing.
std::int16_t tacticalReplayAction(Game& g, int code, int a, int b, int c) {
  if (!tacActionValid(g, code, a, b, c)) return 0;
  tactical& tc = tcOf(g);
  switch (code) {
    case kTacSelfDestruct:
      selfDestruct(g);
      return nextShipFrom(g, false);
    case kTacAutoTurn:
      doAutoShipTurn(g);
      finishPlace(g);
      return nextShipFrom(g, false);
    case kTacDone:
      return done(g);
    case kTacMove:
      return moveTo(g, a, b);
    case kTacFire:
      if (b == 1)
        fireAtMissile(g, a);
      else
        fireAtRecord(g, a);
      return 0;
    case kTacMissileWarning:
      tc.mslWarning = static_cast<std::int16_t>((tc.mslWarning + 1) % 3);
      return 0;
    case kTacAutoCombat:
      switchAuto(g);
      return 0;
    case kTacWait:
      // Waiting does not call finishPlace, so the ship keeps its place in the order.
      return nextShipFrom(g, false);
    case kTacMount:
      switchMount(g, a);
      return 0;
    case kTacRetreat:
      return retreat(g);
    case kTacTurnToFace:
      turnToFace(g, tc.cur, a, b);
      return 0;
    case kTacReleaseStasis:
      removeStasisBeam(g, a);
      return 0;
    case kTacChooseShip:
      setCurShipTo(g, a);
      return 0;
    case kTacEndTurn:
      return endOfTurn(g);
    case kTacAllWait:
      return tc.initOrder == 0 ? 0 : allWait(g);
    default:
      logOnce(g, fmt::format("a network tactical action of unknown code {} is ignored", code));
      return 0;
  }
}

// Reads one input and compares it with the automatic combat field. Any other input read here is
// dropped.
bool screenAutoPressed(Game& g) {
  combatScreen* cs = combatScreenOf(g);
  if (cs == nullptr || !g.e) return false;
  auto in = engine::getInput(*g.e);
  if (!in) raiseRunError(in.error());
  return isField(*in, cs->autoField);
}

// Runs one pass for the current ship. A ship led by neither a human nor the network plays itself;
// otherwise the pass takes one input, or one network replay, when the ship is free of stasis. The
// result is 0 while the same ship goes on, and then the screen is redrawn here.
std::int16_t combatScreenPass(Game& g, int side) {
  tactical& tc = tcOf(g);
  engine::Engine& e = *g.e;
  engine::MarkTime(e);
  const std::int16_t moves = tsp(g, tc.cur).i16(tsMovesLeft);
  g.fullDrawScreen = false;
  std::int16_t result = 0;
  if (!humanLed(g) && !tacRemote(g)) {
    // The place is saved before the automatic turn, so the one freed afterwards is the place the
    // ship started from even if curPtr has changed.
    const int at = tc.curPtr;
    send(g, kTacAutoTurn, 0, 0, 0);
    doAutoShipTurn(g);
    if (g.fullDrawScreen) {
      redoFieldsAndGrid(g);
      refresh(g);
    }
    if (at >= 0 && at < kTurnOrder) tc.order[u(at)] = -1;
    result = nextShipFrom(g, false);
    waitForOpponent(g);
  } else {
    // The current record is read again from the order, so that cur and curPtr name the same ship.
    if (tc.curPtr >= 0 && tc.curPtr < kTurnOrder) tc.cur = tc.order[u(tc.curPtr)];
    if (shipInStasis(g, tc.cur)) {
      finishPlace(g);
      result = nextShipFrom(g, false);
    } else {
      // Without initiative a ship of another side takes no input in this pass, and the result
      // stays 0.
      if (tc.initOrder != 0 || tsp(g, tc.cur).u8(tsOwner) == side)
        result = tacRemote(g) ? static_cast<std::int16_t>(netTacticalReplay(g, side))
                              : combatHumanPass(g, side);
      if (result == 0) {
        // If no moves were spent and nobody asked for a full redraw, drawing the main view is
        // enough. Otherwise fields and grid are out of date and must be rebuilt before the
        // refresh.
        if (!g.fullDrawScreen && tsp(g, tc.cur).i16(tsMovesLeft) == moves) {
          e.V.SetPageOff();
          inputMust(drawMainCombatScreen(g));
          inputMust(engine::TogglePages(e));
        } else {
          redoFieldsAndGrid(g);
          refresh(g);
        }
      }
    }
  }
  inputMust(engine::ReleaseTime(e, 1));
  return result;
}

std::int16_t combatHumanPass(Game& g, int side) {
  const tactical& tc = tcOf(g);
  combatScreen& cs = *combatScreenOf(g);
  // A dead ship cannot wait for the player, so the pass acts as if Done had been pressed.
  if (isCombatShipDead(g, tc.cur) != 0) return combatInput(g, side, cs.doneField);
  cs.humanInput = true;
  auto polled = engine::getInput(*g.e);
  // The mark covers just the polling, and is cleared before the error check so that a failure does
  // not leave it set.
  cs.humanInput = false;
  if (!polled) raiseRunError(polled.error());
  return combatInput(g, side, *polled);
}

// Takes one input through the numbered steps in order. A step that uses the input up sets it to 0,
// which matches no field, so the later steps pass it by; the edge scroll of step 16 still runs.
// Negative inputs are right presses on the field with that id.
std::int16_t combatInput(Game& g, int, std::int64_t in) {
  tactical& tc = tcOf(g);
  combatScreen& cs = *combatScreenOf(g);
  engine::Engine& e = *g.e;
  std::int16_t result = 0;
  const int owner = tsp(g, tc.cur).u8(tsOwner);

  // 1. All-wait.
  if (isField(in, cs.allWaitKey)) {
    if (tc.initOrder == 0) return 0;
    send(g, kTacAllWait, 0, 0, 0);
    result = allWait(g);
    waitForOpponent(g);
    return result;
  }
  // 2. A missile of the other side.
  if (in > 0)
    for (int i = 0; i < kTmissiles; ++i) {
      if (cs.missileField[u(i)] != in) continue;
      // A press on a missile of the ship's own side fires nothing but is still used up, so it does
      // not reach the view behind it.
      if (msl(g, i).u8(tmOwner) != owner) {
        send(g, kTacFire, i, 1, 0);
        fireAtMissile(g, i);
        waitForOpponent(g);
      }
      in = 0;
      break;
    }
  // 3. The option switches.
  if (isField(in, cs.mslImpactBtn)) {
    tc.mslImpact = tc.mslImpact == 0 ? 1 : 0;
    tc.savedMslWarning = tc.mslImpact;
    if (tc.netFlag != 0) {
      // The value travels as two bytes, low byte first: 1 is sent as 01 00.
      const std::array<std::uint8_t, 2> v{static_cast<std::uint8_t>(tc.mslImpact & 0xFF),
                                          static_cast<std::uint8_t>(tc.mslImpact >> 8)};
      zelSendMessageStale(g, static_cast<std::uint16_t>(g.state->player(tc.netDest).NetID),
                          kMissileImpactMessage, v);
    }
    in = 0;
  } else if (isField(in, cs.speedx2Btn)) {
    tc.speedx2 = tc.speedx2 == 0 ? 1 : 0;
    in = 0;
  } else if (isField(in, cs.gridBtn)) {
    cs.gridFlag = cs.gridFlag == 0 ? 1 : 0;
    refresh(g);
    in = 0;
  } else if (isField(in, cs.legalBoxesBtn)) {
    cs.legalBoxes = cs.legalBoxes == 0 ? 1 : 0;
    refresh(g);
    in = 0;
  } else if (isField(in, cs.shieldsBtn)) {
    tc.shieldsFlag = tc.shieldsFlag == 0 ? 1 : 0;
    in = 0;
  }
  // 4. Super-fast combat: the side plays itself with the picture still.
  if (isField(in, cs.superFastBtn)) {
    tc.superFast = 1;
    std::int16_t& flag = sideAuto(g);
    flag = static_cast<std::int16_t>(1 - flag);
    tc.autoCombat = flag;
    inputMust(drawSuperFastScreen(g));
  }
  // 5. Self-destruct.
  if (isField(in, cs.selfDestBtn)) {
    // Record 0 is the planet, which cannot destroy itself, so a message is shown instead.
    if (tc.cur == 0) {
      combatMessage(g, 56);
      refresh(g);
    } else {
      commitPalette(g);
      auto question = rulTextMax(g, 57, 80);
      if (!question) raiseRunError(question.error());
      auto yes = confirmationBox(g, *question);
      if (!yes) raiseRunError(yes.error());
      if (!*yes) {
        refresh(g);
      } else {
        tc.orderInfo = tc.orderInfo == 0 ? 1 : 0;
        inputMust(moveOptionsBackground(g));
        // Nothing is sent before the player has agreed, so a refusal leaves the other side
        // untouched.
        send(g, kTacSelfDestruct, 0, 0, 0);
        selfDestruct(g);
        result = nextShipFrom(g, false);
        waitForOpponent(g);
      }
    }
    in = 0;
  }
  // 6. The missile warning.
  if (isField(in, cs.mslWarningBtn)) {
    send(g, kTacMissileWarning, 0, 0, 0);
    // Goes round the three settings 0, 1, 2 and back to 0. The network replay takes the same step,
    // so both sides must start from the same value.
    tc.mslWarning = static_cast<std::int16_t>((tc.mslWarning + 1) % 3);
    waitForOpponent(g);
    redoFieldsAndGrid(g);
    in = 0;
  }
  // 7. Automatic combat: one field over the whole screen switches it off.
  if (isField(in, cs.autoField)) {
    send(g, kTacAutoCombat, 0, 0, 0);
    switchAuto(g);
    engine::ClearFields(e);
    auto id = engine::AddHiddenField(e, 0, 0, 639, 479, "", 0);
    if (!id) raiseRunError(id.error());
    // ClearFields removed the old fields, so the new id must be stored; later passes and
    // screenAutoPressed compare with it.
    cs.autoField = *id;
    waitForOpponent(g);
    in = 0;
  }
  // 8. The panel tabs (the engine has set statusDisplay).
  if (isField(in, cs.weaponsField) || isField(in, cs.specialsField)) {
    cs.lastShipStatus = kStatusMissile;
    setCombatHelpFields(g);
  }
  // 9. Wait.
  if (isField(in, cs.waitField)) {
    send(g, kTacWait, 0, 0, 0);
    result = nextShipFrom(g, false);
    waitForOpponent(g);
    in = 0;
  }
  // 10. A weapon line.
  for (int k = 0; k < 8; ++k) {
    if (!isField(in, cs.weaponBtn[u(k)])) continue;
    // The weapon lines count on the weapons tab alone. On the specials tab the press is used up
    // without switching a mount.
    if (cs.statusDisplay == 0) {
      send(g, kTacMount, k, 0, 0);
      switchMount(g, k);
      waitForOpponent(g);
      cs.lastShipStatus = kStatusMissile;
    }
    in = 0;
    break;
  }
  // 11. The options panel.
  if (isField(in, cs.infoField)) {
    tc.orderInfo = tc.orderInfo == 0 ? 1 : 0;
    inputMust(moveOptionsBackground(g));
    in = 0;
  }
  // 12. Scan mode (the engine has flipped skan).
  if (isField(in, cs.scanField)) {
    // Scanning and boarding exclude each other, since combatGridClick treats a press differently
    // in the two modes.
    tc.board = 0;
    assignCombatGrids(g, tc.cur);
    in = 0;
  }
  // 13. Retreat.
  if (isField(in, cs.fleeField)) {
    tship t = tsp(g, tc.cur);
    if (t.u8(tsRetreat) == 0) {
      // The first reason that applies gives the message: an enemy dissipator, then a satellite,
      // then no speed. With 0 the retreat is allowed. A ship already retreating skips all of this.
      const int message = enemyDissipatorExists(g, owner) ? 58
                          : t.satellite()                 ? 59
                          : t.i16(tsSpeed) <= 0           ? 79
                                                          : 0;
      if (message != 0) {
        combatMessage(g, message);
        refresh(g);
      } else {
        send(g, kTacRetreat, 0, 0, 0);
        result = retreat(g);
        waitForOpponent(g);
      }
    }
    in = 0;
  }
  // 14. Boarding mode (the engine has flipped board).
  if (isField(in, cs.boardField)) {
    tc.skan = 0;
    if ((tsp(g, tc.cur).u8(tsTurnFlags) & kSentMarines) != 0) {
      combatMessage(g, 60);
      refresh(g);
      // The engine has already switched boarding on, so it must be taken back when the marines
      // have left.
      tc.board = 0;
    } else {
      redoFieldsAndGrid(g);
    }
    in = 0;
  }
  // 15. The radar map.
  if (isField(in, cs.mapField)) {
    // Three map pixels cover two cells, rounded down: 30 gives cell 20, and so does 31.
    inputMust(snapCenterCombatScreen(g, static_cast<int>(cs.mapX * 2 / 3),
                                     static_cast<int>(cs.mapY * 2 / 3)));
    in = 0;
  }
  // 16. The mouse at an edge scrolls, with or without a press.
  {
    const engine::Point m = engine::Pointer(e);
    // The view scrolls within 5 pixels of an edge of the 640 x 480 screen, and only while its
    // corner can still move that way: columns 0 to 49, rows 0 to 50.
    if ((m.X < 5 && tc.curX > 0) || (m.X > 635 && tc.curX < 49) || (m.Y < 5 && tc.curY > 0) ||
        (m.Y > 475 && tc.curY < 50))
      inputMust(scrollCombatScreen(g));
  }
  // 17. The centre key or the left status picture.
  if (isField(in, cs.centerBtn)) {
    const tship t = tsp(g, tc.cur);
    inputMust(snapCenterCombatScreen(g, t.u8(tsGridX), t.u8(tsGridY)));
  }
  // 18. A right press on the view turns the ship.
  if (cs.spaceField > 0 && in == -cs.spaceField) {
    // The position in the view counts half cells. With the view at column 10, an xpos of 7 gives
    // 10 + 3 = 13.
    const int column = tc.curX + static_cast<int>(cs.xpos / 2);
    const int row = tc.curY + static_cast<int>(cs.ypos / 2);
    send(g, kTacTurnToFace, column, row, 0);
    turnToFace(g, tc.cur, column, row);
    waitForOpponent(g);
    in = 0;
  }
  // 19. End of the side's turn.
  if (isField(in, cs.endOfTurnBtn)) {
    send(g, kTacEndTurn, tc.curX, tc.curY, 0);
    result = endOfTurn(g);
    waitForOpponent(g);
    in = 0;
  }
  // 20. A left press on the view.
  if (isField(in, cs.spaceField)) {
    combatGridClick(g);
    in = 0;
  }
  // 21. Done.
  if (isField(in, cs.doneField)) {
    send(g, kTacDone, 0, 0, 0);
    result = done(g);
    waitForOpponent(g);
    // The delay is set after waiting for the opponent, so that it applies to the next ship's input
    // and is not spent during the wait.
    engine::SetInputDelay(e, 3);
    return result;
  }
  return result;
}

std::int16_t combatGridClick(Game& g) {
  tactical& tc = tcOf(g);
  combatScreen& cs = *combatScreenOf(g);
  const tship cur = tsp(g, tc.cur);
  const engine::Point p = engine::Pointer(*g.e);
  const std::int64_t image = engine::checkMouseShapeAt(g.e->f, p.X, p.Y);
  const int size = cur.u8(tsSize);
  int column = tc.curX + static_cast<int>(cs.xpos / 2);
  int row = tc.curY + static_cast<int>(cs.ypos / 2);
  // With these pointer images the press is shifted toward the ship's upper left cell. At view
  // column 10 and xpos 7, a size up to 2 gives 10 + 4 - 1 = 13, a larger one 10 + 3 - 1 = 12.
  if (image >= 4 && image <= 11 && size != 0) {
    if (size <= 2) {
      column = tc.curX + static_cast<int>((cs.xpos + 1) / 2) - 1;
      row = tc.curY + static_cast<int>((cs.ypos + 1) / 2) - 1;
    } else {
      column = tc.curX + static_cast<int>(cs.xpos / 2) - 1;
      row = tc.curY + static_cast<int>(cs.ypos / 2) - 1;
    }
  }
  // The shift can lead off the grid; such a press counts as a free cell and does nothing. A grid
  // value from 0 to n - 1 is the number of the record standing there.
  const bool onGrid = column >= 0 && column < kGridColumns && row >= 0 && row < kGridRows;
  const int v = onGrid ? tc.grid[u(column)][u(row)] : kGridFree;
  const bool record = v >= 0 && v < tc.n;
  // In scan or boarding mode a press neither moves nor fires, whatever it hits.
  if (tc.skan + tc.board > 0) {
    if (record && tsp(g, v).u8(tsState) == 0) {
      if (tc.skan != 0)
        inputMust(displayCombatViewShip(g, v));
      else
        initiateBoardingAction(g, tc.cur, v);
    }
    return 0;
  }
  if (v == kGridMove) {
    send(g, kTacMove, column, row, 0);
    const std::int16_t result = moveTo(g, column, row);
    waitForOpponent(g);
    return result;
  }
  if (!record || tsp(g, v).u8(tsState) != 0) return 0;
  const tship target = tsp(g, v);
  if (target.u8(tsOwner) != cur.u8(tsOwner)) {
    if (!shipInStasis(g, v)) {
      if (target.u8(tsDeviceState) != 4) {
        send(g, kTacFire, v, 0, 0);
        fireAtRecord(g, v);
        waitForOpponent(g);
        return 0;
      }
      combatMessage(g, 80);
    } else {
      // These colours go black before the question and are marked as changed, so that
      // commitPalette sends them. The refresh further down redraws the screen after either answer.
      for (int c = 144; c <= 175; ++c) {
        engine::Color& col = g.e->V.Palette[u(c)];
        col.R = col.G = col.B = 0;
        col.Changed = 1;
      }
      commitPalette(g);
      auto question = rulTextMax(g, 61, 80);
      if (!question) raiseRunError(question.error());
      auto yes = confirmationBox(g, *question);
      if (!yes) raiseRunError(yes.error());
      if (*yes) {
        send(g, kTacReleaseStasis, v, 0, 0);
        removeStasisBeam(g, v);
        waitForOpponent(g);
      }
    }
    refresh(g);
    return 0;
  }
  // With initiative the order decides who moves, so a press on an own ship chooses it only
  // without.
  if (tc.initOrder == 0) {
    send(g, kTacChooseShip, v, 0, 0);
    setCurShipTo(g, v);
    waitForOpponent(g);
  }
  return 0;
}

void combatMessage(Game& g, int n) {
  auto text = rulTextMax(g, n, 80);
  if (!text) raiseRunError(text.error());
  commitPalette(g);
  inputMust(doTextBox(g, std::nullopt, *text, 0));
}

bool shipDoneCheck(Game& g) {
  const tship t = tsp(g, tcOf(g).cur);
  if (t.i16(tsMovesLeft) > 0) return false;
  // Shots left on a mount that is switched off count too, so the player can still switch it on and
  // fire.
  for (int k = 0; k < 8; ++k)
    if (t.u8(tw(k) + mountShots) > 0) return false;
  return true;
}

// Makes a record current and finds its place in the order. If it has none, it takes the first
// place at -1: with 4, -1, 7, -10 record 9 goes to place 1. If no place is free, curPtr stays -1
// and finishPlace later does nothing. A planet without defenses is not chosen.
void setCurShipTo(Game& g, int r) {
  tactical& tc = tcOf(g);
  if (r == 0 && doesCombatPlanetHaveDefenses(g) == 0) return;
  tc.curPtr = -1;
  const int places = std::min<int>(tc.n, kTurnOrder);
  for (int i = 0; i < places && tc.order[u(i)] != -10; ++i)
    if (tc.order[u(i)] == r) tc.curPtr = static_cast<std::int16_t>(i);
  if (tc.curPtr < 0) {
    for (int i = 0; i < places; ++i) {
      if (tc.order[u(i)] != -1) continue;
      tc.order[u(i)] = static_cast<std::int16_t>(r);
      tc.curPtr = static_cast<std::int16_t>(i);
      break;
    }
    if (tc.curPtr < 0) logOnce(g, "Set_Cur_Ship_To_: no free place in the order; the record has none");
  }
  tc.cur = static_cast<std::int16_t>(r);
  if (combatScreenOf(g) != nullptr && g.e) refresh(g);
}

Result<void> drawSuperFastScreen(Game& g) {
  combatScreen* cs = combatScreenOf(g);
  if (cs == nullptr || !g.e) return {};
  tactical& tc = tcOf(g);
  engine::Engine& e = *g.e;
  // The mark is lowered while the still picture is drawn and raised again after the lambda, so an
  // error on the way cannot leave it at 0.
  tc.superFast = 0;
  e.V.SetPageOff();
  auto r = [&]() -> Result<void> {
    if (auto x = fullDrawCombatScreen(g); !x) return x;
    if (auto x = leftPanel(g); !x) return x;
    if (auto x = rightPanel(g); !x) return x;
    cs->lastShipStatus = kStatusInternals;
    if (auto x = drawMainCombatScreen(g); !x) return x;
    if (auto x = engine::drawVisibleFieldsOn(e, false); !x) return x;
    e.V.CopyOffToBack();
    return engine::TogglePages(e);
  }();
  tc.superFast = 1;
  return r;
}

Result<void> moveOptionsBackground(Game& g) {
  combatScreen* cs = combatScreenOf(g);
  if (cs == nullptr || !g.e) return {};
  tactical& tc = tcOf(g);
  engine::Engine& e = *g.e;
  // Callers flip orderInfo first, so 1 here means the panel is to close and 0 that it is to open.
  const bool closing = tc.orderInfo == 1;
  const auto backdrop = [&]() -> Result<void> {
    e.V.SetPageBack();
    if (auto r = fullDrawCombatScreen(g); !r) return r;
    if (auto r = drawMainCombatScreen(g); !r) return r;
    if (auto r = drawFakeCombatButtons(g); !r) return r;
    e.V.CopyBackToOff();
    e.V.SetPageOff();
    return {};
  };
  if (closing) {
    if (auto r = backdrop(); !r) return r;
    if (auto r = drawCached(g, 248, kOptionsOpen, 9); !r) return r;
  } else {
    // The backdrop for opening must show the screen without the panel, so orderInfo stands at
    // closed while it is drawn. It is set back before the error is looked at.
    tc.orderInfo = 1;
    auto r = backdrop();
    tc.orderInfo = 0;
    if (!r) return r;
  }
  if (auto r = engine::TogglePages(e); !r) return r;
  int at = closing ? kOptionsOpen : kOptionsClosed;
  const int end = closing ? kOptionsClosed : kOptionsOpen;
  const int step = closing ? kOptionsStep : -kOptionsStep;
  e.f.DisableDrawAllFields();
  while (at != end) {
    // The limit makes the slide end exactly on its goal, which the loop's condition needs, even
    // for a step that does not divide the way.
    at = closing ? std::min(at + step, end) : std::max(at + step, end);
    e.V.SetPageOff();
    if (auto r = drawPictureFrame(g, cs->weaponsBtn, 114, 361, 1 - cs->statusDisplay); !r) return r;
    if (auto r = drawPictureFrame(g, cs->specialsBtn, 187, 361, cs->statusDisplay); !r) return r;
    if (auto r = drawCached(g, 248, at, 9); !r) return r;
    // The order of the values is the order of the rows on the panel, 16 pixels apart. With the
    // panel at 298 the first row lies at 386 and the last at 450.
    const int values[] = {tc.mslImpact, tc.speedx2, cs->legalBoxes, tc.shieldsFlag, cs->gridFlag};
    for (int i = 0; i < 5; ++i)
      if (auto r = drawPictureFrame(g, cs->option, 267, at + 88 + 16 * i, values[i]); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
  }
  if (auto r = addTacticalCombatFields(g); !r) return r;
  assignCombatGrids(g, tc.cur);
  e.f.EnableDrawAllFields();
  return refreshCombatScreenFull(g);
}

Result<void> displayCombatViewShip(Game& g, int r) {
  combatScreen* cs = combatScreenOf(g);
  if (cs == nullptr || !g.e) return {};
  tactical& tc = tcOf(g);
  engine::Engine& e = *g.e;
  viewShip view = viewShipFromRecord(tsp(g, r).bytes());
  if (r == 0) view.driveCur = kViewPlanet;
  cs->scanned = static_cast<std::int16_t>(r);
  e.V.SetPageOff();
  cs->lastShipStatus = 1;
  if (auto x = fullDrawCombatScreen(g); !x) return x;
  if (auto x = leftPanel(g); !x) return x;
  if (auto x = drawMainCombatScreen(g); !x) return x;
  e.V.CopyOffToBack();
  if (auto x = engine::TogglePages(e); !x) return x;
  setViewPointer(g);
  // No cell may offer a target or a move while the ship view is open; assignCombatGrids fills the
  // grid again afterwards.
  for (auto& column : tc.grid) column.fill(kGridFree);
  cs->viewing = true;
  auto shown = detailedViewShipRec(g, view);
  cs->viewing = false;
  if (!shown) return shown;
  if (auto x = addTacticalCombatFields(g); !x) return x;
  assignCombatGrids(g, tc.cur);
  if (auto x = refreshCombatScreenFull(g); !x) return x;
  // The ship view may have left another automatic drawing in place, so the battle view's is set
  // again. It holds g by reference, so g must outlive it.
  e.f.AssignAutoFunction([&g]() { return drawMainCombatScreen(g); }, 1);
  e.f.ActivateAutoFunction();
  return {};
}

}  // namespace starmantle::game
