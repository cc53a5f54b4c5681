// Lost machines and drop-outs on a Game without a screen, whose endpoint
// is a stand-in that reports members and losses as the test sets them.
#include <gtest/gtest.h>

#include "game/core/state.h"
#include "game/netgame/net_lost.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_turn.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/online/record.h"
#include "netplay/errors.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

// Drives the handling of lost machines without a network or a screen. The endpoint here returns
// the members, losses and error a test has set, and keeps each frame sent so that its number,
// receiver and payload can be checked. The fixture puts it into a game of four players, and the
// tests then either poll with netCheckLost, feed frames to netPortFrame, or call the repair steps
// directly with dropping set by hand. Endings arrive as ExitError, whose text the fixture returns.
struct fakeEndpoint : netplay::Endpoint {
  std::uint16_t id = 1;
  std::vector<std::uint16_t> users, dropped;
  std::optional<Error> err;
  std::vector<netplay::Frame> sent;
  std::uint16_t ID() const override { return id; }
  std::vector<std::uint16_t> Users() const override { return users; }
  std::vector<std::uint16_t> Dropped() const override { return dropped; }
  netplay::GameInfo Game() const override { return {}; }
  Result<void> Send(std::uint16_t to, std::uint16_t number, ByteSpan payload) override {
    sent.push_back({number, id, to, Bytes(payload.begin(), payload.end())});
    return {};
  }
  std::optional<netplay::Frame> Recv() override { return std::nullopt; }
  Result<void> SetOpen(bool) override { return {}; }
  std::optional<Error> Err() const override { return err; }
  Result<void> Close() override { return {}; }
};

// Machine 1 plays empire 0; machines 2, 3 and 4 play empires 1 to 3, all
// human, in a started game of type 2.
struct LostTest : ::testing::Test {
  testkit::RulesGame rg{testkit::gameInProgress(), 1};
  std::shared_ptr<fakeEndpoint> ep = std::make_shared<fakeEndpoint>();
  Game& g() { return rg.game(); }
  netGame& n() { return net(g()); }
  void SetUp() override {
    ASSERT_TRUE(rg.ok()) << rg.error();
    State& s = *g().state;
    // Member ids are one above the player index, so member 3 is player 2 throughout. Objective 100
    // is the human mark; a test sees the takeover by its change.
    for (int p = 0; p < 4; ++p) {
      s.Players[p].NetID = static_cast<std::int16_t>(p + 1);
      s.Players[p].Objective = 100;
    }
    s.PlayerNum = 0;
    g().gameType = 2;
    n().ep = ep;
    n().ownID() = 1;
    n().netLive() = 1;
    n().inGame = true;
    n().netPlayerCount() = 4;
    ep->users = {1, 2, 3, 4};
  }
  void TearDown() override { n().ep.reset(); }
  // Member 3 (empire 2) is lost.
  void lose3() {
    ep->users = {1, 2, 4};
    ep->dropped = {3};
  }
  // An empty result means that nothing was thrown and the game goes on.
  std::string ending(const std::function<void()>& f) {
    try {
      f();
    } catch (const ExitError& x) {
      return x.Msg;
    }
    return "";
  }
};

TEST_F(LostTest, ALostMachinesEmpireGoesToTheComputerOnce) {
  State& s = *g().state;
  lose3();
  netCheckLost(g());
  EXPECT_NE(s.Players[2].Objective, 100);
  EXPECT_EQ(s.Players[2].NetID, -1);
  EXPECT_EQ(n().dropped[2], 1);
  EXPECT_EQ(n().netPlayerCount(), 3);
  ASSERT_EQ(ep->sent.size(), 1u);
  EXPECT_EQ(ep->sent[0].ID, 0xFE00);
  // Four header bytes, the lost member and the message number, come before the record.
  EXPECT_EQ(ep->sent[0].Payload.size(), 4u + 3825u);
  EXPECT_EQ(
      online(g()).netNotices.back(),
      netWho(g(), 2) + " has lost the connection. The computer plays the empire from now on.");
  // dropped still names member 3, so this poll meets the same loss again.
  netCheckLost(g());
  EXPECT_EQ(ep->sent.size(), 1u) << "an id already handled holds no player";
  EXPECT_EQ(n().netPlayerCount(), 3);
}

TEST_F(LostTest, OnlyTheFirstMemberWithAPlayerActsForTheOthers) {
  ep->id = 2;
  n().ownID() = 2;
  // This machine is member 2. Of the members left, 1, 2 and 4, the first with a player is 1, so
  // nothing may be sent from here.
  g().state->PlayerNum = 1;
  lose3();
  netCheckLost(g());
  EXPECT_TRUE(ep->sent.empty());
  EXPECT_EQ(g().state->Players[2].Objective, 100) << "member 1 hands it over";
}

