/*
 * Runs a diplomatic talk between two human players on two machines by exchanging 8-byte packets.
 * getNetDiplomacyChoices waits for the partner to enter, then loops: the machine whose player is
 * the talker shows a menu, while the other handles incoming statements one step at a time.
 * Arriving packets go through diplomacyReceiveMessage and netTalkPacketValid into the shared
 * diplomacyNet state, or into a queue while an earlier statement waits. A question is posted and
 * then polled for, redrawing the listen screen until the packet's response changes. Both sides
 * apply an agreed deal to their own game state, so the talker's and listener's code for one
 * statement must stay in step.
 */
#include "game/netgame/net_talk.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/text_input.h"
#include "game/ai/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/diplomacy/audience.h"
#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/hotseat.h"
#include "game/diplomacy/menus.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/services.h"
#include "game/diplomacy/system_chooser.h"
#include "game/diplomacy/texts.h"
#include "game/netgame/net_message.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/turn/tech.h"

namespace starmantle::game {

namespace {

// Offsets handed to the executable image: the colours are read as raw bytes, the two lines below
// as printf-style format strings.
constexpr std::uint32_t kTextColours = 0x180DCC;
constexpr std::uint32_t kAppLine = 0x178A8A;    // "  %s"
constexpr std::uint32_t kMoneyLine = 0x178AA8;  // "  %d BC"
constexpr int kApplications = 212;
// Size of the chat payload sent, terminator included. It must stay above kChatChars, the typing
// limit, so that a full line of 80 characters still ends in a zero.
constexpr std::size_t kChatLine = 100;
constexpr std::size_t kChatShown = 250;
constexpr int kChatChars = 80;
constexpr int kGreeting = 128;

diplomacyScreenState& dip(Game& g) { return dipScreen(g); }
diplomacyNet& talk(Game& g) { return dipScreen(g).net; }
int netTalkMe(Game& g) { return g.state->PlayerNum; }
bool isApp(int a) { return a >= 0 && a < kApplications; }
// The smaller of the running count and the array size is the bound, so a number that passes can
// index the star array even if the count is too large.
bool isStar(Game& g, int s) { return s >= 0 && s < std::min<int>(g.state->NumStars, kMaxStars); }
bool isPlayer(Game& g, int p) {
  return p >= 0 && p < std::min<int>(g.state->NumPlayers, kMaxPlayers);
}
// A sum a player can give: above 0 and within his treasury.
bool payable(Game& g, int giver, int sum) {
  // The giver must already be a valid player number, since it indexes Players directly. With 50 BC
  // in the treasury, 50 passes and 51 fails.
  return sum > 0 && sum <= g.state->Players[ux(giver)].BC;
}

font::Colors textColours(Game& g) {
  font::Colors c{};
  // Copies no more than the image delivers; colours beyond that keep the zero they were
  // initialised with.
  auto b = g.exe->bytes(kTextColours, c.size());
  std::copy_n(b.begin(), std::min(b.size(), c.size()), c.begin());
  return c;
}

// Loads text n, fills its placeholders with a, d and e, and stores it as the message on screen.
// The slots passed as -1 are unused here. The old message stays in place if loading or filling
// fails.
Result<void> setZavMessage(Game& g, int n, int a, int d, int e) {
  auto text = textMessage(g, kZavtext2, n, 250);
  if (!text) return fail(text.error());
  auto filled = decodeTextMessage(g, *text, a, -1, -1, -1, d, e, -1, 250);
  if (!filled) return fail(filled.error());
  dip(g).message = std::move(*filled);
  return {};
}

// For texts without placeholders: the loaded text is shown as it stands.
Result<void> plainZavMessage(Game& g, int n) {
  auto text = textMessage(g, kZavtext2, n, 250);
  if (!text) return fail(text.error());
  dip(g).message = *text;
  return {};
}

// Equal responses are how netListenerStep knows that no statement waits for action, so setting
// both to 0 puts the listener back into listen mode.
void resetResponses(Game& g) {
  dip(g).response = 0;
  dip(g).oldResponse = 0;
}

// Posts the packet (talker, listener, argument, code, response) to p.
void post(Game& g, int p, int talker, int listener, int argument, int code, int response) {
  // This overwrites the packet last received. After a post, argument() and response() give the
  // values just sent, so a caller that still needs the old ones must copy them first.
  talk(g).setPacket(talker, listener, argument, code, response);
  netDipPost(g, p);
}

void pageOff(engine::Engine& e) { e.V.SetPageOff(); }

// The chat area darkened under the entry.
void darkenChat(Game& g) {
  engine::Engine& e = *g.e;
  const diplomacyNet& t = talk(g);
  engine::tintFill(e.V, t.chatX, t.chatY, t.chatX + t.chatW, t.chatY + t.chatH - 1,
                   e.glass.tables[0]);
}

void closeChat(Game& g) { talk(g).chatMode = false; }

}  // namespace

// Decides whether a packet from another machine may touch the talk. It checks the sender, then the
// two player numbers, then whether this sender may use the code, and last the argument and
// response for that code. Later code indexes players, stars and applications with these numbers
// without testing them again, so a new code that carries an index needs its own case here.
bool netTalkPacketValid(Game& g, int from, const std::array<std::uint8_t, 8>& pkt) {
  const int mine = netTalkMe(g);
  const int t = pkt[0], l = pkt[1];
  if (!isPlayer(g, from) || from == mine || from != net(g).dipPartner()) return false;
  // The packet must name exactly this player and the sender, in either role. An answer names the
  // receiver as talker, because the listener sends it back under the talker's number.
  if (!((t == mine && l == from) || (t == from && l == mine))) return false;
  // Joins two bytes, low byte first, into a signed 16-bit value. Bytes 2C 01 give 300, and FF FF
  // gives -1, which is used for "none" or "refused", so the cast to a signed type matters.
  const auto word = [&](int at) {
    return static_cast<std::int16_t>(pkt[ux(at)] | pkt[ux(at + 1)] << 8);
  };
  const int argument = word(2), code = word(4), response = word(6);
  // The talker's own codes come from the talker's machine; a switch names
  // the new talker, the receiver.
  const bool talkerCode =
      code == kTalkGoodBye || (code >= kTalkTreaty && code <= kTalkOfferMoney && code != kTalkEnd &&
                               code != kTalkSynch && code != kTalkSwitch);
  // As an answer carries the receiver's number as talker, it fails here if its code is one of the
  // talker's own. netListenerStep therefore has to change d.response before it answers a
  // statement.
  if (talkerCode && t != from) return false;
  if (code == kTalkSwitch && l != from) return false;
  switch (code) {
    case kTalkTreaty:
      // The same kinds that startNetTreaty can act on; the two lists have to change together.
      return argument == 1 || argument == 2 || argument == 3 || argument == 7 || argument == 8;
    case kTalkBreak:
      // Kinds 9 and 10 share the tribute branch in netListenerStep, which is its default, so this
      // range is what keeps other numbers out of it.
      return argument == 1 || argument == 2 || (argument >= 7 && argument <= 10);
    case kTalkGift:
      switch (argument) {
        case 1:
          // The sum is checked against the talker's treasury because a gift is paid out of it
          // without a further test.
          return payable(g, t, response);
        case 2:
          return response == 1 || response == 2;
        case 3:
          return isApp(response);
        case 4:
          return isStar(g, response);
        default:
          return false;
      }
    case kTalkDemand:
      switch (argument) {
        case 0:
        case 1:
        case 2:
          return isPlayer(g, response);
        case 6:
          return isApp(response);
        case 7:
          return isStar(g, response);
        default:
          // With 6 and 7 handled above, this accepts 3, 4, 5 and 8, and leaves their response
          // unchecked.
          return argument >= 3 && argument <= 8;
      }
    case kTalkOfferStar:
      return isStar(g, argument);
    case kTalkOfferApp:
    case kTalkExchange:
      return isApp(argument);
    case kTalkOfferMoney:
      return payable(g, t, argument);
    case kTalkExchangeDecision:
      // A refusal needs no application, so its response is ignored. An agreement must name the
      // application the listener receives.
      return argument == -1 || (argument == 0 && isApp(response));
    default:
      return true;
  }
}

namespace {

// A valid packet of the partner's at its turn: the talk's state it sets.
void takeTalkPacket(Game& g, const std::array<std::uint8_t, 8>& pk) {
  // Updates the talk from one packet. kTalkEnd and kTalkSynch only raise flags and leave talker
  // and listener alone; a statement or an answer also sets the roles and d.response, which
  // netListenerStep compares with oldResponse.
  diplomacyScreenState& d = dip(g);
  diplomacyNet& t = d.net;
  const int code = static_cast<std::int16_t>(pk[4] | pk[5] << 8);
  t.netChat.clear();
  t.recvChat.clear();
  // Stored before the code is looked at, because netListen watches the response inside this packet
  // to learn that an answer has come.
  t.pkt = pk;
  switch (code) {
    case kTalkEnd:
      t.escPressed = 1;
      return;
    case kTalkSynch:
      t.synchUp = 1;
      t.spokeSinceSynch = false;
      return;
    case kTalkReserved:
      return;
    default: {
      int c = code;
      // A switch is no statement to act on. It is turned into code 0 with both responses cleared,
      // so the new talker starts with a clean message and nothing pending.
      if (code == kTalkSwitch) {
        c = 0;
        d.response = 0;
        d.oldResponse = 0;
        d.message.clear();
      }
      d.response = static_cast<std::int16_t>(c);
      t.talker = pk[0];
      t.listener = pk[1];
      t.spokeSinceSynch = true;
      // The partner talks: this machine, his listener, has to act on it.
      t.statementDue = code != kTalkSwitch && pk[0] != netTalkMe(g);
      return;
    }
  }
}

// The oldest held packet taken, once no statement waits; false when none.
bool takeHeldTalkPacket(Game& g) {
  diplomacyNet& t = talk(g);
  // Nothing is taken while a statement is due, as the next packet would overwrite the argument and
  // response the listener has yet to read.
  if (t.statementDue || t.held.empty()) return false;
  const std::array<std::uint8_t, 8> pk = t.held.front();
  t.held.pop_front();
  takeTalkPacket(g, pk);
  return true;
}

}  // namespace

// Sends the current packet to the machine that plays p, as message 2000, and then lets the network
// run once. Arriving packets may be handled during that update, so the talk's state can have
// changed when this returns.
void netDipPost(Game& g, int p) {
  const std::int16_t id = g.state->Players[ux(p)].NetID;
  if (!isPlayer(g, p) || id == -1) {
    logOnce(g, "netgame: an audience packet for a player no machine plays is not sent");
  } else {
    // The message is sent from a copy, apart from the shared packet that an arriving message can
    // replace.
    const std::array<std::uint8_t, 8> copy = talk(g).pkt;
    zelSendMessageStale(g, static_cast<std::uint16_t>(id), 2000, copy);
  }
  // A game with a screen updates through the engine; without one only the network is served.
  if (g.e) {
    engine::ZelUpdate(*g.e);
  } else {
    zelNetUpdate(g);
  }
}

// Entry point for the two message numbers of a talk: 2100 carries a chat line, 2000 an audience
// packet. Other numbers are ignored.
void diplomacyReceiveMessage(Game& g, int player, std::uint16_t, int number, ByteSpan payload) {
  diplomacyNet& t = talk(g);
  if (number == 2100) {
    if (player != net(g).dipPartner()) return;
    std::string line;
    // The text ends at the first zero or after 250 bytes, so a payload without a terminator is
    // still read within its bounds.
    for (std::size_t i = 0; i < payload.size() && i < kChatShown; ++i) {
      if (payload[i] == 0) break;
      line.push_back(static_cast<char>(payload[i]));
    }
    t.recvChat = std::move(line);
    return;
  }
  if (number != 2000) return;
  if (payload.size() < 8) {
    logOnce(g, "netgame: a short audience packet ignored");
    return;
  }
  std::array<std::uint8_t, 8> pk{};
  std::copy_n(payload.begin(), 8, pk.begin());
  const int code = static_cast<std::int16_t>(pk[4] | pk[5] << 8);
  // Only the partner's entry may come before this machine's talk runs.
  const bool partner = player == net(g).dipPartner();
  // The partner may enter first. His kTalkSynch is then kept in synchUp, and this machine does not
  // wait for him when its own talk starts.
  if (!(t.inTalk || (code == kTalkSynch && partner)) || !netTalkPacketValid(g, player, pk)) {
    logOnce(g,
            fmt::format("netgame: an audience packet (code {}) that fits no talk ignored", code));
    return;
  }
  // Behind a statement not yet acted on, the packet waits its turn.
  if (t.statementDue) {
    t.held.push_back(pk);
    return;
  }
  takeTalkPacket(g, pk);
}

// Shows the waiting text that names p and drops any pending statement, so it must not run between
// reading a statement and using d.response.
Result<void> getListenModeMessage(Game& g, int p) {
  resetResponses(g);
  return setZavMessage(g, 12, p, -1, -1);
}

Result<void> getHumanMessageNamed(Game& g, int p, int n) { return setZavMessage(g, n, p, -1, -1); }

// Picks the text for the treaty kind the talker broke. An unknown kind leaves the message as it
// was and counts as success.
Result<void> getHumanBreakTreatyMessage(Game& g, int p, int kind) {
  switch (kind) {
    case 1:
      return getHumanMessageNamed(g, p, 30);
    case 2:
      return getHumanMessageNamed(g, p, 31);
    case 7:
      return getHumanMessageNamed(g, p, 27);
    case 8:
      return getHumanMessageNamed(g, p, 28);
    case 9:
    case 10:
      return getHumanMessageNamed(g, p, 29);
    default:
      return {};
  }
}

Result<void> getHumanTechExchangeFirstMessage(Game& g, int talker, int listener, int app) {
  return setZavMessage(g, 48, talker, listener, app);
}

void diplomacyNetSwitcheroo(Game& g) {
  diplomacyNet& t = talk(g);
  // The old listener is noted before the swap because he is the one to be told. If player 0 talks
  // to player 3, the packet sent to 3 reads talker 3, listener 0, which is the only order
  // netTalkPacketValid accepts for a switch.
  const int former = t.listener;
  std::swap(t.talker, t.listener);
  post(g, former, t.talker, t.listener, t.argument(), kTalkSwitch, -1);
  resetResponses(g);
}

// Draws one frame of the waiting screen. getNetDiplomacyChoices calls it repeatedly until the
// partner's kTalkSynch has arrived.
Result<void> diplomacySynchMode(Game& g) {
  engine::Engine& e = *g.e;
  resetResponses(g);
  engine::MarkTime(e);
  engine::ClearFields(e);
  pageOff(e);
  if (auto r = drawDiplomacySynchMode(g); !r) return r;
  if (auto r = engine::TogglePages(e); !r) return r;
  if (auto r = engine::ReleaseTime(e, 2); !r) return r;
  // From here the engine can redraw the screen by itself while it waits for input. The lambda
  // holds g by reference, so g has to outlive the assignment.
  e.f.AssignAutoFunction([&g] { return drawDiplomacySynchMode(g); }, 2);
  return {};
}

Result<void> drawDiplomacyListenMode(Game& g) {
  engine::Engine& e = *g.e;
  if (auto r = drawDiplomacySynchMode(g); !r) return r;
  const diplomacyScreenState& d = dip(g);
  e.text->P.SetStyleShadow(4, textColours(g), 1);
  // While a line is being typed the prompt replaces the two options, because their click areas do
  // not exist then.
  if (d.net.chatMode) return e.text->Print(10, 117, d.texts.enterMessage);
  if (auto r = e.text->Print(10, 117, d.texts.listenOption); !r) return r;
  // This line and the good-bye line sit inside the hidden fields that diplomacyListenMode adds,
  // from y 139 and y 165. Moving a text means moving its field too.
  if (auto r = e.text->Print(10, 141, d.texts.netList[7]); !r) return r;
  return e.text->Print(18, 166, d.texts.listenGoodBye);
}

// Works over several calls. The first opens the entry field and returns at once with chatMode set;
// later calls poll the input, and the one that sees the entry finished sends the line and clears
// chatMode. The caller draws the frames in between.
Result<void> diplomacyChat(Game& g, int p) {
  engine::Engine& e = *g.e;
  diplomacyNet& t = talk(g);
  if (!t.chatMode) {
    e.f.DeactivateHelpList();
    engine::ClearFields(e);
    t.chatMode = true;
    e.text->P.SetStyleShadow(4, textColours(g), 1);
    t.chatMsg.fill(0);
    // Covers the whole 640 by 480 screen, so a click outside the entry also finishes the line.
    auto quit = engine::AddHiddenField(e, 0, 0, 639, 479, "", 0);
    if (!quit) return fail(quit.error());
    t.quitChatField = *quit;
    auto field = engine::AddContinuousStringInputField(e, t.chatX, t.chatY, t.chatW - 20, t.chatH,
                                                       t.chatMsg, kChatChars, 0, nullptr, 41, 0);
    if (!field) return fail(field.error());
    t.chatField = *field;
    engine::ActivateInputField(e.f, t.chatField);
    return {};
  }
  if (t.escPressed == 1) {
    closeChat(g);
    return {};
  }
  auto in = engine::getInput(e);
  if (!in) return fail(in.error());
  // Tested again because the flag can be set while the input is read; a line is not sent into a
  // talk that has ended.
  if (t.escPressed == 1) {
    closeChat(g);
    return {};
  }
  if (*in != t.chatField && *in != t.quitChatField) return {};
  engine::ClearFields(e);
  closeChat(g);
  // The line as typed, also when empty.
  Bytes line(kChatLine, 0);
  // Copies at most 99 characters into the 100 zeroed bytes, so the last byte stays 0. The
  // assignment to netChat below relies on that terminator.
  for (std::size_t i = 0; i < kChatLine - 1 && t.chatMsg[i] != 0; ++i)
    line[i] = static_cast<std::uint8_t>(t.chatMsg[i]);
  t.netChat.assign(reinterpret_cast<const char*>(line.data()));
  const std::int16_t id = g.state->Players[ux(p)].NetID;
  if (isPlayer(g, p) && id != -1)
    zelSendMessageStale(g, static_cast<std::uint16_t>(id), 2100, line);
  engine::ZelUpdate(e);
  // The sent line is held in netChat only for the update above.
  t.netChat.clear();
  return {};
}

// Keeps the talker in the chat until his line is sent or the talk ends, drawing one frame per
// pass. The first pass opens the field, and the pass that closes it leaves before drawing.
Result<void> diplomacyMainNetChat(Game& g, int p, int) {
  engine::Engine& e = *g.e;
  do {
    engine::MarkTime(e);
    if (auto r = diplomacyChat(g, p); !r) return r;
    if (!talk(g).chatMode) break;
    pageOff(e);
    if (auto r = drawDiplomacySynchMode(g); !r) return r;
    e.text->P.SetStyleShadow(4, textColours(g), 1);
    if (auto r = e.text->Print(10, 117, dip(g).texts.enterMessage); !r) return r;
    darkenChat(g);
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::ReleaseTime(e, 2); !r) return r;
  } while (talk(g).chatMode);
  return {};
}

