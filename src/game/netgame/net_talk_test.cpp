// The talk between two human machines: packets received on a Game without
// a screen, and the listener's answers on screen in the human's audience
// (empire 0 at this machine, member 1; empire 1 at member 2), whose sends
// a stand-in endpoint records.
#include "game/netgame/net_talk.h"

#include <gtest/gtest.h>

#include <deque>

#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/human_audience_fixture_test.h"
#include "game/netgame/net_message.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

using testing::key;
using testing::pause;

// Keeps what the game sends in `sent`, marked as coming from member 1, so a test can read it back.
// Recv yields nothing here, so a packet reaches the game through a direct receiveMessage call or
// through a derived partner that overrides Recv.
struct recordingEndpoint : netplay::Endpoint {
  std::vector<netplay::Frame> sent;
  std::uint16_t ID() const override { return 1; }
  std::vector<std::uint16_t> Users() const override { return {1, 2}; }
  std::vector<std::uint16_t> Dropped() const override { return {}; }
  netplay::GameInfo Game() const override { return {}; }
  Result<void> Send(std::uint16_t to, std::uint16_t number, ByteSpan payload) override {
    // The payload is copied because the span is only a view of the sender's bytes, while the tests
    // read it after the call has returned.
    sent.push_back({number, 1, to, Bytes(payload.begin(), payload.end())});
    return {};
  }
  std::optional<netplay::Frame> Recv() override { return std::nullopt; }
  Result<void> SetOpen(bool) override { return {}; }
  std::optional<Error> Err() const override { return std::nullopt; }
  Result<void> Close() override { return {}; }
};

// Builds the eight bytes with the game's own setPacket. As the tests read them, bytes 0 and 1 are
// the talker and the listener, followed by three 16-bit values: the argument at 2, the code at 4
// and the response at 6.
Bytes packet(int talker, int listener, int argument, int code, int response) {
  diplomacyNet n;
  n.setPacket(talker, listener, argument, code, response);
  return Bytes(n.pkt.begin(), n.pkt.end());
}

// Reads a signed 16-bit value, low byte first: E8 03 gives 1000 (kTalkTreaty), FF FF gives -1. It
// does not check the length, so callers assert a size of 8 first.
std::int16_t word(const Bytes& b, int at) {
  return static_cast<std::int16_t>(b[static_cast<std::size_t>(at)] |
                                   b[static_cast<std::size_t>(at + 1)] << 8);
}

// This machine plays empire 0 (member 1); empire 1 is at member 2, empire
// 2 at member 3; the talk runs with empire 1 talking.
void twoHumans(Game& g, const std::shared_ptr<recordingEndpoint>& ep) {
  State& s = *g.state;
  for (int p = 0; p < 4; ++p) {
    // A human's net ID is his player number plus one, which is why receive() adds one to the
    // player it is given. Player 3 is no human and has no machine, hence -1.
    s.Players[p].NetID = static_cast<std::int16_t>(p < 3 ? p + 1 : -1);
    s.Players[p].Objective = p < 3 ? 100 : 2;
  }
  s.PlayerNum = 0;
  g.gameType = 2;
  netGame& n = net(g);
  n.ep = ep;
  n.ownID() = 1;
  n.dipPartner() = 1;
  diplomacyNet& t = dipScreen(g).net;
  // The talk counts as already running. Tests about entering it set inTalk back to false after
  // this call.
  t.inTalk = true;
  t.talker = 1;
  t.listener = 0;
}

struct TalkPackets : ::testing::Test {
  testkit::RulesGame rg{testkit::networkGame(), 7};
  std::shared_ptr<recordingEndpoint> ep = std::make_shared<recordingEndpoint>();
  Game& g() { return rg.game(); }
  void SetUp() override {
    ASSERT_TRUE(rg.ok()) << rg.error();
    twoHumans(g(), ep);
  }
  // Ends the game's share of the endpoint while the game still exists.
  void TearDown() override { net(g()).ep.reset(); }
  void receive(int fromPlayer, const Bytes& p) {
    receiveMessage(g(), static_cast<std::uint16_t>(fromPlayer + 1), 2000, p);
  }
};

