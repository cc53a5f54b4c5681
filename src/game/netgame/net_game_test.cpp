// Three Games in one process playing one network game over a relay on
// 127.0.0.1: state transfers whole and as differences, and the desync check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "game/core/state.h"
#include "game/netgame/broadcast_image.h"
#include "game/netgame/desync_check.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_record.h"
#include "game/netgame/relay_fixture_test.h"
#include "game/netgame/services.h"
#include "game/netgame/state_transfer.h"
#include "game/online/record.h"
#include "lobby/conn.h"
#include "lobby/network.h"
#include "netplay/tcp.h"
#include "netplay/testpeer.h"
#include "test_lobby.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"
#include "testkit/temp_dir.h"

namespace starmantle::game {
namespace {

using netplay::testing::eventually;
using netplay::testing::fastConfig;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

// Lines logged while it lives, without the prefix and the line feed.
struct logLines {
  std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::mutex> mu = std::make_shared<std::mutex>();
  logLines() {
    base::setLogWriter([l = lines, m = mu](std::string_view s) {
      std::lock_guard lock(*m);
      if (s.starts_with("starmantle: ")) s.remove_prefix(12);
      if (s.ends_with('\n')) s.remove_suffix(1);
      l->emplace_back(s);
    });
  }
  ~logLines() { base::setLogWriter(nullptr); }
  std::vector<std::string> matching(std::string_view part) const {
    std::lock_guard lock(*mu);
    std::vector<std::string> out;
    for (const auto& s : *lines)
      if (s.find(part) != std::string::npos) out.push_back(s);
    return out;
  }
};

// Machine 1 creates the game, 2 and 3 join; each plays the empire one
// below its member id of the game in progress, empire 3 is a computer.
struct ThreeGames : ::testing::Test, RelayGames {
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(connect("Mantle Deep"));
    for (int i = 0; i < 3; ++i) {
      State& s = *at(i).state;
      for (int p = 0; p < 4; ++p) {
        s.Players[p].NetID = static_cast<std::int16_t>(p < 3 ? p + 1 : -1);
        s.Players[p].Objective = p < 3 ? 100 : 1;
      }
      s.PlayerNum = static_cast<std::int16_t>(i);
    }
    ASSERT_TRUE(allJoined());
  }
  void TearDown() override { disconnect(); }