// Runs one frame of waiting: p is the partner and q the player at this machine. It offers chat and
// good-bye, carries on an open chat entry, and draws the screen. Both netListen and
// netListenerStep call it again and again.
Result<void> diplomacyListenMode(Game& g, int p, int q) {
  engine::Engine& e = *g.e;
  diplomacyNet& t = talk(g);
  e.f.AssignAutoFunction([&g] { return drawDiplomacyListenMode(g); }, 2);
  engine::MarkTime(e);
  bool openChat = false;
  // The two options are rebuilt on each frame, but not during a chat, because clearing the fields
  // would destroy the entry field that has to last from frame to frame.
  if (!t.chatMode) {
    t.chatField = -1000;
    engine::ClearFields(e);
    e.f.DeactivateHelpList();
    auto chat = engine::AddHiddenField(e, 15, 139, 157, 162, "C", 0);
    if (!chat) return fail(chat.error());
    auto bye = engine::AddHiddenField(e, 15, 165, 157, 188, "G", 0);
    if (!bye) return fail(bye.error());
    auto esc = engine::AddHotKey(e, "\x1b");
    if (!esc) return fail(esc.error());
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    if (*in == *bye || *in == *esc || *in == engine::result::Cancel) {
      // Either side may end the talk, so this code is exempt from the talker check. It tells the
      // partner's machine, while the flag below ends the talk here.
      post(g, p, p, q, t.argument(), kTalkEnd, -1);
      t.escPressed = 1;
    } else if (*in == *chat) {
      openChat = true;
    }
  }
  if (openChat || t.chatMode) {
    if (auto r = diplomacyChat(g, p); !r) return r;
  }
  pageOff(e);
  if (auto r = drawDiplomacyListenMode(g); !r) return r;
  if (t.chatMode) darkenChat(g);
  if (auto r = engine::TogglePages(e); !r) return r;
  if (auto r = engine::ReleaseTime(e, 2); !r) return r;
  e.f.AssignAutoFunction([&g] { return drawDiplomacySynchMode(g); }, 2);
  return {};
}

