// Lost players and drop-outs: a machine that leaves (its player quits or
// surrenders) or whose link breaks. The drop policy decides whether the
// game ends or the empire goes to the computer on every machine; a loss
// repairs the election, the collection of orders, the battles and the talks
// it interrupted, and a lost turn host makes the turn start over.
#include <fmt/format.h>

#include <algorithm>

#include "base/index.h"
#include "engine/engine.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/diplomacy/audience_record.h"
#include "game/netgame/desync_check.h"
#include "game/netgame/net_diplomacy.h"
#include "game/netgame/net_lost.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_record.h"
#include "game/netgame/net_resume.h"
#include "game/netgame/net_turn.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/online/record.h"
#include "game/remote/services.h"
#include "host/system.h"
#include "lobby/network.h"
#include "netplay/errors.h"
#include "netplay/frame.h"
#include "save/pack.h"
#include "save/records.h"

namespace starmantle::game {
namespace {

// Turns the loss of a machine into one of three outcomes: the game ends, it goes back to the
// turn's start, or the computer takes the empire. netCheckLost polls the endpoint and chooses; for
// a takeover one machine broadcasts an 0xFE00 frame, which netPortFrame holds back until its own
// endpoint has also lost the member. Sending and receiving both finish in decodeDropOutTail, where
// a nonzero n.dropping marks a loss, as opposed to a player who left by himself, and brings in
// netLostFixups. The endings do not return to their caller.
constexpr std::size_t kPlayerSize = save::packedSize<Player>();
// The star part has room for kMaxStars entries whatever NumStars is, so a full record has one
// fixed size.
constexpr std::size_t kDropOutSize = kPlayerSize + kMaxStars;
constexpr std::size_t kPeerTextMax = 200;

// A count outside 0 to kMaxPlayers is cut to that range, which keeps the loops over Players inside
// the array.
int netLostPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }
std::uint16_t netLostMember(std::int16_t id) { return static_cast<std::uint16_t>(id); }

// The player whose machine has the member id; -1.
int playerOfMember(Game& g, std::uint16_t id) {
  // NetID -1 means no machine and is tested before the cast to unsigned; otherwise it would match
  // member 65535.
  const State& s = *g.state;
  for (int p = 0; p < netLostPlayers(s); ++p)
    if (s.Players[u(p)].NetID != -1 && netLostMember(s.Players[u(p)].NetID) == id) return p;
  return -1;
}

bool netLostOnTurnHost(Game& g) { return net(g).turnHostID() == net(g).ownID(); }

std::string linkText(Game& g, const char* format) {
  const std::string& c = net(g).creator;
  return fmt::format(fmt::runtime(format), c.empty() ? "the game's creator" : c);
}

// A started game goes back to its turn's start and waits for a lost
// player; before the first start-of-turn image there is nothing to go
// back to.
bool resumeApplies(Game& g) {
  netGame& n = net(g);
  return n.inGame && !n.resume.start.empty() && n.ep;
}

}  // namespace

std::string netWho(Game& g, int player) {
  const Player& p = g.state->player(player);
  return save::CString(p.EmperorName) + " (" + save::CString(p.RaceName) + ")";
}