  // Drains machines 2 and 3 until both hold a whole transfer.
  bool transferArrived() {
    return eventually([&] {
      bool all = true;
      for (int i = 1; i < 3; ++i) {
        netUpdate(at(i));
        netGame& n = net(at(i));
        all = all && n.chunksDue() > 0 && n.chunksIn() == n.chunksDue();
      }
      return all;
    });
  }
  Bytes image(int i) {
    Game& g = at(i);
    return netBroadcastData(*g.state, g.settings, net(g).gameHostID()).bytes;
  }
};

TEST_F(ThreeGames, WholeAndDifferenceTransfersLeaveEveryMachineAlike) {
  // Eight empires make the first transfer 7 chunks.
  State& s = *at(0).state;
  s.NumPlayers = 8;
  for (int p = 4; p < 8; ++p) {
    s.Players[p] = s.Players[3];
    s.Players[p].NetID = -1;
  }
  s.Players[6].Eliminated = 1;
  s.Players[6].Objective = 100;
  net(at(0)).gameHostID() = 1;
  ASSERT_TRUE(broadcastGameDataDifferential(at(0), true));
  ASSERT_TRUE(transferArrived());
  for (int i = 1; i < 3; ++i) {
    netGame& n = net(at(i));
    EXPECT_EQ(n.chunksDue(), 7);
    EXPECT_EQ(n.stateSenderID(), 1);
    EXPECT_TRUE(decodeBroadcastGameDataDifferential(at(i), n.recvBytes(), true));
    EXPECT_EQ(n.netPlayerCount(), 3);
    EXPECT_EQ(at(i).state->Players[6].Objective, 0);
  }
  s.Players[6].Objective = 0;
  EXPECT_EQ(image(1), image(0));
  EXPECT_EQ(image(2), image(0));
  for (int i = 1; i < 3; ++i) EXPECT_EQ(netStateHash(at(i)), netStateHash(at(0))) << i;
  EXPECT_EQ(net(at(1)).prev, net(at(0)).prev);

  // A turn's changes travel as a difference in one chunk.
  s.Stardate += 1;
  s.Colonies[1].Morale ^= 3;
  s.Ships[2].X = 77;
  s.Random.step();
  for (int i = 1; i < 3; ++i) net(at(i)).chunksDue() = 0;
  ASSERT_TRUE(broadcastGameDataDifferential(at(0), false));
  ASSERT_TRUE(transferArrived());
  for (int i = 1; i < 3; ++i) {
    netGame& n = net(at(i));
    EXPECT_EQ(n.chunksDue(), 1);
    EXPECT_LT(n.recvBytes(), 2000u);
    EXPECT_TRUE(decodeBroadcastGameDataDifferential(at(i), n.recvBytes(), false));
  }
  EXPECT_EQ(image(1), image(0));
  EXPECT_EQ(image(2), image(0));
  for (int i = 1; i < 3; ++i) EXPECT_EQ(netStateHash(at(i)), netStateHash(at(0))) << i;
}

TEST_F(ThreeGames, ACodeAgainstAnotherPreviousStateEndsTheGame) {
  ASSERT_TRUE(broadcastGameDataDifferential(at(0), true));
  ASSERT_TRUE(transferArrived());
  ASSERT_TRUE(decodeBroadcastGameDataDifferential(at(1), net(at(1)).recvBytes(), true));
  net(at(1)).prev.resize(10);
  net(at(1)).chunksDue() = 0;
  at(0).state->Stardate += 1;
  ASSERT_TRUE(broadcastGameDataDifferential(at(0), false));
  ASSERT_TRUE(transferArrived());
  try {
    decodeBroadcastGameDataDifferential(at(1), net(at(1)).recvBytes(), false);
    FAIL() << "no ExitError";
  } catch (const ExitError& x) {
    EXPECT_EQ(x.Msg, "state transfer: the code reads past the previous state");
  }
  EXPECT_FALSE(net(at(1)).ep);
}

TEST_F(ThreeGames, ADesyncIsLoggedSavedAndToldOnce) {
  testkit::TempDir dir("netcheck");
  for (int i = 0; i < 3; ++i) net(at(i)).check = true;
  net(at(1)).checkDir = dir.path().string();
  for (int i = 0; i < 3; ++i) at(i).state->Stardate = 35012;
  // Machine-local values differ on every machine and count for nothing;
  // machine 2's colony does.
  at(2).state->CurMapX = 40;
  at(2).state->Stars[0].Owner = 3;
  at(1).state->Colonies[1].Morale ^= 1;
  logLines log;
  // Machines 1 and 3 hash first: machine 2 keeps their hashes and compares
  // when its own is made.
  netCheckState(at(2));
  netCheckState(at(0));
  ASSERT_TRUE(eventually([&] {
    netUpdate(at(1));
    return net(at(1)).checks.theirs[35012].size() == 2;
  }));
  EXPECT_TRUE(log.matching("NET DESYNC").empty());
  netCheckState(at(1));
  ASSERT_TRUE(eventually([&] {
    for (int i = 0; i < 3; ++i) netUpdate(at(i));
    return net(at(1)).checks.theirs[35012].size() == 2 &&
           net(at(0)).checks.theirs[35012].size() == 2 &&
           net(at(2)).checks.theirs[35012].size() == 2;
  }));
  EXPECT_THAT(log.matching("NET DESYNC"),
              ::testing::UnorderedElementsAre(
                  "NET DESYNC: stardate 35012: the state of net id 2 differs from net id 1's",
                  "NET DESYNC: stardate 35012: the state of net id 2 differs from net id 3's",
                  "NET DESYNC: stardate 35012: the state of net id 1 differs from net id 2's",
                  "NET DESYNC: stardate 35012: the state of net id 3 differs from net id 2's"));
  const fs::path file = dir.path() / "netcheck-35012-id2.GAM";
  auto saved = base::readFile(file);
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, encodeSave(*at(1).state, 9, 2, at(1).settings));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Told once, naming the first machine it compared with.
  const auto& notices = online(at(1)).netNotices;
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_THAT(notices[0],
              ::testing::StartsWith("Desync: at stardate 3501.2 the game here differs from "));
  EXPECT_THAT(notices[0], ::testing::EndsWith("'s. The game goes on."));
  // No file where no directory was given.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // Four turns on, the old hashes are gone; a peer's hash of a stardate
  // long past is kept only until the next check.
  const std::uint8_t past[36] = {0xC8, 0x88};  // stardate 35016
  netCheckRecv(at(1), 3, past);
  EXPECT_TRUE(net(at(1)).checks.theirs.contains(35016));
  at(1).state->Stardate = 35021;
  netCheckState(at(1));
  EXPECT_FALSE(net(at(1)).checks.own.contains(35012));
  EXPECT_FALSE(net(at(1)).checks.theirs.contains(35016));
  EXPECT_FALSE(net(at(1)).checks.saves.contains(35012));
}