// Waits until the packet's response differs from v or the talk ends. The caller must have stored v
// first, and v must be a value that the partner does not send as an answer.
Result<void> netListen(Game& g, int p, int q, int v) {
  diplomacyNet& t = talk(g);
  while (t.response() == v && t.escPressed != 1) {
    if (auto r = diplomacyListenMode(g, p, q); !r) return r;
  }
  return {};
}

// Asks the partner a question and returns his answer. A talk that ends meanwhile gives 0, which
// callers that test for 1 take as a refusal.
Result<int> netAsk(Game& g, int talker, int listener, int code, int argument, int response) {
  diplomacyNet& t = talk(g);
  post(g, listener, talker, listener, argument, code, response);
  if (auto r = getListenModeMessage(g, listener); !r) return fail(r.error());
  // Comes after the post, which left its own response in the packet. Without the marker, netListen
  // would take that value for an answer and return at once.
  t.setResponse(-1);
  if (auto r = netListen(g, listener, talker, -1); !r) return fail(r.error());
  if (t.escPressed == 1) return 0;
  return t.response();
}

// Posts a statement that needs no answer, so it returns without waiting.
void netTell(Game& g, int talker, int listener, int code, int argument) {
  post(g, listener, talker, listener, argument, code, dip(g).response);
}

