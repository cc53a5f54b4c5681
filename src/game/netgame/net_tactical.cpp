/*
 * Keeps a tactical battle between two human players identical on two machines. The machine that
 * owns the current ship sends an action with its random state and carries it out, while the other
 * machine takes over that state and replays the action. Both then meet at a barrier. Incoming
 * messages only change the battle record and a small net record (last action, barrier count,
 * initiative flags), which the wait loops watch. Set-up comes first, then the start exchange, then
 * for each ship the hand-over followed by its actions.
 */
#include "game/netgame/net_tactical.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "game/combat/boarding.h"
#include "game/combat/loop.h"
#include "game/combat/move.h"
#include "game/combat/ship_ai.h"
#include "game/combat/tactical.h"
#include "game/combatview/anim.h"
#include "game/combatview/draw.h"
#include "game/combatview/fields.h"
#include "game/combatview/input.h"
#include "game/combatview/screen.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/netgame/net_lost.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kWaitColours = 0x17D879;  // the waiting line's 8 colours
constexpr std::uint32_t kAutoHotKey = 0x178E18;   // the automatic-play field's hot key
constexpr int kWaitingText = 55;                  // "waiting for the opponent"
constexpr int kWaitStyle = 3;
constexpr int kMsgSize = 16;

int me(Game& g) { return g.state->PlayerNum; }

// The range test comes first because callers go on to index the player table with p. A side of -1,
// or one at or above NumPlayers, counts as no player.
bool empirePlayer(Game& g, int p) { return p >= 0 && p < kMaxPlayers && p < g.state->NumPlayers; }

// The machine of player p; a side that is no player has none.
std::optional<std::uint16_t> netTacticalMachineOf(Game& g, int p) {
  if (!empirePlayer(g, p)) return std::nullopt;
  return static_cast<std::uint16_t>(g.state->player(p).NetID);
}

void sendTo(Game& g, int player, int number, ByteSpan payload) {
  const auto to = netTacticalMachineOf(g, player);
  if (!to) {
    logOnce(g,
            fmt::format("netgame: tactical message {} to side {}, which is no player, is not sent",
                        number, player));
    return;
  }
  zelSendMessageStale(g, *to, static_cast<std::uint16_t>(number), payload);
}

// The value travels as two bytes, low byte first, which at16 reads back with its sign: -2 goes out
// as FE FF and returns as -2.
void sendValue(Game& g, int player, int number, int value) {
  const std::array<std::uint8_t, 2> b{static_cast<std::uint8_t>(value & 0xFF),
                                      static_cast<std::uint8_t>((value >> 8) & 0xFF)};
  sendTo(g, player, number, b);
}

std::int16_t at16(std::span<const std::uint8_t> b, int off) {
  return static_cast<std::int16_t>(b[u(off)] | b[u(off + 1)] << 8);
}

// Screen work inside a wait: a failure unwinds the game thread.
void must(const Result<void>& r) {
  if (!r) raiseRunError(r.error());
}

// False when the game runs without an engine or a battle screen. Callers that draw test this
// first, since the drawing code dereferences g.e.
bool netTacticalShown(Game& g) { return g.e && tacticalOf(g).scr && combatScreenOf(g) != nullptr; }

// One frame of a wait on the battle screen: the battle and the waiting line.
void drawWaiting(Game& g) {
  engine::Engine& e = *g.e;
  engine::MarkTime(e);
  e.V.SetPageOff();
  must(drawMainCombatScreen(g));
  auto text = rulTextMax(g, kWaitingText, 80);
  if (!text) raiseRunError(text.error());
  font::Printer& p = e.text->P;
  font::Colors c{};
  const auto b = g.exe->bytes(kWaitColours, c.size());
  std::copy(b.begin(), b.end(), c.begin());
  p.SetStyleShadow(kWaitStyle, c, 0);
  must(e.text->Print(20, 8, *text));
  must(engine::TogglePages(e));
  must(engine::ReleaseTime(e, 1));
}

std::int64_t poll(Game& g) {
  if (!g.e) return 0;
  auto in = engine::getInput(*g.e);
  if (!in) raiseRunError(in.error());
  return *in;
}

