// Diplomacy requests between the machines of a network game, on Games
// without a screen linked by an in-process bus: machine i + 1 plays empire
// i (0, 1 and 2 humans), empire 3 is a computer empire; machine 1 sent the
// state.
#include "game/netgame/net_diplomacy.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>

#include "game/core/state.h"
#include "game/diplomacy/audience_record.h"
#include "game/netgame/ai_audience.h"
#include "game/netgame/net_message.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/turn/random_helpers.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

// Frames sent on it wait in the receiver's queue until its Recv.
struct bus {
  std::map<std::uint16_t, std::deque<netplay::Frame>> queues;
  std::vector<netplay::Frame> sent;
};

struct busEndpoint : netplay::Endpoint {
  std::shared_ptr<bus> b;
  std::uint16_t id;
  busEndpoint(std::shared_ptr<bus> b, std::uint16_t id) : b(std::move(b)), id(id) {}
  std::uint16_t ID() const override { return id; }
  std::vector<std::uint16_t> Users() const override { return {1, 2, 3}; }
  std::vector<std::uint16_t> Dropped() const override { return {}; }
  netplay::GameInfo Game() const override { return {}; }
  Result<void> Send(std::uint16_t to, std::uint16_t number, ByteSpan payload) override {
    netplay::Frame f{number, id, to, Bytes(payload.begin(), payload.end())};
    b->sent.push_back(f);
    b->queues[to].push_back(std::move(f));
    return {};
  }
  std::optional<netplay::Frame> Recv() override {
    auto& q = b->queues[id];
    if (q.empty()) return std::nullopt;
    netplay::Frame f = std::move(q.front());
    q.pop_front();
    return f;
  }
  Result<void> SetOpen(bool) override { return {}; }
  std::optional<Error> Err() const override { return std::nullopt; }
  Result<void> Close() override { return {}; }
};

constexpr int kComputer = 3;

struct NetDiplomacy : ::testing::Test {
  // The three machines are made once (a fakegame directory each); every
  // test starts from their first state.
  struct machine {
    std::unique_ptr<testkit::RulesGame> rg;
    State start;
  };
  static std::vector<machine>& machines() {
    static std::vector<machine> m;
    return m;
  }
  std::shared_ptr<bus> wire = std::make_shared<bus>();

  static void SetUpTestSuite() {
    auto& all = machines();
    if (!all.empty()) return;
    for (int m = 0; m < 3; ++m) {
      machine one{std::make_unique<testkit::RulesGame>(testkit::networkGame(), 7), {}};
      if (!one.rg->ok()) return;
      one.start = *one.rg->game().state;
      all.push_back(std::move(one));
    }
  }
  void SetUp() override {
    ASSERT_EQ(machines().size(), 3u);
    for (int m = 0; m < 3; ++m) {
      Game& g = at(m);
      State& s = *g.state;
      s = machines()[static_cast<std::size_t>(m)].start;
      for (int p = 0; p < 4; ++p) {
        s.Players[p].NetID = static_cast<std::int16_t>(p < 3 ? p + 1 : -1);
        s.Players[p].Objective = p < 3 ? 100 : 2;
        s.Players[p].Ignoring = 0;
        s.Players[p].Picks[19] = 0;
        s.Players[p].Picks[20] = 0;
      }
      s.PlayerNum = static_cast<std::int16_t>(m);
      g.gameType = 2;
      netGame& n = net(g);
      n.mem = {};
      n.turn = 0;
      n.ep = std::make_shared<busEndpoint>(wire, static_cast<std::uint16_t>(m + 1));
      n.ownID() = static_cast<std::int16_t>(m + 1);
      n.stateSenderID() = 1;
      n.netLive() = 1;
      n.inGame = true;
      n.netState() = kDipIdle;
      n.dipPartner() = 255;
      n.recordDue() = 255;
      n.receive = receiveMessage;
      dipScreen(g).net = {};
      for (int p = 0; p < 8; ++p) {
        n.vote(p) = 255;
        n.voteSent(p) = 255;
        n.aiTarget(p) = 255;
        n.sideState(p) = kDipIdle;
        n.announced(p) = 1;
        n.announceSent(p) = 1;
      }
    }
  }
  void TearDown() override {
    for (int m = 0; m < 3; ++m) net(at(m)).ep.reset();
  }
  Game& at(int m) { return machines()[static_cast<std::size_t>(m)].rg->game(); }
  netGame& n(int m) { return net(at(m)); }
  // Every machine's per-frame update, rounds times.
  void pump(int rounds = 12) {
    for (int r = 0; r < rounds; ++r)
      for (int m = 0; m < 3; ++m) zelNetUpdate(at(m));
  }
  // The numbers of the messages sent so far to member `to`.
  std::vector<int> sentTo(std::uint16_t to) {
    std::vector<int> out;
    for (const auto& f : wire->sent)
      if (f.To == to && f.ID < 1000) out.push_back(f.ID);
    return out;
  }
  // A message received by machine m from the machine of player `from`.
  void deliver(int m, int from, int number, const Bytes& payload) {
    receiveMessage(at(m), static_cast<std::uint16_t>(from + 1), static_cast<std::uint16_t>(number),
                   payload);
  }
};