// Puts the treaty last proposed into force on the listener's machine. The kind comes from
// treatyType, stored when the proposal arrived, because a later offer of a star, application or
// money overwrites the packet.
Result<void> startNetTreaty(Game& g) {
  const diplomacyNet& t = talk(g);
  const int kind = t.treatyType;
  switch (kind) {
    case 1:
    case 2:
      startTreaty(g, t.talker, t.listener, kind);
      break;
    case 3:
      declarePeace(g, t.talker, t.listener);
      break;
    case 7:
      startTradeTreaty(g, t.talker, t.listener);
      break;
    case 8:
      startResearchTreaty(g, t.talker, t.listener);
      break;
    default:
      break;
  }
  return getHumanFormTreatyMessage(g, kind, true);
}

// Lets the talker add a star, an application or money to a proposal. It returns true only if the
// listener accepts; a cancelled list, an empty sum or a refusal gives false and changes nothing.
Result<bool> netHumanNeedBetterOffer(Game& g, int talker, int listener, int chosen, int systemLine,
                                     int techLine, int moneyLine,
                                     std::span<const std::uint8_t> apps) {
  State& s = *g.state;
  diplomacyScreenState& d = dip(g);
  // Tested before the comparisons, so a cancelled choice cannot match a line number that is itself
  // negative.
  if (chosen < 0) return false;
  if (chosen == systemLine) {
    auto star = diplomacySystemDisplay(g, talker, d.ambassador, false);
    if (!star) return fail(star.error());
    if (*star < 0) return false;
    auto answer = netAsk(g, talker, listener, kTalkOfferStar, *star, d.response);
    if (!answer) return fail(answer.error());
    if (*answer != 1) return false;
    if (maySurrenderStar(s, *star, talker, listener)) surrenderStar(s, *star, talker, listener);
    return true;
  }
  if (chosen == techLine) {
    const std::string format = g.exe->cstring(kAppLine);
    std::vector<std::string> rows;
    // The list shows at most the first 8 applications, in the order of apps, so the picked row can
    // index apps directly.
    for (std::size_t i = 0; i < std::min<std::size_t>(apps.size(), 8); ++i) {
      auto name = technologyApplicationsName(g, apps[i], netTalkMe(g));
      if (!name) return fail(name.error());
      rows.push_back(cSprintf(format, {*name}));
    }
    auto picked = diplomacyGenericList(g, rows, true, d.texts.offerTitle);
    if (!picked) return fail(picked.error());
    if (*picked < 0 || *picked >= static_cast<int>(rows.size())) return false;
    const int app = apps[static_cast<std::size_t>(*picked)];
    auto answer = netAsk(g, talker, listener, kTalkOfferApp, app, d.response);
    if (!answer) return fail(answer.error());
    if (*answer != 1) return false;
    playerGetsTechApp(g, listener, app);
    return true;
  }
  if (chosen == moneyLine) {
    auto sum = diplomacyOfferMoney(g, talker, listener, false);
    if (!sum) return fail(sum.error());
    if (*sum <= 0) return false;
    auto answer = netAsk(g, talker, listener, kTalkOfferMoney, *sum, d.response);
    if (!answer) return fail(answer.error());
    if (*answer != 1) return false;
    // The listener's machine makes the same transfer before it answers. If 100 BC are accepted,
    // both machines take 100 from the talker and give 100 to the listener.
    s.Players[ux(talker)].BC -= *sum;
    s.Players[ux(listener)].BC += *sum;
    return true;
  }
  return false;
}