// An entry of -1 marks the place in the turn order as used up; a curPtr outside the order changes
// nothing.
void finishPlace(tactical& tc) {
  if (tc.curPtr >= 0 && tc.curPtr < kTurnOrder) tc.order[u(tc.curPtr)] = -1;
}

// 10015: the current ship's marines board the target.
std::int16_t board(Game& g, int target, int troops, int kind) {
  tactical& tc = tacticalOf(g);
  tship t = tsp(g, tc.cur);
  // The arguments come from the other machine, so they are checked before target selects a ship
  // record and before troops is subtracted from the marines aboard.
  const bool ok = target >= 0 && target < tc.n && (kind == 1 || kind == 2) && troops >= 0 &&
                  troops <= t.u8(tsMarines);
  if (!ok) {
    logOnce(g, fmt::format("a network boarding out of range is refused: target {}, {} marines, "
                           "kind {}",
                           target, troops, kind));
    return 0;
  }
  // Boarding changes device state 1 to 2 and 4 to 6. The drawing comes first, while the record
  // still holds the old state.
  const int cloak = t.u8(tsDeviceState);
  if (cloak == 1 || cloak == 4) {
    if (netTacticalShown(g) && tc.onScreen == 1 && tc.superFast == 0)
      drawCloak(g, tc.cur, cloak == 1 ? 2 : 5);
    t.set8(tsDeviceState, cloak == 1 ? 2 : 6);
  }
  t.set8(tsTurnFlags, t.u8(tsTurnFlags) | kSentMarines);
  // The party leaves the ship before the fight is resolved. In a raid the count left in back is
  // added again afterwards: with 10 marines and 3 sent the ship holds 7, and if back ends as 2 it
  // holds 9. A capture returns none here.
  t.set8(tsMarines, t.u8(tsMarines) - troops);
  if (kind == 1) {
    std::int16_t back = static_cast<std::int16_t>(troops);
    resolveRaid(g, tc.cur, target, back);
    t.set8(tsMarines, t.u8(tsMarines) + back);
  } else {
    const tship b = tsp(g, target);
    resolveCapture(g, tc.cur, target, troops, 20 * b.u8(tsGridX), 20 * b.u8(tsGridY));
  }
  return 0;
}

}  // namespace

int tacOpponent(Game& g) {
  const tactical& tc = tacticalOf(g);
  return tc.att == me(g) ? tc.def : tc.att;
}

// Needs att and def already set. The battle is networked only if both sides are human players in
// game type 2 or 3.
void tacticalNetSetup(Game& g) {
  tactical& tc = tacticalOf(g);
  const auto human = [&g](int p) {
    return empirePlayer(g, p) && g.state->player(p).Objective == 100;
  };
  tc.netFlag = (g.gameType == 2 || g.gameType == 3) && human(tc.att) && human(tc.def) ? 1 : 0;
  netTacState& nt = net(g).netTac;
  nt.live = tc.netFlag != 0;
  // An initiative order that came before this record existed is applied now. The pending flag is
  // cleared even if the battle is not networked, so it serves one battle at most.
  if (nt.live && nt.initPending) {
    tc.initOrder = 1;
    g.combatInit = 1;
  }
  nt.initPending = false;
}

// One machine asking for initiative order is enough for both: if they hold 1 and 0, the second
// receives 1 and adopts it, while the first ignores the 0. The value is sent ahead of the barrier
// message so that it is settled when the wait ends.
void tacticalNetStart(Game& g) {
  tactical& tc = tacticalOf(g);
  netTacState& nt = net(g).netTac;
  if (tc.netFlag != 0) {
    nt.msg.fill(0);
    sendValue(g, tacOpponent(g), kTacInitOrderMessage, tc.initOrder);
    waitUntilNetOpponentFinished(g, 0);
  }
  // The opponent's initiative order has come before its barrier message;
  // one arriving from now on is the next battle's.
  nt.live = false;
}