// The text goes into the chat at once if there is one, waits in a queue for netShowNotices, and is
// logged.
void netNotice(Game& g, const std::string& text) {
  netGame& n = net(g);
  if (n.chat)
    receiveChatMsg(g, kNewsSpeaker,
                   ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  online(g).netNotices.push_back(text);
  Log(g, text);
}

Result<void> netShowNotices(Game& g) {
  auto& notices = online(g).netNotices;
  while (!notices.empty()) {
    // The text is copied and taken off the queue before its box opens, so a box that fails does
    // not bring the same notice back. Without an engine the queue is simply emptied.
    const std::string text = notices.front();
    notices.erase(notices.begin());
    if (!g.e) continue;
    g.ub->warningBox = true;
    if (auto r = messageBoxExploding(g, text); !r) return r;
  }
  return {};
}

void netEndWith(Game& g, const std::string& text) {
  Logf(g, "network game ends at stardate {}: {}", g.state->Stardate, text);
  netEnd(g, text, true);
}

// The broadcast comes first because netEndWith does not return. Its result is ignored, since the
// game ends here either way.
void netAbort(Game& g, const std::string& text) {
  netGame& n = net(g);
  if (n.ep)
    (void)n.ep->Send(netplay::Broadcast, 0xFE01,
                     ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  netEndWith(g, text);
}

bool netInjector(Game& g) {
  netGame& n = net(g);
  if (!n.ep) return false;
  // The choice needs no exchange of messages as long as all machines list the members in the same
  // order. With members 1, 2 and 4 left, all playing, member 1 answers true and the others false.
  for (const std::uint16_t id : n.ep->Users()) {
    if (playerOfMember(g, id) != -1) return id == n.ep->ID();
  }
  return false;
}

void netCheckLost(Game& g) {
  netGame& n = net(g);
  State& s = *g.state;
  if (g.gameType != 2 || !n.netLive() || !n.ep) return;
  const int me = s.PlayerNum;
  if (me < 0 || me >= kMaxPlayers || s.Players[u(me)].Eliminated) return;
  // The creator is member 1. His name is noted while he can still be looked up, because the
  // messages about a broken link need it later.
  const int creator = playerOfMember(g, 1);
  if (creator != -1 && creator != me) n.creator = netWho(g, creator);
  const bool resuming = resumeApplies(g);
  if (auto err = n.ep->Err(); err && err->is(netplay::ErrConnectionLost)) {
    if (resuming && dynamic_cast<lobby::Network*>(n.network.get())) {
      netEndWith(g,
                 "The connection to the lobby is lost. The others go back to the start of the "
                 "turn and wait for you: join the game again from the lobby to go on.");
    }
    if (resuming) {
      netEndWith(g, linkText(g,
                             "The connection to {}, who relays the game, is lost. If only your "
                             "own link went, the others wait for you at the start of the turn: "
                             "join the game again to go on."));
    }
    netEndWith(g,
               linkText(g, "The connection to {}, who relays the game, is lost. The game ends."));
  }
  if (!n.pendingDropOuts.empty()) {
    // The list is moved out before the replay: netPortFrame puts a frame back into pendingDropOuts
    // when its member is still present, and that must not change the list being walked.
    auto pending = std::move(n.pendingDropOuts);
    n.pendingDropOuts.clear();
    for (const auto& [from, payload] : pending) netPortFrame(g, 0xFE00, from, payload);
  }
  for (const std::uint16_t id : n.ep->Dropped()) {
    const int k = playerOfMember(g, id);
    // netSendDropOut sets NetID to -1, so an id that Dropped keeps reporting finds no player here
    // and is not handled twice.
    if (k == -1 || k == me) continue;
    // With dropEnd this machine ends on its own sight of the loss and tells nobody. Before the
    // start netAbort informs the others as well.
    if (n.dropEnd) netEndWith(g, netWho(g, k) + " has lost the connection. The game ends.");
    if (!n.inGame) netAbort(g, netWho(g, k) + " left before the game started. The game ends.");
    if (resuming) {
      netLose(g, k);
      continue;
    }
    if (!n.ep) return;
    // A machine that is not the injector changes nothing here; it waits for the 0xFE00 frame.
    if (netInjector(g)) netSendDropOut(g, k, id);
  }
}

Bytes dropOutRecord(Game& g, int p) {
  const State& s = *g.state;
  Bytes b = playerRecord(g, p);
  b.resize(kDropOutSize, 0);
  // The entry of star i lies at kPlayerSize + i, and those from NumStars on stay 0. A SurrenderTo
  // of -1 travels as 255 and is turned back by the signed cast in decodeDropOutInfo.
  for (int i = 0; i < std::clamp<int>(s.NumStars, 0, kMaxStars); ++i)
    b[kPlayerSize + u(i)] = static_cast<std::uint8_t>(s.Stars[u(i)].SurrenderTo[u(p & 7)]);
  return b;
}

void netSendDropOut(Game& g, int k, std::uint16_t d) {
  netGame& n = net(g);
  State& s = *g.state;
  // NetID is cleared and the player converted before the record is built, so the others receive
  // the empire as the computer's. Building it earlier would send the lost machine's id and the
  // human settings.
  if (netLostMember(n.stateSenderID()) == d) n.stateSenderID() = -1;
  s.Players[u(k)].NetID = -1;
  makePlayerIntoAI(g, k);
  // The header is two 16-bit numbers, low byte first: the lost member and the message number.
  // Member 3 gives 3, 0, 55, 0, and the record follows.
  Bytes frame = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8), 55, 0};
  const Bytes rec = dropOutRecord(g, k);
  frame.insert(frame.end(), rec.begin(), rec.end());
  if (n.ep) {
    if (auto r = n.ep->Send(netplay::Broadcast, 0xFE00, frame); !r)
      Logf(g, "netgame: the drop-out of player {} was not sent: {}", k, r.error().text());
  }
  // This machine's state already matches the record, so only the tail is applied. dropping goes
  // back to 0 afterwards, or a later ordinary departure would be repaired as a loss.
  n.dropping = static_cast<std::int16_t>(d);
  decodeDropOutTail(g, k);
  n.dropping = 0;
}