// Each case: machine 1's state, partner and open requests before a message
// from player 1, and what it leaves.
TEST_F(NetDiplomacy, ReceiveCasesByState) {
  struct row {
    const char* name;
    int number;
    std::uint8_t state, partner, accepted, openBefore;
    bool ignoring;
    std::uint8_t wantState, wantPartner, wantOpen, wantRecordDue, wantRefuse;
  };
  const row rows[] = {
      {"6 in 37 grants", 6, 37, 3, 0, 0, false, 40, 3, 0, 255, 0},
      {"6 in 38 grants", 6, 38, 3, 0, 0, false, 40, 3, 0, 255, 0},
      {"6 when idle changes nothing", 6, 4, 255, 0, 0, false, 4, 255, 0, 255, 0},
      {"7 in 37 waits", 7, 37, 3, 0, 0, false, 38, 3, 0, 255, 0},
      {"7 once granted changes nothing", 7, 40, 3, 0, 0, false, 40, 3, 0, 255, 0},
      {"9 ends the withdrawal", 9, 39, 3, 0, 0, false, 4, 255, 0, 255, 0},
      {"27 when idle opens a request", 27, 4, 255, 0, 0, false, 4, 255, 0b10, 255, 0},
      {"27 from an ignored player is refused", 27, 4, 255, 0, 0, true, 4, 255, 0, 255, 0b10},
      {"27 from the player asked: agreed", 27, 41, 1, 0, 0, false, 46, 1, 0, 1, 0},
      {"28 from the player asked: agreed", 28, 41, 1, 0, 0, false, 46, 1, 0, 1, 0},
      {"28 unasked opens a request", 28, 4, 255, 0, 0, false, 4, 255, 0b10, 255, 0},
      {"29 from the player asked refuses", 29, 41, 1, 0, 0, false, 42, 1, 0, 255, 0},
      {"29 from another changes nothing", 29, 41, 2, 0, 0, false, 41, 2, 0, 255, 0},
      {"31 withdraws an open request", 31, 4, 255, 0, 0b110, false, 4, 255, 0b100, 1, 0},
      {"31 in 43 ends the audience", 31, 43, 1, 1, 0, false, 4, 255, 0, 1, 0},
      {"31 in 46 having accepted", 31, 46, 1, 1, 0, false, 4, 1, 0, 255, 0},
      {"31 in 46 having asked: asking again", 31, 46, 1, 0, 0, false, 41, 1, 0, 255, 0},
      {"38 in 41 is an answer of later", 38, 41, 1, 0, 0, false, 41, 1, 0, 255, 0},
      {"68 in 46 starts the audience", 68, 46, 1, 0, 0b10, false, 43, 1, 0, 255, 0},
      {"68 in 41 changes no state", 68, 41, 1, 0, 0, false, 41, 1, 0, 255, 0},
      {"100 is ignored", 100, 4, 255, 0, 0, false, 4, 255, 0, 255, 0},
  };
  netGame& m = n(0);
  for (const row& r : rows) {
    m.netState() = r.state;
    m.dipPartner() = r.partner;
    m.dipAccepted() = r.accepted;
    m.recordDue() = r.number == 31 ? 1 : 255;
    m.requestsOpen() = r.openBefore;
    m.requestsNew() = r.openBefore;
    m.refuseDue() = 0;
    m.dipLater() = 0;
    at(0).state->Players[0].Ignoring = r.ignoring ? 0b10 : 0;
    Bytes payload = playerRecord(at(1), 1);
    if (r.number == 27) payload.resize(kDipRequestSize, 0);
    if (r.number == 6 || r.number == 7 || r.number == 9) payload = {3};
    if (r.number == 29 || r.number == 31 || r.number == 38 || r.number == 100) payload = {1, 0};
    deliver(0, 1, r.number, payload);
    EXPECT_EQ(m.netState(), r.wantState) << r.name;
    EXPECT_EQ(m.dipPartner(), r.wantPartner) << r.name;
    EXPECT_EQ(m.requestsOpen(), r.wantOpen) << r.name;
    EXPECT_EQ(m.requestsNew(), r.wantOpen) << r.name;
    EXPECT_EQ(m.recordDue(), r.wantRecordDue) << r.name;
    EXPECT_EQ(m.refuseDue(), r.wantRefuse) << r.name;
    EXPECT_EQ(m.dipLater(), r.number == 38 ? 1 : 0) << r.name;
  }
  // Both asked: the lower number speaks first; the accepted request, the
  // asked player.
  m.netState() = kDipAsked;
  m.dipPartner() = 1;
  Bytes request = playerRecord(at(1), 1);
  request.resize(kDipRequestSize, 0);
  deliver(0, 1, 27, request);
  EXPECT_EQ(m.dipTalkFirst(), 1);
  netGame& third = n(2);
  third.netState() = kDipAsked;
  third.dipPartner() = 1;
  deliver(2, 1, 27, request);
  EXPECT_EQ(third.dipTalkFirst(), 0);
}

