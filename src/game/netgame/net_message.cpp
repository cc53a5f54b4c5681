/*
 * Sends the numbered messages of a network game, drains the endpoint and carries out what arrives.
 * A send to the own machine skips the endpoint and enters the same receive path as an arriving
 * frame, where the number's range picks the main, tactical or diplomacy switch. Several cases of
 * the main switch only raise a due flag, which zelNetUpdate later turns into a send while it
 * serves one player a call. Two flags held for a scope, reentrant and inReceive, keep the drain
 * from running inside itself or in the middle of a message.
 */
#include "game/netgame/net_message.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/netgame/net_record.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/services.h"
#include "game/netgame/state_transfer.h"
#include "game/newgame/race_select.h"
#include "host/system.h"
#include "netplay/errors.h"
#include "save/pack.h"

namespace starmantle::game {

namespace {

constexpr std::uint8_t kNetMessageHuman = 100;
// Payloads are zero-filled to this length before the switch, so a case can read its fixed offsets
// even from a short message. The furthest fixed offset read there is byte 45 of a game header.
constexpr std::size_t kNetMessagePadded = 96;
constexpr std::size_t kPlayerRecordSize = save::packedSize<Player>();
constexpr int kNumRaces = 14;
// One past the colours 0..7 that have a flag, so a player holding it blocks nobody's claim.
constexpr std::uint8_t kNoColor = 8;

// Sets a flag for the length of a scope and puts the value before back on
// every way out.
template <class T>
class holdValue {
 public:
  // The old value is taken in the initializer list, before the body overwrites it. Putting it back
  // in the destructor matters because netEnd leaves by throwing ExitError, which would otherwise
  // leave a guard flag set. The variable must outlive the holder.
  holdValue(T& v, T set) : v_(v), was_(v) { v_ = set; }
  ~holdValue() { v_ = was_; }
  holdValue(const holdValue&) = delete;
  holdValue& operator=(const holdValue&) = delete;

 private:
  T& v_;
  T was_;
};

// The clamp bounds every loop over Players here, whatever NumPlayers holds. It is 0 on a joiner
// that has no header yet, and such loops then do nothing.
int netMessageNumPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }

// NetID is signed, with -1 for a player without a machine, while the transport's ids are unsigned;
// -1 becomes 65535 here. Code that must skip such players tests for -1 before converting.
std::uint16_t netMessageMember(std::int16_t id) { return static_cast<std::uint16_t>(id); }

// Little-endian: bytes {7, 0} give 7. There is no bounds check, so the caller must hold at least
// two bytes from the offset on, which the padding provides.
std::int16_t i16(ByteSpan p, std::size_t at) {
  return static_cast<std::int16_t>(base::loadU16(p.data() + at));
}
std::int32_t i32(ByteSpan p, std::size_t at) {
  return static_cast<std::int32_t>(base::loadU32(p.data() + at));
}

// A message whose values do not fit the game is dropped, and said once.
void dropped(Game& g, int number, std::string_view why) {
  logOnce(g, fmt::format("netgame: message {} dropped: {}", number, why));
}

// The zero-terminated build text of a header from byte 46.
std::string headerBuild(ByteSpan p) {
  std::string s;
  // The size bound ends a text that fills the payload without a zero byte.
  for (std::size_t i = 46; i < p.size() && p[i] != 0; ++i) s.push_back(static_cast<char>(p[i]));
  return s;
}

// Ends the game when a header comes from another build.
void checkBuild(Game& g, ByteSpan p) {
  // When the texts differ this does not return, since netEnd throws; callers can rely on equal
  // builds in the lines after the call.
  const std::string host = headerBuild(p);
  const std::string own = netBuildDate(g, kBuildDateOwn);
  if (host == own) return;
  const std::string format =
      cFormat(netRString(g, 152, "Incompatible program versions (host %s, you %s)"));
  netEnd(g, cSprintf(format, {host, own}));
}

}  // namespace

