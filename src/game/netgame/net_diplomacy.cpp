/*
 * Sets up audiences between players of a network game and carries their results between machines.
 * A human's request to a computer empire goes to the state sender, which queues the askers per
 * empire and grants one at a time; a request to another human goes straight to his machine and
 * ends in an exchange of player records. Incoming messages pass through netDiploCase, which moves
 * netState along, while the loops behind the races screen and the reply popup poll that state
 * until it is ready, refused or withdrawn. Partner and state are shared by both kinds of request,
 * so each path resets them when it finishes.
 */
#include "game/netgame/net_diplomacy.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/main_keys.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/races.h"
#include "game/diplomacy/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mainscreen_draw.h"
#include "game/galaxy/mainscreen_loop.h"
#include "game/galaxy/services.h"
#include "game/galaxy/system_display.h"
#include "game/netgame/ai_audience.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/report/services.h"
#include "game/turn/random_helpers.h"
#include "gfx/picture.h"
#include "save/pack.h"

namespace starmantle::game {

namespace {

constexpr std::uint8_t kNetDiplomacyHuman = 100;
// Stands for no player in the byte-sized fields. As an int it is 255, which isPlayer rejects
// because numPlayers never exceeds kMaxPlayers.
constexpr std::uint8_t kNone = 255;
constexpr const char* kNetDiplomacyButtons = "BUFFER0.LBX";
constexpr std::uint32_t kReplyHelp = 0x181F92;
constexpr std::uint32_t kWaitKey = 0x17A354;
constexpr const char* kVoskText = "vosktext.lbx";
constexpr const char* kVoskText2 = "vosktex2.lbx";
// The text colours of the reply popup by banner colour.
constexpr std::array<std::uint8_t, 8> kBannerText = {73, 98, 110, 32, 62, 148, 45, 85};

// Masks the index to 0..7, so a bad player number still lands inside the array: -1 becomes 7. It
// does not make the number valid; callers that need a real player also test isPlayer.
std::size_t netDiplomacyUx(int p) { return static_cast<std::size_t>(p & 7); }
int numPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }
int numStars(const State& s) { return std::clamp<int>(s.NumStars, 0, kMaxStars); }
bool isPlayer(const State& s, int p) { return p >= 0 && p < numPlayers(s); }
// Out-of-range players read as unset here, whereas setBit and clearBit wrap them: player 9 would
// touch bit 1.
bool has(std::uint8_t mask, int p) { return p >= 0 && p < 8 && ((mask >> p) & 1) != 0; }
void setBit(std::uint8_t& mask, int p) { mask = static_cast<std::uint8_t>(mask | 1u << (p & 7)); }
void clearBit(std::uint8_t& mask, int p) {
  mask = static_cast<std::uint8_t>(mask & ~(1u << (p & 7)));
}
bool networkGame(const Game& g) { return g.gameType == 2 || g.gameType == 3; }
int me(const Game& g) { return g.state->PlayerNum; }
bool senderKnown(netGame& n) { return n.stateSenderID() > 0; }

// Player p's request no longer waits to be offered.
void dropRequest(netGame& n, int p) {
  clearBit(n.requestsOpen(), p);
  clearBit(n.requestsNew(), p);
}

// Writes the low byte first whatever the machine's own order: 258 goes out as 2, 1, 0, 0.
void put32(Bytes& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Does no length check. Callers must first make sure that at + 4 bytes are present.
std::int32_t get32(ByteSpan p, std::size_t at) {
  return static_cast<std::int32_t>(base::loadU32(p.data() + at));
}

// The bytes of p from at on, empty when the payload ends first.
ByteSpan tail(ByteSpan p, std::size_t at) { return at < p.size() ? p.subspan(at) : ByteSpan{}; }

// Player p's record followed by each star's surrender entry for p; the
// bytes past the stars are stale.
void appendRecordAndSurrender(Game& g, int p, Bytes& out, std::vector<netSpan>& stale) {
  const Bytes rec = playerRecord(g, p);
  out.insert(out.end(), rec.begin(), rec.end());
  const State& s = *g.state;
  const int n = numStars(s);
  // Writes kMaxStars entries even for a smaller galaxy, so whatever follows sits at a fixed offset
  // that the receiver can rely on.
  for (int i = 0; i < kMaxStars; ++i)
    out.push_back(i < n ? static_cast<std::uint8_t>(
                              s.Stars[static_cast<std::size_t>(i)].SurrenderTo[netDiplomacyUx(p)])
                        : 0);
  // Marks the padding as a begin and end offset into out. With ten stars fewer than kMaxStars, the
  // span covers the last ten bytes written so far.
  if (n < kMaxStars)
    stale.push_back({static_cast<int>(out.size()) - (kMaxStars - n), static_cast<int>(out.size())});
}

// Each star's surrender entry for p from the payload's bytes at `at`.
void takeSurrender(Game& g, int p, ByteSpan payload, std::size_t at) {
  State& s = *g.state;
  // Stops at the shorter of the star count and the payload, so a short message leaves the
  // remaining stars' entries as they were.
  for (int i = 0; i < numStars(s) && at + static_cast<std::size_t>(i) < payload.size(); ++i)
    s.Stars[static_cast<std::size_t>(i)].SurrenderTo[netDiplomacyUx(p)] =
        static_cast<std::int8_t>(payload[at + static_cast<std::size_t>(i)]);
}

// A message to player p's machine; a player no machine plays gets none.
void sendToPlayer(Game& g, int p, std::uint16_t number, ByteSpan payload,
                  std::span<const netSpan> stale = {}) {
  // The NetID is read before p is checked; the masked index keeps that read within the eight
  // slots, and the test below then discards the value for a bad p.
  const std::int16_t id = g.state->Players[netDiplomacyUx(p)].NetID;
  if (!isPlayer(*g.state, p) || id == -1) {
    logOnce(g, fmt::format("netgame: diplomacy message {} to a player no machine plays", number));
    return;
  }
  zelSendMessageStale(g, static_cast<std::uint16_t>(id), number, payload, stale);
}

void sendToStateSender(Game& g, std::uint16_t number, ByteSpan payload,
                       std::span<const netSpan> stale = {}) {
  netGame& n = net(g);
  if (senderKnown(n))
    zelSendMessageStale(g, static_cast<std::uint16_t>(n.stateSenderID()), number, payload, stale);
}

// The talk record of computer empire c and human h (messages 10 and 34).
Bytes talkRecord(Game& g, int c, int h, std::vector<netSpan>& stale) {
  // Layout: c, c's record, one surrender byte per star slot, h, h's record. netDiploCase reads
  // these parts back at fixed offsets, so order and sizes must change in both places together.
  Bytes out;
  put32(out, c);
  appendRecordAndSurrender(g, c, out, stale);
  put32(out, h);
  const Bytes rh = playerRecord(g, h);
  out.insert(out.end(), rh.begin(), rh.end());
  return out;
}

// Grants computer empire c to the next human waiting for it, if any.
void grantNext(Game& g, int c) {
  // Must run after the previous talker's aiTarget and sideState are cleared. While that player
  // still counts as granted, getNextAITalker answers -1 and the queue would stand still.
  netGame& n = net(g);
  const int t = getNextAITalker(g, c);
  if (t < 0) return;
  setBit(n.aiGrantDue(), t);
  n.sideState(t) = kDipGranted;
}

void ownRecordTo(Game& g, int p, std::uint16_t number) {
  sendToPlayer(g, p, number, playerRecord(g, me(g)));
}

// The agreement reached: the partner's record is due, his request is
// taken, and the audience waits for his record.
void agreed(Game& g, int b, bool talkFirst) {
  // Both sides come through here, whether they asked or accepted. From now on netState waits for
  // message 68 from b, which alone turns kDipAgreed into kDipReady.
  netGame& n = net(g);
  n.recordDue() = static_cast<std::uint8_t>(b);
  dropRequest(n, b);
  n.netState() = kDipAgreed;
  n.dipTalkFirst() = talkFirst ? 1 : 0;
  // The partner's entry into the talk may come before this machine's.
  dipScreen(g).net.synchUp = 0;
}

// Without an engine there is no screen, so the text is dropped and the call counts as a success.
Result<void> textBox(Game& g, const std::string& text) {
  if (!g.e) return {};
  return doTextBox(g, std::nullopt, text, 0);
}

// A message of a vosktext archive naming player p.
Result<void> voskBox(Game& g, const char* archive, int n, int p) {
  auto t = textMessage(g, archive, n, 200);
  if (!t) return fail(t.error());
  auto filled = decodeTextMessage(g, *t, p, -1, -1, -1, -1, -1, -1, 200);
  if (!filled) return fail(filled.error());
  return textBox(g, *filled);
}

// Uses entry 157 of the string table when the table loads, is long enough and the entry is not
// empty; otherwise the English text stands, so a missing table is no error here.
Result<void> withdrawnBox(Game& g) {
  auto table = rStrings(g);
  std::string text = "That player no longer wishes to conduct diplomacy.";
  if (table && (*table)->size() > 157 && !(**table)[157].empty()) text = (**table)[157];
  return textBox(g, text);
}

bool boxOpen(Game& g, int box) {
  return g.state->MoveableBoxes[static_cast<std::size_t>(box)].Content >
         g.ms->boxOffFlag[static_cast<std::size_t>(box)];
}

}  // namespace

Bytes netRequestRecord(Game& g, std::vector<netSpan>& stale) {
  Bytes out;
  appendRecordAndSurrender(g, me(g), out, stale);
  return out;
}

// The human half of the record is the player who last finished a talk with c, as noted when
// message 10 came in.
Bytes netTalkRecord(Game& g, int c, std::vector<netSpan>& stale) {
  return talkRecord(g, c, net(g).aiLastTalker(c), stale);
}

// Picks who talks to computer empire c next, or gives -1 when somebody already holds the grant. It
// only chooses; the caller must mark the chosen player as granted.
int getNextAITalker(Game& g, int c) {
  State& s = *g.state;
  netGame& n = net(g);
  // A computer empire outside the game has no queue (a withdrawal that was
  // never queued names none).
  if (!isPlayer(s, c)) return -1;
  std::array<std::uint8_t, kMaxPlayers> weights{};
  std::uint8_t highest = 0;
  for (int p = numPlayers(s) - 1; p >= 0; --p) {
    if (n.aiTarget(p) != c) continue;
    // One granted talker blocks all others, which keeps an empire in a single audience at a time.
    if (n.sideState(p) == kDipGranted) return -1;
    const Player& pl = s.Players[netDiplomacyUx(p)];
    // Picks[20] outranks everything with 3, Picks[19] on its own lowers the player to 1, and
    // having neither gives 2.
    const std::uint8_t w = pl.Picks[20] != 0 ? 3 : pl.Picks[19] != 0 ? 1 : 2;
    weights[netDiplomacyUx(p)] = w;
    highest = std::max(highest, w);
  }
  // Only the top weight stays in the draw: 2, 3, 3 becomes 0, 3, 3, so a lower-ranked player waits
  // however long he has been queued. With nobody queued all weights stay 0.
  for (auto& w : weights)
    if (w < highest) w = 0;
  return getWeightedChoiceChar(s.Random,
                               std::span(weights).first(static_cast<std::size_t>(numPlayers(s))));
}

// Enters kDipAskedSender before sending, because the answers 6 and 7 are ignored unless the
// request is in a state that expects them.
void netRequestAIDiplomacy(Game& g, int c) {
  netGame& n = net(g);
  n.dipPartner() = static_cast<std::uint8_t>(c);
  n.netState() = kDipAskedSender;
  const std::uint8_t b[1] = {static_cast<std::uint8_t>(c)};
  sendToStateSender(g, 5, b);
}

// Parks the state in kDipWithdrawing rather than idle. A grant already under way is then ignored
// on arrival, and message 9 from the sender brings the state back to idle.
void netCancelAIDiplomacyRequest(Game& g) {
  if (!networkGame(g)) return;
  netGame& n = net(g);
  n.dipPartner() = kNone;
  n.netState() = kDipWithdrawing;
  const std::uint8_t b[1] = {kNone};
  sendToStateSender(g, 8, b);
}

void netEndAIDiplomacy(Game& g) {
  if (!networkGame(g)) return;
  netGame& n = net(g);
  std::vector<netSpan> stale;
  // The partner must be read and the record built before dipPartner is cleared below, since the
  // record names that empire.
  const int c = static_cast<std::int8_t>(n.dipPartner());
  const Bytes rec = talkRecord(g, c, me(g), stale);
  sendToStateSender(g, 10, rec, stale);
  n.dipPartner() = kNone;
  n.netState() = kDipIdle;
}

void netRequestHumanDiplomacy(Game& g, int p) {
  netGame& n = net(g);
  n.dipPartner() = static_cast<std::uint8_t>(p);
  // The other player has already asked, so asking him amounts to accepting: message 28 goes out
  // instead of a second request and the state skips kDipAsked.
  if (has(n.requestsOpen(), p)) {
    n.dipAccepted() = 1;
    agreed(g, p, false);
    ownRecordTo(g, p, 28);
    return;
  }
  n.netState() = kDipAsked;
  n.dipAccepted() = 0;
  // Nothing is sent to a player whose turn is over. The state stays kDipAsked, and
  // raceHumanAudience sees the ended turn at once and resets it.
  if (n.turnEnded(p)) return;
  std::vector<netSpan> stale;
  const Bytes rec = netRequestRecord(g, stale);
  sendToPlayer(g, p, 27, rec, stale);
}

void netCancelHumanDiplomacyRequest(Game& g) {
  if (!networkGame(g)) return;
  netGame& n = net(g);
  // Kept in a local because the fields are cleared before message 31 is sent. The player and NetID
  // test also spares sendToPlayer its log line when there was no partner.
  const int partner = n.dipPartner();
  n.netState() = kDipIdle;
  n.dipPartner() = kNone;
  if (isPlayer(*g.state, partner) && g.state->Players[netDiplomacyUx(partner)].NetID != -1)
    sendToPlayer(g, partner, 31, {});
}

// Hands out one request not yet offered, chosen at random, and clears its new bit, so repeated
// calls run through all of them and end with -1.
int humanRequestingDiplomacy(Game& g) {
  netGame& n = net(g);
  State& s = *g.state;
  if (n.requestsNew() == 0) return -1;
  int choice = -1, k = 0;
  for (int p = numPlayers(s) - 1; p >= 0; --p) {
    if (!has(n.requestsNew(), p)) continue;
    ++k;
    // The k-th candidate replaces the choice when the draw gives 1. With draws from 1 to k and
    // three candidates, the last wins one time in three and the second 1/2 of the remaining 2/3,
    // so all have equal chances; the first is always taken by Random(1).
    if (s.Random.Random(static_cast<std::uint32_t>(k)) == 1) choice = p;
  }
  if (choice < 0) {
    // Bits past the players: none of them can be offered.
    n.requestsNew() = 0;
    return -1;
  }
  // Only the new bit goes. The open bit stays, so the request can still be accepted and its light
  // keeps showing.
  clearBit(n.requestsNew(), choice);
  return choice;
}

// Files a request from p. A player on this player's Ignoring mask is only marked for refusal and
// never reaches the popup; for others both bits are set, open until settled and new until offered.
void netNoteDiplomacyRequest(Game& g, int p) {
  netGame& n = net(g);
  const Player& mine = g.state->Players[netDiplomacyUx(me(g))];
  if (has(mine.Ignoring, p)) {
    setBit(n.refuseDue(), p);
    return;
  }
  setBit(n.requestsOpen(), p);
  setBit(n.requestsNew(), p);
}

// Also puts p on the Ignoring mask, so while that bit stands, later requests from him are refused
// without asking the player again.
void refuseDiplomacyRequest(Game& g, int p) {
  netGame& n = net(g);
  setBit(g.state->Players[netDiplomacyUx(me(g))].Ignoring, p);
  dropRequest(n, p);
  sendToPlayer(g, p, 29, {});
}

// Accepts p's request and blocks until his record arrives, he withdraws or his machine is lost.
// Message 31 clears the open bit, so a request withdrawn in the meantime ends with a notice.
Result<void> acceptDiplomacyRequest(Game& g, int p) {
  netGame& n = net(g);
  if (!has(n.requestsOpen(), p)) return withdrawnBox(g);
  n.dipAccepted() = 1;
  n.dipPartner() = static_cast<std::uint8_t>(p);
  agreed(g, p, false);
  ownRecordTo(g, p, 28);
  // A lost partner's machine answers no more.
  while ((n.netState() == kDipAsked || n.netState() == kDipAgreed) &&
         !n.dropped[netDiplomacyUx(p)]) {
    if (auto r = netWait(g); !r) return r;
  }
  if (n.netState() == kDipReady) {
    Logf(g, "network diplomacy: an audience with player {}", p);
    // The result is held back so that partner and state are reset even when the audience fails.
    auto r = diplomacyScreen(g, p);
    n.dipPartner() = kNone;
    n.netState() = kDipIdle;
    return r;
  }
  if (auto r = withdrawnBox(g); !r) return r;
  // Returns the state to idle and sends message 31, so a partner who still believes in the
  // agreement learns that it is off.
  netCancelHumanDiplomacyRequest(g);
  return {};
}

// Returns true when the number belongs to diplomacy, even if the message is then ignored, and
// false only for numbers outside this list. b is the sending player and from the sending machine.
// A new message needs an entry in this first switch as well as its handling below.
bool netDiploCase(Game& g, int number, int b, std::uint16_t from, ByteSpan p) {
  switch (number) {
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 27:
    case 28:
    case 29:
    case 31:
    case 34:
    case 38:
    case 68:
    case 100:
      break;
    default:
      return false;
  }
  netGame& n = net(g);
  State& s = *g.state;
  if (number == 100) {
    // No machine sends it, and it would let any member declare war for
    // another.
    logOnce(g, "netgame: message 100 (a declaration of war) ignored");
    return true;
  }
  // Handled ahead of the check on b, because this message names its players in the payload and
  // depends on the sending machine instead.
  if (number == 34) {
    if (from != static_cast<std::uint16_t>(n.stateSenderID())) {
      logOnce(g, "netgame: message 34 from a machine that did not send the state ignored");
      return true;
    }
    if (p.size() < kDipTalkSize)
      logOnce(g, "netgame: a short talk record applied as far as it goes");
    if (p.size() >= 4) {
      const std::int32_t c = get32(p, 0);
      if (isPlayer(s, c))
        setPlayerRecord(g, c, tail(p, 4).first(std::min(tail(p, 4).size(), kDipPlayerSize)));
    }
    // The second player's number sits at 3829 and his record at 3833: 4 bytes for c, 3753 of
    // record up to 3757, 72 surrender bytes, then 4 for h. Requiring 3833 bytes covers the whole
    // of h before it is read.
    if (p.size() >= 3833) {
      const std::int32_t h = get32(p, 3829);
      if (isPlayer(s, h)) setPlayerRecord(g, h, tail(p, 3833));
    }
    return true;
  }
  if (!isPlayer(s, b)) return true;
  // True on the machine that keeps the queues for the computer empires; requests, withdrawals and
  // outcomes (5, 8 and 10) have an effect only there.
  const bool atSender = n.stateSenderID() == n.ownID();
  const int state = n.netState();
  const bool withB = n.dipPartner() == b;
  switch (number) {
    case 5: {
      // An empty payload becomes -1, which fails the player check below like any other bad number.
      const int c = p.empty() ? -1 : p[0];
      if (!atSender || !isPlayer(s, c) ||
          s.Players[netDiplomacyUx(c)].Objective == kNetDiplomacyHuman) {
        logOnce(g, "netgame: a request for no computer empire ignored");
        return true;
      }
      // b has to be queued before getNextAITalker runs, or he would not be among its candidates. A
      // result of -1 then means that another player holds the empire.
      n.aiTarget(b) = static_cast<std::uint8_t>(c);
      n.sideState(b) = kDipQueued;
      if (getNextAITalker(g, c) == -1) {
        setBit(n.aiWaitDue(), b);
      } else {
        setBit(n.aiGrantDue(), b);
        n.sideState(b) = kDipGranted;
      }
      return true;
    }
    case 6:
      // A grant can overtake or follow the notice to wait, so both states accept it. In
      // kDipWithdrawing or kDipIdle it is dropped.
      if (state == kDipAskedSender || state == kDipQueued) n.netState() = kDipGranted;
      return true;
    case 7:
      // Restricted to kDipAskedSender so that a late notice to wait cannot turn a grant back into
      // a place in the queue.
      if (state == kDipAskedSender) n.netState() = kDipQueued;
      return true;
    case 8: {
      if (!atSender) return true;
      const int c = n.aiTarget(b);
      // Read before sideState is reset. Only a player who was not merely queued can have been
      // blocking the empire, so only then is the next one granted; a queued player just leaves the
      // line.
      const bool granted = n.sideState(b) != kDipQueued;
      if (granted) clearBit(n.aiGrantDue(), b);
      n.aiTarget(b) = kNone;
      n.sideState(b) = kDipIdle;
      if (granted) grantNext(g, c);
      setBit(n.aiDoneDue(), b);
      return true;
    }
    case 9:
      n.dipPartner() = kNone;
      n.netState() = kDipIdle;
      return true;
    case 10: {
      // The empire comes from the queue entry for b, not from the number in the payload, so a
      // player can only report on the empire he was queued for.
      const int c = n.aiTarget(b);
      if (!atSender || !isPlayer(s, c)) {
        logOnce(g, "netgame: a talk's outcome from a player who talked with nobody ignored");
        return true;
      }
      if (p.size() < kDipTalkSize)
        logOnce(g, "netgame: a short talk record applied as far as it goes");
      setPlayerRecord(g, c, tail(p, 4).first(std::min(tail(p, 4).size(), kDipPlayerSize)));
      setPlayerRecord(g, b, tail(p, 3833));
      takeSurrender(g, c, p, 3757);
      // Frees the empire before grantNext at the end, which would otherwise still find b as its
      // granted talker.
      n.aiTarget(b) = kNone;
      n.sideState(b) = kDipIdle;
      n.aiRecordDue(c) = 255;
      n.aiLastTalker(c) = static_cast<std::uint8_t>(b);
      grantNext(g, c);
      return true;
    }
    case 27:
      // A player who has ended his turn takes no more requests; neither record nor surrender
      // entries are applied.
      if (n.turnEnded(me(g))) return true;
      setPlayerRecord(g, b, p.first(std::min(p.size(), kDipPlayerSize)));
      takeSurrender(g, b, p, kDipPlayerSize);
      if (state == kDipAsked && withB) {
        // Both players asked each other at once. Comparing numbers gives opposite answers on the
        // two machines: of players 2 and 5, player 2 computes true and talks first, player 5
        // computes false.
        agreed(g, b, me(g) < b);
      } else {
        netNoteDiplomacyRequest(g, b);
      }
      return true;
    case 28:
      setPlayerRecord(g, b, p);
      if (state == kDipAsked && withB) {
        // The asker talks first here; the accepting side called agreed with false. If this machine
        // has stopped asking b meanwhile, his acceptance is filed as a request of his own.
        agreed(g, b, true);
      } else {
        netNoteDiplomacyRequest(g, b);
      }
      return true;
    case 29:
      // Only the player asked can refuse.
      if (state == kDipAsked && withB) n.netState() = kDipRefused;
      return true;
    case 31:
      dropRequest(n, b);
      if (!withB) return true;
      if (state == kDipReady) {
        n.netState() = kDipIdle;
        n.dipPartner() = kNone;
        n.dipAccepted() = 0;
      } else if (state == kDipAgreed) {
        // A player who had accepted goes back to idle, which ends the wait in
        // acceptDiplomacyRequest. One who had asked returns to kDipAsked and goes on waiting for
        // an answer.
        n.netState() = n.dipAccepted() == 1 ? kDipIdle : kDipAsked;
        n.dipAccepted() = 0;
        n.recordDue() = kNone;
      }
      return true;
    case 38:
      // Leaves the request standing; raceWaitPass picks the flag up once and changes what the
      // races screen shows.
      if (state == kDipAsked && withB) n.dipLater() = 1;
      return true;
    case 68:
      setPlayerRecord(g, b, p);
      if (state == kDipAgreed && withB) {
        n.netState() = kDipReady;
        dropRequest(n, b);
      }
      return true;
    default:
      return true;
  }
}

Result<replyPopup> loadReplyToDiplomacyRequestPopup(Game& g) {
  replyPopup out;
  // The order matters: entries 15 to 18 are loaded into these four in turn.
  std::shared_ptr<gfx::Picture>* const pics[] = {&out.bg, &out.accept, &out.reject, &out.wait};
  int entry = 15;
  for (auto* pic : pics) {
    auto got = picture(g, kNetDiplomacyButtons, entry++);
    if (!got) return fail(got.error());
    *pic = *got;
  }
  return out;
}

namespace {

struct popupPlace {
  int bx = 0, by = 0;
};
// Centres the popup in an area 506 wide and 400 high: a 306 by 200 background gives (100, 100).
// Drawing and input fields both start from this point, so they stay aligned.
popupPlace placeOf(const replyPopup& pics) {
  return {(506 - pics.bg->Width) / 2, (400 - pics.bg->Height) / 2};
}

}  // namespace

Result<void> drawReplyToDiplomacyRequestPopup(Game& g, const replyPopup& pics, int p) {
  engine::Engine& e = *g.e;
  // The main screen is redrawn under the popup on each call, because the call serves as the
  // refresh function as well as the repaint after other input.
  if (auto r = drawMiniMainScreen(g); !r) return r;
  if (auto r = drawMainMainScreen(g); !r) return r;
  const auto [bx, by] = placeOf(pics);
  if (auto r = engine::Draw(e, bx + 21, by + 21, *pics.bg); !r) return r;
  const Player& pl = g.state->Players[netDiplomacyUx(p)];
  const std::string text = cSprintf(cFormat(hMessage(g, 219)),
                                    {save::CString(pl.EmperorName), save::CString(pl.RaceName)});
  const std::uint8_t v = kBannerText[pl.Color % 8];
  e.text->P.SetStyle(4, fontColors2(g, 0, v, static_cast<std::uint8_t>(v + 3)));
  return e.text->Print(bx + 60, by + 81, text);
}

void setDiplomacyRequestHelpList(Game& g, int x, int y) {
  g.e->f.SetHelpList(helpListAt(g, kReplyHelp, 4, x, y));
}

// Shows p's request and blocks until the player answers: 1 accepts, 2 refuses, 3 puts it off. The
// request bits are left alone; checkForDiplomacyRequest acts on the answer.
Result<int> doReplyToDiplomacyRequest(Game& g, int p) {
  engine::Engine& e = *g.e;
  mainScreenState& ms = *g.ms;
  // Clears replyShowing on every way out, including the early returns on errors.
  struct showing {
    mainScreenState& ms;
    ~showing() { ms.replyShowing = false; }
  } shown{ms};
  engine::ClearFields(e);
  setMainScreenFieldsToNull(g);
  e.V.SetPageOff();
  if (auto r = drawMiniMainScreen(g); !r) return fail(r.error());
  e.V.CopyOffToBack();
  e.V.SetRefreshFull();
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  engine::ClearFields(e);
  auto loaded = loadReplyToDiplomacyRequestPopup(g);
  if (!loaded) return fail(loaded.error());
  const replyPopup pics = *loaded;
  const auto [bx, by] = placeOf(pics);
  auto accept = engine::AddButtonField(e, bx + 85, by + 111, "", pics.accept.get(), "A", 40);
  if (!accept) return fail(accept.error());
  auto reject = engine::AddButtonField(e, bx + 209, by + 111, "", pics.reject.get(), "I", 40);
  if (!reject) return fail(reject.error());
  auto later = engine::AddButtonField(e, bx + 336, by + 111, "", pics.wait.get(), "W", 40);
  if (!later) return fail(later.error());
  // Neither this field over the popup nor the full-screen Escape field below is compared in the
  // loop, so choosing them only repaints: the popup cannot be closed without an answer.
  if (auto h = engine::AddHiddenField(e, bx + 21, by + 21, bx + 21 + pics.bg->Width,
                                      by + 21 + pics.bg->Height, "", 0);
      !h)
    return fail(h.error());
  if (auto h = engine::AddHiddenField(e, 0, 0, 639, 479, "\x1b", 41); !h) return fail(h.error());
  // Copies pics into the function, so its shared pointers keep the pictures alive for as long as
  // the function stays assigned, even past an early return.
  e.f.AssignAutoFunction([&g, pics, p] { return drawReplyToDiplomacyRequestPopup(g, pics, p); }, 1);
  setDiplomacyRequestHelpList(g, bx + 21, by + 21);
  ms.replyShowing = true;
  Logf(g, "network diplomacy: player {} asks for an audience", p);
  int answer = 0;
  while (answer == 0) {
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    if (*in == *accept) {
      answer = 1;
    } else if (*in == *reject) {
      answer = 2;
    } else if (*in == *later) {
      answer = 3;
    } else {
      e.V.SetPageOff();
      if (auto r = drawReplyToDiplomacyRequestPopup(g, pics, p); !r) return fail(r.error());
      if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    }
  }
  e.f.DeactivateAutoFunction();
  setMainScreenHelpList(g);
  g.fullDrawScreen = true;
  ms.alreadyFaded = false;
  return answer;
}

Result<bool> checkForDiplomacyRequest(Game& g) {
  bool offered = false;
  // Ends because each call uses up one new bit; a request arriving while another is being answered
  // is offered in the same run.
  for (int p = humanRequestingDiplomacy(g); p >= 0; p = humanRequestingDiplomacy(g)) {
    if (offered) {
      // From the second offer on, the main screen is faded in again first, since an accepted
      // request may have gone through the audience screen.
      if (auto r = fadeIntoMainScreen(g); !r) return fail(r.error());
    }
    offered = true;
    auto answer = doReplyToDiplomacyRequest(g, p);
    if (!answer) return fail(answer.error());
    switch (*answer) {
      case 1:
        g.ms->forceFade = true;
        if (auto r = acceptDiplomacyRequest(g, p); !r) return fail(r.error());
        break;
      case 2:
        refuseDiplomacyRequest(g, p);
        break;
      default:
        // Putting off sends message 38 and keeps the open bit. The popup does not return for this
        // request unless p asks again.
        sendToPlayer(g, p, 38, {});
        break;
    }
  }
  return offered;
}

Result<void> mainScreenDiplomacyRequests(Game& g) {
  if (!g.e) {
    // Without a screen nobody answers: the requests wait.
    return {};
  }
  // After at least one offer the main screen's refresh function and fields have been replaced, so
  // everything below installs them again; with no offer the screen is left untouched.
  auto offered = checkForDiplomacyRequest(g);
  if (!offered) return fail(offered.error());
  if (!*offered) return {};
  engine::Engine& e = *g.e;
  mainScreenState& ms = *g.ms;
  e.f.AssignAutoFunction([&g] { return drawMainScreen(g); }, 1);
  engine::ClearFields(e);
  setMainScreenFieldsToNull(g);
  if (auto r = addCheats(g); !r) return r;
  if (auto r = engine::FastFadeOut(e); !r) return r;
  if (auto r = addMapFields(g); !r) return r;
  if (boxOpen(g, 2)) {
    ms.alreadyFaded = false;
    ms.reloadedShipPalette = false;
  } else if (boxOpen(g, 0) && !g.sd->loaded.empty()) {
    g.sd->loaded.clear();
  }
  return fadeIntoMainScreen(g);
}

// Draws one light per open request, from right to left and with no gaps for players who have not
// asked. With lights 20 wide they stand at x = 506, 486, 466.
Result<void> drawDiplomacyRequestLights(Game& g) {
  const State& s = *g.state;
  netGame& n = net(g);
  mainScreenState& ms = *g.ms;
  if (!ms.playerLights[0]) return {};
  const int w = ms.playerLights[0]->Width;
  int drawn = 0;
  for (int i = 0; i < numPlayers(s); ++i) {
    if (!has(n.requestsOpen(), i)) continue;
    const int colour = s.Players[netDiplomacyUx(i)].Color % 8;
    gfx::Picture* light = ms.playerLights[static_cast<std::size_t>(colour)].get();
    if (!light) continue;
    const int frames = std::max(1, static_cast<int>(light->Frames));
    std::uint8_t& frame = n.lightFrame[static_cast<std::size_t>(colour)];
    // Brings a stored frame back in range before use, in case this picture has fewer frames than
    // the counter reached.
    if (frame >= frames) frame = 0;
    // The picture is shared, so its own frame is put back before the draw's result is checked and
    // an error cannot leave it changed.
    const auto kept = light->CurrentFrame;
    light->CurrentFrame = frame;
    auto r = engine::Draw(*g.e, 506 - drawn * w, 5, *light);
    light->CurrentFrame = kept;
    if (!r) return r;
    frame = static_cast<std::uint8_t>((frame + 1) % frames);
    ++drawn;
  }
  return {};
}

namespace {

// One pass of the races screen's wait: true when the player chose to stop
// waiting.
Result<bool> raceWaitPass(Game& g) {
  engine::Engine& e = *g.e;
  netGame& n = net(g);
  raceScreenState& r = raceRec(g);
  engine::MarkTime(e);
  engine::ClearFields(e);
  // The field spans the whole screen, so a click anywhere counts as choosing to stop, as does its
  // key. It is added anew each pass because the fields were just cleared.
  auto whole = engine::AddHiddenField(e, 0, 0, 639, 479, g.exe->cstring(kWaitKey), 0);
  if (!whole) return fail(whole.error());
  auto in = engine::getInput(e);
  if (!in) return fail(in.error());
  const bool chosen = *in == *whole;
  if (n.dipLater()) {
    n.dipLater() = 0;
    r.netState = 2;
  }
  e.V.SetPageOff();
  if (auto d = drawRaceScreen(g); !d) return fail(d.error());
  if (auto t = engine::TogglePages(e); !t) return fail(t.error());
  engine::ZelUpdate(e);
  if (auto t = engine::ReleaseTime(e, 2); !t) return fail(t.error());
  return chosen;
}

Result<void> raceHumanAudience(Game& g, int p) {
  netGame& n = net(g);
  raceScreenState& r = raceRec(g);
  r.netState = 1;
  r.netEmpire = p;
  netRequestHumanDiplomacy(g, p);
  bool refused = false, cancelled = false;
  while (!refused && n.netState() != kDipReady && !cancelled && !n.turnEnded(p)) {
    // Taken before the pass, which can let messages in. A click counts as cancelling only if the
    // request was still unanswered then; once the partner has agreed, it is ignored.
    const bool asking = n.netState() == kDipAsked;
    auto chosen = raceWaitPass(g);
    if (!chosen) {
      r.netState = 0;
      return fail(chosen.error());
    }
    if (*chosen && asking) cancelled = true;
    if (n.netState() == kDipRefused) {
      n.netState() = kDipIdle;
      refused = true;
    }
    // Nobody answers for a machine that is lost.
    if (n.dropped[netDiplomacyUx(p)] && n.netState() != kDipReady) cancelled = true;
  }
  r.netState = 0;
  // An audience that became ready wins over an ended turn, here as in the loop's check for a lost
  // machine.
  if (n.turnEnded(p) && n.netState() != kDipReady) {
    n.dipPartner() = kNone;
    n.netState() = kDipIdle;
    return voskBox(g, kVoskText, 55, p);
  }
  if (refused) {
    n.dipPartner() = kNone;
    n.netState() = kDipIdle;
    return voskBox(g, kVoskText, 56, p);
  }
  if (n.netState() == kDipReady) {
    Logf(g, "network diplomacy: an audience with player {}", p);
    auto a = diplomacyScreen(g, p);
    n.dipPartner() = kNone;
    n.netState() = kDipIdle;
    return a;
  }
  netCancelHumanDiplomacyRequest(g);
  return {};
}

// Waits in the state sender's queue for computer empire p, then holds the audience and reports its
// outcome.
Result<void> raceComputerAudience(Game& g, int p) {
  netGame& n = net(g);
  raceScreenState& r = raceRec(g);
  r.netState = 1;
  r.netEmpire = p;
  netRequestAIDiplomacy(g, p);
  bool chosen = false, noSender = false;
  while (n.netState() != kDipGranted && !chosen) {
    if (!senderKnown(n)) {
      n.netState() = kDipIdle;
      noSender = true;
      break;
    }
    auto c = raceWaitPass(g);
    if (!c) {
      r.netState = 0;
      return fail(c.error());
    }
    chosen = *c;
  }
  r.netState = 0;
  if (chosen) {
    // A click in the same pass as the grant still withdraws. The sender then sees a granted player
    // leave and passes the empire to the next in line.
    netCancelAIDiplomacyRequest(g);
    // Without a state sender no acknowledgement can come.
    while (n.netState() != kDipIdle && senderKnown(n)) {
      if (auto w = netWait(g); !w) return w;
    }
    n.netState() = kDipIdle;
    return {};
  }
  if (noSender) return voskBox(g, kVoskText2, 27, p);
  auto a = diplomacyScreen(g, p);
  // Sent even when the audience screen failed, because message 10 is what frees the empire for the
  // next player; the error is returned afterwards.
  netEndAIDiplomacy(g);
  return a;
}

}  // namespace

// Picks the route by the Objective value that marks a human player: straight to his machine, or
// through the state sender for a computer empire. Without a screen or with a bad number it does
// nothing.
Result<void> raceScreenNetAudience(Game& g, int p) {
  if (!isPlayer(*g.state, p) || !g.e) return {};
  if (g.state->Players[netDiplomacyUx(p)].Objective == kNetDiplomacyHuman)
    return raceHumanAudience(g, p);
  return raceComputerAudience(g, p);
}

}  // namespace starmantle::game
