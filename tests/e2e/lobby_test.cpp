// The online lobby from the multiplayer screen: two programs log in to the
// scripted lobby server, whisper, and start a lobby game together.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "fakegame/fakegame.h"
#include "host/screen.h"
#include "program.h"
#include "test_lobby.h"

namespace starmantle::e2e {
namespace {

// The scripted lobby server knowing ann and bob, and a second game
// directory; each directory's lobby.yaml names the server.
class Lobby : public OnFakegame {
 protected:
  void SetUp() override {
    OnFakegame::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(fakegame::write(second.path()));
    for (const fs::path& dir : {game.path(), second.path()}) {
      std::ofstream(dir / "lobby.yaml")
          << "server: " << server.addr() << "\nca: " << server.keys().caFile().string() << "\n";
    }
  }
  // ann on the game directory, bob on the second, both on the home screen;
  // empty, else what went wrong.
  std::string bothLogIn();

  starmantle::testing::TestLobby server{
      {{"ann", starmantle::testing::account("pw1")}, {"bob", starmantle::testing::account("pw2")}}};
  TempDir second;
  std::unique_ptr<Running> annRun, bobRun;
  std::unique_ptr<Player> annAt, bobAt;
};

// The home screen's buttons, the join box's JOIN and its first row.
constexpr int kButtonY = 405;
int button(int i) { return 48 + 110 * i + 51; }
constexpr int kCreate = 0, kJoin = 2;

bool hasTextField(const std::vector<Player::Field>& l) {
  return std::any_of(l.begin(), l.end(), [](const auto& f) { return f.type == 11; });
}

// From the main menu into the lobby's home screen as the user.
std::string logIn(Player& p, const std::string& user, const std::string& password) {
  if (!p.waitScreen("main menu")) return "no main menu";
  p.key("m");
  if (!p.waitScreen("multiplayer") || !p.waitField("T")) return "no multiplayer screen";
  p.key("t");
  if (!p.waitFieldList(hasTextField)) return "no user name box";
  p.text(user);
  p.key("enter");
  if (!p.waitFieldList(hasTextField)) return "no password box";
  p.text(password);
  p.key("enter");
  if (!p.waitScreen("lobby")) return "no lobby home screen";
  return {};
}

std::string Lobby::bothLogIn() {
  annRun = std::make_unique<Running>(args({"-control", "127.0.0.1:0", "-netcheck"}));
  bobRun = std::make_unique<Running>(std::vector<std::string>{
      "-headless", "-game", second.path().string(), "-control", "127.0.0.1:0", "-netcheck"});
  auto annPort = controlPort(*annRun);
  auto bobPort = controlPort(*bobRun);
  if (!annPort || !bobPort) return "no remote control: " + annRun->err() + bobRun->err();
  annAt = std::make_unique<Player>(*annPort);
  bobAt = std::make_unique<Player>(*bobPort);
  if (auto e = logIn(*annAt, "ann", "pw1"); !e.empty()) return "ann: " + e + annRun->err();
  if (auto e = logIn(*bobAt, "bob", "pw2"); !e.empty()) return "bob: " + e + bobRun->err();
  return {};
}

// From the home screen: a public game of two empires made and set up.
std::string createGame(Player& p, const fs::path& game) {
  p.click(button(kCreate), kButtonY);
  if (!p.waitField("O")) return "no description box";  // its OK
  p.key("enter");
  if (!p.waitState("\"box_kind\": \"confirm\"")) return "no confirmation";
  p.key("y");
  return networkSettings(p, game, 0, 2);
}

// From the home screen: the join box's first game joined.
bool joinFirstGame(Player& p) {
  p.click(button(kJoin), kButtonY);
  // Until the lobby here has heard of the game, JOIN only asks for a pick.
  for (int i = 0; i < 3; ++i) {
    p.click(300, 94);   // the first row
    p.click(262, 332);  // JOIN
    if (p.waitScreen("screen 22")) return true;
  }
  return false;
}

TEST_F(Lobby, TwoPlayersWhisperAndStartALobbyGame) {
  ASSERT_EQ(bothLogIn(), "");
  Running &ann = *annRun, &bob = *bobRun;
  Player &a = *annAt, &b = *bobAt;
  EXPECT_EQ(ann.err().find("pw1"), std::string::npos) << "the password was logged";

  // The whisper reaches bob: his tab row gains a tab and its close mark.
  auto tabFields = [](const std::vector<Player::Field>& l) {
    return std::count_if(l.begin(), l.end(),
                         [](const auto& f) { return f.y1 == 46 && f.y2 == 59; });
  };
  ASSERT_TRUE(b.waitFieldList([&](const auto& l) { return tabFields(l) == 1; }));
  a.paste("/w bob hi");
  a.key("enter");
  ASSERT_TRUE(b.waitFieldList([&](const auto& l) { return tabFields(l) == 3; })) << bob.err();

  // The home screen in the lobby's colours: panels edged in 126 on colour
  // 0, the lit heading in 129 (the fake palette 11 gives colours 124..127
  // and 128..131 one shade each, and shares colours 0..15 with the others).
  auto shot = host::decodePNG(a.screen());
  ASSERT_TRUE(shot);
  auto pixel = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 4;
    return std::array<std::uint8_t, 3>{shot->rgba[at], shot->rgba[at + 1], shot->rgba[at + 2]};
  };
  auto paletteEleven = [](int i) {
    auto vga = [](int v) { return static_cast<std::uint8_t>(v * 4 | v / 16); };
    if (i < 16) {
      const std::array<std::uint8_t, 3> c = fakegame::lowColours()[static_cast<std::size_t>(i)];
      return std::array<std::uint8_t, 3>{vga(c[0]), vga(c[1]), vga(c[2])};
    }
    const int v = i / 4;
    return std::array<std::uint8_t, 3>{vga(v), vga((v + 55) % 64), vga(63 - v / 2)};
  };
  EXPECT_EQ(pixel(464, 100), paletteEleven(126)) << "the online panel's edge";
  EXPECT_EQ(pixel(48, 200), paletteEleven(126)) << "the chat panel's edge";
  EXPECT_EQ(pixel(300, 300), paletteEleven(0)) << "the chat panel inside";
  bool heading = false;
  for (int y = 46; y < 60 && !heading; ++y)
    for (int x = 470; x < 585 && !heading; ++x) heading = pixel(x, y) == paletteEleven(129);
  EXPECT_TRUE(heading) << "the online heading";