// A resume plays the same stardate again from the turn's start: what the
// machines hashed before it is forgotten, so a peer's hash of the old state
// meets no new one, while a real difference in the new state is still seen.
TEST_F(ThreeGames, AGameStartedAgainForgetsTheHashesOfTheStateItReplaces) {
  for (int i = 0; i < 3; ++i) {
    net(at(i)).check = true;
    at(i).state->Stardate = 35100;
  }
  logLines log;
  netCheckState(at(0));
  netCheckState(at(2));
  ASSERT_TRUE(eventually([&] {
    netUpdate(at(1));
    return net(at(1)).checks.theirs[35100].size() == 2;
  }));
  // Machine 2 starts the game again before the others: its state now
  // differs from the one its peers hashed, and theirs of the new state
  // have not come yet.
  netCheckForget(at(1));
  at(1).state->Colonies[1].Morale ^= 1;
  netCheckState(at(1));
  EXPECT_TRUE(log.matching("NET DESYNC").empty());
  // Machine 1 starts again with the same new state, machine 3 with another.
  netCheckForget(at(0));
  netCheckForget(at(2));
  at(0).state->Colonies[1].Morale ^= 1;
  netCheckState(at(0));
  netCheckState(at(2));
  ASSERT_TRUE(eventually([&] {
    netUpdate(at(1));
    return net(at(1)).checks.theirs[35100].size() == 2;
  }));
  EXPECT_THAT(log.matching("NET DESYNC"),
              ::testing::ElementsAre(
                  "NET DESYNC: stardate 35100: the state of net id 2 differs from net id 3's"));
}