// A chunk carries no position: the count of chunks so far times kNetChunk places it. Chunks must
// therefore arrive in order, and each one but the last must be full or a gap of zeros stays behind
// it.
void storeChunk(netGame& n, ByteSpan chunk) {
  if (n.recv.size() != kNetBufferSize) n.recv.assign(kNetBufferSize, 0);
  // Worked out in 64 bits from a signed 16-bit count, which can be negative after wrapping; the
  // test below then skips the copy.
  const std::int64_t at = static_cast<std::int64_t>(n.chunksIn()) * kNetChunk;
  std::size_t copied = 0;
  if (at >= 0 && static_cast<std::size_t>(at) < kNetBufferSize) {
    // A chunk that crosses the end is cut: 100 bytes starting 60 before the end keep 60.
    copied = std::min(chunk.size(), kNetBufferSize - static_cast<std::size_t>(at));
    std::memcpy(n.recv.data() + at, chunk.data(), copied);
  }
  // Counted even when nothing was copied, so that the count can still reach chunksDue, which the
  // last chunk of message 14 is recognised by.
  n.chunksIn() = static_cast<std::int16_t>(n.chunksIn() + 1);
  const std::uint32_t total = n.recvBytes() + static_cast<std::uint32_t>(copied);
  n.recvBytes() = std::min<std::uint32_t>(total, kNetBufferSize);
}

// Zeroing the whole buffer keeps bytes of an earlier transfer from showing behind a shorter one.
// The announced count does not size anything; storeChunk bounds the writes by the buffer.
void startTransfer(netGame& n, ByteSpan p) {
  n.chunksDue() = i16(p, 0);
  n.chunksIn() = 0;
  n.recvBytes() = 0;
  n.recv.assign(kNetBufferSize, 0);
}

namespace {

// The numbers of the classic receive table: the main messages, the
// diplomacy requests and the battle phase's messages.
constexpr std::uint8_t kListed[] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
    23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 38, 39, 42, 43, 44, 45, 46, 47, 48,
    49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 100};
// 0..29 make 30 numbers, 31..39 make 9, 42..68 make 27, and 100 is the last: 67. Numbers 30, 40
// and 41 are left out.
static_assert(std::size(kListed) == 67);