// Trades in three steps: the talker names the application he wants, the listener names one in
// return, and the talker confirms or refuses. Only the last packet makes the listener's machine
// carry out the trade.
Result<void> netTechExchange(Game& g, int talker, int listener, int app) {
  diplomacyScreenState& d = dip(g);
  diplomacyNet& t = d.net;
  post(g, listener, talker, listener, app, kTalkExchange, 0);
  if (auto r = getListenModeMessage(g, listener); !r) return r;
  // -1 is a real answer here, meaning that the listener wants no trade, so -2 has to mark "no
  // answer yet".
  t.setResponse(-2);
  if (auto r = netListen(g, listener, talker, -2); !r) return r;
  const int wanted = t.escPressed == 1 ? -1 : t.response();
  if (wanted == -1) return {};
  if (!isApp(wanted)) {
    logOnce(g, "netgame: an exchange for no application ignored");
    return {};
  }
  if (auto r = getHumanTechExchangeMessage(g, listener, talker, app, wanted); !r) return r;
  auto title = textMessage(g, kZavtext2, 5, 40);
  if (!title) return fail(title.error());
  auto answer = diplomacyGenericList(g, {d.texts.agree[0], d.texts.agree[1]}, false, *title);
  if (!answer) return fail(answer.error());
  // Any result but the first row, a cancelled list included, counts as a refusal.
  const int decision = *answer == 0 ? 0 : -1;
  post(g, listener, talker, listener, decision, kTalkExchangeDecision, wanted);
  if (decision == -1) return plainZavMessage(g, 50);
  if (auto r = plainZavMessage(g, 49); !r) return r;
  changeRelations(g, 12, talker, listener, 0, 0, 0);
  // If the talker asks for 5 and the listener for 9, the talker gets 5 and the listener 9. The
  // decision packet carries just 0 and 9; the listener's machine takes the 5 from techOffered.
  playerGetsTechApp(g, talker, app);
  playerGetsTechApp(g, listener, wanted);
  return {};
}