// The packets build on each other: each step starts from the state the one before has left, so
// their order matters.
TEST_F(TalkPackets, TheCodesThatChangeTheTalk) {
  diplomacyScreenState& d = dipScreen(g());
  diplomacyNet& t = d.net;
  receive(1, packet(1, 0, 0, kTalkSynch, -1));
  EXPECT_EQ(t.synchUp, 1);
  receive(1, packet(1, 0, 0, kTalkEnd, -1));
  EXPECT_EQ(t.escPressed, 1);
  t.escPressed = 0;
  // 55 stands for an untouched response: the reserved code is received but must leave it as it is.
  d.response = 55;
  receive(1, packet(1, 0, 0, kTalkReserved, -1));
  EXPECT_EQ(d.response, 55);
  // The switch: the receiver talks now, with nothing to act on.
  d.message = "before";
  // These fields start with something in them so that the switch can be seen to clear them.
  d.oldResponse = 7;
  // The switch is sent by the talker so far, player 1, and already names the new pair: 0 talks and
  // 1 listens.
  receive(1, packet(0, 1, 0, kTalkSwitch, -1));
  EXPECT_EQ(d.response, 0);
  EXPECT_EQ(d.oldResponse, 0);
  EXPECT_EQ(d.message, "");
  EXPECT_EQ(t.talker, 0);
  EXPECT_EQ(t.listener, 1);
  // Player 0 is the talker after the switch, yet a packet that names player 1 as talker is taken
  // and the roles follow it.
  receive(1, packet(1, 0, 1, kTalkTreaty, 97));
  EXPECT_EQ(d.response, kTalkTreaty);
  EXPECT_EQ(t.talker, 1);
  // A chat line is shown up to its zero.
  const Bytes line = {'h', 'i', 0, 'x'};
  // Chat goes by member number, so player 1 is 2 here, and the byte behind the zero must not show
  // up in the line.
  receiveMessage(g(), 2, 2100, line);
  EXPECT_EQ(t.recvChat, "hi");
}

// The partner may enter the talk before this machine does; nothing else
// counts before this machine's talk runs.
TEST_F(TalkPackets, OnlyThePartnersEntryCountsBeforeTheTalk) {
  diplomacyScreenState& d = dipScreen(g());
  d.net.inTalk = false;
  // Even the partner's own packet is dropped while inTalk is false, unless it is the entry.
  receive(1, packet(1, 0, 0, kTalkEnd, -1));
  EXPECT_EQ(d.net.escPressed, 0);
  // The right code from the wrong player: dipPartner is 1, so the entry of player 2 must not
  // count.
  receive(2, packet(2, 0, 0, kTalkSynch, -1));
  EXPECT_EQ(d.net.synchUp, 0);
  receive(1, packet(1, 0, 0, kTalkSynch, -1));
  EXPECT_EQ(d.net.synchUp, 1);
}

TEST_F(TalkPackets, BadPacketsDoNothing) {
  State& s = *g().state;
  // These two values set the limits the rows probe: with 50 BC a gift of 51 is one too many, and
  // with 10 stars the valid numbers are 0 to 9, so star 10 is the first bad one.
  s.Players[1].BC = 50;
  s.NumStars = 10;
  // Each row breaks one rule: who may send, which kinds exist, which things the game holds, or how
  // long a packet is.
  const struct {
    const char* name;
    int from;
    Bytes pkt;
  } rows[] = {
      {"another machine's pair", 2, packet(2, 0, 1, kTalkTreaty, 97)},
      {"a pair without this player", 1, packet(1, 2, 1, kTalkTreaty, 97)},
      {"the listener's machine posting the talker's code", 1, packet(0, 1, 1, kTalkTreaty, 97)},
      {"no treaty kind", 1, packet(1, 0, 5, kTalkTreaty, 97)},
      {"no breach kind", 1, packet(1, 0, 3, kTalkBreak, 0)},
      {"a gift beyond the giver's treasury", 1, packet(1, 0, 1, kTalkGift, 51)},
      {"a gift of nothing", 1, packet(1, 0, 1, kTalkGift, 0)},
      {"no gift kind", 1, packet(1, 0, 9, kTalkGift, 1)},
      {"a gift of no application", 1, packet(1, 0, 3, kTalkGift, 212)},
      {"a gift of no star", 1, packet(1, 0, 4, kTalkGift, 10)},
      {"a tribute of no kind", 1, packet(1, 0, 2, kTalkGift, 3)},
      {"a demand of no kind", 1, packet(1, 0, 9, kTalkDemand, 0)},
      {"a demand for no star", 1, packet(1, 0, 7, kTalkDemand, -1)},
      {"an offer of no star", 1, packet(1, 0, 72, kTalkOfferStar, 0)},
      {"an offer of no application", 1, packet(1, 0, -1, kTalkOfferApp, 0)},
      {"money beyond the treasury", 1, packet(1, 0, 60, kTalkOfferMoney, 0)},
      {"an exchange for no application", 1, packet(1, 0, 300, kTalkExchange, 0)},
      {"a decision on no application", 1, packet(1, 0, 0, kTalkExchangeDecision, 999)},
      {"a short packet", 1, Bytes{1, 0, 1, 0, 0xE8, 0x03}},
  };
  diplomacyScreenState& d = dipScreen(g());
  for (const auto& r : rows) {
    // A marker response and an all-zero packet are set again for each row, so a change made by one
    // row cannot hide or cause the failure of another.
    d.response = 77;
    d.net.pkt = {};
    receive(r.from, r.pkt);
    EXPECT_EQ(d.response, 77) << r.name;
    EXPECT_EQ(d.net.pkt, (std::array<std::uint8_t, 8>{})) << r.name;
  }
  // The same kinds in range are taken.
  receive(1, packet(1, 0, 1, kTalkGift, 50));
  EXPECT_EQ(d.response, kTalkGift);
}

