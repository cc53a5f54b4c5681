// Screen 37, the network end of turn: the humans' machines vote until one
// player's machine is the turn host; the others send it their orders, it
// runs the turn and sends the new state to all, and every machine checks
// its state hash before the main phase begins again.
#include "game/netgame/net_turn.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "base/index.h"
#include "engine/engine.h"
#include "game/core/cinematics.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/saved_game.h"
#include "game/core/screens.h"
#include "game/core/state.h"
#include "game/netgame/desync_check.h"
#include "game/netgame/net_lost.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_record.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/netgame/state_transfer.h"
#include "game/turn/services.h"
#include "game/turn/turn_ships.h"
#include "save/pack.h"

namespace starmantle::game {
namespace {

constexpr std::uint8_t kNetTurnHuman = 100;
// Votes are player numbers in a byte, so 255 cannot be mistaken for one; read as a signed byte it
// is -1.
constexpr std::uint8_t kNoVote = 255;
constexpr std::size_t kNetTurnPlayerSize = save::packedSize<Player>();
// The image opens with the stardate (4 bytes) and the player number (1 byte), then the player's
// record; the stars follow.
constexpr std::size_t kStarsAt = 5 + kNetTurnPlayerSize;
// Masks 2, a zero word 2, name 15, officer 4 and SurrenderTo 1 make 24 bytes.
constexpr std::size_t kNetTurnStarSize = 24;
constexpr std::uint8_t kShipGone = 5;
constexpr int kEndCinematicLost = 363;
constexpr int kTurnSound = 51;
constexpr int kNetTurnResumeSlot = 9;
// Stops the build when the packed player record changes size, since that would move everything
// behind it in the image that the machines exchange.
static_assert(kStarsAt == 3758);

// The clamp keeps loops over players inside the array whatever count the state holds.
int netTurnPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }
std::uint16_t netTurnMember(std::int16_t id) { return static_cast<std::uint16_t>(id); }
Player& ownPlayer(Game& g) { return g.state->Players[u(g.state->PlayerNum & 7)]; }
bool isHuman(const Player& p) { return p.Objective == kNetTurnHuman; }
bool ownEliminated(Game& g) { return ownPlayer(g).Eliminated != 0; }

void netTurnZelUpdate(Game& g) {
  if (g.e) engine::ZelUpdate(*g.e);
}

// One pass of the screen's loop. The waits below test values that they do not change themselves,
// so each must call this every time round or it would never end.
Result<void> pass(Game& g) { return chatBoxInputLoop(g); }

// The ten per-player masks of a star, in the orders image's bit order.
std::array<std::uint8_t Star::*, 10> starMasks() {
  // The position in this list is the bit number in the image, from bit 0 for ColonizePromptOff to
  // bit 9 for DimensionalPortal. buildGameOrders and decodeGameOrders share it, so a reordering
  // changes the format for machines that run another build.
  return {&Star::ColonizePromptOff, &Star::IgnoreCombat, &Star::ColonyOwners,
          &Star::WarpInterdictor,   &Star::BaseTachyon,  &Star::BaseSubspace,
          &Star::Stargate,          &Star::Jumpgate,     &Star::ArtemisNet,
          &Star::DimensionalPortal};
}

// Writes the low 16 bits, low byte first. -1 becomes FF FF, the mark that ends each list.
void put16(Bytes& b, std::int32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
template <class T>
void putRecord(Bytes& b, const T& r) {
  const Bytes rec = save::encodePacked(r);
  b.insert(b.end(), rec.begin(), rec.end());
}

// A reader of the orders image that gives nothing past its end.
struct ordersReader {
  // A read past the end sets `cut` and moves `at` to the end, so every later read fails too and
  // the remaining lists come out empty.
  ByteSpan b;
  std::size_t at = 0;
  bool cut = false;  // the image ended inside a list
  bool has(std::size_t n) const { return at + n <= b.size(); }
  // A 16-bit entry; -1 (the list's end) when the image ends first.
  std::int16_t i16() {
    if (!has(2)) {
      at = b.size();
      cut = true;
      return -1;
    }
    const auto v = static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
    at += 2;
    return v;
  }
  // On failure r keeps its content and the caller stops reading that list.
  template <class T>
  bool record(T& r) {
    if (!has(save::packedSize<T>())) {
      at = b.size();
      cut = true;
      return false;
    }
    (void)save::decodePacked(b.subspan(at, save::packedSize<T>()), r);
    at += save::packedSize<T>();
    return true;
  }
};

void badOrders(Game& g, std::string_view why) {
  logOnce(g, fmt::format("netgame: orders entry skipped: {}", why));
}

// The officer is taken off before killShip runs; leaders are settled afterwards from their own
// list in the orders.
void destroyShip(Game& g, int i) {
  g.state->Ships[u(i)].Officer = -1;
  killShip(g, i);
}

void releaseLeader(Leader& l) {
  l.ETA = 0;
  // Status is an unsigned byte, so -1 is stored as 255.
  l.Status = static_cast<std::uint8_t>(-1);
  l.Location = -1;
  l.Owner = -1;
}

// After a turn's new state is in place on any machine.
void backToMainPhase(Game& g) {
  netGame& n = net(g);
  State& s = *g.state;
  for (int i = 0; i < kMaxPlayers; ++i) n.announceSent(i) = 0;
  n.netState() = kNetMainPhase;
  updateShipIconsInBetweenTurns(g);
  // With one machine left there is nobody to keep in step with: the network is closed and both
  // copies of the game type go to 0.
  if (n.netPlayerCount() == 1) {
    Logf(g, "network game goes on alone at stardate {} (game type 0)", s.Stardate);
    zelNetUninit(g);
    g.gameType = 0;
    s.GameType = 0;
  }
}

}  // namespace

void netInitHostElection(Game& g) {
  netGame& n = net(g);
  for (int i = 0; i < kMaxPlayers; ++i) {
    n.vote(i) = kNoVote;
    n.voteSent(i) = kNoVote;
    n.turnEnded(i) = 0;
    n.ordersTaken(i) = 0;
    n.ordersReady(i) = 0;
    n.announced(i) = 0;
  }
  // -1 is what netElectAndPlay waits on; a host left over from the last turn would end the next
  // election at once.
  n.turnHostID() = -1;
  n.ordersFrom() = 255;
  n.recordDue() = 255;
}

// Returns a player only when the votes of all humans are in and agree. Votes 1, 1, 1 elect player
// 1; 1, 1, 255 or 1, 2 give -1, and so does a game without humans.
int netElectedPlayer(Game& g) {
  State& s = *g.state;
  netGame& n = net(g);
  int candidate = -1;
  for (int p = netTurnPlayers(s) - 1; p >= 0; --p) {
    if (!isHuman(s.Players[u(p)])) continue;
    const std::uint8_t v = n.vote(p);
    if (candidate == -1) candidate = v;
    if (v == kNoVote || v != candidate) return -1;
  }
  return candidate;
}

// Runs one whole turn for this machine: vote, play as host or client, and choose the next screen.
// An election or turn that is broken off starts again from the vote.
Result<void> netNextTurn(Game& g) {
  State& s = *g.state;
  netGame& n = net(g);
  const int me = s.PlayerNum & 7;
  // A player who has surrendered tells the others and leaves before any voting state is touched.
  if (ownPlayer(g).SurrenderTo != -1) {
    if (auto r = sendDropOutInfo(g, me, 56); !r) return r;
    zelNetUninit(g);
    g.currentScreen = g.returnScreen = g.previousScreen = kScreenMainMenu;
    return {};
  }
  n.mem[400] = 0;
  n.mem[421] = 0;
  n.chat = std::make_shared<netChat>();
  // Clears the chat on every way out, including early error returns.
  struct dropChat {
    netGame& n;
    ~dropChat() {
      n.mem[400] = 0;
      n.mem[421] = 0;
      n.chat.reset();
    }
  } chatScope{n};
  if (auto r = loadNetNextTurnScreen(g, false); !r) return r;
  n.netState() = kNetVoting;
  n.turnEnded(me) = 1;
  // A vote already held is kept; without one the machine begins by voting for itself.
  if (n.vote(me) == kNoVote) n.vote(me) = static_cast<std::uint8_t>(me);
  for (;;) {
    auto restart = netElectAndPlay(g);
    if (!restart) return fail(restart.error());
    if (!*restart) break;
    // The restart state is set up before the loop votes again, since the broken attempt may have
    // stopped at any wait.
    netRestartTurnState(g);
  }
  // The chat ends here, before the closing film or the reports; the guard repeats this at return
  // without effect.
  n.mem[400] = 0;
  n.mem[421] = 0;
  n.chat.reset();
  if (ownEliminated(g)) {
    Logf(g, "network game over at stardate {}: player {} eliminated", s.Stardate, me);
    if (g.e) {
      if (auto r = playFadedFlics(g, 0, {kEndCinematicLost}); !r) return r;
    }
    zelNetUninit(g);
    g.gameType = 0;
    g.currentScreen = kScreenMainMenu;
  } else {
    if (g.e && g.settings.Data[17] != 0) zelPlaySound(g, kTurnSound);
    g.currentScreen = kScreenReports;
  }
  g.previousScreen = kScreenNetNextTurn;
  return {};
}

// Returns true when the turn must start again, false when it was played. netRestartTurn may be
// thrown from deep inside any wait and is turned into that value here, so it does not leave this
// function.
Result<bool> netElectAndPlay(Game& g) {
  State& s = *g.state;
  netGame& n = net(g);
  const int me = s.PlayerNum & 7;
  try {
    for (int i = netTurnPlayers(s) - 1; i >= 0; --i) {
      const Player& p = s.Players[u(i)];
      if (isHuman(p) && i != me && p.NetID != -1) {
        // The vote is widened with its sign: 3 goes out as 03 00 00 00, and no vote (255) as FF FF
        // FF FF.
        const auto v = static_cast<std::uint32_t>(
            static_cast<std::int32_t>(static_cast<std::int8_t>(n.vote(me))));
        const std::uint8_t b[5] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 24), 1};
        zelSendMessageStale(g, netTurnMember(p.NetID), 4, b);
      }
      // Runs for skipped players as well, so messages are handled between sends.
      if (auto r = pass(g); !r) return fail(r.error());
    }
    while (n.turnHostID() == -1) {
      const int elected = netElectedPlayer(g);
      // The range check comes before the vote is used as an index into Players.
      if (elected >= 0 && elected < kMaxPlayers) {
        n.turnHostID() = s.Players[u(elected)].NetID;
        break;
      }
      if (auto r = pass(g); !r) return fail(r.error());
    }
    Logf(g, "network turn at stardate {}: turn host {}", s.Stardate,
         static_cast<int>(n.turnHostID()));
    auto r = n.turnHostID() == n.ownID() ? hostNextTurn(g) : clientNextTurn(g);
    if (!r) return fail(r.error());
    return false;
  } catch (const netRestartTurn&) {
    return true;
  }
}