// Shows the talker's main menu once and carries out the choice. True ends the talk; false brings
// the loop back, where the roles may have changed.
Result<bool> netTalkerMenu(Game& g, int talker, int listener) {
  diplomacyScreenState& d = dip(g);
  diplomacyNet& t = d.net;
  std::array<std::uint8_t, 11> enables;
  enables.fill(1);
  diplomacySetMainOptions(g, talker, listener, enables);
  diplomacyListStyle(g, false);
  g.e->f.DeactivateHelpList();
  auto chosen = diplomacyList(g, d.texts.mainTitle, d.texts.netList, enables);
  if (!chosen) return fail(chosen.error());
  const int entry = *chosen;
  if (entry >= 0 && entry <= 4) d.message.clear();
  switch (entry) {
    case 0:
      if (auto r = diplomacyProposeTreaty(g, talker, listener); !r) return fail(r.error());
      t.chatMode = false;
      resetResponses(g);
      return false;
    case 1:
      if (auto r = diplomacyBreakTreaty(g, talker, listener); !r) return fail(r.error());
      resetResponses(g);
      d.message.clear();
      return false;
    case 2:
      if (auto r = diplomacyDemand(g, talker, listener); !r) return fail(r.error());
      return false;
    case 3:
      if (auto r = diplomacyOfferGift(g, talker, listener); !r) return fail(r.error());
      return false;
    case 4:
      if (auto r = diplomacyExchangeTechnology(g, talker, listener); !r) return fail(r.error());
      return false;
    case 5: {
      auto declared = diplomacyDeclareWarResolution(g, talker, listener);
      if (!declared) return fail(declared.error());
      if (*declared) {
        if (auto r = diplomacyDisplayResponse(g); !r) return fail(r.error());
      }
      return false;
    }
    case 6: {
      auto surrendered = diplomacySurrender(g, talker, listener);
      if (!surrendered) return fail(surrendered.error());
      return *surrendered;
    }
    case 7:
      if (auto r = diplomacyMainNetChat(g, listener, talker); !r) return fail(r.error());
      return t.escPressed == 1;
    case 8:
      diplomacyNetSwitcheroo(g);
      // The roles are already swapped, so t.talker is now the partner this machine listens to.
      if (auto r = getListenModeMessage(g, t.talker); !r) return fail(r.error());
      return false;
    case 10:
      return false;
    // Entry 9 and any result outside 0 to 10 are a good-bye. The packet makes the listener's step
    // return true, so both loops end.
    default:
      post(g, listener, talker, listener, t.argument(), kTalkGoodBye, -1);
      return true;
  }
}

