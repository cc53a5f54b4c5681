/*
 * Tests the command line from raw arguments to the options handed to the game and the host, then
 * the search for the game directory and the wait at the end of a network game. Most flag tests
 * share one path: joinHostArg rewrites the arguments, defineFlags binds a Command, Parse fills it,
 * and gameOptions, hostOptions or checkFlags is judged on the result. The directory tests build a
 * real tree under the system's temporary directory. The relay test runs TCP peers on the loopback
 * address with keepRelay on a second thread.
 */
#include "cmd/starmantle/command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "base/log.h"
#include "netplay/client.h"
#include "netplay/tcp.h"
#include "netplay/testpeer.h"

namespace starmantle::cmd {
namespace {

// Parses args as the command does.
Command parse(std::vector<std::string> args, std::string* err = nullptr) {
  Command c;
  FlagSet f("starmantle");
  defineFlags(f, c, false);
  std::string e;
  // The outcome is dropped: after a bad value the Command keeps what the flags before it set.
  // Tests that expect an error pass err.
  f.Parse(joinHostArg(args), e);
  if (err) *err = e;
  return c;
}

// A bare -host takes the next argument as its value unless that begins with a dash. The = form is
// needed because FlagSet never reads a separate value for a flag that may stand alone. An empty
// argument still counts as a value.
TEST(Command, JoinHostArg) {
  using V = std::vector<std::string>;
  EXPECT_EQ(joinHostArg({"-host", "6000", "-x"}), (V{"-host=6000", "-x"}));
  EXPECT_EQ(joinHostArg({"--host", ""}), (V{"--host="}));
  EXPECT_EQ(joinHostArg({"-host", "-join", "a:1"}), (V{"-host", "-join", "a:1"}));
  EXPECT_EQ(joinHostArg({"-host"}), (V{"-host"}));
}

// A bare number becomes a port with a leading colon, so 6000 gives :6000, while box:7000 is kept.
// The set field is needed beside addr because a bare -host and no -host at all both leave the
// address empty.
TEST(Command, HostFlagValues) {
  struct Case {
    std::vector<std::string> args;
    bool set;
    std::string addr;
    std::string join;
  } cases[] = {
      {{"-host"}, true, "", ""},
      {{"-host", "6000"}, true, ":6000", ""},
      {{"-host=6000"}, true, ":6000", ""},
      {{"-host", "box:7000"}, true, "box:7000", ""},
      {{"-host", "-join", "a:1"}, true, "", "a:1"},
      {{}, false, "", ""},
  };
  for (const auto& k : cases) {
    Command c = parse(k.args);
    EXPECT_EQ(c.hostFlag.set, k.set);
    EXPECT_EQ(c.hostFlag.addr, k.addr);
    EXPECT_EQ(c.join, k.join);
    GameOptions o = gameOptions(c);
    EXPECT_EQ(o.NetSkipBoxes, k.set || !k.join.empty());
    EXPECT_EQ(o.NetListen, k.addr);
    auto* tcp = dynamic_cast<netplay::TCP*>(o.Net.get());
    // The cast gives null for any other transport, so the test has to stop here before tcp is
    // read.
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->Listen, k.addr);
    EXPECT_EQ(tcp->Addr, k.join);
  }
}

// The three gesture flags fill one list, which is what keeps their order across different flags.
// The last number is the frame: 4,5,6,7,8 drags from 4,5 to 6,7 at frame 8.
TEST(Command, GesturesKeepCommandLineOrder) {
  Command c = parse({"-click", "1,2,3", "-drag", "4,5,6,7,8", "-rclick", "9,10,11"});
  ASSERT_EQ(c.clickList.size(), 3u);
  EXPECT_EQ(c.clickList[0].Frame, 3);
  EXPECT_FALSE(c.clickList[0].Drag);
  EXPECT_TRUE(c.clickList[1].Drag);
  EXPECT_EQ(c.clickList[1].ToY, 7);
  EXPECT_EQ(c.clickList[1].Frame, 8);
  EXPECT_TRUE(c.clickList[2].Right);
  EXPECT_EQ(hostOptions(c).Clicks.size(), 3u);
  std::string err;
  parse({"-click", "1,2"}, &err);
  // The text ends where the third number should start. Parse appends the usage to the message, so
  // only the beginning is compared.
  EXPECT_TRUE(
      err.starts_with("invalid value \"1,2\" for flag -click: want x,y,frame (unexpected EOF)"))
      << err;
  parse({"-drag", "1,2,3,4,5,6"}, &err);
  EXPECT_TRUE(
      err.starts_with("invalid value \"1,2,3,4,5,6\" for flag -drag: want "
                      "x1,y1,x2,y2,frame (unexpected text after the numbers)"))
      << err;
}

// All these arguments get through Parse; the refusals come from checkFlags, which sees the filled
// Command and the leftover arguments. A stray word ends the flags and so arrives through Rest.
TEST(Command, CheckFlags) {
  struct Case {
    std::vector<std::string> args;
    std::string err;  // empty: accepted
  } cases[] = {
      {{"-logos", "off", "-load", "10", "-frames", "0", "-scale", "2", "-mouse", "3,4"}, ""},
      {{"-logos", "sometimes"}, "-logos: on, off or auto"},
      {{"-load", "11"}, "-load: a save slot from 1 to 10 (0: none)"},
      {{"-load", "-1"}, "-load: a save slot from 1 to 10 (0: none)"},
      {{"-frames", "-5"}, "-frames: 0 or more (0: run until closed)"},
      {{"-scale", "-1"}, "-scale: 0 or more (0: fit the screen)"},
      {{"-mouse", "3,4,5"}, "-mouse: want x,y (unexpected text after the numbers)"},
      {{"-netdrop", "AI"}, "-netdrop: ai or end"},
      {{"-headless", "/games/g2"},
       "unexpected argument \"/games/g2\": flags begin with \"-\" (-help lists them)"},
      {{"--", "x"}, "unexpected argument \"x\": flags begin with \"-\" (-help lists them)"},
  };
  for (const auto& k : cases) {
    Command c;
    FlagSet f("starmantle");
    defineFlags(f, c, false);
    std::string e;
    ASSERT_EQ(f.Parse(joinHostArg(k.args), e), FlagSet::Outcome::Ok) << e;
    auto r = checkFlags(c, f.Rest());
    EXPECT_EQ(r ? "" : r.error().text(), k.err);
  }
}

// A word is typed one letter per frame: the eight letters of quimblor starting at 100 fill frames
// 100 to 107, and with the f10 entry that makes nine. Alt is still set on the last letter, r.
TEST(Command, KeyFlag) {
  Command c = parse({"-key", "f10,3", "-key", "alt+quimblor,100"});
  ASSERT_EQ(c.keyList.size(), 9u);
  EXPECT_EQ(c.keyList[0].Frame, 3);
  EXPECT_EQ(c.keyList[0].Key.Scancode, 67);
  EXPECT_EQ(c.keyList[1].Frame, 100);
  EXPECT_EQ(c.keyList[8].Frame, 107);
  EXPECT_TRUE(c.keyList[8].Key.Alt);
  EXPECT_EQ(c.keyList[8].Key.Code, 'r');
  struct Bad {
    const char* value;
    const char* err;
  } bad[] = {
      {"esc", "invalid value \"esc\" for flag -key: want spec,frame"},
      {"%,1", "invalid value \"%,1\" for flag -key: unknown key \"%\""},
      {"esc,x", "invalid value \"esc,x\" for flag -key: parse error"},
  };
  for (const auto& b : bad) {
    std::string err;
    parse({"-key", b.value}, &err);
    EXPECT_EQ(err.substr(0, err.find('\n')), b.err);
  }
}

TEST(Command, ShotAtFlag) {
  Command c = parse({"-shotat", "120,a,b.png", "-shotat", "7,c.png"});
  // Only the first comma splits the value, so a file name may hold commas. The map sorts by frame,
  // whatever the order on the command line.
  EXPECT_EQ(hostOptions(c).ShotsAt, (std::map<int, std::string>{{7, "c.png"}, {120, "a,b.png"}}));
  // In turn: no comma, frame 0, a frame that is not a number, and an empty file name.
  for (const char* bad : {"c.png", "0,c.png", "x,c.png", "5,"}) {
    std::string err;
    parse({"-shotat", bad}, &err);
    EXPECT_TRUE(err.starts_with("invalid value \"" + std::string(bad) + "\" for flag -shotat"))
        << bad << ": " << err;
  }
}

TEST(Command, GameOptions) {
  // Only the low 32 bits of the seed remain: 4294967297 is 2^32 + 1, which leaves 1.
  EXPECT_EQ(gameOptions(parse({"-seed", "4294967297"})).Seed, 1u);
  struct Logos {
    std::vector<std::string> args;
    bool logos;
  } logos[] = {
      {{}, true},
      {{"-load", "3"}, false},
      {{"-load", "11"}, false},
      {{"-headless"}, false},
      {{"-logos", "on", "-headless"}, true},
      {{"-logos", "sometimes"}, false},
  };
  // Without -logos, a load or a headless run turns the logos off, and an explicit on wins over
  // headless. Values that checkFlags would refuse still give a result here, since gameOptions does
  // not depend on that check.
  for (const auto& l : logos) EXPECT_EQ(gameOptions(parse(l.args)).Logos, l.logos);
  EXPECT_TRUE(gameOptions(parse({"-autopilot-no-council"})).Autopilot);
  EXPECT_TRUE(gameOptions(parse({"-netcheckdir", "d"})).NetCheck);
  EXPECT_TRUE(gameOptions(parse({"-netdrop", "end"})).NetDropEnd);
  // Announcements: never from a headless run on the default feed.
  EXPECT_EQ(gameOptions(parse({})).Announce, DefaultAnnounce);
  EXPECT_EQ(gameOptions(parse({"-headless"})).Announce, "");
  EXPECT_EQ(gameOptions(parse({"-headless", "-announce", "https://x/a.json"})).Announce,
            "https://x/a.json");
  EXPECT_EQ(gameOptions(parse({"-noannounce"})).Announce, "");
  EXPECT_FALSE(gameOptions(parse({"-headless"})).Update);
  EXPECT_FALSE(gameOptions(parse({"-headless"})).CrashReports);
  EXPECT_TRUE(gameOptions(parse({})).Update);
}

class GameDir : public ::testing::Test {
 protected:
  void SetUp() override {
    root =
        fs::temp_directory_path() /
        ("starmantle-gamedir-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left files here, and an old FONTS.LBX would change the
    // result of the search.
    fs::remove_all(root);
    fs::create_directories(root / "prog" / "game");
    fs::create_directories(root / "work" / "game");
  }
  void TearDown() override { fs::remove_all(root); }
  // The stream is a temporary, so the file is written and closed by the time touch returns.
  void touch(const fs::path& p) { std::ofstream(p) << "x"; }
  fs::path root;
};

// Files are added from the weakest place to the strongest: work/game, prog/game, work, then prog.
// Each takes over while the earlier ones are still there. With no file anywhere the relative path
// game is returned, and the mixed spellings show that letter case does not matter.
TEST_F(GameDir, SearchOrder) {
  fs::path prog = root / "prog", work = root / "work";
  EXPECT_EQ(findGameDir(prog, work), fs::path("game"));
  touch(work / "game" / "FONTS.LBX");
  EXPECT_EQ(findGameDir(prog, work), work / "game");
  touch(prog / "game" / "Fonts.Lbx");
  EXPECT_EQ(findGameDir(prog, work), prog / "game");
  touch(work / "fonts.lbx");
  EXPECT_EQ(findGameDir(prog, work), work);
  EXPECT_EQ(findGameDir(std::nullopt, work), work);
  touch(prog / "FONTS.LBX");
  EXPECT_EQ(findGameDir(prog, work), prog);
  EXPECT_FALSE(hasGameFiles(root / "missing"));
}

TEST(Command, NoGameFilesMessage) {
  EXPECT_EQ(noGameFilesMessage("/x/y"),
            "No Galactarch II files (FONTS.LBX) in /x/y.\n\nPut Starmantle into the game's "
            "directory and start it there, or start it with -game DIR.");
}

// The end of a run that created a network game: the creator leaves, the
// command says who is still relayed and returns once they have left.
TEST(Command, KeepRelayWaitsForThePlayersStillConnected) {
  using namespace std::chrono_literals;
  netplay::Config cfg;
  cfg.Ping = 50ms;
  std::shared_ptr<netplay::Relay> relay;
  netplay::TCP net;
  // Port 0 lets the system pick a free port; the member gets the real one from relay->Addr().
  net.Listen = "127.0.0.1:0";
  net.Discovery = -1;
  net.Config = cfg;
  // This callback is how the test gets hold of the relay. It must have run before Create returns,
  // as the check on relay below requires.
  net.Started = [&](std::shared_ptr<netplay::Relay> r) { relay = r; };
  ASSERT_TRUE(net.Create("Mantle Deep", "Ama"));
  ASSERT_TRUE(relay);
  auto member = netplay::DialConfig(relay->Addr(), "Mantle Deep", "Bex", cfg);
  ASSERT_TRUE(member) << member.error().text();

  std::mutex mu;
  std::string logged;
  // Lines are logged from another thread while the test polls logged, so both sides take mu.
  base::setLogWriter([&](std::string_view line) {
    std::lock_guard lock(mu);
    logged += line;
  });
  std::atomic<bool> returned = false;
  std::thread end([&] {
    keepRelay({relay});
    returned = true;
  });
  // The creator has left, yet the command waits for the member. It says so
  // before the member leaves: the member hears of the creator's leaving as
  // soon as the relay does, maybe before the command counts who is left.
  EXPECT_TRUE(netplay::testing::eventually(
      [&] { return (*member)->Dropped() == std::vector<std::uint16_t>{1}; }, 60s));
  EXPECT_TRUE(netplay::testing::eventually(
      [&] {
        std::lock_guard lock(mu);
        return !logged.empty();
      },
      60s));
  EXPECT_FALSE(returned);
  ASSERT_TRUE((*member)->Close());
  // The join returns only once keepRelay has, so a wait that did not end with the member's leaving
  // would hang here.
  end.join();
  // The writer refers to the locals mu and logged, so it has to be replaced before they go out of
  // scope.
  base::setLogWriter({});
  EXPECT_TRUE(relay->Done().closed());
  EXPECT_EQ(logged,
            "starmantle: still relaying the network game for 1 player(s); Ctrl-C ends it for "
            "them\n");
}

}  // namespace
}  // namespace starmantle::cmd