// The listener's answers on screen; list rows answer the keys 1, 2, ...
class TalkListener : public HumanAudience {
 protected:
  std::shared_ptr<recordingEndpoint> ep = std::make_shared<recordingEndpoint>();
  // Searches from the end and passes over other message numbers such as chat. With no talk packet
  // sent it returns empty bytes, which the callers' size check catches.
  Bytes lastPacket() {
    for (auto it = ep->sent.rbegin(); it != ep->sent.rend(); ++it)
      if (it->ID == 2000) return it->Payload;
    return {};
  }
  // One listener step after the talker's packet, with the keys given.
  Result<void> answer(const std::vector<testing::Step>& keys, const Bytes& pkt,
                      const std::function<void(Game&)>& setup,
                      const std::function<void(Game&)>& check) {
    // One test plays several rows on the same endpoint, so an answer from the row before must not
    // be found by lastPacket.
    ep->sent.clear();
    return play(
        keys,
        [&](Game& g) {
          // The common setup comes first, so that a row's own setup can change what it has put in
          // place.
          twoHumans(g, ep);
          if (setup) setup(g);
        },
        [&](Game& g) -> Result<void> {
          // The packet is received before the step runs, so the step finds a statement waiting and
          // asks for the answer that the keys then give.
          receiveMessage(g, 2, 2000, pkt);
          auto done = netListenerStep(g, 1, 0);
          if (!done) return fail(done.error());
          return {};
        },
        [&](Game& g) {
          check(g);
          net(g).ep.reset();
        });
  }
};

// Key 1 accepts, with response 3 and status 1 on both sides. Key 2 refuses with 0, and key 3 asks
// for more with 1; both leave the status at 0.
TEST_F(TalkListener, ATreatyIsAnsweredAcceptedRefusedOrForMore) {
  const struct {
    const char* key;
    int response;
    int status;
  } rows[] = {{"1", 3, 1}, {"2", 0, 0}, {"3", 1, 0}};
  for (const auto& r : rows) {
    auto run = answer(
        {pause(), key(r.key)}, packet(1, 0, 1, kTalkTreaty, 97),
        [](Game& g) {
          g.state->Players[1].BC = 500;  // the better offer is possible
          pairStatus(*g.state, 0, 1, 0);
        },
        [&](Game& g) {
          const Bytes p = lastPacket();
          ASSERT_EQ(p.size(), 8u) << r.key;
          EXPECT_EQ(word(p, 6), r.response) << r.key;
          // The answer keeps the talk's pair, talker 1 first, although it is the listener who
          // sends it.
          EXPECT_EQ(p[0], 1);
          EXPECT_EQ(p[1], 0);
          EXPECT_EQ(g.state->Players[0].TreatyStatus[1], r.status) << r.key;
          EXPECT_EQ(g.state->Players[1].TreatyStatus[0], r.status) << r.key;
          // The answered statement is cleared, so the next step has nothing old to act on.
          EXPECT_EQ(g.dip->response, 0) << r.key;
          EXPECT_EQ(g.dip->oldResponse, 0) << r.key;
        });
    ASSERT_TRUE(run) << run.error().text();
  }
}

