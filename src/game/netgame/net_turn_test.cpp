// The network turn on Games without a screen: the orders image between a
// client and the turn host, the election, a lone human's turn, and the
// chat record.
#include <gtest/gtest.h>

#include "game/core/state.h"
#include "game/netgame/broadcast_image.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_turn.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "save/pack.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

constexpr int kSender = 1;

struct OrdersTest : ::testing::Test {
  testkit::RulesGame clientGame{testkit::gameInProgress(), 1};
  testkit::RulesGame hostGame{testkit::gameInProgress(), 1};
  Game& client() { return clientGame.game(); }
  Game& host() { return hostGame.game(); }
  void SetUp() override {
    ASSERT_TRUE(clientGame.ok()) << clientGame.error();
    ASSERT_TRUE(hostGame.ok()) << hostGame.error();
    client().state->PlayerNum = kSender;
    net(host()).ordersFrom() = kSender;
  }
  void deliver() { decodeGameOrders(host(), buildGameOrders(client())); }
};

TEST_F(OrdersTest, TheSendersRecordsStarsShipsAndLeadersReachTheTurnHost) {
  State& c = *client().state;
  State& h = *host().state;
  c.Players[kSender].BC = 4321;
  // The star entries: a mask bit, the officer, the surrender entry and the
  // name of a star the sender colonises.
  c.Stars[3].IgnoreCombat = static_cast<std::uint8_t>(c.Stars[3].IgnoreCombat | (1 << kSender));
  h.Stars[3].IgnoreCombat = static_cast<std::uint8_t>(h.Stars[3].IgnoreCombat | 1);
  c.Stars[3].Officer[kSender] = -7;
  c.Stars[3].SurrenderTo[kSender] = 2;
  c.Stars[3].ColonizePlayer = kSender;
  h.Stars[3].ColonizePlayer = kSender;
  const std::string name = "Neuhaven";
  c.Stars[3].Name.fill('x');
  std::copy(name.begin(), name.end(), c.Stars[3].Name.begin());
  c.Stars[3].Name[name.size()] = 0;
  // Ship 2 moves, ship 5 is gone from the orders (scrapped by the player),
  // a colony of the sender is changed and one of another left alone.
  c.Ships[2].X = 77;
  c.Ships[5].Owner = 3;
  int own = -1, other = -1;
  for (int i = 0; i < c.NumColonies; ++i) {
    if (own == -1 && c.Colonies[i].Owner == kSender) own = i;
    if (other == -1 && c.Colonies[i].Owner != kSender && c.Colonies[i].Owner >= 0) other = i;
  }
  ASSERT_GE(own, 0);
  ASSERT_GE(other, 0);
  c.Colonies[own].PopCount = 33;
  const Colony otherBefore = h.Colonies[other];
  c.Colonies[other].PopCount = 99;
  // A leader the sender dismissed this turn is sent although it is no
  // longer his; one he holds on the turn host but not in his orders is
  // released.
  c.Leaders[40].Owner = -1;
  c.Leaders[40].Status = 0;
  net(client()).dismissed[40] = 1;
  h.Leaders[40].Owner = kSender;
  h.Leaders[41].Owner = kSender;
  h.Leaders[41].Location = 3;
  c.Leaders[41].Owner = -1;

  deliver();
  EXPECT_EQ(h.Players[kSender].BC, 4321);
  EXPECT_EQ(h.Stars[3].IgnoreCombat & (1 << kSender), 1 << kSender);
  EXPECT_EQ(h.Stars[3].IgnoreCombat & 1, 1) << "other players' bits stay";
  EXPECT_EQ(h.Stars[3].Officer[kSender], -7);
  EXPECT_EQ(h.Stars[3].SurrenderTo[kSender], 2);
  EXPECT_EQ(save::CString(h.Stars[3].Name), name);
  EXPECT_EQ(h.Ships[2].X, 77);
  EXPECT_EQ(h.Ships[5].Status, 5) << "a ship missing from the orders is destroyed";
  EXPECT_EQ(h.Colonies[own].PopCount, 33);
  EXPECT_EQ(h.Colonies[other].PopCount, otherBefore.PopCount) << "another's colony is not taken";
  EXPECT_EQ(h.Leaders[40].Owner, -1);
  EXPECT_EQ(h.Leaders[40].Status, 0) << "the dismissed leader's record arrives";
  EXPECT_EQ(h.Leaders[41].Owner, -1);
  EXPECT_EQ(h.Leaders[41].Location, -1) << "a leader left out is released";
  EXPECT_EQ(net(client()).dismissed[40], 0);
}

TEST_F(OrdersTest, APlayerWithNothingSendsThreeEmptyLists) {
  State& c = *client().state;
  for (auto& col : c.Colonies) col.Owner = col.Owner == kSender ? 5 : col.Owner;
  for (auto& sh : c.Ships) sh.Owner = sh.Owner == kSender ? 5 : sh.Owner;
  for (auto& l : c.Leaders) l.Owner = l.Owner == kSender ? -1 : l.Owner;
  const Bytes image = buildGameOrders(client());
  const std::size_t tail = 3758 + 24 * static_cast<std::size_t>(c.NumStars);
  ASSERT_EQ(image.size(), tail + 2 + 2 + 2 + 2 + 2);
  const Bytes lists(image.begin() + static_cast<std::ptrdiff_t>(tail), image.end());
  const auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
  EXPECT_EQ(lists, (Bytes{u8(c.NumColonies), u8(c.NumColonies >> 8), 0xFF, 0xFF, u8(c.NumShips),
                          u8(c.NumShips >> 8), 0xFF, 0xFF, 0xFF, 0xFF}));
}