// Messages that mean nothing from a machine that plays no player.
bool needsPlayer(int number) {
  switch (number) {
    case 1:
    case 4:
    case 11:
    case 44:
    case 54:
    case 55:
    case 56:
    case 58:
    case 62:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool netFromSetupHost(Game& g, std::uint16_t from) {
  netGame& n = net(g);
  if (!n.ep || from == n.ep->ID()) return false;
  // Members are numbered in the order they came, the creator first, and a
  // joiner waiting to be set up came last: its host is the earliest member
  // but itself (after a lost creator, the machine that resumes the game).
  std::uint16_t earliest = 0;
  // Zero in earliest means none found yet, so id 0 is passed over. With members 1, 2 and 3 and own
  // id 1, the host is 2.
  for (const std::uint16_t id : n.ep->Users())
    if (id != n.ep->ID() && id != 0 && (earliest == 0 || id < earliest)) earliest = id;
  return from == earliest;
}

// While NumPlayers is 0 the search finds nobody, so messages that must work before the header,
// such as 43 and 57, have to do without a sender's player.
int netSenderPlayer(Game& g, std::uint16_t from) {
  const State& s = *g.state;
  for (int p = netMessageNumPlayers(s) - 1; p >= 0; --p)
    if (netMessageMember(s.Players[p].NetID) == from) return p;
  return -1;
}

Bytes playerRecord(Game& g, int p) {
  return save::encodePacked(g.state->Players[static_cast<std::size_t>(p & 7)]);
}

void setPlayerRecord(Game& g, int p, ByteSpan bytes) {
  Player& pl = g.state->Players[static_cast<std::size_t>(p & 7)];
  // Starting from the player's present encoding makes a short record safe to lay over it: fields
  // past the end of bytes keep their values instead of turning to zero. Bytes beyond a whole
  // record are ignored.
  Bytes rec = save::encodePacked(pl);
  std::copy_n(bytes.begin(), std::min(bytes.size(), rec.size()), rec.begin());
  (void)save::decodePacked(rec, pl);
}

// Leaving out the drain during a receive keeps a case that sends from having another message
// change the state halfway through it.
void netPump(Game& g) {
  if (g.e) engine::SoundUpdate(*g.e);
  if (!net(g).inReceive()) netUpdate(g);
}

// False makes zelSendMessageStale end the game. ErrNoSuchUser counts as sent only while the game
// runs and dropEnd is off; every other error, a nonzero connType or a missing endpoint is a
// failure.
bool netSendMessage(Game& g, std::uint16_t to, std::uint16_t number, ByteSpan payload) {
  netGame& n = net(g);
  if (n.connType != 0 || !n.ep) return false;
  auto r = n.ep->Send(to, number, payload);
  if (r) return true;
  // A machine that has left is the lost-player handling's business.
  return r.error().is(netplay::ErrNoSuchUser) && !n.dropEnd && n.inGame;
}

bool zelSendMessageStale(Game& g, std::uint16_t to, std::uint16_t number, ByteSpan payload,
                         std::span<const netSpan> stale) {
  netGame& n = net(g);
  // Logged before the empty payload is replaced, so the log shows length 0 for a message that
  // travels as one byte.
  netLog(g, 'S', number, to, payload, payload.size(), stale);
  static constexpr std::uint8_t kZero[1] = {0};
  static constexpr netSpan kZeroSpan[1] = {{0, 1}};
  if (payload.empty()) {
    payload = kZero;
    stale = kZeroSpan;
  }
  // This drain can carry out messages that change the players, so the own id and the NetIDs are
  // read after it.
  netPump(g);
  const std::uint16_t own = netMessageMember(n.ownID());
  if (to == own) {
    receiveMessageStale(g, own, number, payload, stale);
    return true;
  }
  const State& s = *g.state;
  if (to == kNetEveryone) {
    int others = 0;
    std::uint16_t only = 0;
    for (int p = 0; p < netMessageNumPlayers(s); ++p) {
      const std::int16_t id = s.Players[p].NetID;
      if (id == -1 || netMessageMember(id) == own) continue;
      ++others;
      only = netMessageMember(id);
    }
    if (others == 0) return true;
    // With a single other machine the broadcast becomes a plain send; with none, the lines above
    // have already counted it as done.
    if (others == 1) to = only;
  }
  // Pumping around each send keeps sound and arrivals going during a broadcast to several
  // machines. A failed send throws out of the whole loop, so the machines after it get nothing.
  auto one = [&](std::uint16_t dest) {
    netPump(g);
    const bool ok = netSendMessage(g, dest, number, payload);
    if (!ok) netEnd(g, netSendError(g));
    netPump(g);
  };
  if (to != kNetEveryone || n.connType != 0) {
    one(to);
    return true;
  }
  for (int p = netMessageNumPlayers(s) - 1; p >= 0; --p) {
    // Read afresh each round, because the pump in the previous send may have changed who is still
    // here. From machine 1 with others on 2 and 3, the message goes to 3, then 2.
    const std::int16_t id = g.state->Players[p].NetID;
    if (id > 0 && netMessageMember(id) != own) one(netMessageMember(id));
  }
  return true;
}

void netUpdate(Game& g) {
  netGame& n = net(g);
  // A handler may get back here through a send or a pump. The inner call returns at once and the
  // outer loop takes the remaining frames, which keeps them in order.
  if (n.reentrant) return;
  holdValue<bool> hold(n.reentrant, true);
  if (!n.ep) return;
  // Once all that came is taken, a run whose transport wakes it on arrivals
  // may sleep; the look after letting go finds a frame that came in
  // between, whose wake may have come before the letting go.
  const bool wakes = g.sys && n.arrivalWake;
  bool letGo = false;
  while (n.ep) {
    auto f = n.ep->Recv();
    if (!f) {
      // An empty queue first lets go and looks once more. Empty again ends the drain with the hold
      // let go; a frame takes the hold back, and the next empty look starts the same round again.
      if (!wakes || letGo) break;
      g.sys->keepAwake(false);
      letGo = true;
      continue;
    }
    if (letGo) {
      g.sys->keepAwake(true);
      letGo = false;
    }
    // Transport frames are sorted out before the resume test, so they get through while a game
    // resumes. Ordinary messages then pass only if netResumeTakes agrees, and are otherwise
    // discarded.
    if (f->ID >= 0xFE00 && f->ID <= 0xFE03) {
      netPortFrame(g, f->ID, f->From, f->Payload);
    } else if (f->ID == 0xFE04 || f->ID == 0xFE05) {
      netResumeFrame(g, f->ID, f->From, f->Payload);
    } else if (n.resume.active && !netResumeTakes(g, f->From, f->ID)) {
      continue;
    } else if (n.receive) {
      n.receive(g, f->From, f->ID, f->Payload);
    }
  }
  // Done once the queue is empty, so that frames already received are handled before anyone is
  // looked at as lost.
  if (n.ep) netCheckLost(g);
}

void receiveMessage(Game& g, std::uint16_t from, std::uint16_t number, ByteSpan payload) {
  receiveMessageStale(g, from, number, payload, {});
}

void receiveMessageStale(Game& g, std::uint16_t from, std::uint16_t number, ByteSpan payload,
                         std::span<const netSpan> stale) {
  netGame& n = net(g);
  netLog(g, 'R', number, from, payload, payload.size(), stale);
  const int player = netSenderPlayer(g, from);
  // A send to the own machine inside a case nests this hold; the inner one puts back 1, not 0, so
  // the drain stays shut until the outermost message is done.
  holdValue<std::uint8_t> hold(n.inReceive(), 1);
  // 0..999 are main messages, 1000..1999 tactical combat and 2000 up diplomacy: 1500 goes to
  // combat.
  if (number >= 2000) {
    diplomacyReceiveMessage(g, player, from, number, payload);
  } else if (number < 1000) {
    mainReceiveMessage(g, player, from, number, payload);
  } else {
    tacticalCombatReceiveMessage(g, player, from, number, payload);
  }
}

bool receiveListed(int number) {
  return number >= 0 && number <= 100 && std::ranges::find(kListed, number) != std::end(kListed);
}

void mainReceiveMessage(Game& g, int player, std::uint16_t from, std::uint16_t number,
                        ByteSpan payload) {
  if (!receiveListed(number)) return;
  if (player == -1 && needsPlayer(number)) return;
  Bytes padded(payload.begin(), payload.end());
  if (padded.size() < kNetMessagePadded) padded.resize(kNetMessagePadded, 0);
  // A payload above 96 bytes is passed whole. Its own length goes along because padding can no
  // longer be told from sent zeros.
  mainReceiveCase(g, number, player, from, padded, payload.size());
}

bool mainReceiveCase(Game& g, int number, int player, std::uint16_t from, ByteSpan p,
                     std::size_t length) {
  netGame& n = net(g);
  State& s = *g.state;
  // Cases that count or overlay bytes use own, those that read fixed fields use p. A 10-byte chunk
  // stored from p would count as 96, and a short record would wipe fields it never carried.
  const ByteSpan own = p.first(std::min(length, p.size()));
  // The sender's index where a case writes by it; never -1 there.
  const std::size_t sender = static_cast<std::size_t>(player & 7);
  switch (number) {
    case 0: {
      // Only a joiner waiting for its header takes one, and only from the
      // game's host as the transport knows it, which the header must name:
      // from anyone else it would reassign the players or end the game.
      if (n.netState() != kNetJoined || static_cast<std::uint16_t>(i16(p, 0)) != from ||
          static_cast<std::int16_t>(from) == n.ownID() || !netFromSetupHost(g, from)) {
        logOnce(g, fmt::format("netgame: a game header from machine {} refused: it does not "
                               "come from the game's host to a machine waiting for one",
                               from));
        return true;
      }
      // Checked before anything is written, so a refused header leaves the state as it was.
      if (p[40] < 1 || p[40] > kMaxPlayers) {
        dropped(g, number, "a player count outside 1..8");
        return true;
      }
      s.NumPlayers = p[40];
      g.settings.Data[2] = p[38];
      // For i = 1 this copies byte 40, so Data[213] repeats the player count.
      for (int i = 0; i < 6; ++i) g.settings.Data[212 + i] = p[39 + i];
      g.settings.Data[211] = p[45];
      checkBuild(g, p);
      s.PlayerNum = -1;
      n.gameHostID() = i16(p, 0);
      n.netPlayerCount() = p[4];
      for (int i = 0; i < s.NumPlayers; ++i) {
        // Ids stand four bytes apart but only the low 16 bits are kept: 0x50002 becomes 2. Eight
        // of them end at byte 37, just ahead of the settings.
        s.Players[i].NetID = i16(p, 6 + 4 * i);
        if (s.Players[i].NetID == n.ownID()) s.PlayerNum = static_cast<std::int16_t>(i);
      }
      n.netState() = s.PlayerNum >= 0 ? kNetGotHeader : kNetNoPlayer;
      return true;
    }
    case 1: {
      n.recordIn(player) = 1;
      setPlayerRecord(g, player, own);
      // Read after the record is in place, since the record may bring a new colour. On a clash the
      // joiner gives way and the earlier holder keeps its colour.
      const std::uint8_t color = s.Players[sender].Color;
      for (int q = 0; q < netMessageNumPlayers(s); ++q) {
        if (q != player && s.Players[q].Color == color) {
          s.Players[sender].Color = kNoColor;
          break;
        }
      }
      return true;
    }
    case 2:
      startTransfer(n, p);
      n.stateSenderID() = static_cast<std::int16_t>(from);
      // The election starts over with the transfer, which sets the votes back to 255, none.
      netInitHostElection(g);
      return true;
    case 3:
    case 51:
      storeChunk(n, own);
      return true;
    case 4: {
      const auto v = static_cast<std::int8_t>(p[0]);
      const std::uint8_t f = p[4];
      // A vote for a dropped player is stored as none, and must not lower this machine's own vote.
      if (v >= 0 && n.dropped[static_cast<std::size_t>(v & 7)]) {
        n.vote(player) = 255;
        n.turnEnded(player) = f;
        return true;
      }
      n.vote(player) = static_cast<std::uint8_t>(v);
      n.turnEnded(player) = f;
      if (s.PlayerNum >= 0 && s.PlayerNum < kMaxPlayers) {
        std::uint8_t& mine = n.vote(s.PlayerNum);
        // The lower vote wins, so the machines settle on one player: 5 hearing 2 becomes 2, while
        // 2 hearing 5 stays. A changed vote differs from voteSent, which makes servePlayer pass it
        // on.
        if (mine == 255 || v < static_cast<std::int8_t>(mine)) mine = static_cast<std::uint8_t>(v);
      }
      return true;
    }
    case 11:
      n.ordersReady(player) = 1;
      return true;
    case 12:
      n.netState() = kNetOrdersAsked;
      return true;
    case 13:
      startTransfer(n, p);
      return true;
    case 14:
      storeChunk(n, own);
      // Message 13 starts each transfer and this ends it. With four players, the fourth finished
      // one moves on to kNetOrdersIn; earlier ones wait for the next.
      if (n.chunksIn() == n.chunksDue()) {
        ++n.ordersIn();
        n.netState() = n.ordersIn() == s.NumPlayers ? kNetOrdersIn : kNetAwaitOrders;
      }
      return true;
    case 26:
      n.netState() = kNetAwaitState;
      return true;
    case 32: {
      // Only a joiner waiting to join a loaded game takes its players.
      if (n.netState() != kNetJoined || static_cast<std::int16_t>(from) == n.ownID()) {
        dropped(g, number, "a loaded game's players sent to a machine not waiting for them");
        return true;
      }
      if (!netFromSetupHost(g, from)) {
        dropped(g, number, "a loaded game's players from a machine that is not its host");
        return true;
      }
      const std::int16_t count = i16(p, 0);
      if (count < 1 || count > kMaxPlayers) {
        dropped(g, number, "a player count outside 1..8");
        return true;
      }
      n.netState() = kNetPicking;
      n.gameHostID() = static_cast<std::int16_t>(from);
      s.NumPlayers = count;
      for (int i = 0; i < count; ++i) {
        // Records follow the two count bytes without gaps: player 0 at 2, player 1 at 3755. When
        // the payload runs out, the players after it keep their old records.
        const std::size_t at = 2 + kPlayerRecordSize * static_cast<std::size_t>(i);
        if (at >= own.size()) break;
        setPlayerRecord(g, i, own.subspan(at, std::min(kPlayerRecordSize, own.size() - at)));
      }
      return true;
    }
    case 33:
      takePickedPosition(g, from, i32(p, 0));
      return true;
    case 39:
      if (n.chat) receiveChatMsg(g, player, own);
      return true;
    case 42:
      // The loaded game's host alone sends it, never to itself; while a
      // game resumes, the machine that announced the resume.
      if (!(n.resume.from != 0 && from == n.resume.from) &&
          (static_cast<std::int16_t>(from) != n.gameHostID() || n.gameHostID() == n.ownID())) {
        dropped(g, number, "a loaded game's header from a machine that is not its host");
        return true;
      }
      checkBuild(g, p);
      // Unlike case 0, this changes neither NumPlayers nor PlayerNum. A count of 9 begins at i =
      // 8, which the bound skips.
      for (int i = p[40] - 1; i >= 0; --i)
        if (i < kMaxPlayers) s.Players[i].NetID = i16(p, 6 + 4 * i);
      return true;
    case 43:
      // The host announces its own claims before its header has told the
      // joiners how many players there are, so only a player past the eight
      // is refused.
      if (p[1] >= kMaxPlayers) {
        dropped(g, number, "a player outside 0..7");
        return true;
      }
      raceSelect(g).colorFlag[p[0] & 7] = 1;
      s.Players[p[1]].Color = p[0];
      return true;
    case 44:
      // The first claim wins and a later one is ignored without an answer. An accepted claim
      // raises colorDue, from which servePlayer sends 43 to the others.
      if (!raceSelect(g).colorFlag[p[0] & 7]) {
        raceSelect(g).colorFlag[p[0] & 7] = 1;
        s.Players[sender].Color = p[0];
        n.colorDue(player) = 1;
      }
      return true;
    case 45:
      if (n.chat) receiveChatMsg(g, 8, own);
      return true;
    case 54:
      n.announced(player) = 1;
      return true;
    case 55:
    case 56:
      decodeDropOutInfo(g, player, own);
      return true;
    case 57:
      if (n.gameHostID() == n.ownID()) {
        // Another machine claiming to be the host ends nothing here: it is
        // refused as any message the host alone sends.
        if (static_cast<std::int16_t>(from) != n.ownID()) {
          dropped(g, number, "a race grant from a machine that is not the game's host");
          return true;
        }
        // Throws, so the grant below is carried out only on machines that are not the host.
        netEnd(g, netRString(g, 153, "only 1 host allowed"));
      }
      if (p[0] >= kNumRaces || p[1] >= kMaxPlayers) {
        dropped(g, number, "a race outside 0..13 or a player outside 0..7");
        return true;
      }
      raceSelect(g).raceFlag[p[0]] = 1;
      s.Players[p[1]].Race = p[0];
      return true;
    case 58:
    case 61:
    case 62:
      if (p[0] >= kNumRaces) {
        dropped(g, number, "a race outside 0..13");
        return true;
      }
      if (number == 58) {
        if (!raceSelect(g).raceFlag[p[0]]) {
          raceSelect(g).raceFlag[p[0]] = 1;
          s.Players[sender].Race = p[0];
          n.raceDue(player) = 1;
        }
      } else {
        raceSelect(g).raceFlag[p[0]] = 0;
        // 61 merely reports a release, while 62 asks for one: it must still be reported by 61 and
        // then acknowledged to the sender by 63.
        if (number == 62) n.releaseDue(player) = 1;
      }
      return true;
    case 59:
      if (s.PlayerNum >= 0 && s.PlayerNum < kMaxPlayers) s.Players[s.PlayerNum].Eliminated = 1;
      return true;
    case 63:
      n.releasePending() = 0;
      return true;
    case 66:
      // Only zero refuses; another value leaves the setting alone, so one refusal stands whatever
      // others answer.
      if (i32(p, 0) == 0) n.nebulasAllowed() = 0;
      return true;
    default:
      // Listed numbers without a case above are offered to diplomacy first, then to combat.
      if (netDiploCase(g, number, player, from, own)) return true;
      return netCombatCase(g, number, player, from, own);
  }
}

namespace {

bool hasBit(std::uint8_t mask, int p) { return (mask >> p) & 1; }
void netMessageClearBit(std::uint8_t& mask, int p) {
  mask = static_cast<std::uint8_t>(mask & ~(1u << p));
}

// One turn of the rotation: player p's machine gets at most one message.
void servePlayer(Game& g, int p) {
  netGame& n = net(g);
  State& s = *g.state;
  const Player& pl = s.Players[static_cast<std::size_t>(p)];
  const std::uint16_t to = netMessageMember(pl.NetID);
  const int me = s.PlayerNum;
  bool sent = false;
  auto send = [&](std::uint16_t dest, std::uint16_t number, ByteSpan payload,
                  std::span<const netSpan> stale = {}) {
    zelSendMessageStale(g, dest, number, payload, stale);
    sent = true;
  };
  const std::uint8_t state = n.netState();
  if ((state == kNetMainPhase || state == kNetVoting) && !n.announceSent(p)) {
    // Set even for a player without a machine, so a computer player uses up no later turn on it.
    n.announceSent(p) = 1;
    if (pl.NetID != -1) send(to, 54, {});
  }
  if (!sent && hasBit(n.aiWaitDue(), p)) {
    // Cleared before the send, because the send pumps: a message arriving then may set the bit
    // again, and clearing afterwards would lose it.
    netMessageClearBit(n.aiWaitDue(), p);
    const std::uint8_t c[1] = {n.aiTarget(p)};
    send(to, 7, c);
  }
  for (int i = netMessageNumPlayers(s) - 1; i >= 0; --i) {
    if (!hasBit(n.aiRecordDue(i), p)) continue;
    if (!sent && p != me && p != n.aiLastTalker(i) && pl.Objective == kNetMessageHuman &&
        n.announced(p)) {
      std::vector<netSpan> stale;
      const Bytes rec = netTalkRecord(g, i, stale);
      send(to, 34, rec, stale);
    }
    netMessageClearBit(n.aiRecordDue(i), p);
  }
  if (!sent && hasBit(n.aiGrantDue(), p)) {
    const std::uint8_t c = n.aiTarget(p);
    // The grant waits while the record of the same player c is still due to this machine, so that
    // 34 goes ahead of 6.
    if (!hasBit(n.aiRecordDue(c), p)) {
      netMessageClearBit(n.aiGrantDue(), p);
      const std::uint8_t b[1] = {c};
      send(to, 6, b);
    }
  }
  if (!sent && hasBit(n.aiDoneDue(), p)) {
    netMessageClearBit(n.aiDoneDue(), p);
    const std::uint8_t c[1] = {n.aiTarget(p)};
    send(to, 9, c);
  }
  if (!sent && hasBit(n.refuseDue(), p)) {
    netMessageClearBit(n.refuseDue(), p);
    send(to, 29, {});
  }
  if (!sent && p != me && pl.Objective == kNetMessageHuman && me >= 0 && me < kMaxPlayers) {
    const std::uint8_t mine = n.vote(me);
    if (n.voteSent(p) != mine) {
      // The signed byte is widened to four bytes, low first: 2 goes as 2, 0, 0, 0, and 255, which
      // is -1, as four bytes of 255. The turn-ended flag follows as the fifth.
      const auto v =
          static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(mine)));
      const std::uint8_t b[5] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 24), n.turnEnded(me)};
      send(to, 4, b);
      // Takes the value that was sent, not the present vote. If the vote changed during the send's
      // pump, the two differ and a later turn sends the new one.
      n.voteSent(p) = mine;
    }
  }
  if (!sent && n.turnHostID() == n.ownID() && state >= kNetBattleFirst && state <= 34 &&
      !n.inBattle)
    doNetCombatUpdate(g);
  // The broadcast leaves out the own machine, which already took the claim in when message 44 or
  // 58 came.
  if (!sent && n.colorDue(p)) {
    n.colorDue(p) = 0;
    const std::uint8_t b[2] = {pl.Color, static_cast<std::uint8_t>(p)};
    send(kNetEveryone, 43, b);
  }
  if (!sent && n.raceDue(p)) {
    n.raceDue(p) = 0;
    const std::uint8_t b[2] = {pl.Race, static_cast<std::uint8_t>(p)};
    send(kNetEveryone, 57, b);
  }
  if (!sent && n.releaseDue(p)) {
    n.releaseDue(p) = 0;
    // Raised here while sent is about to be set, so the acknowledgement waits for a later turn and
    // the others hear of the release first.
    n.releaseAckDue(p) = 1;
    const std::uint8_t b[1] = {pl.Race};
    send(kNetEveryone, 61, b);
  }
  if (!sent && n.releaseAckDue(p)) {
    n.releaseAckDue(p) = 0;
    send(to, 63, {});
  }
  if (!sent && n.recordDue() != 255) {
    // Cleared before the partner is checked, so a record with nobody to go to is given up instead
    // of tried every frame.
    n.recordDue() = 255;
    const int partner = n.dipPartner();
    if (partner < netMessageNumPlayers(s) && me >= 0 && me < kMaxPlayers) {
      send(netMessageMember(s.Players[partner].NetID), 68, playerRecord(g, me));
    } else {
      logOnce(g, "netgame: a record due to no player is not sent");
    }
  }
}

}  // namespace

void zelNetUpdate(Game& g) {
  if (g.gameType != 2 && g.gameType != 3) return;
  netGame& n = net(g);
  // The sends below pump, and a handler may call this again; the inner call must not serve another
  // player in the middle of this one.
  if (n.inUpdate || n.inReceive()) return;
  holdValue<bool> hold(n.inUpdate, true);
  netUpdate(g);
  if (!n.netLive()) return;
  const int players = netMessageNumPlayers(*g.state);
  // With four players, turn 5 serves player 1. The zero case avoids dividing by an empty player
  // list, and the drain above has run by then.
  const int p = players > 0 ? n.turn % players : 0;
  if (g.e) engine::ZelUpdate(*g.e);
  ++n.turn;
  if (players == 0) return;
  servePlayer(g, p);
}

}  // namespace starmantle::game