void netPortFrame(Game& g, std::uint16_t number, std::uint16_t from, ByteSpan payload) {
  netGame& n = net(g);
  switch (number) {
    case 0xFE00: {
      if (payload.size() < 4) return;
      const auto d = static_cast<std::uint16_t>(payload[0] | (payload[1] << 8));
      const auto m = static_cast<std::uint16_t>(payload[2] | (payload[3] << 8));
      if (playerOfMember(g, d) == -1) return;
      // Only a machine that plays a player may hand another to the
      // computer, and only once the lost machine has left.
      if (playerOfMember(g, from) == -1) {
        logOnce(g, "netgame: a drop-out from a machine without a player is ignored");
        return;
      }
      if (n.ep) {
        const auto users = n.ep->Users();
        if (std::ranges::find(users, d) != users.end()) {
          // Applied once this machine, too, has seen it leave.
          n.pendingDropOuts.push_back({from, Bytes(payload.begin(), payload.end())});
          return;
        }
      }
      // The destructor clears dropping even if receiveMessage leaves by an exception, as the
      // endings do.
      struct dropScope {
        netGame& n;
        ~dropScope() { n.dropping = 0; }
      } scope{n};
      n.dropping = static_cast<std::int16_t>(d);
      // The inner message is handled as if the lost member d had sent it, not the machine that
      // passed it on.
      receiveMessage(g, d, m, payload.subspan(4));
      return;
    }
    case 0xFE01:
      if (playerOfMember(g, from) == -1) {
        logOnce(g, "netgame: an ending from a machine without a player is ignored");
        return;
      }
      // netEndWith does not return, so control cannot fall into the next case. It is used instead
      // of netAbort because the sender has already broadcast the ending.
      netEndWith(g, netPeerText(payload, kPeerTextMax));
    case kNetCheckFrame:
      netCheckRecv(g, from, payload);
      return;
    case 0xFE03:
      if (playerOfMember(g, from) == -1 || payload.size() < 4) return;
      // The frame carries the stardate of a machine that is restarting its turn. An equal date
      // needs no action; a different one means the machines stand at different turns and cannot
      // start over together.
      if (static_cast<std::uint32_t>(payload[0] | (payload[1] << 8) | (payload[2] << 16) |
                                     (payload[3] << 24)) != g.state->Stardate)
        netAbort(g,
                 "The host of the turn left after some machines had his turn and others not. "
                 "The game ends.");
      return;
    default:
      return;
  }
}

Result<void> sendDropOutInfo(Game& g, int p, int message) {
  netGame& n = net(g);
  State& s = *g.state;
  s.Players[u(p & 7)].NetID = -1;
  makePlayerIntoAI(g, p);
  const Bytes rec = dropOutRecord(g, p);
  // Marks the part of the record behind the last real star entry; with 24 stars it begins 24 bytes
  // after the player part.
  const netSpan stale[1] = {
      {static_cast<int>(kPlayerSize) + std::clamp<int>(s.NumStars, 0, kMaxStars),
       static_cast<int>(kDropOutSize)}};
  std::array<bool, kMaxPlayers> pending{};
  for (int i = 0; i < netLostPlayers(s); ++i) pending[u(i)] = i != s.PlayerNum;
  // Goes round until no player is pending. One whose machine has not announced itself stays
  // pending while netUpdate keeps the network running; he is dropped from the wait if his NetID
  // becomes -1 or the endpoint goes, and closing the window ends it with an error.
  for (;;) {
    bool any = false;
    for (int i = netLostPlayers(s) - 1; i >= 0; --i) {
      if (!pending[u(i)]) continue;
      any = true;
      const Player& pl = s.Players[u(i)];
      if (pl.NetID == -1 || !n.ep) {
        pending[u(i)] = false;
      } else if (n.announced(i)) {
        zelSendMessageStale(g, netLostMember(pl.NetID), static_cast<std::uint16_t>(message), rec,
                            stale);
        if (g.e) engine::ZelUpdate(*g.e);
        pending[u(i)] = false;
      } else {
        netUpdate(g);
        if (g.sys) {
          (void)g.sys->KeyWaiting();
          if (g.sys->Closed()) return fail(host::ErrWindowClosed);
        }
      }
    }
    if (!any) return {};
  }
}