TEST_F(LostTest, TheDropPolicyAndTheStartDecideTheEnding) {
  lose3();
  n().dropEnd = true;
  EXPECT_EQ(ending([&] { netCheckLost(g()); }),
            netWho(g(), 2) + " has lost the connection. The game ends.");
  // The first ending is undone and the endpoint put back, because the second needs it to send its
  // 0xFE01 frame.
  n().reset = false;
  n().ep = ep;
  // dropEnd is tested before inGame, so it has to be off for the second ending to be reached.
  n().dropEnd = false;
  n().inGame = false;
  EXPECT_EQ(ending([&] { netCheckLost(g()); }),
            netWho(g(), 2) + " left before the game started. The game ends.");
  EXPECT_EQ(ep->sent.back().ID, 0xFE01) << "the others are told";
}

TEST_F(LostTest, AnOwnLinkLostEndsTheGameNamingTheCreator) {
  // Playing empire 1 makes the creator someone else, so netCheckLost notes his name in the same
  // call, before it looks at the error.
  g().state->PlayerNum = 1;
  ep->err = netplay::ErrConnectionLost;
  EXPECT_EQ(
      ending([&] { netCheckLost(g()); }),
      "The connection to " + netWho(g(), 0) + ", who relays the game, is lost. The game ends.");
}

TEST_F(LostTest, VotesForTheLostPlayerAreWithdrawnAndResent) {
  State& s = *g().state;
  s.PlayerNum = 1;
  // A new vote is chosen only by a player whose turn has ended. The votes 2, 2, 2, 0 become 255,
  // 255, 255, 0, and the smaller of own number 1 and remaining vote 0 is 0.
  n().turnEnded(1) = 1;
  n().vote(0) = 2;
  n().vote(1) = 2;
  n().vote(2) = 2;
  n().vote(3) = 0;
  n().voteSent(0) = 2;
  lose3();
  n().dropping = 3;
  decodeDropOutTail(g(), 2);
  EXPECT_EQ(n().vote(0), 255);
  EXPECT_EQ(n().vote(2), 255);
  EXPECT_EQ(n().vote(1), 0) << "the smallest vote left";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(n().voteSent(i), 255);
}

TEST_F(LostTest, TheTurnHostDropsTheOrdersOfALostSender) {
  n().turnHostID() = 1;
  n().ordersFrom() = 2;
  n().netState() = kNetTakingOrders;
  // One set of orders is in already. The lost player's are counted as the second, although they
  // were cut off while arriving.
  n().ordersIn() = 1;
  n().dropping = 3;
  decodeDropOutTail(g(), 2);
  EXPECT_TRUE(n().upDropped);
  EXPECT_EQ(n().netState(), kNetAwaitOrders);
  EXPECT_EQ(n().ordersFrom(), 255);
  EXPECT_EQ(n().ordersIn(), 2);
  EXPECT_EQ(n().ordersTaken(2), 1);
  // ordersTaken(2) is now set, so the tail returns before it counts.
  decodeDropOutTail(g(), 2);
  EXPECT_EQ(n().ordersIn(), 2) << "orders already taken are counted once";
}

TEST_F(LostTest, ALostTurnHostRestartsTheTurnOnlyWhileItsStateIsMissing) {
  g().state->PlayerNum = 1;
  n().ownID() = 2;
  // The lost member is the turn host and this machine is not; together with a chat, that is what
  // the restart rule asks for.
  n().turnHostID() = 3;
  n().chat = std::make_shared<netChat>();
  struct Case {
    std::uint8_t state;
    int due, in;
    bool restart;
  };
  // All 3 chunks in: the state is complete and the turn goes on. With 2 of 3, or none announced,
  // it is missing. The main phase never restarts, while a battle does whatever the counts say.
  const Case cases[] = {
      {kNetAwaitState, 3, 3, false}, {kNetAwaitState, 3, 2, true},  {kNetAwaitState, 0, 0, true},
      {kNetMainPhase, 0, 0, false},  {kNetBattleFirst, 0, 0, true},
  };
  for (const Case& c : cases) {
    n().restart = false;
    n().netState() = c.state;
    n().chunksDue() = static_cast<std::int16_t>(c.due);
    n().chunksIn() = static_cast<std::int16_t>(c.in);
    n().dropping = 3;
    netLostFixups(g(), 2);
    EXPECT_EQ(n().restart, c.restart) << int(c.state) << " " << c.due << " " << c.in;
  }
  // The last case left restart set, and the input loop answers it with the exception that starts
  // the turn over.
  EXPECT_THROW((void)chatBoxInputLoop(g()), netRestartTurn);
  netRestartTurnState(g());
  EXPECT_FALSE(n().restart);
  EXPECT_EQ(n().netState(), kNetVoting);
  EXPECT_EQ(n().turnHostID(), -1);
  EXPECT_EQ(n().vote(1), 1);
  EXPECT_EQ(ep->sent.back().ID, 0xFE03);
  EXPECT_EQ(n().chat->text[n().chat->count - 1],
            "The host of the turn has left. The turn starts over.");
}