// The answer carries a statement number where the code usually stands, 169 for giving in and 168
// for refusing, and the response repeats the choice as 1 or 0.
TEST_F(TalkListener, ADemandIsGivenInOrRefused) {
  for (const auto& [k, statement, given] : {std::tuple{"1", 169, 1}, std::tuple{"2", 168, 0}}) {
    // Plain copies, because before C++20 a lambda cannot capture structured bindings.
    const int code = statement, gave = given;
    auto run = answer({pause(), key(k)}, packet(1, 0, 3, kTalkDemand, 0), nullptr, [&](Game& g) {
      const Bytes p = lastPacket();
      ASSERT_EQ(p.size(), 8u);
      EXPECT_EQ(word(p, 4), code);
      EXPECT_EQ(word(p, 6), gave);
      // Demand 3: this player pays the talker 5% tribute.
      EXPECT_EQ(g.state->Players[0].Tribute[1], gave);
    });
    ASSERT_TRUE(run) << run.error().text();
  }
}

TEST_F(TalkListener, MoneyOfferedForATreatyIsTakenOrNot) {
  for (const auto& [k, taken] : {std::pair{"1", true}, std::pair{"2", false}}) {
    auto run = answer(
        {pause(), key(k)}, packet(1, 0, 40, kTalkOfferMoney, 131),
        [](Game& g) {
          // The treaty the money is offered for; taking the 40 BC therefore also sets status 1.
          g.dip->net.treatyType = 1;
          pairStatus(*g.state, 0, 1, 0);
        },
        [&, taken = taken](Game& g) {
          const Bytes p = lastPacket();
          ASSERT_EQ(p.size(), 8u);
          EXPECT_EQ(word(p, 6), taken ? 1 : 0);
          // Both sides start with 100 BC. Taking 40 gives 140 here and leaves the talker 60;
          // refusing moves nothing.
          EXPECT_EQ(g.state->Players[0].BC, taken ? 140 : 100);
          EXPECT_EQ(g.state->Players[1].BC, taken ? 60 : 100);
          EXPECT_EQ(g.state->Players[0].TreatyStatus[1], taken ? 1 : 0);
        });
    ASSERT_TRUE(run) << run.error().text();
  }
}

TEST_F(TalkListener, AGoodByeIsShownUntilAClickAndEndsTheTalk) {
  bool done = false;
  auto run = play(
      {pause(), testing::click(320, 240)}, [&](Game& g) { twoHumans(g, ep); },
      [&](Game& g) -> Result<void> {
        receiveMessage(g, 2, 2000, packet(1, 0, 0, kTalkGoodBye, -1));
        auto r = netListenerStep(g, 1, 0);
        if (!r) return fail(r.error());
        // The step's own result is carried out of the lambda, since play reports only errors.
        done = *r;
        return {};
      },
      [&](Game& g) { net(g).ep.reset(); });
  ASSERT_TRUE(run) << run.error().text();
  EXPECT_TRUE(done);
}

// The partner's machine (member 2): the packets it has sent that this
// machine has not looked at yet, taken in order.
struct scriptedPartner : recordingEndpoint {
  std::deque<netplay::Frame> due;
  static netplay::Frame from(const Bytes& pkt) { return {2000, 2, 1, pkt}; }
  // Hands out one frame a call, oldest first, and nothing once the queue is empty, so frames
  // queued together are all waiting when the machine looks.
  std::optional<netplay::Frame> Recv() override {
    if (due.empty()) return std::nullopt;
    netplay::Frame f = std::move(due.front());
    due.pop_front();
    return f;
  }
};