  // ann creates a public game and sets it up; bob joins it from the list.
  ASSERT_EQ(createGame(a, game.path()), "") << ann.err();
  ASSERT_TRUE(joinFirstGame(b)) << bob.err();

  auto annRace = std::async(std::launch::async, [&] { return chooseRace(a, 0, 0); });
  EXPECT_EQ(chooseRace(b, 1, -1), "") << bob.err();
  EXPECT_EQ(annRace.get(), "") << ann.err();

  const std::string hashLine = "starmantle: netcheck: stardate 35000: ";
  auto annHash = ann.waitForLine(hashLine);
  ASSERT_TRUE(annHash) << ann.err();
  EXPECT_EQ(bob.waitForLine(hashLine), annHash) << bob.err();
  for (Running* r : {&ann, &bob})
    EXPECT_EQ(r->err().find("NET DESYNC"), std::string::npos) << r->err();
}

// Idle, neither the lobby's home screen nor a lobby game's host waiting for
// joiners spends processor time; a joiner arriving wakes the host, asked
// nothing meanwhile.
TEST_F(Lobby, IdleLobbyScreensUseNoProcessorAndAJoinerWakesTheHost) {
  ASSERT_EQ(bothLogIn(), "");
  Running &ann = *annRun, &bob = *bobRun;
  Player &a = *annAt, &b = *bobAt;
  const auto home = idleShares({ann.pid(), bob.pid()});
  EXPECT_LT(home[0], 0.02) << "ann's home screen";
  EXPECT_LT(home[1], 0.02) << "bob's home screen";

  ASSERT_EQ(createGame(a, game.path()), "") << ann.err();
  ASSERT_TRUE(a.waitScreen("screen 21")) << ann.err();
  EXPECT_LT(idleShares({ann.pid()})[0], 0.02) << "ann waiting for joiners";

  const long asleep = cpuTicks(ann.pid());
  ASSERT_TRUE(joinFirstGame(b)) << bob.err();
  // Woken, ann's screen plays on to her race selection: 100 ms of work at
  // least, where asleep it would spend none.
  bool woke = false;
  for (int i = 0; i < 600 && !woke; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    woke = cpuTicks(ann.pid()) - asleep >= sysconf(_SC_CLK_TCK) / 10;
  }
  EXPECT_TRUE(woke) << "ann slept through bob's arrival";
  auto annRace = std::async(std::launch::async, [&] { return chooseRace(a, 0, 0); });
  EXPECT_EQ(chooseRace(b, 1, -1), "") << bob.err();
  EXPECT_EQ(annRace.get(), "") << ann.err();
}

}  // namespace
}  // namespace starmantle::e2e
