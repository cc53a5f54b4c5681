// Network games set up from the multiplayer screen by programs driven
// through the remote control.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

class NetGame : public OnFakegame {};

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
  std::string relay;                             // the host's relay, host:port
  int hostControl = 0;                           // the host's remote-control port
  std::function<void()> started;                 // called once the relay is up
  std::chrono::steady_clock::time_point joinedAt;

  Running& machine(int i) { return i == 0 ? *host : *joiners[static_cast<std::size_t>(i - 1)]; }

  // Empty when all three reached the main screen with one hash, else what
  // went wrong.
  std::string start(const std::vector<std::string>& hostArgs,
                    const std::vector<std::string>& more) {
    if (!fakegame::write(second.path()) || !fakegame::write(third.path())) return "no fake games";
    host = std::make_unique<Running>(hostArgs);
    auto hostPort = controlPort(*host);
    if (!hostPort) return "no host: " + host->err();
    hostControl = *hostPort;
    players.push_back(std::make_unique<Player>(*hostPort));
    Player& h = *players.back();
    if (!h.waitScreen("main menu")) return "no host menu: " + host->err();
    h.key("m");
    if (!h.waitScreen("multiplayer") || !h.waitField("S")) return "no multiplayer: " + host->err();
    h.key("s");
    if (auto e = networkSettings(h, hostArgs[2], 0, 3); !e.empty()) return e;
    auto relay = host->waitForLine("starmantle: network game: relay on ");
    if (!relay) return "no relay: " + host->err();
    this->relay = *relay;
    if (started) started();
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

// A host waiting for joiners with nobody connected, and three machines on
// the main screen of their new game, idle: none spends processor time.
TEST_F(NetGame, IdleNetworkScreensUseNoProcessor) {
  {
    Running host(args({"-control", "127.0.0.1:0", "-host", "127.0.0.1:0"}));
    auto port = controlPort(host);
    ASSERT_TRUE(port) << host.err();
    Player h(*port);
    ASSERT_TRUE(h.waitScreen("main menu")) << host.err();
    h.key("m");
    ASSERT_TRUE(h.waitScreen("multiplayer") && h.waitField("S")) << host.err();
    h.key("s");
    ASSERT_EQ(networkSettings(h, game.path(), 0, 3), "");
    ASSERT_TRUE(host.waitForLine("starmantle: network game: relay on ")) << host.err();
    EXPECT_LT(idleShares({host.pid()})[0], 0.02) << "waiting for joiners";
  }
  ThreeMachines m;
  ASSERT_EQ(m.start(args({"-control", "127.0.0.1:0", "-host", "127.0.0.1:0", "-netcheck"}), {}),
            "");
  const auto shares = idleShares({m.machine(0).pid(), m.machine(1).pid(), m.machine(2).pid()});
  for (std::size_t i = 0; i < 3; ++i) EXPECT_LT(shares[i], 0.02) << "machine " << i;
}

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

// Every machine ends the turn with T; empty once each holds the host's
// state hash of the new stardate and its main screen, else what went wrong.
std::string playTurn(ThreeMachines& m, int turn) {
  for (int i = 0; i < 3; ++i) {
    Player& p = *m.players[static_cast<std::size_t>(i)];
    if (turn == 1) {
      // The home star keeps its name.
      if (!p.waitFields("\"rect\":[227,246,306,267]")) return "no star name: " + m.machine(i).err();
      p.click(266, 256);
    }
    if (!untilMainScreen(p) || !p.waitField("T")) return "no T: " + m.machine(i).err();
    p.key("t");
  }
  const std::string line = "starmantle: netcheck: stardate " + std::to_string(35000 + turn) + ": ";
  auto hostHash = m.host->waitForLine(line);
  if (!hostHash) return "no host hash: " + m.host->err();
  for (auto& j : m.joiners) {
    if (j->waitForLine(line) != hostHash) return "another hash: " + j->err();
  }
  for (int i = 0; i < 3; ++i) {
    if (!untilTurnEnds(*m.players[static_cast<std::size_t>(i)],
                       static_cast<std::uint32_t>(35000 + turn)) ||
        !m.machine(i).waitForLine("starmantle: main screen: stardate " +
                                  std::to_string(35000 + turn))) {
      return "turn not ended: " + m.machine(i).err();
    }
  }
  return {};
}

// Every machine ends two turns with T: each turn host is elected, the
// orders travel, the turn runs once and every machine holds the same state
// hash of each new stardate.
TEST_F(NetGame, ThreeMachinesPlayTwoTurnsWithOneStateHash) {
  ThreeMachines m;
  ASSERT_EQ(m.start(args({"-control", "127.0.0.1:0", "-host", "127.0.0.1:0", "-netcheck"}), {}),
            "");
  for (int turn = 1; turn <= 2; ++turn) ASSERT_EQ(playTurn(m, turn), "") << turn;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(m.machine(i).err().find("NET DESYNC"), std::string::npos) << m.machine(i).err();
}

// A joiner stopped for 20 s (as a machine starved of processor time is)
// and resumed: under the end policy a lost machine would end the game, yet
// the turn goes on for everyone.
TEST_F(NetGame, AMachineStoppedForAWhileAndResumedPlaysOn) {
  ThreeMachines m;
  ASSERT_EQ(m.start(args({"-control", "127.0.0.1:0", "-host", "127.0.0.1:0", "-netcheck",
                          "-netdrop", "end"}),
                    {"-netdrop", "end"}),
            "");
  ASSERT_EQ(kill(m.joiners[0]->pid(), SIGSTOP), 0);
  std::this_thread::sleep_for(std::chrono::seconds(20));
  ASSERT_EQ(kill(m.joiners[0]->pid(), SIGCONT), 0);
  ASSERT_EQ(playTurn(m, 1), "");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(m.machine(i).err().find("lost"), std::string::npos) << m.machine(i).err();
}

// A connection to 127.0.0.1:port that the caller closes; -1 when none.
int dialLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Strangers at a started game's host: 3,000 connections to its relay that
// never log in, 2,000 random frames there, and slow clients on its remote
// control dripping a byte each half second. The game plays its next turn
// with one state hash, and the host still answers its remote control.
TEST_F(NetGame, AHostUnderAFloodOfStrangersPlaysOn) {
  ThreeMachines m;
  ASSERT_EQ(m.start(args({"-control", "127.0.0.1:0", "-host", "127.0.0.1:0", "-netcheck"}), {}),
            "");
  const int relayPort = std::stoi(m.relay.substr(m.relay.rfind(':') + 1));

  std::atomic<bool> stop{false};
  std::thread slow([&] {
    std::vector<int> fds(40, -1);
    const std::string request = "GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (std::size_t tick = 0; !stop; ++tick) {
      for (int& fd : fds) {
        if (fd < 0) fd = dialLoopback(m.hostControl);
        if (fd >= 0 && send(fd, &request[tick % request.size()], 1, MSG_NOSIGNAL) != 1) {
          close(fd);
          fd = -1;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    for (int fd : fds)
      if (fd >= 0) close(fd);
  });

  std::vector<int> idle;
  for (int i = 0; i < 3000; ++i) {
    const int fd = dialLoopback(relayPort);
    ASSERT_GE(fd, 0) << "connection " << i << ": " << std::strerror(errno);
    idle.push_back(fd);
  }
  std::mt19937 random(90);
  for (int i = 0; i < 2000; ++i) {
    // A frame's length, number, sender and receiver, and a payload; one in
    // eight with a length the wire refuses.
    std::vector<std::uint8_t> frame(10 + random() % 120);
    for (auto& b : frame) b = static_cast<std::uint8_t>(random());
    std::uint32_t length = static_cast<std::uint32_t>(frame.size() - 4);
    if (i % 8 == 0) length = static_cast<std::uint32_t>(random());
    for (int k = 0; k < 4; ++k)
      frame[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(length >> (8 * k));
    const int fd = dialLoopback(relayPort);
    ASSERT_GE(fd, 0) << "frame " << i << ": " << std::strerror(errno);
    (void)send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    close(fd);
  }
  for (int fd : idle) close(fd);

  EXPECT_EQ(playTurn(m, 1), "");
  stop = true;
  slow.join();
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

// Twenty set-ups in a row of a three-machine game whose programs share two
// cores: each reaches the main screens within 10 s once the joiners start.
// Minutes of work, so it runs only under the CTest label "soak", which sets
// STARMANTLE_NET_SOAK.
TEST_F(NetGame, TwentySetUpsOnTwoCoresEachReachTheMainScreenQuickly) {
  if (std::getenv("STARMANTLE_NET_SOAK") == nullptr)
    GTEST_SKIP() << "the set-up soak runs under the CTest label \"soak\"";
  // The first two processors of those this run may use (taskset -c 6,7
  // keeps it on 6 and 7); the programs started from here inherit them.
  cpu_set_t allowed, two;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  CPU_ZERO(&two);
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &two);
  ASSERT_EQ(CPU_COUNT(&two), 2) << "the soak needs two processors";
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  for (int i = 0; i < 20; ++i) {
    ThreeMachines m;
    m.started = [&m] { m.joinedAt = std::chrono::steady_clock::now(); };
    ASSERT_EQ(m.start(args({"-control", "127.0.0.1:0", "-host", "127.0.0.1:0", "-netcheck"}), {}),
              "")
        << "set-up " << i;
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m.joinedAt).count();
    EXPECT_LT(secs, 10.0) << "set-up " << i;
  }
}

}  // namespace
}  // namespace starmantle::e2e