// Collects the orders of one player at a time, runs the turn, then sends the new state. One at a
// time matters because all uploads use the same receive buffer.
Result<void> hostNextTurn(Game& g) {
  State& s = *g.state;
  netGame& n = net(g);
  const int me = s.PlayerNum & 7;
  n.dismissed.fill(0);
  n.ordersIn() = 0;
  for (int i = netTurnPlayers(s) - 1; i >= 0; --i) {
    const Player& p = s.Players[u(i)];
    // Computer players, the host and eliminated players send no orders and count as in from the
    // start. With four players, two of them computers, three are counted and one is awaited.
    if (!isHuman(p) || i == me || p.Eliminated) {
      ++n.ordersIn();
      n.ordersTaken(i) = 1;
    }
  }
  n.netState() = n.ordersIn() < s.NumPlayers ? kNetAwaitOrders : kNetOrdersIn;
  while (n.netState() != kNetOrdersIn) {
    int from = -1;
    for (int i = 0; i < netTurnPlayers(s) && from == -1; ++i) {
      if (n.turnEnded(i) && n.ordersReady(i)) {
        n.ordersReady(i) = 0;
        from = i;
      }
      // A pass follows each player who is not ready, and it may itself end the wait by setting
      // kNetOrdersIn.
      if (from == -1) {
        if (auto r = pass(g); !r) return r;
        if (n.netState() == kNetOrdersIn) break;
      }
    }
    if (from == -1) continue;
    // Set before the request goes out, because decodeGameOrders refuses an image whose player is
    // not the one asked.
    n.ordersFrom() = static_cast<std::uint8_t>(from);
    n.netState() = kNetTakingOrders;
    zelSendMessageStale(g, netTurnMember(s.Players[u(from)].NetID), 12, {});
    while (n.netState() == kNetTakingOrders) {
      if (auto r = pass(g); !r) return r;
    }
    // The upload broke off: what has arrived is thrown away undecoded and the search for a ready
    // player goes on.
    if (n.upDropped) {
      n.upDropped = false;
      n.recv.clear();
      n.chunksDue() = 0;
      continue;
    }
    // Only the bytes counted as received are decoded, and never more than the buffer holds.
    decodeGameOrders(g,
                     ByteSpan(n.recv).first(std::min<std::size_t>(n.recvBytes(), n.recv.size())));
    n.recv.clear();
    n.chunksDue() = 0;
    n.ordersTaken(from) = 1;
    n.ordersFrom() = 255;
  }

  updateShipIconsInBetweenTurns(g);
  n.mem[391] = 0;
  std::fill(n.mem.begin() + 199, n.mem.begin() + 379, 0);
  for (int p = 0; p < kMaxPlayers; ++p) {
    n.sideState(p) = kNetBattleFirst;
    n.sideOpponent(p) = 255;
  }
  n.netState() = kNetBattleFirst;
  if (auto r = nextTurn(g); !r) return r;

  n.stateSenderID() = n.ownID();
  // The votes and order marks of this turn are cleared before the new state goes out, so the next
  // election starts empty.
  netInitHostElection(g);
  // Eliminated humans are told and struck from the network before the broadcast. With Objective 0
  // and NetID -1 they no longer count as voters or receivers.
  for (int i = netTurnPlayers(s) - 1; i >= 0; --i) {
    Player& p = s.Players[u(i)];
    if (i == me || p.NetID == -1 || !p.Eliminated) continue;
    zelSendMessageStale(g, netTurnMember(p.NetID), 59, {});
    p.Objective = 0;
    p.NetID = -1;
    n.netPlayerCount() = static_cast<std::uint8_t>(n.netPlayerCount() - 1);
    netTurnZelUpdate(g);
  }
  if (auto r = broadcastGameDataDifferential(g, false); !r) return r;
  netCheckState(g);
  if (g.gameType == 2) n.resume.start = encodeSave(g, kNetTurnResumeSlot);
  // An eliminated host has still run the turn and sent the state, but does not go back to the main
  // phase; netNextTurn ends its game.
  if (!ownEliminated(g)) {
    n.announced(me) = 1;
    for (int p = 0; p < kMaxPlayers; ++p) {
      n.sideState(p) = kNetMainPhase;
      n.aiTarget(p) = 255;
    }
    // Read beforehand, because backToMainPhase closes the network when this machine is the last
    // one.
    const bool alone = n.netPlayerCount() == 1;
    backToMainPhase(g);
    if (alone) s.SomethingHappened[u(me)] = 1;
  }
  return {};
}