void decodeDropOutInfo(Game& g, int p, ByteSpan payload) {
  netGame& n = net(g);
  State& s = *g.state;
  if (p < 0 || p >= kMaxPlayers) return;
  // This comparison must come before setPlayerRecord, which may replace the NetID it reads.
  if (s.Players[u(p)].NetID != -1 && s.Players[u(p)].NetID == n.stateSenderID())
    n.stateSenderID() = -1;
  // The conversion comes before the record, so bytes that arrived win and those missing from a
  // short record keep what the conversion left.
  makePlayerIntoAI(g, p);
  // A short record applies as far as it goes.
  if (payload.size() < kDropOutSize)
    logOnce(g, fmt::format("netgame: a drop-out record of {} bytes applied as far as it goes",
                           payload.size()));
  setPlayerRecord(g, p, payload.first(std::min(payload.size(), kPlayerSize)));
  for (int i = 0; i < std::clamp<int>(s.NumStars, 0, kMaxStars); ++i) {
    if (kPlayerSize + u(i) >= payload.size()) break;
    s.Stars[u(i)].SurrenderTo[u(p)] = static_cast<std::int8_t>(payload[kPlayerSize + u(i)]);
  }
  decodeDropOutTail(g, p);
}

void decodeDropOutTail(Game& g, int p) {
  netGame& n = net(g);
  State& s = *g.state;
  n.netPlayerCount() = static_cast<std::uint8_t>(n.netPlayerCount() - 1);
  // The player counts as having ended his turn, so nobody waits for him.
  n.turnEnded(p) = 1;
  if (n.dropping) netLostFixups(g, p);
  // The rest is the count of orders, which the turn host alone keeps.
  if (!netLostOnTurnHost(g)) return;
  // Orders still arriving from this player will not be completed. After a loss the host leaves the
  // taking state, so that it can accept the next sender.
  if (n.ordersFrom() == p) {
    n.ordersFrom() = 255;
    if (n.dropping && n.netState() == kNetTakingOrders) {
      n.upDropped = true;
      n.netState() = kNetAwaitOrders;
    }
  }
  n.ordersReady(p) = 0;
  // After a loss ordersTaken guards the count: a first call raises ordersIn from 1 to 2, a second
  // returns here and leaves it at 2. Counting twice would reach NumPlayers before all orders are
  // in.
  if (n.dropping) {
    if (n.ordersTaken(p)) return;
    n.ordersTaken(p) = 1;
  }
  n.ordersIn() = static_cast<std::uint8_t>(n.ordersIn() + 1);
  if (n.ordersIn() == s.NumPlayers) n.netState() = kNetOrdersIn;
}