TEST_F(LostTest, PortFramesFromStrangersOrCutShortChangeNothing) {
  State& s = *g().state;
  const Bytes record(3825, 0);
  auto frame = [&](std::uint16_t lost, const Bytes& rec) {
    Bytes b{static_cast<std::uint8_t>(lost), 0, 55, 0};
    b.insert(b.end(), rec.begin(), rec.end());
    return b;
  };
  // Three bytes are less than the header, so the frame is dropped before anything is read from it.
  netPortFrame(g(), 0xFE00, 2, Bytes{3, 0, 55});
  netPortFrame(g(), 0xFE00, 9, frame(3, record));  // from no player's machine
  netPortFrame(g(), 0xFE00, 2, frame(7, record));  // naming no player's machine
  netPortFrame(g(), 0xFE00, 2, frame(3, record));  // member 3 is still here
  EXPECT_EQ(s.Players[2].Objective, 100);
  EXPECT_EQ(n().netPlayerCount(), 4);
  // Once member 3 has left here too, the waiting drop-out applies, a short
  // record as far as it goes.
  ep->users = {1, 2, 4};
  // The last of the four frames was the one kept for later. Its payload is cut to the header and
  // the first 100 bytes of the record.
  n().pendingDropOuts.back().second.resize(4 + 100);
  netCheckLost(g());
  EXPECT_NE(s.Players[2].Objective, 100);
  EXPECT_EQ(n().netPlayerCount(), 3);

  // With this machine's own stardate the frame is accepted without effect; raising the low byte
  // makes the dates differ and ends the game for all.
  const std::uint32_t d = s.Stardate;
  const Bytes same{static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8),
                   static_cast<std::uint8_t>(d >> 16), static_cast<std::uint8_t>(d >> 24)};
  EXPECT_EQ(ending([&] { netPortFrame(g(), 0xFE03, 2, same); }), "");
  EXPECT_EQ(ending([&] { netPortFrame(g(), 0xFE01, 9, Bytes{'x'}); }), "");
  Bytes other = same;
  ++other[0];
  EXPECT_EQ(ending([&] { netPortFrame(g(), 0xFE03, 2, other); }),
            "The host of the turn left after some machines had his turn and others not. The game "
            "ends.");
}

TEST_F(LostTest, APeersEndingTextIsCutAndBlanked) {
  Bytes text(250, 'a');
  text[1] = '\n';
  const std::string got = ending([&] { netPortFrame(g(), 0xFE01, 2, text); });
  // The 250 bytes are cut to 200: one a, a blank in place of the line break, and 198 more.
  EXPECT_EQ(got, "a " + std::string(198, 'a'));
}

// Quitting: the leaving player's empire goes to the computer here and his
// record to every machine that has announced itself; the receiver applies
// it with the surrender entries of his stars.
TEST_F(LostTest, ALeavingPlayersRecordReachesTheOthersAndApplies) {
  State& s = *g().state;
  // sendDropOutInfo waits for a machine that has not announced itself, so without these flags it
  // would not return.
  for (int i = 0; i < 4; ++i) n().announced(i) = 1;
  s.Players[0].BC = 777;
  s.Stars[1].SurrenderTo[0] = 3;
  ASSERT_TRUE(sendDropOutInfo(g(), 0, 55));
  EXPECT_NE(s.Players[0].Objective, 100);
  EXPECT_EQ(s.Players[0].NetID, -1);
  // Four players less the leaving one make three frames, sent to members 4, 3 and 2 in that order.
  ASSERT_EQ(ep->sent.size(), 3u);
  EXPECT_EQ(ep->sent[0].To, 4) << "from the last player down";
  EXPECT_EQ(ep->sent[0].ID, 55);
  const Bytes rec = ep->sent[0].Payload;
  ASSERT_EQ(rec.size(), 3825u);

  // The player is wiped and the star entry reset, so the values checked below can only come from
  // the record.
  s.Players[0] = {};
  s.Players[0].NetID = 1;
  s.Players[0].Objective = 100;
  s.Stars[1].SurrenderTo[0] = -1;
  // The sender's id equals the player's NetID, which is the case in which decodeDropOutInfo clears
  // it to -1.
  n().stateSenderID() = 1;
  decodeDropOutInfo(g(), 0, rec);
  EXPECT_EQ(s.Players[0].BC, 777);
  EXPECT_EQ(s.Stars[1].SurrenderTo[0], 3);
  EXPECT_EQ(n().stateSenderID(), -1);
  EXPECT_EQ(n().turnEnded(0), 1);
}

}  // namespace
}  // namespace starmantle::game