// The client's side in fixed order: report to the host, wait to be asked, send orders, take part
// in combat, then receive and load the new state.
Result<void> clientNextTurn(Game& g) {
  State& s = *g.state;
  netGame& n = net(g);
  zelSendMessageStale(g, netTurnMember(n.turnHostID()), 11, {});
  while (n.netState() == kNetVoting) {
    if (auto r = pass(g); !r) return r;
  }
  auto talksDue = [&] {
    // The mask keeps one bit for each player in the game, 15 for four players, so bits above that
    // cannot hold the client here.
    for (int c = 0; c < netTurnPlayers(s); ++c)
      if (n.aiRecordDue(c) & ((1u << netTurnPlayers(s)) - 1)) return true;
    return false;
  };
  while (talksDue()) {
    if (auto r = pass(g); !r) return r;
  }
  if (auto r = sendGameOrders(g); !r) return r;
  if (auto r = clientCombatLoop(g); !r) return r;
  // The number of chunks must be known before they can be counted. An elimination also ends this
  // wait, as no state will then be loaded.
  while (n.chunksDue() == 0 && !ownEliminated(g)) {
    if (auto r = pass(g); !r) return r;
  }
  if (ownEliminated(g)) return {};
  while (n.chunksIn() < n.chunksDue()) {
    if (auto r = pass(g); !r) return r;
  }
  decodeBroadcastGameDataDifferential(g, n.recvBytes(), false);
  netCheckState(g);
  if (g.gameType == 2) n.resume.start = encodeSave(g, kNetTurnResumeSlot);
  n.recv.clear();
  // Back to 0, so that next turn's wait does not take this turn's count for a new one.
  n.chunksDue() = 0;
  backToMainPhase(g);
  return {};
}