// Does one step for the listener: without a new statement it draws a listening frame, otherwise it
// acts on the statement and, if the talker waits, answers. True ends the talk.
Result<bool> netListenerStep(Game& g, int talker, int listener) {
  State& s = *g.state;
  engine::Engine& e = *g.e;
  diplomacyScreenState& d = dip(g);
  diplomacyNet& t = d.net;
  if (!t.chatMode) engine::ClearFields(e);
  // The statement is being picked up now, so the main loop may take the next held packet once this
  // step is over.
  t.statementDue = false;
  if (d.response == d.oldResponse || d.response == kGreeting) {
    if (auto r = diplomacyListenMode(g, talker, listener); !r) return fail(r.error());
    return t.escPressed == 1;
  }
  t.chatMode = false;
  // Copied first, because answering overwrites the packet and a packet that arrives during a
  // dialog can replace it.
  const int argument = t.argument();
  const int value = t.response();
  // Posts the answer to the talker with the statement shown here as code.
  auto answer = [&](int response) {
    post(g, talker, talker, listener, argument, d.response, response);
  };
  switch (d.response) {
    case kTalkGoodBye:
      if (t.escPressed != 1) {
        if (auto r = diplomacyDisplayResponse(g); !r) return fail(r.error());
      }
      return true;
    case kTalkTreaty: {
      d.response = static_cast<std::int16_t>(value);
      // Kept for startNetTreaty, which may run in a later step if the talker first has to better
      // his offer.
      t.treatyType = static_cast<std::int16_t>(argument);
      auto choice = getHumanTreatyChoice(g, talker, listener, argument);
      if (!choice) return fail(choice.error());
      answer(*choice);
      resetResponses(g);
      if (*choice == 0 || *choice == 1) {
        if (auto r = getListenModeMessage(g, talker); !r) return fail(r.error());
      } else if (*choice == 3) {
        // Choice 3 puts the treaty into force at once. For a choice other than 0, 1 or 3 the
        // message is left alone.
        if (auto r = startNetTreaty(g); !r) return fail(r.error());
      }
      break;
    }
    case kTalkBreak:
      d.response = static_cast<std::int16_t>(value);
      if (auto r = getHumanBreakTreatyMessage(g, talker, argument); !r) return fail(r.error());
      switch (argument) {
        case 1:
        case 2:
          breakTreaties(g, talker, listener);
          break;
        case 7:
          breakAgreement(g, talker, listener, Agreement::trade, 7);
          break;
        case 8:
          breakAgreement(g, talker, listener, Agreement::research, 8);
          break;
        default:
          breakTribute(g, talker, listener);
          break;
      }
      resetResponses(g);
      break;
    case kTalkWar:
      if (auto r = getHumanMessageNamed(g, talker, 14); !r) return fail(r.error());
      resetResponses(g);
      declareWar(g, talker, listener);
      break;
    case kTalkSurrender:
      resetResponses(g);
      if (auto r = getHumanMessageNamed(g, talker, 13); !r) return fail(r.error());
      if (auto r = diplomacyDisplayResponse(g); !r) return fail(r.error());
      return true;
    case kTalkGift:
      resetResponses(g);
      if (auto r = getHumanOfferGiftMessage(g, talker, argument, value); !r) return fail(r.error());
      switch (argument) {
        case 1:
          s.Players[ux(talker)].BC -= value;
          s.Players[ux(listener)].BC += value;
          break;
        case 2:
          startTributeTreaty(g, talker, listener, value);
          break;
        case 3:
          playerGetsTechApp(g, listener, value);
          break;
        case 4:
          if (maySurrenderStar(s, value, talker, listener))
            surrenderStar(s, value, talker, listener);
          break;
        default:
          break;
      }
      break;
    case kTalkDemand: {
      resetResponses(g);
      if (auto r = getHumanDemandMessage(g, talker, listener, argument, value); !r)
        return fail(r.error());
      auto given = getHumanDemandChoice(g, listener, talker, argument, value);
      if (!given) return fail(given.error());
      // Set before answering, as it travels as the answer's code: 169 when the demand was met, 168
      // when not. getListenModeMessage then clears it again.
      d.response = 168;
      if (*given == 1) {
        diplomacyGiveInToDemand(g, talker, listener, argument, value);
        d.response = 169;
      }
      answer(*given == 1 ? 1 : 0);
      if (auto r = getListenModeMessage(g, talker); !r) return fail(r.error());
      break;
    }
    case kTalkOfferStar: {
      // Puts the previous code back, so the answer does not go out under the code of the offer
      // itself.
      d.response = d.oldResponse;
      auto took = diplomacyGenericSystemList(g, argument, talker, listener, false);
      if (!took) return fail(took.error());
      // The list holds a single offer, so row 0 is acceptance and any other result a refusal.
      const bool accepted = *took == 0;
      if (!accepted) {
        if (auto r = getListenModeMessage(g, talker); !r) return fail(r.error());
      } else {
        if (maySurrenderStar(s, argument, talker, listener))
          surrenderStar(s, argument, talker, listener);
        if (auto r = startNetTreaty(g); !r) return fail(r.error());
      }
      answer(accepted ? 1 : 0);
      resetResponses(g);
      break;
    }
    case kTalkOfferApp:
    case kTalkOfferMoney: {
      // Noted before the next line overwrites the code that tells the two offers apart.
      const bool app = d.response == kTalkOfferApp;
      d.response = d.oldResponse;
      std::string line;
      if (app) {
        auto name = technologyApplicationsName(g, argument, talker);
        if (!name) return fail(name.error());
        line = cSprintf(g.exe->cstring(kAppLine), {*name});
      } else {
        line = cSprintf(g.exe->cstring(kMoneyLine), {std::int64_t{argument}});
      }
      auto title = textMessage(g, kZavtext2, 9, 40);
      if (!title) return fail(title.error());
      auto took = diplomacyGenericList(g, {line}, true, *title);
      if (!took) return fail(took.error());
      const bool accepted = *took == 0;
      if (!accepted) {
        if (auto r = getListenModeMessage(g, talker); !r) return fail(r.error());
      } else {
        if (app) {
          playerGetsTechApp(g, listener, argument);
        } else {
          s.Players[ux(talker)].BC -= argument;
          s.Players[ux(listener)].BC += argument;
        }
        // Accepting the extra offer also accepts the proposal it was added to.
        if (auto r = startNetTreaty(g); !r) return fail(r.error());
      }
      answer(accepted ? 1 : 0);
      resetResponses(g);
      break;
    }
    case kTalkExchange: {
      resetResponses(g);
      if (auto r = getHumanTechExchangeFirstMessage(g, talker, listener, argument); !r)
        return fail(r.error());
      // Remembered for the decision packet, which names only the application the listener gets.
      t.techOffered = static_cast<std::int16_t>(argument);
      d.targetTech = tradableApps(g, listener, talker);
      auto title = textMessage(g, kZavtext2, 4, 40);
      if (!title) return fail(title.error());
      // The picked row is looked up in the same copy that was shown, whatever happens to
      // d.targetTech in between.
      const std::vector<std::uint8_t> offered = d.targetTech;
      auto picked = diplomacyGenericExchangeTechList(g, listener, *title, offered, false);
      if (!picked) return fail(picked.error());
      const bool none = *picked < 0 || *picked >= static_cast<int>(offered.size());
      answer(none ? -1 : offered[static_cast<std::size_t>(*picked)]);
      if (auto r = getListenModeMessage(g, talker); !r) return fail(r.error());
      break;
    }
    case kTalkExchangeDecision:
      resetResponses(g);
      if (argument == -1) {
        if (auto r = plainZavMessage(g, 50); !r) return fail(r.error());
      } else {
        playerGetsTechApp(g, talker, t.techOffered);
        playerGetsTechApp(g, listener, value);
        if (auto r = plainZavMessage(g, 49); !r) return fail(r.error());
      }
      break;
    default:
      // Nothing to act on: back to listen mode until the next packet.
      d.oldResponse = d.response;
      break;
  }
  return t.escPressed == 1;
}

