// Network games set up from the multiplayer screen by programs driven
// through the remote control.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

class NetGame : public OnFakegame {};

std::string rectAt(int x, int y) {
  return "\"rect\":[" + std::to_string(x) + "," + std::to_string(y) + ",";
}

TEST_F(NetGame, AJoinerWithoutARelaySeesNoGameAndCancelsBack) {
  // Port 1 of the loopback: nothing listens there.
  Running program(args({"-control", "127.0.0.1:0", "-join", "127.0.0.1:1"}));
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main menu")) << program.err();
  p.key("m");
  ASSERT_TRUE(p.waitScreen("multiplayer")) << program.err();
  ASSERT_TRUE(p.waitField("J")) << program.err();
  p.key("j");
  // The list's ADDRESS (a TCP network), and no row at the first row's place
  // of the fake list box (460 x 380 at 90, 46).
  ASSERT_TRUE(p.waitField("A")) << program.err();
  EXPECT_FALSE(p.waitFields(rectAt(90 + 38, 46 + 64), std::chrono::seconds(20)))
      << "a game was listed";
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("multiplayer")) << program.err();
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main menu")) << program.err();
}

// The host and two joiners, each a program on a game directory of its own
// with the remote control, set a three-empire game up over the host's relay
// and reach the main screen with the same game.
struct ThreeMachines {
  TempDir second, third;
  std::unique_ptr<Running> host;
  std::vector<std::unique_ptr<Running>> joiners;
  std::vector<std::unique_ptr<Player>> players;  // the host's first
  std::string hostHash;                          // the netcheck hash of the start

  Running& machine(int i) { return i == 0 ? *host : *joiners[static_cast<std::size_t>(i - 1)]; }

  // Empty when all three reached the main screen with one hash, else what
  // went wrong.
  std::string start(const std::vector<std::string>& hostArgs,
                    const std::vector<std::string>& more) {
    if (!fakegame::write(second.path()) || !fakegame::write(third.path())) return "no fake games";
    host = std::make_unique<Running>(hostArgs);
    auto hostPort = controlPort(*host);
    if (!hostPort) return "no host: " + host->err();
    players.push_back(std::make_unique<Player>(*hostPort));
    Player& h = *players.back();
    if (!h.waitScreen("main menu")) return "no host menu: " + host->err();
    h.key("m");
    if (!h.waitScreen("multiplayer") || !h.waitField("S")) return "no multiplayer: " + host->err();
    h.key("s");
    if (auto e = networkSettings(h, hostArgs[2], 0, 3); !e.empty()) return e;
    auto relay = host->waitForLine("starmantle: network game: relay on ");
    if (!relay) return "no relay: " + host->err();
    for (const TempDir* dir : {&second, &third}) {
      std::vector<std::string> args{"-headless", "-game",       dir->path().string(),
                                    "-control",  "127.0.0.1:0", "-join",
                                    *relay,      "-netcheck"};
      args.insert(args.end(), more.begin(), more.end());
      joiners.push_back(std::make_unique<Running>(args));
      Running& j = *joiners.back();
      auto port = controlPort(j);
      if (!port) return "no joiner: " + j.err();
      players.push_back(std::make_unique<Player>(*port));
      Player& p = *players.back();
      if (!p.waitScreen("main menu")) return "no joiner menu: " + j.err();
      p.key("m");
      if (!p.waitScreen("multiplayer") || !p.waitField("J")) return "no join: " + j.err();
      p.key("j");
      // The relay's game in the list's first row (the fake list box is 460
      // x 380 at 90, 46).
      auto list = p.waitFieldList([](const auto& l) {
        return std::any_of(l.begin(), l.end(), [](const auto& f) {
          return f.x1 == 90 + 38 && f.y1 == 46 + 64 && f.hotkey.empty();
        });
      });
      if (!list) return "no game listed: " + j.err();
      p.click(90 + 200, 46 + 64 + 10);
    }
    // All three choose at once: distinct races, and banners from both ends
    // of what is offered, so that no two ask for the same colour.
    auto first = std::async(std::launch::async, [&] { return chooseRace(*players[1], 1, 0); });
    auto last = std::async(std::launch::async, [&] { return chooseRace(*players[2], 2, -1); });
    const std::string chosen = chooseRace(h, 0, 0);
    const std::string a = first.get(), b = last.get();
    if (!chosen.empty() || !a.empty() || !b.empty())
      return "races: " + chosen + a + b + host->err() + joiners[0]->err() + joiners[1]->err();
    auto hash = host->waitForLine("starmantle: netcheck: stardate 35000: ");
    if (!hash) return "no host hash: " + host->err();
    hostHash = *hash;
    return {};
  }
};