// Packs what this player may change: his record, his bits and entries of every star, then his
// colonies, ships and leaders as lists of index and record, each closed by -1.
Bytes buildGameOrders(Game& g) {
  State& s = *g.state;
  netGame& n = net(g);
  const int p = s.PlayerNum & 7;
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << p);
  Bytes b;
  put32(b, s.Stardate);
  b.push_back(static_cast<std::uint8_t>(p));
  putRecord(b, s.Players[u(p)]);
  netTurnZelUpdate(g);
  const int stars = std::clamp<int>(s.NumStars, 0, kMaxStars);
  for (int i = 0; i < stars; ++i) {
    const Star& st = s.Stars[u(i)];
    std::uint16_t masks = 0;
    const auto fields = starMasks();
    for (std::size_t k = 0; k < fields.size(); ++k)
      if (st.*fields[k] & bit) masks = static_cast<std::uint16_t>(masks | (1u << k));
    put16(b, masks);
    // Filler that keeps the name at byte 4 of the star's 24; the decoder does not read it.
    put16(b, 0);
    std::array<std::uint8_t, 15> name{};
    // Only the player named in ColonizePlayer sends a name. For others the 15 bytes stay zero, and
    // the decoder makes the same test before it uses them.
    if (st.ColonizePlayer == p) {
      for (std::size_t k = 0; k < name.size(); ++k) {
        name[k] = st.Name[k];
        if (st.Name[k] == 0) break;
      }
    }
    b.insert(b.end(), name.begin(), name.end());
    put32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(st.Officer[u(p)])));
    b.push_back(static_cast<std::uint8_t>(st.SurrenderTo[u(p)]));
  }
  netTurnZelUpdate(g);
  put16(b, s.NumColonies);
  for (int i = std::clamp<int>(s.NumColonies, 0, kMaxColonies) - 1; i >= 0; --i) {
    if (s.Colonies[u(i)].Owner != p) continue;
    put16(b, i);
    putRecord(b, s.Colonies[u(i)]);
  }
  put16(b, -1);
  netTurnZelUpdate(g);
  put16(b, s.NumShips);
  // The order must rise: the decoder takes each gap between two listed ships as ships that are
  // gone. The colonies above carry no such meaning and may run downwards.
  for (int i = 0; i < std::clamp<int>(s.NumShips, 0, kMaxShips); ++i) {
    const Ship& sh = s.Ships[u(i)];
    if (sh.Owner != p || sh.Status == kShipGone) continue;
    put16(b, i);
    putRecord(b, sh);
  }
  put16(b, -1);
  netTurnZelUpdate(g);
  for (int i = 0; i < kMaxLeaders; ++i) {
    const Leader& l = s.Leaders[u(i)];
    // Leaders dismissed this turn no longer belong to the player, but are sent so that the host
    // gets their new record too.
    if (l.Owner != p && !n.dismissed[u(i)]) continue;
    put16(b, i);
    putRecord(b, l);
  }
  put16(b, -1);
  n.dismissed.fill(0);
  netTurnZelUpdate(g);
  return b;
}