Result<void> getNetDiplomacyChoices(Game& g) {
  if (!g.e) {
    logOnce(g, "netgame: a network talk without a screen ends at once");
    return {};
  }
  engine::Engine& e = *g.e;
  State& s = *g.state;
  diplomacyScreenState& d = dip(g);
  diplomacyNet& t = d.net;
  // Marks the talk as running for as long as this function is active. The destructor resets the
  // flags on every way out, errors included, so the next talk starts without an old synchUp or
  // leftover packets.
  struct running {
    diplomacyNet& t;
    explicit running(diplomacyNet& t) : t(t) {
      // synchUp is deliberately not cleared here: the partner's entry may already have been
      // received, and losing it would leave the wait below without an end.
      t.inTalk = true;
      t.statementDue = false;
      t.held.clear();
    }
    ~running() {
      t.inTalk = false;
      t.statementDue = false;
      t.held.clear();
      t.synchUp = 0;
      t.spokeSinceSynch = false;
      t.chatMode = false;
    }
  } shown{t};
  t.chatMode = false;
  t.chatX = 10;
  t.chatY = 141;
  t.chatW = 300;
  t.chatH = 50;
  d.oldResponse = 0;
  t.chatMsg.fill(0);
  d.message.clear();
  d.response = 0;
  const int mine = netTalkMe(g);
  const int other = t.talker == mine ? t.listener : t.talker;
  if (auto r = getListenModeMessage(g, other); !r) return r;
  // Sent after the state has been cleared, since posting also runs the network and may already
  // bring in the partner's entry or first statement.
  post(g, other, other, mine, t.argument(), kTalkSynch, -1);
  Logf(g, "network diplomacy: talking with player {}", other);
  while (t.synchUp != 1) {
    if (auto r = diplomacySynchMode(g); !r) return r;
  }
  d.message.clear();
  // The partner may speak as soon as he has entered: a statement that came
  // with his entry is the listener's to answer, not wiped with the wait.
  if (!t.spokeSinceSynch) resetResponses(g);
  if (t.talker != mine) {
    if (auto r = setZavMessage(g, 12, t.talker, -1, -1); !r) return r;
  }
  engine::SetInputDelay(e, 1);
  bool done = false;
  while (!done && t.escPressed != 1) {
    e.f.AssignAutoFunction([&g] { return drawDiplomacySynchMode(g); }, 2);
    // What came behind a statement now acted on is taken as if it came now.
    if (takeHeldTalkPacket(g)) continue;
    // Copies, because a switch during the step changes t.talker and t.listener while the menu code
    // still works with the old roles.
    const int talker = t.talker, listener = t.listener;
    Result<bool> step = false;
    if (talker == mine) {
      t.chatMode = false;
      // If either player is repulsive the talker gets the restricted menu, which ends the talk
      // through escPressed, as step then stays false.
      if (!isRepulsive(s, talker) && !isRepulsive(s, listener)) {
        step = netTalkerMenu(g, talker, listener);
      } else {
        auto r = getMainRepulsiveDiplomacyChoices(g, talker, listener, true);
        if (!r) step = fail(r.error());
      }
      engine::ClearFields(e);
    } else {
      step = netListenerStep(g, talker, listener);
    }
    if (!step) return fail(step.error());
    done = *step;
  }
  Logf(g, "network diplomacy: the talk with player {} ends", other);
  return {};
}

}  // namespace starmantle::game