TEST_F(NetDiplomacy, ARequestToAPlayerWhoEndedHisTurnIsNotSentAndOneFromHimIsIgnored) {
  n(0).turnEnded(1) = 1;
  netRequestHumanDiplomacy(at(0), 1);
  EXPECT_EQ(n(0).netState(), kDipAsked);
  EXPECT_TRUE(sentTo(2).empty());
  n(1).turnEnded(1) = 1;
  Bytes rec = playerRecord(at(0), 0);
  rec.resize(kDipRequestSize, 0);
  deliver(1, 0, 27, rec);
  EXPECT_EQ(n(1).requestsOpen(), 0);
}

TEST_F(NetDiplomacy, TwoPlayersAskingEachOtherAgreeWithoutAPopupAndTheLowerSpeaksFirst) {
  netRequestHumanDiplomacy(at(0), 1);
  netRequestHumanDiplomacy(at(1), 0);
  netUpdate(at(0));
  netUpdate(at(1));
  EXPECT_EQ(n(0).netState(), kDipAgreed);
  EXPECT_EQ(n(1).netState(), kDipAgreed);
  EXPECT_EQ(n(0).dipTalkFirst(), 1);
  EXPECT_EQ(n(1).dipTalkFirst(), 0);
  // No request is left to offer in the reply popup.
  EXPECT_EQ(humanRequestingDiplomacy(at(0)), -1);
  EXPECT_EQ(humanRequestingDiplomacy(at(1)), -1);
  pump();
  EXPECT_EQ(n(0).netState(), kDipReady);
  EXPECT_EQ(n(1).netState(), kDipReady);
  for (std::uint16_t to : {1, 2}) {
    const auto got = sentTo(to);
    EXPECT_EQ(std::count(got.begin(), got.end(), 68), 1) << to;
  }
}

TEST_F(NetDiplomacy, AskingAPlayerWhoseRequestIsOpenAcceptsItAndHeSpeaksFirst) {
  netRequestHumanDiplomacy(at(0), 1);
  pump();
  ASSERT_EQ(n(1).requestsOpen(), 0b1);
  netRequestHumanDiplomacy(at(1), 0);
  EXPECT_EQ(n(1).netState(), kDipAgreed);
  EXPECT_EQ(n(1).dipTalkFirst(), 0);
  EXPECT_EQ(n(1).dipAccepted(), 1);
  EXPECT_EQ(sentTo(1), (std::vector<int>{28}));
  pump();
  EXPECT_EQ(n(0).netState(), kDipReady);
  EXPECT_EQ(n(0).dipTalkFirst(), 1);
  EXPECT_EQ(n(1).netState(), kDipReady);
}