void netLostFixups(Game& g, int p) {
  netGame& n = net(g);
  State& s = *g.state;
  const std::int16_t d = n.dropping;
  n.dropped[u(p & 7)] = 1;
  netNotice(g,
            netWho(g, p) + " has lost the connection. The computer plays the empire from now on.");
  bool withdrawn = false;
  // 255 stands for no vote. Votes for the lost player are withdrawn on every slot, his own
  // included.
  for (int i = 0; i < kMaxPlayers; ++i) {
    if (n.vote(i) == p) {
      n.vote(i) = 255;
      withdrawn = true;
    }
  }
  const int me = s.PlayerNum & 7;
  if (withdrawn) {
    if (n.turnEnded(me)) {
      // The search starts at this player's own number, so there is a candidate even when no vote
      // is left. With me 1, lost player 2 and a remaining vote for 0, the new vote is 0.
      int smallest = me;
      for (int i = 0; i < kMaxPlayers; ++i)
        if (i != p && n.vote(i) != 255) smallest = std::min<int>(smallest, n.vote(i));
      n.vote(me) = static_cast<std::uint8_t>(smallest);
    }
    // Forgetting what was sent makes the votes go out again.
    for (int i = 0; i < kMaxPlayers; ++i) n.voteSent(i) = 255;
  }
  // Losing the turn host matters until this machine holds the whole turn state. In kNetAwaitState
  // 3 of 3 chunks are enough to go on, while 2 of 3, or none announced yet, set restart. The main
  // phase is exempt.
  if (n.chat && d == n.turnHostID() && !netLostOnTurnHost(g) && n.netState() != kNetMainPhase) {
    const bool incomplete = n.chunksDue() <= 0 || n.chunksIn() < n.chunksDue();
    if (n.netState() != kNetAwaitState || incomplete) n.restart = true;
  }
  if (netLostOnTurnHost(g) && n.netState() >= kNetBattleFirst && n.netState() <= 34) {
    for (int i = 0; i < 15; ++i) {
      // Touches the lost player's own side and whichever side was fighting him; other battles
      // continue.
      if (i != p && n.sideOpponent(i) != p) continue;
      if (n.sideState(i) != kNetBattleFirst && n.sideState(i) != kNetMainPhase)
        n.sideState(i) = kNetBattleFirst;
      n.sideOpponent(i) = 255;
    }
    n.mem[391] = 0;
  }
  if (n.stateSenderID() == n.ownID()) {
    if (n.sideState(p) == 38) {
      n.aiTarget(p) = 255;
      n.sideState(p) = kNetMainPhase;
    } else if (n.sideState(p) == 40) {
      // The target is read before it is overwritten with 255, because the grant passes to the next
      // player waiting for the same one. For p 2 the mask loses bit 4, and the bit of t is set
      // instead.
      const int c = n.aiTarget(p);
      n.aiGrantDue() = static_cast<std::uint8_t>(n.aiGrantDue() & ~(1u << p));
      n.aiTarget(p) = 255;
      n.sideState(p) = kNetMainPhase;
      if (const int t = getNextAITalker(g, c); t >= 0) {
        n.aiGrantDue() = static_cast<std::uint8_t>(n.aiGrantDue() | 1u << t);
        n.sideState(t) = 40;
      }
    }
  }
  diplomacyNet& talk = dipScreen(g).net;
  // A talk between two other players is left alone.
  if (talk.inTalk && (talk.talker == p || talk.listener == p)) {
    talk.escPressed = 1;
    talk.synchUp = 1;
  }
}

void netLostOpponent(Game& g, int p) {
  // dropped is set by netLostFixups, so the game ends only after the loss was recorded. A p out of
  // range, such as the 255 for no opponent, does nothing.
  if (p >= 0 && p < kMaxPlayers && net(g).dropped[u(p)])
    netAbort(g, netWho(g, p) + " has lost the connection in a battle with you. The game ends.");
}

void netRestartTurnState(Game& g) {
  netGame& n = net(g);
  State& s = *g.state;
  // The flag is cleared first so that the restart is not raised again. Chunks already received are
  // discarded with their counts, since they must not mix with those of the next host.
  n.restart = false;
  n.recv.clear();
  n.chunksIn() = 0;
  n.chunksDue() = 0;
  n.turnHostID() = -1;
  n.netState() = kNetVoting;
  const int me = s.PlayerNum & 7;
  // Voting needs this player's turn ended and a vote from him; if his was withdrawn he votes for
  // himself.
  n.turnEnded(me) = 1;
  if (n.vote(me) == 255) n.vote(me) = static_cast<std::uint8_t>(me);
  for (int i = 0; i < kMaxPlayers; ++i) n.voteSent(i) = 255;
  if (n.ep) {
    // The stardate goes out low byte first, as netPortFrame reads it, and lets a machine at
    // another turn notice the mismatch.
    const std::uint32_t d = s.Stardate;
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8),
                               static_cast<std::uint8_t>(d >> 16),
                               static_cast<std::uint8_t>(d >> 24)};
    (void)n.ep->Send(netplay::Broadcast, 0xFE03, b);
  }
  netNotice(g, "The host of the turn has left. The turn starts over.");
}

}  // namespace starmantle::game