// A peer sending hashes of ever new stardates grows nothing past the few
// around the own one.
TEST_F(ThreeGames, HashesFarFromTheOwnStardateAreDropped) {
  net(at(1)).check = true;
  at(1).state->Stardate = 35012;
  Bytes frame(36, 0);
  for (std::uint32_t s = 0; s < 20000; s += 7) {
    const std::uint32_t d = 35012u - 10000u + s;
    for (int k = 0; k < 4; ++k)
      frame[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(d >> (8 * k));
    netCheckRecv(at(1), 3, frame);
  }
  for (std::uint32_t d : {0u, 0xFFFFFFFFu}) {
    for (int k = 0; k < 4; ++k)
      frame[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(d >> (8 * k));
    netCheckRecv(at(1), 3, frame);
  }
  const auto& theirs = net(at(1)).checks.theirs;
  EXPECT_LE(theirs.size(), 9u);
  for (const auto& [s, peers] : theirs) {
    EXPECT_GE(s, 35008u);
    EXPECT_LE(s, 35016u);
  }
}

TEST_F(ThreeGames, WithoutTheCheckNoHashIsMadeOrSent) {
  netCheckState(at(0));
  EXPECT_TRUE(net(at(0)).checks.own.empty());
  net(at(1)).check = true;
  at(1).state->Stardate = 35012;
  netCheckState(at(1));
  EXPECT_TRUE(net(at(1)).checks.own.contains(35012));
  // A message sent after the frame tells when machine 3 has had both.
  zelSendMessageStale(at(1), 3, 54, {});
  ASSERT_TRUE(eventually([&] {
    netUpdate(at(2));
    return net(at(2)).announced(1) == 1;
  }));
  // Machine 3 does not check: the frame it got is ignored, a short one too.
  EXPECT_TRUE(net(at(2)).checks.theirs.empty());
  netCheckRecv(at(1), 3, Bytes(35, 0));
  EXPECT_FALSE(net(at(1)).checks.theirs.contains(0));
}

// A lobby game's machine reports its desyncs to the lobby server, at most
// four in a run; the check runs without being asked for.
TEST(LobbyDesync, AtMostFourReportsReachTheLobby) {
  starmantle::testing::TestLobby server({{"Ama", starmantle::testing::account("a")}});
  ASSERT_TRUE(server.running());
  auto conn = lobby::Conn::Dial({server.addr(), server.tls(), ""});
  ASSERT_TRUE(conn) << conn.error().text();
  ASSERT_TRUE((*conn)->Login("Ama", "a"));
  auto made = (*conn)->CreateGame("Mantle Deep", false);
  ASSERT_TRUE(made) << made.error().text();

  testkit::RulesGame rg(testkit::gameInProgress(), 1);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  g.gameType = 2;
  netGame& n = net(g);
  n.network = std::make_shared<lobby::Network>(*conn, *made);
  auto ep = n.network->Create("", "");
  ASSERT_TRUE(ep) << ep.error().text();
  n.ep = *ep;
  n.ownID() = 1;
  for (auto& p : g.state->Players) p.NetID = -1;
  g.state->Players[0].NetID = 1;

  const std::size_t before = server.reports().size();
  for (std::uint32_t s = 35010; s < 35016; ++s) {
    g.state->Stardate = s;
    Bytes frame = {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s >> 8),
                   static_cast<std::uint8_t>(s >> 16), 0};
    frame.resize(36, 0xAA);
    netCheckRecv(g, 2, frame);
    netCheckState(g);
  }
  EXPECT_EQ(n.checks.reported, kMaxDesyncReports);
  ASSERT_TRUE(eventually([&] { return server.reports().size() == before + 4; }));
  std::this_thread::sleep_for(200ms);
  const auto reports = server.reports();
  ASSERT_EQ(reports.size(), before + 4);
  // Each report travels on its own thread: they may reach the lobby in any order.
  std::vector<std::uint32_t> stardates;
  for (std::size_t i = before; i < reports.size(); ++i)
    stardates.push_back(reports[i].desync_report().stardate());
  EXPECT_THAT(stardates, ::testing::UnorderedElementsAre(35010u, 35011u, 35012u, 35013u));
  const auto firstAt = std::find(stardates.begin(), stardates.end(), 35010u) - stardates.begin();
  const auto& first = reports[before + static_cast<std::size_t>(firstAt)].desync_report();
  EXPECT_EQ(first.stardate(), 35010u);
  EXPECT_EQ(first.other_net_id(), 2u);
  EXPECT_EQ(first.build(), "v0.9.12");
  EXPECT_EQ(first.other_hash(), std::string(32, '\xAA'));
  EXPECT_THAT(online(g).netNotices,
              ElementsAre("Desync: at stardate 3501.0 the game here differs from net id 2's. A "
                          "report went to the lobby. The game goes on."));
  netUninit(g);
}

}  // namespace
}  // namespace starmantle::game