TEST_F(NetDiplomacy, ARefusedPlayersNextRequestIsRefusedWithoutBeingOffered) {
  netRequestHumanDiplomacy(at(0), 1);
  pump();
  ASSERT_EQ(humanRequestingDiplomacy(at(1)), 0);
  refuseDiplomacyRequest(at(1), 0);
  pump();
  EXPECT_EQ(n(0).netState(), kDipRefused);
  EXPECT_EQ(at(1).state->Players[1].Ignoring, 0b1);
  n(0).netState() = kDipIdle;
  netRequestHumanDiplomacy(at(0), 1);
  pump();
  EXPECT_EQ(n(0).netState(), kDipRefused);
  EXPECT_EQ(n(1).requestsOpen(), 0);
  EXPECT_EQ(n(1).requestsNew(), 0);
  const auto got = sentTo(1);
  EXPECT_EQ(std::count(got.begin(), got.end(), 29), 2);
}

TEST_F(NetDiplomacy, AWithdrawnRequestLeavesNothingToOffer) {
  netRequestHumanDiplomacy(at(0), 1);
  pump();
  netCancelHumanDiplomacyRequest(at(0));
  pump();
  EXPECT_EQ(n(0).netState(), kDipIdle);
  EXPECT_EQ(n(1).requestsOpen(), 0);
  EXPECT_EQ(humanRequestingDiplomacy(at(1)), -1);
}

// Each requester costs one draw of 1..k; the k-th met (from the highest
// player down) becomes the choice when its draw is 1.
TEST_F(NetDiplomacy, TheNextRequesterIsDrawnOncePerRequester) {
  Game& g = at(0);
  for (std::uint8_t mask : {0b110, 0b010, 0b1110}) {
    net(g).requestsNew() = mask;
    g.state->NumPlayers = 4;
    random::Source copy = g.state->Random;
    int want = -1, k = 0;
    for (int p = 3; p >= 0; --p) {
      if (((mask >> p) & 1) == 0) continue;
      ++k;
      if (copy.Random(static_cast<std::uint32_t>(k)) == 1) want = p;
    }
    EXPECT_EQ(humanRequestingDiplomacy(g), want) << int{mask};
    EXPECT_EQ(g.state->Random.Seed, copy.Seed) << int{mask};
    EXPECT_EQ(net(g).requestsNew(), mask & ~(1 << want)) << int{mask};
  }
}