// Orders are outside input: a wrong player, a cut image or entries out of
// range never reach outside the tables.
TEST_F(OrdersTest, BadImagesAreSkippedWhereTheyGoWrong) {
  State& h = *host().state;
  const Bytes good = buildGameOrders(client());
  const std::size_t lists = 3758 + 24 * static_cast<std::size_t>(client().state->NumStars);
  struct Case {
    const char* name;
    std::function<Bytes()> image;
    std::function<void(const State&)> check;
  };
  const State before = h;
  const Case cases[] = {
      {"another player than asked",
       [&] {
         Bytes b = good;
         b[4] = 2;
         return b;
       },
       [&](const State& s) { EXPECT_EQ(s.Players[2].BC, before.Players[2].BC); }},
      {"shorter than the player record", [&] { return Bytes(good.begin(), good.begin() + 100); },
       [&](const State& s) { EXPECT_EQ(s.Players[kSender].BC, before.Players[kSender].BC); }},
      {"a colony index past the table and a list without its end",
       [&] {
         Bytes b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(lists + 2));
         b.push_back(0x10);  // colony 10000
         b.push_back(0x27);
         b.resize(b.size() + save::packedSize<Colony>(), 0);
         return b;
       },
       [&](const State& s) {
         EXPECT_EQ(s.Ships[2].Status, before.Ships[2].Status) << "a cut image destroys no ship";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *host().state = before;
    decodeGameOrders(host(), c.image());
    c.check(*host().state);
  }
}

// Votes of the humans in play, highest player first, decide the turn host.
TEST(NetElection, EveryHumanMustNameTheSamePlayer) {
  testkit::RulesGame rg(testkit::gameInProgress(), 1);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  State& s = *g.state;
  for (int p = 0; p < 4; ++p) s.Players[p].Objective = p < 3 ? 100 : 1;
  struct Case {
    std::array<std::uint8_t, 4> votes;
    int elected;
  };
  const Case cases[] = {
      {{1, 1, 1, 255}, 1},  // the computer empire's vote does not count
      {{1, 1, 0, 0}, -1},
      {{255, 2, 2, 2}, -1},
      {{0, 0, 0, 7}, 0},
  };
  for (const Case& c : cases) {
    for (int p = 0; p < 4; ++p) net(g).vote(p) = c.votes[static_cast<std::size_t>(p)];
    EXPECT_EQ(netElectedPlayer(g), c.elected);
  }
}

// Message 4 carries a vote: a machine without one, or hearing a lower
// number, takes it over; a vote for a dropped player counts as none.
TEST(NetElection, TheLowerNumberWinsAndADroppedPlayerIsNoVote) {
  testkit::RulesGame rg(testkit::gameInProgress(), 1);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  g.state->PlayerNum = 2;
  auto hear = [&](int from, int vote) {
    Bytes b(96, 0);
    b[0] = static_cast<std::uint8_t>(vote);
    b[4] = 1;
    mainReceiveCase(g, 4, from, 7, b, 5);
  };
  netGame& n = net(g);
  n.vote(2) = 2;
  hear(1, 1);
  EXPECT_EQ(n.vote(2), 1);
  hear(0, 3);
  EXPECT_EQ(n.vote(2), 1) << "a higher number does not win";
  EXPECT_EQ(n.vote(0), 3);
  n.dropped[3] = 1;
  hear(0, 3);
  EXPECT_EQ(n.vote(0), 255);
}

// One human among computer empires elects his own machine at once, plays
// the turn and goes on alone in a single-player game.
TEST(NetTurn, ALoneHumanPlaysTheTurnAndGoesOnAsASinglePlayerGame) {
  testkit::RulesGame rg(testkit::gameInProgress(), 1);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  State& s = *g.state;
  g.gameType = 2;
  s.GameType = 2;
  netGame& n = net(g);
  n.ownID() = 1;
  n.netLive() = 1;
  n.netPlayerCount() = 1;
  for (int p = 0; p < 4; ++p) s.Players[p].NetID = p == 0 ? 1 : -1;
  s.PlayerNum = 0;
  g.returnScreen = kScreenReports;
  // The first transfer of the game left its image on every machine.
  n.prev = netBroadcastData(s, g.settings, n.gameHostID()).bytes;
  const std::uint32_t date = s.Stardate;
  ASSERT_TRUE(netNextTurn(g));
  EXPECT_EQ(s.Stardate, date + 1);
  EXPECT_EQ(g.gameType, 0);
  EXPECT_EQ(g.currentScreen, kScreenReports);
  EXPECT_EQ(g.previousScreen, kScreenNetNextTurn);
  EXPECT_EQ(s.Players[0].NetID, -1);
  EXPECT_FALSE(n.chat) << "the chat lives only while the turn runs";
}

TEST(NetChat, LinesAreCutKeptToFourteenAndControlBytesBlank) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  netGame& n = net(g);
  auto line = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  receiveChatMsg(g, 1, line("ignored: no chat outside a turn"));
  n.chat = std::make_shared<netChat>();
  for (int i = 0; i < 15; ++i) receiveChatMsg(g, i % 2, line("line " + std::to_string(i)));
  EXPECT_EQ(n.chat->count, 14);
  EXPECT_EQ(n.chat->text[0], "line 1") << "the fifteenth pushes out the first";
  EXPECT_EQ(n.chat->speaker[0], 1);
  EXPECT_EQ(n.chat->text[13], "line 14");
  receiveChatMsg(g, 9, line(std::string(100, 'a') + "\x01"));
  EXPECT_EQ(n.chat->text[13], std::string(80, 'a'));
  EXPECT_EQ(n.chat->speaker[13], kNewsSpeaker);
  receiveChatMsg(g, 0, line("bell\x07here"));
  EXPECT_EQ(n.chat->text[13], "bell here");
}

}  // namespace
}  // namespace starmantle::game