void sendTacticalCombatMessage(Game& g, int player, int code, int a, int b, int c) {
  const tactical& tc = tacticalOf(g);
  std::array<std::uint8_t, kMsgSize> m{};
  const auto put16 = [&m](int off, int v) {
    m[u(off)] = static_cast<std::uint8_t>(v & 0xFF);
    m[u(off + 1)] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  };
  put16(0, tc.curX);
  put16(2, tc.curY);
  // Must be read before the sender's action draws any random number, or the replay would start
  // from a later state. It is split into 16-bit halves: 0x00012345 is sent as 0x2345 and 0x0001.
  const std::uint32_t r = g.state->Random.Get();
  put16(4, static_cast<int>(r & 0xFFFF));
  put16(6, static_cast<int>(r >> 16));
  put16(8, code);
  put16(10, a);
  put16(12, b);
  put16(14, c);
  sendTo(g, player, kTacActionMessage, m);
}

// On the machine that replays, nextShipNet has set netDest to its own player, so a replayed action
// is not sent back.
void tacSend(Game& g, int code, int a, int b, int c) {
  const tactical& tc = tacticalOf(g);
  if (tc.netFlag != 0 && tc.netDest != me(g))
    sendTacticalCombatMessage(g, tc.netDest, code, a, b, c);
}

bool tacRemote(Game& g) {
  const tactical& tc = tacticalOf(g);
  return tc.netFlag != 0 && tsp(g, tc.cur).u8(tsOwner) != me(g);
}

// Run on both machines for each new current ship: the side that does not own it becomes the
// destination of actions. The owner sends its missile setting before the barrier; the receiver
// saves its own value and uses the sent one until tacticalNetTurnEnd restores it.
void nextShipNet(Game& g) {
  tactical& tc = tacticalOf(g);
  if (tc.netFlag == 0) return;
  const int side = tsp(g, tc.cur).u8(tsOwner);
  tc.netDest = side == tc.att ? tc.def : tc.att;
  if (side == me(g)) {
    tc.mslImpact = tc.savedMslWarning;
    sendValue(g, tacOpponent(g), kTacMissileImpactMessage, tc.mslImpact);
  }
  waitUntilNetOpponentFinished(g, 1);
}

void tacticalNetTurnEnd(Game& g, int side) {
  tactical& tc = tacticalOf(g);
  if (tc.netFlag == 0) return;
  if (side != me(g)) tc.mslImpact = tc.savedMslImpact;
  waitUntilNetOpponentFinished(g, 1);
}

// done is a counter because the opponent may arrive first. Its message has then already raised
// done to 1, the loop is skipped, and the decrement uses up that one arrival. The payload is not
// read by the receiver.
void waitUntilNetOpponentFinished(Game& g, int redraw) {
  if (tacticalOf(g).netFlag == 0) return;
  netTacState& nt = net(g).netTac;
  const int opponent = tacOpponent(g);
  sendValue(g, opponent, kTacBarrierMessage, opponent);
  while (nt.done == 0) {
    netLostOpponent(g, opponent);
    if (redraw != 0 && netTacticalShown(g)) {
      drawWaiting(g);
    } else {
      must(netWait(g));
    }
    poll(g);
  }
  --nt.done;
}

std::int16_t performTacticalAction(Game& g, int code, int a, int b, int c) {
  tactical& tc = tacticalOf(g);
  switch (code) {
    case 10002:
    case 10003:
      return 0;
    case kTacDone:
      // The sender marks its ship done; here it only leaves the order.
      if (!tacActionValid(g, code, a, b, c)) return 0;
      finishPlace(tc);
      return nextShipFrom(g, false);
    case kTacMissileWarning: {
      const std::int16_t r = tacticalReplayAction(g, code, a, b, c);
      if (netTacticalShown(g)) {
        must(addTacticalCombatFields(g));
        assignCombatGrids(g, tc.cur);
      }
      return r;
    }
    case kTacAutoCombat:
      if (netTacticalShown(g)) {
        engine::Engine& e = *g.e;
        engine::ClearFields(e);
        // The hidden field covers the whole screen, and its id is kept so that netTacticalReplay
        // can recognise the input and toggle automatic combat while waiting.
        auto id = engine::AddHiddenField(e, 0, 0, 639, 479, g.exe->cstring(kAutoHotKey), 0);
        if (!id) raiseRunError(id.error());
        combatScreenOf(g)->autoField = *id;
      }
      return tacticalReplayAction(g, code, a, b, c);
    case kTacChooseShip:
      // With initiative order in force, a request to choose a ship is ignored.
      if (tc.initOrder != 0) return 0;
      return tacticalReplayAction(g, code, a, b, c);
    case kTacBoard:
      if (!tacActionValid(g, code, a, b, c)) return 0;
      return board(g, a, b, c);
    default:
      return tacticalReplayAction(g, code, a, b, c);
  }
}

