// The battle phase of a network turn on every machine: the participant
// loop follows this machine's network state value from 14 to 34 and does
// what the turn host's messages ask (choose a target, fight a battle, show
// a result fought elsewhere, answer the dragon), and the relation changes
// and monster events of the turn go to the turn host.
#include "game/netgame/battle_phase.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/index.h"
#include "engine/engine.h"
#include "game/colony/services.h"
#include "game/combat/battle.h"
#include "game/combat/record.h"
#include "game/core/cformat.h"
#include "game/core/cinematics.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/diplomacy/services.h"
#include "game/galaxy/dragon.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "game/galaxy/vorevu.h"
#include "game/netgame/battle_driver.h"
#include "game/netgame/battle_records.h"
#include "game/netgame/net_lost.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/net_turn.h"
#include "game/netgame/services.h"
#include "game/report/services.h"
#include "game/turn/services.h"
#include "game/turn/turn_move.h"
#include "game/turn/turn_rebellion.h"

namespace starmantle::game {
namespace {

constexpr std::uint8_t kHuman = 100;
constexpr int kBattleSound = 51;
constexpr int kOutpostText = 66, kMindText = 67, kAttackedText = 68;
constexpr std::uint8_t kAmoeba = 10;

// Sides below zero or from kMaxPlayers up have no entry in Players, so this test has to come
// before any indexing by side.
bool isEmpire(int side) { return side >= 0 && side < kMaxPlayers; }
bool isHuman(Game& g, int side) {
  return isEmpire(side) && g.state->Players[u(side)].Objective == kHuman;
}
std::uint16_t member(std::int16_t id) { return static_cast<std::uint16_t>(id); }
// A side that is not an empire gives -1, which becomes machine number 65535 in the unsigned
// result, as does an empire whose NetID is -1.
std::uint16_t battlePhaseMachineOf(Game& g, int player) {
  return member(isEmpire(player) ? g.state->Players[u(player)].NetID : std::int16_t{-1});
}
std::uint16_t turnHost(Game& g) { return member(net(g).turnHostID()); }

void zelUpdate(Game& g) {
  if (g.e) engine::ZelUpdate(*g.e);
}
bool soundOn(Game& g) { return g.settings.Data[17] != 0; }

// Turns a failed Result into a raised run error, for the places that have no Result to return or
// that must unwind out of a wait.
void raiseIf(const Result<void>& r) {
  if (!r) raiseRunError(r.error());
}

// One wait step of the network game; its failure unwinds.
void waitStep(Game& g) { raiseIf(netWait(g)); }

// Reads a little-endian signed value: bytes FF FF give -1. There is no bounds check here, so the
// popups test the record's size before they call it.
std::int16_t at16(ByteSpan b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

// Text of at most n bytes from at, up to the first zero.
std::string textAt(ByteSpan b, std::size_t at, std::size_t n) {
  std::string s;
  for (std::size_t i = at; i < std::min(b.size(), at + n) && b[i] != 0; ++i)
    s.push_back(static_cast<char>(b[i]));
  return s;
}

Result<void> reportBox(Game& g, int n) {
  auto text = netReportString(g, n);
  if (!text) return fail(text.error());
  return doTextBox(g, std::nullopt, *text, 0);
}

// A result made from the own combat record, for a battle whose record goes
// to the defender.
combatResult headedResult(Game& g) {
  // The head is copied byte for byte from the own combat record, so the battle's sides and planet
  // must already be set in that record when this is called.
  combatResult r;
  combatRec own = ownRec(g);
  std::copy_n(own.data(), r.head.size(), r.head.begin());
  r.planet = own.targetPlanet();
  r.hasHead = true;
  return r;
}

// The target choice of state 16; the error of drawing ends the loop.
Result<void> chooseTarget(Game& g, int star, int me) {
  State& s = *g.state;
  netGame& n = net(g);
  if (g.e) {
    engine::Engine& e = *g.e;
    e.f.AssignAutoFunction([] { return Result<void>{}; }, 1);
    e.V.SetPageOff();
    g.ms->dontDrawToBack = true;
    if (auto r = drawMiniMainScreen(g); !r) return r;
    e.V.CopyOffToBack();
    g.fullDrawScreen = true;
    if (soundOn(g)) zelPlaySound(g, kBattleSound);
  }
  // The choice is made even without an engine; only the drawing around it depends on g.e.
  const combatTarget t = getLocalHumanTarget(g, star, me);
  combatRec own = ownRec(g);
  own.targetSide() = static_cast<std::int16_t>(t.side);
  const Colony* c = t.colony >= 0 ? s.colonyAt(t.colony) : nullptr;
  own.targetPlanet() = c ? c->Planet : std::int16_t{-1};
  if (g.e) {
    if (auto r = loadNetNextTurnScreen(g, false); !r) return r;
  }
  n.netState() = kBattlePicked;
  // A chosen colony decides the defender by its owner, whatever side was returned with it. Without
  // a colony the side itself defends, and targetPlanet stays -1.
  int defender = c ? c->Owner : t.side;
  // Only a choice with neither side nor colony is a refusal. The state set just above is then
  // replaced by idle, and the message carries -1 in all three values, so the turn host still gets
  // an answer.
  if (t.side == -1 && !c) {
    defender = -1;
    n.netState() = kBattleIdle;
  }
  own.defender() = static_cast<std::int16_t>(defender);
  // The order of side, planet and defender is the layout of message 17, so the reader on the turn
  // host has to change together with it.
  netWriter w;
  w.i16(own.targetSide());
  w.i16(own.targetPlanet());
  w.i16(defender);
  zelSendMessageStale(g, turnHost(g), 17, w.b);
  return {};
}

// The battles of states 20 and 24: fought here with the own record as the
// result's head; the record goes to the defender.
void attackHuman(Game& g, int star, int me) {
  netGame& n = net(g);
  combatRec own = ownRec(g);
  // The record is a view of shared state, and messages are handled during the battle and the wait.
  // These copies keep the final report about the battle that was started.
  const int defender = own.defender();
  const int side = own.targetSide(), planet = own.targetPlanet();
  combatResult res = headedResult(g);
  const int code = netDo1Combat(g, star, me, side, planet, &res, 0);
  const resultRecord rec = resultBytes(res);
  // The defender's machine sits in state kBattleDefendHuman until this record arrives, then shows
  // its popups and answers with message 25. The wait that follows ends when this machine is idle
  // or the defender is marked as dropped; the mask keeps that index between 0 and 7.
  zelSendMessageStale(g, battlePhaseMachineOf(g, defender), 24, rec.bytes, rec.stale);
  while (n.netState() != kBattleIdle && !n.dropped[u(defender & 7)]) waitStep(g);
  // The results go out only after the wait, so they are not sent while a defender who is still
  // connected is looking at the popups.
  sendBattleResults(g, star, me, defender, side, planet, code);
}

// A battle against a side that is not a human player, fought here: the
// machine is idle again and reports it; a defender shows the next-turn
// screen first, whose failure ends the loop.
Result<void> fightOther(Game& g, int star, int attacker, int defender, bool redraw) {
  combatRec own = ownRec(g);
  const int side = own.targetSide(), planet = own.targetPlanet();
  const int code = netDo1Combat(g, star, attacker, side, planet, nullptr, 0);
  net(g).netState() = kBattleIdle;
  if (redraw) {
    if (auto r = loadNetNextTurnScreen(g, true); !r) return r;
  }
  sendBattleResults(g, star, attacker, defender, side, planet, code);
  return {};
}

}  // namespace

void waitChunks(Game& g) {
  netGame& n = net(g);
  // The restart is looked at only while chunks are outstanding. When all of them are in, or none
  // are due, the function returns at once even if a restart is pending.
  while (n.chunksIn() < n.chunksDue()) {
    if (n.restart) throw netRestartTurn{};
    waitStep(g);
  }
}

std::int8_t netDo1Combat(Game& g, int star, int attacker, int targetSide, int targetPlanet,
                         combatResult* result, int flag) {
  netGame& n = net(g);
  // The throw comes before the guard object exists, so a refused nested call does not itself clear
  // the flag of the battle already running.
  if (n.inBattle) throw Fatal("nested combat detected");
  n.inBattle = true;
  struct clear {
    netGame& n;
    // Runs on exceptions too, so a battle that is unwound by a lost connection or a restart does
    // not block the next one.
    ~clear() { n.inBattle = false; }
  } scope{n};
  return do1Combat(g, star, attacker, targetSide, targetPlanet, result, flag != 0);
}

Result<void> clientCombatLoop(Game& g) {
  State& s = *g.state;
  netGame& n = net(g);
  // The table lives on this stack frame and g.asked points into it, so the pointer is valid only
  // while the loop runs.
  askedTable asked{};
  g.asked = &asked;
  // The popups ignore a record shorter than kResultRecordSize, so the buffer gets its full size
  // before any result can arrive. Zeroes mean nothing to show in bombResultsPopups.
  n.resBuf.assign(kResultRecordSize, 0);
  struct drop {
    Game& g;
    ~drop() {
      // Done on every way out, including exceptions; otherwise g.asked would point at a table that
      // is gone.
      net(g).resBuf.clear();
      g.asked = nullptr;
    }
  } scope{g};
  auto dropRecv = [&n] {
    n.recv.clear();
    n.chunksDue() = 0;
  };
  auto received = [&n] {
    // The announced byte count is cut to the buffer's real size, so a count that is too large
    // cannot make the decoders read past the end.
    return ByteSpan(n.recv).first(std::min<std::size_t>(n.recvBytes(), n.recv.size()));
  };
  while (n.netState() >= kBattleIdle && n.netState() < kBattleOver) {
    zelUpdate(g);
    if (auto r = chatBoxInputLoop(g); !r) return r;
    zelUpdate(g);
    // The state is read once per pass, after the input loop, because messages can change it there.
    // The case below acts on this value, and whatever state it leaves is picked up by the next
    // pass.
    const int value = n.netState();
    // An idle machine, or one waiting for an answer, only keeps the input loop and the screen
    // going.
    if (value < kBattleChunkedPick || value > kBattleChunkedResults) continue;
    combatRec own = ownRec(g);
    const int star = own.star();
    const int me = s.PlayerNum;
    switch (value) {
      case kBattleChunkedPick:
        // The chunks must all be in before decoding, and the buffer is dropped only afterwards,
        // because the decoder reads straight from it. This case sets no state itself.
        waitChunks(g);
        decodePickTargetInfo(g, received());
        dropRecv();
        break;
      case kBattlePicking:
        if (auto r = chooseTarget(g, star, me); !r) return r;
        break;
      case kBattleChunkedTarget:
        waitChunks(g);
        decodeYouAreTargetInfo(g, received());
        dropRecv();
        break;
      case kBattleAttacked:
        // Nothing is fought yet; the next pass starts the battle. The attacker decides the kind: a
        // human fights it from another machine, while against any other side it is fought here
        // alone.
        n.netState() = isHuman(g, own.attacker()) ? kBattleDefendHuman : kBattleDefendOther;
        if (g.e && soundOn(g)) zelPlaySound(g, kBattleSound);
        break;
      case kBattleAttackHuman:
        attackHuman(g, star, me);
        break;
      case kBattleDefendHuman: {
        const int attacker = own.attacker();
        const int side = own.targetSide(), planet = own.targetPlanet();
        // Both machines run this battle with the same star, attacker, side and planet. The
        // defender passes no result, since the record comes from the attacker's machine.
        const int code = netDo1Combat(g, star, attacker, side, planet, nullptr, 0);
        // The attacker's record may have arrived while the battle was still running here. Setting
        // idle regardless would lose that state, and the wait below would not end.
        if (n.netState() != kBattleResultIn) n.netState() = kBattleIdle;
        while (n.netState() != kBattleResultIn) {
          // Checked on each round of the wait, because a lost attacker would never send the
          // record.
          netLostOpponent(g, attacker);
          waitStep(g);
        }
        raiseIf(bombResultsPopups(g, n.resBuf));
        // Sent after the popups, as the attacker's machine is waiting in attackHuman for the
        // defender to finish.
        zelSendMessageStale(g, battlePhaseMachineOf(g, attacker), 25, {});
        n.netState() = kBattleIdle;
        sendBattleResults(g, star, attacker, me, side, planet, code);
        break;
      }
      case kBattleAttackOther:
        if (auto r = fightOther(g, star, me, own.defender(), false); !r) return r;
        break;
      case kBattleDefendOther:
        if (auto r = fightOther(g, star, own.attacker(), me, g.e != nullptr); !r) return r;
        break;
      case kBattleStrategic: {
        const int defender = own.defender();
        const int side = own.targetSide(), planet = own.targetPlanet();
        combatResult res = headedResult(g);
        const int code = netDo1Combat(g, star, me, side, planet, &res, 0);
        if (g.e) {
          if (auto r = loadNetNextTurnScreen(g, true); !r) return r;
        }
        // Only a human defender has a machine that shows the result; for a computer empire or a
        // monster no record is sent.
        if (isHuman(g, defender)) {
          const resultRecord rec = resultBytes(res);
          zelSendMessageStale(g, battlePhaseMachineOf(g, defender), 22, rec.bytes, rec.stale);
        }
        n.netState() = kBattleIdle;
        sendBattleResults(g, star, me, defender, side, planet, code);
        break;
      }
      case kBattleShowResult:
        // Without an engine both popups return at once with success, so such a machine still
        // becomes idle and answers the turn host with message 23.
        raiseIf(strategicResultsPopup(g, n.resBuf));
        raiseIf(bombResultsPopups(g, n.resBuf));
        if (g.e) {
          if (auto r = loadNetNextTurnScreen(g, false); !r) return r;
        }
        n.netState() = kBattleIdle;
        zelSendMessageStale(g, turnHost(g), 23, {});
        break;
      case kBattleDragonOffer: {
        const int to = dragonNewStarPopup(g, me, star);
        if (g.e) {
          if (auto r = loadNetNextTurnScreen(g, false); !r) return r;
        }
        // -1 means that no bribe is paid, and message 36 has no body. Any other value is the star
        // the dragon is sent to, which travels in message 37.
        if (to == -1) {
          n.netState() = kBattleNoBribe;
          zelSendMessageStale(g, turnHost(g), 36, {});
        } else {
          n.netState() = kBattleIdle;
          netWriter w;
          w.i32(to);
          zelSendMessageStale(g, turnHost(g), 37, w.b);
        }
        break;
      }
      case kBattleChunkedResults: {
        waitChunks(g);
        // The chunks come from the side given leave to send them.
        int sender = -1;
        // If no side has been granted leave, sender stays -1 and is passed on like that; if
        // several had it, the highest index would win.
        for (int p = 0; p < kMaxPlayers; ++p)
          if (sideRec(g, p).state() == kBattleLongGranted) sender = p;
        decodeBattleResults(g, sender, received());
        // The buffer must be emptied as well as the state reset: someStarPlayerIsBusy counts a
        // reception still in recv as a busy host and would keep its stars waiting.
        dropRecv();
        n.netState() = kBattleIdle;
        break;
      }
      default:
        break;
    }
  }
  zelUpdate(g);
  return {};
}

std::int16_t feskNetTactical(Game& g, int attacker, int defender,
                             std::span<const std::int16_t> attackers,
                             std::span<const std::int16_t> defenders, std::int64_t place) {
  const int me = g.state->PlayerNum;
  const int opponent = attacker == me ? defender : attacker;
  // A reference, so that the waits see changes made while messages are handled. Zero holds the
  // start of the battle, and 1 holds its end.
  std::uint8_t& flag = tacticalStartFlag(g);
  zelSendMessageStale(g, battlePhaseMachineOf(g, opponent), 64, {});
  while (flag == 0) waitStep(g);
  // The place packs three things into one number: the star, the colony and, in bit 32, a yes-or-no
  // option for the battle.
  const std::int16_t r = tacticalCombat(g, attackers, defenders, placeStar(place),
                                        placeColony(place), ((place >> 32) & 1) != 0);
  zelSendMessageStale(g, battlePhaseMachineOf(g, opponent), 65, {});
  while (flag == 1) waitStep(g);
  // Back to zero so that the next battle waits for its opponent again.
  flag = 0;
  return r;
}

Result<void> netAttackedMessage(Game& g, int star, int attacker, int planet) {
  std::string place;
  // A planet is named if there is one, otherwise the star. An unknown star leaves the place empty
  // and the message is still shown.
  if (planet != -1) {
    place = planetName(g, planet);
  } else if (const Star* st = g.state->starAt(star)) {
    for (const auto c : st->Name) {
      if (c == 0) break;
      place.push_back(static_cast<char>(c));
    }
  }
  auto format = netReportString(g, kAttackedText);
  if (!format) return fail(format.error());
  // The arguments fill the format in order, so the text needs the attacker's name before the
  // place.
  const std::string text = cSprintf(cFormat(*format), {playerNameOf(g, attacker), place});
  return doTextBox(g, std::nullopt, text, 0);
}

Result<void> strategicResultsPopup(Game& g, ByteSpan record) {
  if (!g.e || record.size() < kResultRecordSize) return {};
  if (soundOn(g)) zelPlaySound(g, kBattleSound);
  updateShipIconsInBetweenTurns(g);
  // The title takes up to 100 bytes from 641 and the text up to 1000 from 741. They end just
  // before byte 1741, the mind-control mark read in bombResultsPopups.
  if (auto r = doTextBox(g, textAt(record, 641, 100), textAt(record, 741, 1000), 0); !r) return r;
  const int count = at16(record, 639);
  if (count != 0) {
    if (auto r = playTakeKyrseFlic(g); !r) return r;
    g.vorevuTechs.clear();
    // The ids fill bytes 631 to 638, four of two bytes each, directly before the count at 639. The
    // clamp keeps a larger count from reading the count and title as ids; a negative one adds
    // none.
    for (int k = 0; k < std::clamp(count, 0, 4); ++k)
      g.vorevuTechs.push_back(at16(record, 631 + 2 * u(k)));
    if (auto r = rescuedVorevuPopup(g); !r) return r;
  }
  return loadNetNextTurnScreen(g, false);
}

Result<void> bombResultsPopups(Game& g, ByteSpan record) {
  if (!g.e || record.size() < kResultRecordSize) return {};
  State& s = *g.state;
  // The three outcomes exclude each other and the first one set wins: a lost outpost, a destroyed
  // planet, then an ordinary bombing.
  if (record[12] != 0) {
    if (auto r = reportBox(g, kOutpostText); !r) return r;
  } else if (record[630] != 0) {
    if (auto r = playPlanetaryDestructionFlic(g); !r) return r;
    g.messedUpFleetPalette = true;
  } else if (record[80] != 0) {
    bombHits h;
    h.Attacker = static_cast<std::int8_t>(record[15]);
    h.Colony = record[16];
    h.Kind = record[17];
    h.Hits = at16(record, 18);
    h.Accident = record[20];
    h.BioHits = at16(record, 21);
    h.MarinesKilled = at16(record, 23);
    h.ArmorKilled = at16(record, 25);
    h.PopKilled = at16(record, 27);
    std::copy_n(record.begin() + 29, h.Destroyed.size(), h.Destroyed.begin());
    h.BioPopKilled = at16(record, 78);
    h.Hit = record[80];
    h.Emptied = record[81];
    h.Production = at16(record, 82);
    // The amoeba's film comes before the bombing screen and does not replace it.
    if (h.Kind == kAmoeba) {
      if (auto r = playAmoebaFlic(g); !r) return r;
    }
    colonyBombingScreen(g, h);
  }
  if (at16(record, 100) != 0) {
    // The replay runs on the game's own random source. The source is saved here and put back on
    // each path, so that watching a replay does not change later draws on this machine.
    const random::Source kept = s.Random;
    combatResult res;
    bool parsed = true;
    // The two forms start at 88 and 143, and the seed follows at 198. After one form fails to
    // read, the other is not tried.
    for (int k = 0; k < 2; ++k)
      parsed = parsed && parseGroundForce(record.subspan(88 + 55 * u(k), groundForce::kFormSize),
                                          res.invasion[u(k)]);
    // Least significant byte first: 1, 2, 0, 0 gives 513. The top byte is made unsigned before the
    // shift because 128 or more would not fit a signed int.
    res.seed = static_cast<std::uint32_t>(record[198] | record[199] << 8 | record[200] << 16 |
                                          static_cast<std::uint32_t>(record[201]) << 24);
    const int planet = at16(record, 4);
    // The planet number comes from a received record, so it is checked before it is used as an
    // index; outside the range the replay gets colony -1.
    const int colony = planet >= 0 && planet < kMaxPlanets ? s.Planets[u(planet)].Colony : -1;
    if (!parsed) {
      logOnce(g, "netgame: a result record's ground forces do not read; no replay");
    } else {
      auto r = groundBattleReplay(g, res, colony);
      if (r) r = loadNetNextTurnScreen(g, true);
      // Restored before the error check, so a failed replay also leaves the random source as it
      // was.
      s.Random = kept;
      if (!r) return r;
    }
    s.Random = kept;
  }
  // Independent of the cases above: it can follow a bombing or an invasion, and also a replay that
  // was skipped.
  if (record[1741] != 0) return reportBox(g, kMindText);
  return {};
}

void feskChangeRelations(Game& g, int amount, int actor, int receiver, int reason, int star,
                         int value) {
  // In game types 2 and 3 the change is not applied here but sent to the turn host; in other games
  // it takes effect at once.
  if (g.gameType != 2 && g.gameType != 3) {
    changeRelations(g, amount, actor, receiver, reason, star, value);
    return;
  }
  netWriter w;
  // Six 16-bit values in parameter order make up message 67, so its reader must take them in the
  // same order and width.
  for (const int v : {amount, actor, receiver, reason, star, value}) w.i16(v);
  zelSendMessageStale(g, turnHost(g), 67, w.b);
}

void feskEventMonsterUpdate(Game& g, int kind, int star, int player) {
  if (g.gameType != 2 && g.gameType != 3) {
    eventMonsterUpdate(*g.state, kind, star, player);
    return;
  }
  netWriter w;
  // Unlike the relation change, these three values are sent as 32-bit numbers.
  for (const int v : {kind, star, player}) w.i32(v);
  zelSendMessageStale(g, turnHost(g), 60, w.b);
}

}  // namespace starmantle::game