// Once this machine has entered the talk, the partner's entry and his
// proposal of a non-aggression pact come in one receipt (a machine that is
// slow to look finds both waiting); answered, he says good-bye a few looks
// later.
struct hastyPartner : scriptedPartner {
  // -1 means that no good-bye is planned; an answer sets the countdown.
  int goodByeIn = -1;
  std::optional<netplay::Frame> Recv() override {
    // Set to 10, it reaches 0 on the tenth look and queues the good-bye. At 0 or below it stands
    // still, so one countdown gives one good-bye.
    if (goodByeIn > 0 && --goodByeIn == 0) due.push_back(from(packet(1, 0, 0, kTalkGoodBye, -1)));
    return scriptedPartner::Recv();
  }
  Result<void> Send(std::uint16_t to, std::uint16_t number, ByteSpan payload) override {
    (void)recordingEndpoint::Send(to, number, payload);
    const Bytes p(payload.begin(), payload.end());
    if (number != 2000 || p.size() != 8) return {};
    // Our entry brings the partner's entry and his proposal at once; a talk packet with another
    // code is taken as the answer and starts the countdown.
    if (word(p, 4) == kTalkSynch) {
      due.push_back(from(packet(1, 0, 0, kTalkSynch, -1)));
      due.push_back(from(packet(1, 0, 1, kTalkTreaty, 97)));
    } else {
      goodByeIn = 10;
    }
    return {};
  }
};

TEST_F(TalkListener, AProposalThatComesWithThePartnersEntryIsAnswered) {
  auto partner = std::make_shared<hastyPartner>();
  auto run = play(
      {pause(), key("1"), pause(), testing::click(320, 240)},
      [&](Game& g) {
        twoHumans(g, partner);
        // Frames from the partner's Recv now pass through the game's real handler instead of being
        // fed in by the test.
        net(g).receive = receiveMessage;
        dipScreen(g).net.inTalk = false;
        pairStatus(*g.state, 0, 1, 0);
      },
      [](Game& g) { return getNetDiplomacyChoices(g); },
      [](Game& g) { net(g).ep.reset(); });
  ASSERT_TRUE(run) << run.error().text();
  EXPECT_EQ(endState->Players[0].TreatyStatus[1], 1);
  EXPECT_EQ(endState->Players[1].TreatyStatus[0], 1);
}

// Once this machine has entered the talk, the partner's entry, the
// statements he tells without waiting for an answer and his good-bye all
// come in one receipt.
struct tellingPartner : scriptedPartner {
  std::vector<Bytes> told;
  Result<void> Send(std::uint16_t to, std::uint16_t number, ByteSpan payload) override {
    (void)recordingEndpoint::Send(to, number, payload);
    const Bytes p(payload.begin(), payload.end());
    // Only this machine's entry sets off the script; whatever else it sends is recorded and left
    // unanswered.
    if (number != 2000 || p.size() != 8 || word(p, 4) != kTalkSynch) return {};
    due.push_back(from(packet(1, 0, 0, kTalkSynch, -1)));
    for (const Bytes& statement : told) due.push_back(from(statement));
    due.push_back(from(packet(1, 0, 0, kTalkGoodBye, -1)));
    return {};
  }
};

// The pair starts at status 1: a breach takes it to 0, a war to 5, and a breach followed by war
// also ends at 5.
TEST_F(TalkListener, StatementsThatComeInOneReceiptAreEachActedOn) {
  const struct {
    const char* name;
    std::vector<Bytes> told;
    int status;
  } rows[] = {
      {"a broken pact", {packet(1, 0, 1, kTalkBreak, 0)}, 0},
      {"a declared war", {packet(1, 0, 0, kTalkWar, 0)}, 5},
      {"a broken pact, then war", {packet(1, 0, 1, kTalkBreak, 0), packet(1, 0, 0, kTalkWar, 0)},
       5},
  };
  for (const auto& r : rows) {
    auto partner = std::make_shared<tellingPartner>();
    partner->told = r.told;
    auto run = play(
        {pause(), testing::click(320, 240)},
        [&](Game& g) {
          twoHumans(g, partner);
          net(g).receive = receiveMessage;
          dipScreen(g).net.inTalk = false;
          g.settings.Data[212] = 0;  // below level 3 a war between humans is status 5
          pairStatus(*g.state, 0, 1, 1);
        },
        [](Game& g) { return getNetDiplomacyChoices(g); },
        [](Game& g) { net(g).ep.reset(); });
    ASSERT_TRUE(run) << r.name << ": " << run.error().text();
    EXPECT_EQ(endState->Players[0].TreatyStatus[1], r.status) << r.name;
    EXPECT_EQ(endState->Players[1].TreatyStatus[0], r.status) << r.name;
  }
}

}  // namespace
}  // namespace starmantle::game