int netTacticalReplay(Game& g, int) {
  netTacState& nt = net(g).netTac;
  const int opponent = tacOpponent(g);
  // choice holds the code of the action received, and 0 means none has come. Each pass checks for
  // a lost opponent, so the wait cannot outlast the connection.
  while (nt.choice == 0) {
    netLostOpponent(g, opponent);
    if (g.e) engine::MarkTime(*g.e);
    const std::int64_t in = poll(g);
    if (netTacticalShown(g)) {
      const std::int64_t autoField = combatScreenOf(g)->autoField;
      if (autoField > 0 && in == autoField) toggleAutoCombatFlags(g);
      g.e->V.SetPageOff();
      must(drawMainCombatScreen(g));
      must(engine::TogglePages(*g.e));
    } else {
      must(netWait(g));
    }
    poll(g);
    if (g.e) must(engine::ReleaseTime(*g.e, 1));
  }
  const std::array<std::uint8_t, kMsgSize> m = nt.msg;
  if (netTacticalShown(g)) must(snapCenterCombatScreen(g, at16(m, 0) + 16, at16(m, 2) + 9));
  // Must precede the action so that both machines draw the same numbers. The casts to 16 bits
  // unsigned stop a low half such as 0x8000, read as -32768, from filling the upper half with
  // ones.
  g.state->Random.Set(static_cast<std::uint32_t>(static_cast<std::uint16_t>(at16(m, 4))) |
                      static_cast<std::uint32_t>(static_cast<std::uint16_t>(at16(m, 6))) << 16);
  nt.msg.fill(0);
  const std::int16_t result =
      performTacticalAction(g, at16(m, 8), at16(m, 10), at16(m, 12), at16(m, 14));
  // Cleared before the barrier, because passing it lets the opponent send its next action;
  // clearing afterwards could wipe that one out.
  nt.choice = 0;
  waitUntilNetOpponentFinished(g, 1);
  return result;
}

void tacticalCombatReceiveMessage(Game& g, int, std::uint16_t, int number, ByteSpan payload) {
  netGame& n = net(g);
  netTacState& nt = n.netTac;
  // Short payloads read as zeros.
  std::array<std::uint8_t, kMsgSize * 2> p{};
  std::copy_n(payload.begin(), std::min(payload.size(), p.size()), p.begin());
  const std::int16_t v = at16(p, 0);
  // Messages can arrive before a battle record exists, so the cases that touch the record test for
  // null.
  tactical* tc = g.tc.get();
  switch (number) {
    case kTacActionMessage:
      std::copy_n(p.begin(), kMsgSize, nt.msg.begin());
      nt.choice = at16(p, 8);
      break;
    case kTacAutoOffMessage:
      if (tc == nullptr || (v != 0 && v != 1)) break;
      (v == 1 ? tc->autoDef : tc->autoAtt) = 0;
      if (tsp(g, tc->cur).u8(tsOwner) == (v == 1 ? tc->def : tc->att)) tc->autoCombat = 0;
      break;
    case kTacMissileImpactMessage:
      if (tc == nullptr) break;
      tc->savedMslImpact = tc->mslImpact;
      tc->mslImpact = v;
      break;
    case kTacBarrierMessage:
      ++nt.done;
      break;
    case kTacInitOrderMessage:
      if (v != 1) break;
      g.combatInit = 1;
      // While set-up is open the order goes straight into the battle; otherwise it is held for the
      // next tacticalNetSetup.
      if (nt.live && tc != nullptr)
        tc->initOrder = 1;
      else
        nt.initPending = true;
      break;
    default:
      break;
  }
}

}  // namespace starmantle::game