// Three programs set a three-empire game up over the host's relay: all
// three reach the main screen with the same game.
TEST_F(NetGame, AHostAndTwoJoinersChooseRacesAndStartTheSameGame) {
  ThreeMachines m;
  ASSERT_EQ(m.start(args({"-control", "127.0.0.1:0", "-host", "127.0.0.1:0", "-netcheck"}), {}),
            "");
  EXPECT_EQ(m.hostHash.size(), 64u);
  // The galaxy each main screen shows: its empires and stars.
  auto galaxy = [](Running& r) {
    auto line = r.waitForLine("starmantle: main screen: stardate 35000, ");
    return line ? line->substr(line->find(" of ")) : std::string("none");
  };
  EXPECT_TRUE(galaxy(*m.host).starts_with(" of 3 empires, ")) << galaxy(*m.host);
  for (auto& j : m.joiners) {
    EXPECT_EQ(j->waitForLine("starmantle: netcheck: stardate 35000: "), m.hostHash) << j->err();
    EXPECT_EQ(galaxy(*j), galaxy(*m.host));
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(m.machine(i).err().find("NET DESYNC"), std::string::npos) << m.machine(i).err();
}

// Every machine ends two turns with T: each turn host is elected, the
// orders travel, the turn runs once and every machine holds the same state
// hash of each new stardate.
TEST_F(NetGame, ThreeMachinesPlayTwoTurnsWithOneStateHash) {
  ThreeMachines m;
  ASSERT_EQ(m.start(args({"-control", "127.0.0.1:0", "-host", "127.0.0.1:0", "-netcheck"}), {}),
            "");
  for (int turn = 1; turn <= 2; ++turn) {
    for (int i = 0; i < 3; ++i) {
      Player& p = *m.players[static_cast<std::size_t>(i)];
      if (turn == 1) {
        // The home star keeps its name.
        ASSERT_TRUE(p.waitFields("\"rect\":[227,246,306,267]")) << m.machine(i).err();
        p.click(266, 256);
      }
      ASSERT_TRUE(untilMainScreen(p) && p.waitField("T")) << m.machine(i).err();
      p.key("t");
    }
    const std::string line =
        "starmantle: netcheck: stardate " + std::to_string(35000 + turn) + ": ";
    auto hostHash = m.host->waitForLine(line);
    ASSERT_TRUE(hostHash) << m.host->err();
    for (auto& j : m.joiners) EXPECT_EQ(j->waitForLine(line), hostHash) << j->err();
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(untilTurnEnds(*m.players[static_cast<std::size_t>(i)],
                                static_cast<std::uint32_t>(35000 + turn)))
          << m.machine(i).err();
      ASSERT_TRUE(m.machine(i).waitForLine("starmantle: main screen: stardate " +
                                           std::to_string(35000 + turn)))
          << m.machine(i).err();
    }
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(m.machine(i).err().find("NET DESYNC"), std::string::npos) << m.machine(i).err();
}

// The ending every remaining machine shows: the box is answered and the
// run ends with status 1 and the text; empty when so, else what happened.
std::string endsWith(Player& p, Running& r, const std::string& text) {
  if (!p.waitState(text)) return "no box: " + r.err();
  p.key("enter");
  if (r.wait() != 1) return "not status 1: " + r.err();
  if (r.err().find(text) == std::string::npos) return "no text: " + r.err();
  return {};
}

// Under "-netdrop end" a joiner that dies ends the game for the others.
TEST_F(NetGame, AJoinerLostUnderTheEndPolicyEndsTheGameForTheOthers) {
  ThreeMachines m;
  ASSERT_EQ(m.start(args({"-control", "127.0.0.1:0", "-host", "127.0.0.1:0", "-netcheck",
                          "-netdrop", "end"}),
                    {"-netdrop", "end"}),
            "");
  m.joiners[1].reset();
  const std::string text = " has lost the connection. The game ends.";
  EXPECT_EQ(endsWith(*m.players[0], *m.host, text), "");
  EXPECT_EQ(endsWith(*m.players[1], *m.joiners[0], text), "");
  EXPECT_NE(m.host->err().find("starmantle: network game ends at stardate 35000: "),
            std::string::npos);
}

// The host relays the game: when it dies, each joiner ends naming it. A
// started game could go back to its turn's start, so each is told how to
// join again should only its own link have gone.
TEST_F(NetGame, TheHostLostEndsTheGameForTheJoiners) {
  ThreeMachines m;
  ASSERT_EQ(m.start(args({"-control", "127.0.0.1:0", "-host", "127.0.0.1:0", "-netcheck"}), {}),
            "");
  m.host.reset();
  const std::string text =
      ", who relays the game, is lost. If only your own link went, the others wait for you at "
      "the start of the turn: join the game again to go on.";
  EXPECT_EQ(endsWith(*m.players[1], *m.joiners[0], text), "");
  EXPECT_EQ(endsWith(*m.players[2], *m.joiners[1], text), "");
  EXPECT_NE(m.joiners[0]->err().find("starmantle: The connection to "), std::string::npos);
}

}  // namespace
}  // namespace starmantle::e2e
