/*
 * Checks the build text, the report strings, the conditions for entering and listing games, and
 * the turning of an ending into a result. The fixture sets up a rules game and collects the log
 * lines, while the listing network refuses entry, counts the attempts and offers a game list of
 * chosen length.
 */
#include "game/netgame/net_record.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "game/netgame/services.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

// A network that lists n games and refuses to create or join.
struct listing : netplay::Network {
  int n = 0;
  int calls = 0;
  Result<std::shared_ptr<netplay::Endpoint>> Create(std::string_view, std::string_view) override {
    ++calls;
    return fail("netplay: refused: game full");
  }
  Result<std::vector<netplay::GameInfo>> Games() override {
    std::vector<netplay::GameInfo> out(static_cast<std::size_t>(n));
    // Names are the indices, so a test can tell which end of the list was cut.
    for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)].Name = std::to_string(i);
    return out;
  }
  Result<std::shared_ptr<netplay::Endpoint>> Join(std::string_view, std::string_view) override {
    ++calls;
    return fail("netplay: refused: game closed to new players");
  }
};

struct NetRecordTest : ::testing::Test {
  testkit::RulesGame rg;
  std::vector<std::string> lines;
  void SetUp() override {
    ASSERT_TRUE(rg.ok()) << rg.error();
    base::setLogWriter([this](std::string_view s) { lines.emplace_back(s); });
  }
  // The writer captures the fixture, so it must be gone before the fixture is destroyed.
  void TearDown() override { base::setLogWriter(nullptr); }
  Game& g() { return rg.game(); }
};

TEST_F(NetRecordTest, TheBuildTextAndTheReportStrings) {
  EXPECT_EQ(netBuildDate(g(), kBuildDateSent), "Dec 14 2026 21:00:00 v0.9.12");
  g().release = std::string(40, 'v');
  const std::string cut = netBuildDate(g(), kBuildDateOwn);
  EXPECT_EQ(cut.size(), 49u);
  // The date and the blank take 21 of the 49 characters, so 28 of the 40 letters remain.
  EXPECT_EQ(cut, "Dec 14 2026 21:00:00 " + std::string(28, 'v'));
  // The report strings, and the default past them.
  EXPECT_EQ(netSendError(g()), "net send error!");
  EXPECT_EQ(netRString(g(), 152, "x %s"), "Incompatible program versions (host %s, you %s)");
  EXPECT_EQ(netRString(g(), 500, "x %s"), "x %s");
}

TEST_F(NetRecordTest, CreateJoinAndListNeedTheSetUp) {
  auto nw = std::make_shared<listing>();
  nw->n = 20;
  netGame& n = net(g());
  EXPECT_EQ(netUpdateGameList(g()), 0);
  n.network = nw;
  EXPECT_FALSE(netJoinGame(g(), "Mantle", "Ama"));
  // With inited still false, enter returns before it reaches the network, so nothing is counted or
  // logged.
  EXPECT_EQ(nw->calls, 0);
  EXPECT_TRUE(lines.empty());
  n.inited = true;
  EXPECT_FALSE(netJoinGame(g(), "Mantle", "Ama"));
  EXPECT_FALSE(netCreateGame(g(), "Mantle", "Ama"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "starmantle: Net_Join_Game_: netplay: refused: game closed to new players\n");
  EXPECT_EQ(lines[1], "starmantle: Net_Create_Game_: netplay: refused: game full\n");
  EXPECT_EQ(netUpdateGameList(g()), 16);
  // Of the games 0 to 19 the first sixteen stay, so the last one is 15.
  EXPECT_EQ(n.games.back().Name, "15");
  std::array<std::uint16_t, 4> users{};
  // Both attempts were refused, so there is no endpoint to list members.
  EXPECT_EQ(netGetUsers(g(), users), 0);
}

TEST_F(NetRecordTest, AnEndingWithoutANoticeIsOnlyTheRunsResult) {
  // No engine here: even a notice shows no box, and the result stays.
  for (bool notice : {false, true}) {
    // The first round closes the network and sets reset; the second finds it set and just throws,
    // with the same text.
    auto r = recoverRunExit(g(), [&]() -> Result<void> { netEnd(g(), "the host left", notice); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "the host left");
  }
  EXPECT_TRUE(net(g()).reset);
  auto ok = recoverRunExit(g(), [] { return Result<void>{}; });
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace starmantle::game