TEST_F(NetDiplomacy, TheNextTalkerIsTheHighestWeightDrawnOnce) {
  Game& g = at(0);
  State& s = *g.state;
  netGame& m = n(0);
  struct row {
    const char* name;
    std::array<std::int8_t, 3> pick20, pick19;
    std::array<std::uint8_t, 3> waits;    // 1: aiTarget is the computer empire
    int busy;                             // a player granted already, -1 none
    std::array<std::uint8_t, 4> weights;  // what the draw weighs; all 0: no draw
  };
  const row rows[] = {
      {"pick 20 outweighs all", {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, -1, {0, 3, 0, 0}},
      {"no pick outweighs the repulsive", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, -1, {0, 2, 0, 0}},
      {"equals share the draw", {0, 0, 0}, {0, 0, 0}, {1, 0, 1}, -1, {2, 0, 2, 0}},
      {"nobody waits", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, -1, {0, 0, 0, 0}},
      {"busy", {0, 1, 0}, {0, 0, 0}, {1, 1, 0}, 0, {0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    for (int p = 0; p < 3; ++p) {
      s.Players[p].Picks[20] = r.pick20[static_cast<std::size_t>(p)];
      s.Players[p].Picks[19] = r.pick19[static_cast<std::size_t>(p)];
      m.aiTarget(p) = r.waits[static_cast<std::size_t>(p)] ? kComputer : 255;
      m.sideState(p) = p == r.busy ? kDipGranted : kDipQueued;
    }
    random::Source copy = s.Random;
    const int want = getWeightedChoiceChar(copy, r.weights);
    EXPECT_EQ(getNextAITalker(g, kComputer), want) << r.name;
    EXPECT_EQ(s.Random.Seed, copy.Seed) << r.name;
  }
}

// Machine 1 holds the state: player 1 asks for the computer empire and is
// granted it; player 2 asks meanwhile and waits; when player 1's talk is
// over the empire's new record goes to player 2 before his grant.
TEST_F(NetDiplomacy, TheStateSenderGrantsOneTalkerAtATime) {
  netRequestAIDiplomacy(at(1), kComputer);
  pump();
  EXPECT_EQ(n(1).netState(), kDipGranted);
  netRequestAIDiplomacy(at(2), kComputer);
  pump();
  EXPECT_EQ(n(2).netState(), kDipQueued);
  EXPECT_EQ(n(0).sideState(2), kDipQueued);
  at(1).state->Players[kComputer].BC = 4321;
  netEndAIDiplomacy(at(1));
  EXPECT_EQ(n(1).netState(), kDipIdle);
  pump();
  EXPECT_EQ(at(0).state->Players[kComputer].BC, 4321);
  EXPECT_EQ(at(2).state->Players[kComputer].BC, 4321);
  EXPECT_EQ(n(0).aiLastTalker(kComputer), 1);
  EXPECT_EQ(n(2).netState(), kDipGranted);
  const auto got = sentTo(3);
  const auto record = std::find(got.begin(), got.end(), 34);
  const auto grant = std::find(got.begin(), got.end(), 6);
  ASSERT_NE(record, got.end());
  ASSERT_NE(grant, got.end());
  EXPECT_LT(record, grant);
  // The talker himself is not sent his own talk back.
  const auto own = sentTo(2);
  EXPECT_EQ(std::count(own.begin(), own.end(), 34), 0);
}

TEST_F(NetDiplomacy, AGrantedPlayerWhoWithdrawsPassesTheEmpireOn) {
  netRequestAIDiplomacy(at(1), kComputer);
  pump();
  netRequestAIDiplomacy(at(2), kComputer);
  pump();
  ASSERT_EQ(n(2).netState(), kDipQueued);
  netCancelAIDiplomacyRequest(at(1));
  EXPECT_EQ(n(1).netState(), kDipWithdrawing);
  pump();
  EXPECT_EQ(n(1).netState(), kDipIdle);
  EXPECT_EQ(n(2).netState(), kDipGranted);
}

// Requests for no computer empire, talks of players who talked with
// nobody, records from a machine that did not send the state, and short
// records applied as far as they go.
TEST_F(NetDiplomacy, BadDiplomacyMessagesChangeNothing) {
  State& s = *at(0).state;
  netGame& m = n(0);
  deliver(0, 1, 5, {1});  // a human
  deliver(0, 1, 5, {9});  // no player
  EXPECT_EQ(m.aiTarget(1), 255);
  EXPECT_EQ(m.aiGrantDue() | m.aiWaitDue(), 0);
  const State before = s;
  Bytes talk(kDipTalkSize, 0x55);
  deliver(0, 1, 10, talk);  // player 1 asked for nobody
  EXPECT_EQ(s.Players[kComputer].BC, before.Players[kComputer].BC);
  // Message 34 from machine 2 (not the state sender) is dropped at machine 3.
  Bytes rec;
  for (int i = 0; i < 4; ++i) rec.push_back(i == 0 ? kComputer : 0);
  Bytes comp = playerRecord(at(1), kComputer);
  comp[0] ^= 0xFF;
  rec.insert(rec.end(), comp.begin(), comp.end());
  const State third = *at(2).state;
  deliver(2, 1, 34, rec);
  EXPECT_EQ(at(2).state->Players[kComputer].EmperorName, third.Players[kComputer].EmperorName);
  EXPECT_EQ(playerRecord(at(2), kComputer)[0], save::encodePacked(third.Players[kComputer])[0]);
  // The same short record from the state sender is applied as far as it
  // goes: the computer empire's record, no human's.
  deliver(2, 0, 34, rec);
  EXPECT_EQ(playerRecord(at(2), kComputer)[0], comp[0]);
}

}  // namespace
}  // namespace starmantle::game