Result<void> sendGameOrders(Game& g) {
  netGame& n = net(g);
  const Bytes image = buildGameOrders(g);
  // Rounds up, so a last piece shorter than kNetChunk still gets its own message. The count goes
  // first to tell the host how many to expect.
  const std::size_t chunks = (image.size() + kNetChunk - 1) / kNetChunk;
  const auto to = netTurnMember(n.turnHostID());
  Bytes count;
  put16(count, static_cast<std::int32_t>(chunks));
  zelSendMessageStale(g, to, 13, count);
  for (std::size_t k = 0; k < chunks; ++k) {
    netTurnZelUpdate(g);
    // The state changes before the last chunk leaves, so this machine is already in the battle
    // phase when the host has everything and can go on.
    if (k + 1 == chunks) {
      n.netState() = kNetBattleFirst;
      n.mem[388] = 255;
    }
    if (auto r = pass(g); !r) return r;
    const std::size_t at = k * kNetChunk;
    zelSendMessageStale(g, to, 14,
                        ByteSpan(image).subspan(at, std::min(kNetChunk, image.size() - at)));
  }
  return {};
}

// Applies one player's image to the host's state. Unusable entries are logged and skipped, and the
// rest still counts.
void decodeGameOrders(Game& g, ByteSpan image) {
  State& s = *g.state;
  netGame& n = net(g);
  if (image.size() < kStarsAt) {
    badOrders(g, "an image shorter than its player record");
    return;
  }
  const int p = image[4];
  // The number must match the player who was asked, and must be below kMaxPlayers before it serves
  // as an index and a shift.
  if (p != n.ordersFrom() || p >= kMaxPlayers) {
    badOrders(g, fmt::format("orders of player {} while those of {} were asked", p,
                             static_cast<int>(n.ordersFrom())));
    return;
  }
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << p);
  ordersReader r{image, 5};
  (void)r.record(s.Players[u(p)]);
  netTurnZelUpdate(g);

  const int stars = std::clamp<int>(s.NumStars, 0, kMaxStars);
  const auto fields = starMasks();
  for (int i = stars - 1; i >= 0; --i) {
    const std::size_t at = kStarsAt + kNetTurnStarSize * u(i);
    // Stars sit at fixed places and the loop runs downwards, so in a cut image the high ones are
    // skipped and the lower ones can still be read.
    if (at + kNetTurnStarSize > image.size()) continue;
    const ByteSpan rec = image.subspan(at, kNetTurnStarSize);
    Star& st = s.Stars[u(i)];
    const unsigned masks = rec[0] | (rec[1] << 8);
    for (std::size_t k = 0; k < fields.size(); ++k) {
      std::uint8_t& m = st.*fields[k];
      // Changes this player's bit alone. For player 2 (bit 4), a mask of 3 becomes 7 when set and
      // stays 3 when clear.
      m = static_cast<std::uint8_t>((masks >> k) & 1 ? (m | bit) : (m & ~bit));
    }
    // The officer was written as four bytes, low byte first; for a value that fits in eight bits
    // the first one holds it all.
    st.Officer[u(p)] = static_cast<std::int8_t>(rec[19]);
    if (st.ColonizePlayer == p) {
      st.Name.fill(0);
      for (std::size_t k = 0; k < st.Name.size(); ++k) {
        st.Name[k] = rec[4 + k];
        if (rec[4 + k] == 0) break;
      }
    }
    st.SurrenderTo[u(p)] = static_cast<std::int8_t>(rec[23]);
  }
  netTurnZelUpdate(g);

  // Steps over the star block by its computed size, since the stars were not read through the
  // reader.
  r.at = kStarsAt + kNetTurnStarSize * u(stars);
  const std::int16_t colonies = r.i16();
  if (colonies > kMaxColonies) {
    badOrders(g, fmt::format("a colony count of {}", colonies));
  } else {
    // The count only grows here. A missing count reads as -1 and so changes nothing.
    s.NumColonies = std::max(s.NumColonies, colonies);
  }
  for (std::int16_t c = r.i16(); c != -1; c = r.i16()) {
    Colony rec{};
    // The record is read before the index is checked; skipping a bad entry without reading it
    // would leave the reader in the middle of the list.
    if (!r.record(rec)) break;
    if (c < 0 || c >= kMaxColonies) {
      badOrders(g, fmt::format("colony {}", c));
      continue;
    }
    s.Colonies[u(c)] = rec;
    // Planet and colony point at each other, so the planet's side is brought into line with the
    // colony just stored.
    if (rec.Planet >= 0 && rec.Planet < kMaxPlanets && s.Planets[u(rec.Planet)].Colony != c)
      s.Planets[u(rec.Planet)].Colony = c;
  }
  netTurnZelUpdate(g);

  const std::int16_t ships = r.i16();
  if (ships > kMaxShips) {
    badOrders(g, fmt::format("a ship count of {}", ships));
  } else {
    s.NumShips = std::max(s.NumShips, ships);
  }
  // The player's ships that its orders no longer list are gone.
  int next = 0;
  // Destroys the player's ships from `next` up to `end`. If the list names 3 and 7, his ships
  // among 0 to 2 and 4 to 6 go, and those from 8 on follow after the list ends.
  auto destroyUpTo = [&](int end) {
    for (; next < end && next < kMaxShips; ++next) {
      const Ship& sh = s.Ships[u(next)];
      if (sh.Owner == p && sh.Status != kShipGone) destroyShip(g, next);
    }
  };
  for (std::int16_t i = r.i16(); i != -1; i = r.i16()) {
    Ship rec{};
    if (!r.record(rec)) break;
    // An index below `next` is a repeat or out of order; its range has already been dealt with, so
    // it is skipped.
    if (i < next || i >= kMaxShips) {
      badOrders(g, fmt::format("ship {}", i));
      continue;
    }
    destroyUpTo(i);
    s.Ships[u(i)] = rec;
    next = i + 1;
  }
  // A cut image says nothing of the ships it did not reach.
  if (!r.cut) destroyUpTo(std::clamp<int>(s.NumShips, 0, kMaxShips));
  netTurnZelUpdate(g);

  int nextLeader = 0;
  // The same walk for leaders: those he owns in the host's state but does not list are released.
  auto releaseUpTo = [&](int end) {
    for (; nextLeader < end; ++nextLeader) {
      Leader& l = s.Leaders[u(nextLeader)];
      if (l.Owner == p) releaseLeader(l);
    }
  };
  for (std::int16_t i = r.i16(); i != -1; i = r.i16()) {
    Leader rec{};
    if (!r.record(rec)) break;
    if (i < nextLeader || i >= kMaxLeaders) {
      badOrders(g, fmt::format("leader {}", i));
      continue;
    }
    // The gap is released before the listed record is stored, and nextLeader then moves past it,
    // so a leader just stored is not released again.
    releaseUpTo(i);
    s.Leaders[u(i)] = rec;
    nextLeader = i + 1;
  }
  if (!r.cut) releaseUpTo(kMaxLeaders);
  netTurnZelUpdate(g);
}

}  // namespace starmantle::game
