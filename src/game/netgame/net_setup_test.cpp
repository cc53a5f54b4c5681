/*
 * Checks how a network game is set up, from the kind buttons through naming, listing and opening a
 * game to claiming races and banner colours. Rule-level tests call functions on a RulesGame
 * without a screen, while the NetSetupScreen tests feed scripted keys and clicks to a real screen
 * function and then look at the Game and the settings it left. The SetupGames tests join three
 * machines through a relay. There a joiner's request blocks until the host replies, so the host
 * runs on its own thread and must be stopped before a test reads the host's state.
 */
#include "game/netgame/net_setup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/files.h"
#include "engine/text.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/state.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_record.h"
#include "game/netgame/net_recorder_test.h"
#include "game/netgame/record.h"
#include "game/netgame/relay_fixture_test.h"
#include "game/netgame/services.h"
#include "game/newgame/race_select.h"
#include "netplay/tcp.h"
#include "netplay/testpeer.h"
#include "save/pack.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

using netplay::testing::eventually;
using testing::click;
using testing::key;
using testing::paste;
using testing::pause;
using testing::PopupTest;
using testing::Step;

// Reads the game name from settings bytes 23 to 31. The length is capped at nine because a name
// that fills the field need not have a zero after it.
std::string settingsName(Game& g) {
  const auto* p = g.settings.Data.data() + 23;
  return std::string(reinterpret_cast<const char*>(p),
                     strnlen(reinterpret_cast<const char*>(p), 9));
}

// Runs each kind through settings byte 22 and checks what it turns into. Kinds 5 and 9 have no
// button of their own and come out like kind 0: game type 2, link 0, first button lit.
TEST(MultiPlayerGameType, KindsGiveGameTypeLinkAndLitButton) {
  struct Case {
    std::uint8_t kind;
    int gameType;
    std::uint8_t link;  // 9: unchanged
    int lit;
  };
  const Case cases[] = {{0, 2, 0, 0}, {1, 2, 0, 0}, {2, 3, 1, 1}, {3, 3, 2, 2},
                        {4, 1, 9, 3}, {5, 2, 0, 0}, {9, 2, 0, 0}};
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    g.settings.Data[22] = c.kind;
    // Plants a link value that no kind produces, so the kind 4 case can show that the link was
    // left alone instead of being set to some default.
    net(g).linkKind() = 9;
    setMultiPlayerGameType(g);
    EXPECT_EQ(g.gameType, c.gameType);
    EXPECT_EQ(net(g).linkKind(), c.link);
    // Checks all four buttons, so a button left lit by the previous case would show up as well as
    // a missing one.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(net(g).mp->radioOn[i], i == c.lit ? 1 : 0) << i;
  }
}

// The default name is six characters of the base name in bytes 23 to 28, a letter in byte 29 and a
// zero in byte 30. The letter is 'a' plus the hundredths modulo 32: 31 gives 97 + 31 = 0x80, 32
// wraps back to 'a', and 70 leaves 6, which is 'g'.
TEST(MultiPlayerGameType, TheDefaultNameTakesItsLetterFromTheHundredths) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  const std::pair<std::int64_t, std::uint8_t> cases[] = {
      {0, 'a'}, {31, 0x80}, {32, 'a'}, {70, 'g'}};
  for (const auto& [hundredths, letter] : cases) {
    setDefaultNetGameName(g, hundredths);
    EXPECT_EQ(settingsName(g).substr(0, 6), "FakeNe");
    EXPECT_EQ(g.settings.Data[29], letter) << hundredths;
    EXPECT_EQ(g.settings.Data[30], 0);
  }
}

class NetSetupScreen : public PopupTest {};

TEST_F(NetSetupScreen, StartLoadAndJoinFollowTheKindButtonsOfTheBuildingBefore) {
  auto r = run({}, nullptr, [](Game& g) -> Result<void> {
    if (auto x = loadMPSetupPictures(g); !x) return x;
    mpSetup& m = *net(g).mp;
    struct Step {
      std::uint8_t kind;
      bool start, join;
    };
    // The first building sees no button lit; each later one the kind that
    // the building before it set.
    const Step steps[] = {{4, false, false}, {4, true, false}, {1, true, false}, {1, true, true}};
    // In the third step kind 1 is already in the settings, yet no join field appears, because the
    // lit button is still the one kind 4 set. The fourth step sees kind 1 lit and gets its join
    // field.
    for (const Step& s : steps) {
      g.settings.Data[22] = s.kind;
      if (auto x = addMPSetupScreenFields(g); !x) return x;
      EXPECT_EQ(m.startF != kNetNoField, s.start);
      EXPECT_EQ(m.loadF != kNetNoField, s.start);
      EXPECT_EQ(m.joinF != kNetNoField, s.join);
      // The setup field and the second radio button's field are expected to be absent whatever the
      // kind.
      EXPECT_EQ(m.setupF, kNetNoField);
      EXPECT_EQ(m.radioField[1], kNetNoField);
    }
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
}

// Presets a kind and a name, plays a script on the multiplayer screen and checks the next screen,
// the settings in memory and the settings on disk. Kind 3 comes back as 1 even when the player
// only presses escape, so opening the screen is enough to change the kind.
TEST_F(NetSetupScreen, TheScreenLeadsOnAndWritesTheSettings) {
  struct Case {
    const char* what;
    std::uint8_t kind;
    const char* name;  // preset game name
    std::vector<Step> script;
    int screen;
    std::uint8_t kindAfter;
    const char* nameAfter;  // nullptr: the default
  };
  const Case cases[] = {
      {"cancel", 1, "", {pause(), key("esc")}, kScreenMainMenu, 1, ""},
      {"a link kind opens as network", 3, "", {pause(), key("esc")}, kScreenMainMenu, 1, ""},
      {"start names the game", 1, "", {pause(), key("s")}, kScreenNewGame, 1, nullptr},
      {"start keeps a name", 1, "Mine", {pause(), key("s")}, kScreenNewGame, 1, "Mine"},
      {"hot seat, then join does nothing",
       1,
       "",
       {pause(), key("h"), pause(), key("j"), pause(), key("esc")},
       kScreenMainMenu,
       4,
       ""},
      {"join", 1, "", {pause(), key("j")}, 22, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshDirectory();
    auto r = run(
        c.script,
        [&](Game& g) {
          g.settings.Data[22] = c.kind;
          // Clears all nine name bytes before copying, so a short preset such as "Mine" is
          // followed by zeros and not by the rest of an older name.
          std::fill_n(g.settings.Data.begin() + 23, 9, 0);
          std::copy_n(c.name, strlen(c.name), g.settings.Data.begin() + 23);
        },
        [](Game& g) { return multiPlayerScreen(g); },
        [&](Game& g) {
          EXPECT_EQ(g.currentScreen, c.screen);
          EXPECT_EQ(g.settings.Data[22], c.kindAfter);
          const std::string name = settingsName(g);
          if (c.nameAfter) {
            EXPECT_EQ(name, c.nameAfter);
          } else {
            EXPECT_EQ(name.substr(0, 6), "FakeNe");
            // The last letter depends on the clock, so only its range is checked. The cast to
            // unsigned matters because 0x80 would be negative where char is signed.
            EXPECT_GE(static_cast<std::uint8_t>(name[6]), 'a');
            EXPECT_LE(static_cast<std::uint8_t>(name[6]), 0x80);
          }
          // The screen's own state must be gone once it returns, whichever way the player left.
          EXPECT_FALSE(net(g).mp);
        });
    EXPECT_TRUE(r) << r.error().text();
    const Bytes set = file("ZEL.SET");
    // Guards the index below: byte 22 can be read only if the file is long enough. The kind is
    // expected on disk even after escape.
    ASSERT_GT(set.size(), 23u);
    EXPECT_EQ(set[22], c.kindAfter);
  }
}

// Types into the port box and checks what ends up in the network's Listen. Entries are trimmed,
// and a plain number gets a colon in front, so "  12 " becomes ":12". An address, letters or an
// empty entry are stored as they are, and escape keeps the old value.
TEST_F(NetSetupScreen, ThePortBoxTakesANumberWithAColonAndOtherEntriesAsTyped) {
  struct Case {
    const char* what;
    const char* listen;
    std::vector<Step> script;
    bool accepted;
    std::string after;
  };
  // One digit more than the box takes. The box keeps 65 digits, and the colon is added afterwards,
  // so the stored text is 66 characters long.
  const std::string long66(66, '7');
  const Case cases[] = {
      {"a bare port",
       "",
       {pause(), key("backspace"), paste("52526"), key("enter")},
       true,
       ":52526"},
      {"an address",
       ":1",
       {pause(), key("backspace"), paste("0.0.0.0:52600"), key("enter")},
       true,
       "0.0.0.0:52600"},
      {"letters", "", {pause(), key("backspace"), paste("ab"), key("enter")}, true, "ab"},
      {"emptied", "x", {pause(), key("backspace"), key("enter")}, true, ""},
      {"spaces trimmed",
       "",
       {pause(), key("backspace"), paste("  12 "), key("enter")},
       true,
       ":12"},
      {"66 characters",
       "",
       {pause(), key("backspace"), paste(long66), key("enter")},
       true,
       ":" + long66.substr(0, 65)},
      {"escape", "keep", {pause(), key("backspace"), paste("zz"), key("esc")}, false, "keep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The test keeps its own share of the network, so Listen can still be read after the run has
    // ended.
    auto tcp = std::make_shared<netplay::TCP>();
    tcp->Listen = c.listen;
    auto r = run(
        c.script,
        [&](Game& g) {
          net(g).network = tcp;
          net(g).name = "Deep";
        },
        [&](Game& g) -> Result<void> {
          auto accepted = netCreateGameScreen(g);
          if (!accepted) return fail(accepted.error());
          EXPECT_EQ(*accepted, c.accepted);
          // The input box must be released on both ways out, enter and escape.
          EXPECT_EQ(net(g).box, nullptr);
          return {};
        });
    EXPECT_TRUE(r) << r.error().text();
    EXPECT_EQ(tcp->Listen, c.after);
  }
}

// Draws a button with a new label in both states and scans its pixels: none of the old label's
// colour may be left, and the new text must stay within the columns of that state. The longer
// label makes the text narrower where it would not fit.
TEST_F(NetSetupScreen, ARelabelledButtonLosesItsOldLabelAndNarrowsALongOne) {
  auto r = run({}, nullptr, [](Game& g) -> Result<void> {
    engine::Engine& e = *g.e;
    e.V.SetPageOff();
    struct Case {
      int state;
      std::uint8_t old, ink;
      std::string label;
    };
    const Case cases[] = {{0, 0x20, 0x01, "ADDRESS"},
                          {1, 0xF8, 0xF9, "ADDRESS"},
                          {0, 0x20, 0x01, "ADDRESSES"},
                          {1, 0xF8, 0xF9, "ADDRESSES"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label + std::to_string(c.state));
      // Blanks the page so that the pixels counted below come from this case's drawing alone.
      e.V.Fill(0, 0, 639, 479, 0);
      const auto& cols = kListButtonStyle.columns[static_cast<std::size_t>(c.state)];
      e.text->P.SetStyle(3, {});
      e.text->P.SetSpacing(1);
      // Measures the label in style 3 with spacing 1 before the button is drawn. Only a label too
      // wide at that size is required to have been narrowed afterwards.
      const bool narrowed = e.text->P.Width(c.label) > cols[1] - cols[0] - 1;
      if (auto x = drawNetButton(g, kListButtonStyle, 100, 100, c.state, c.label); !x) return x;
      int ink = 0, minX = 640, maxX = -1;
      for (int y = 100; y < 122; ++y) {
        for (int x = 100; x < 190; ++x) {
          // The page holds 640 bytes a row, so the pixel at 100, 101 is byte 101 * 640 + 100 =
          // 64740.
          const std::uint8_t p = e.V.CurrentPage()[static_cast<std::size_t>(y * 640 + x)];
          EXPECT_NE(p, c.old) << x << "," << y;
          if (p == c.ink) {
            ++ink;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
          }
        }
      }
      // Without this check a button with no text would pass, because minX would stay 640 and maxX
      // -1, and both satisfy the limits below.
      EXPECT_GT(ink, 0);
      if (narrowed) EXPECT_TRUE(e.text->P.Style < 3 || e.text->P.Spacing < 1);
      // One pixel of slack is allowed on either side of the columns.
      EXPECT_GE(minX, 100 + cols[0] - 1);
      EXPECT_LE(maxX, 100 + cols[1] + 1);
    }
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
}

// A network whose list is given and whose lookups are counted.
struct listedNetwork : netplay::Network {
  std::vector<netplay::GameInfo> games;
  int asked = 0;
  // Creating and joining both fail here, so a test that uses this network can only get as far as
  // the list.
  Result<std::shared_ptr<netplay::Endpoint>> Create(std::string_view, std::string_view) override {
    return failf("no");
  }
  Result<std::vector<netplay::GameInfo>> Games() override {
    ++asked;
    return games;
  }
  Result<std::shared_ptr<netplay::Endpoint>> Join(std::string_view, std::string_view) override {
    return failf("no");
  }
};

// Offers twenty games, of which sixteen are kept and ten are shown as rows. Choosing a row cuts
// the name to nine characters, so "A long name!" becomes "A long na".
TEST_F(NetSetupScreen, TheListShowsTenOfSixteenGamesAndTakesNineCharacters) {
  struct Case {
    const char* what;
    std::vector<Step> script;
    std::string name;
  };
  // Row i's middle in the list box of the fake game (460 x 380 at 90, 46).
  auto row = [](int i) { return click(90 + 200, 46 + 64 + 27 * i + 10); };
  // Row 9 is the last one shown: its click lands at y = 46 + 64 + 27 * 9 + 10 = 363. Row 1 has an
  // empty name and must not close the list, so that script needs escape to get out.
  const Case cases[] = {
      {"the tenth row", {pause(), row(9)}, "Game 09"},
      {"a long name", {pause(), row(0)}, "A long na"},
      {"an empty row does nothing", {pause(), row(1), pause(), key("esc")}, ""},
      {"no ADDRESS without TCP", {pause(), key("a"), pause(), key("esc")}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto network = std::make_shared<listedNetwork>();
    for (int i = 0; i < 20; ++i) network->games.push_back({fmt::format("Game {:02}", i), true, {}});
    network->games[0].Name = "A long name!";
    network->games[1].Name = "";
    auto r = run(
        c.script, [&](Game& g) { net(g).network = network; },
        [&](Game& g) -> Result<void> {
          if (auto x = chooseMultiNetworkGameScreen(g); !x) return x;
          EXPECT_EQ(net(g).name, c.name);
          EXPECT_EQ(net(g).games.size(), 16u);
          // An empty name is how the list reports that nothing was chosen, and the screen then
          // goes back to the multiplayer menu.
          if (c.name.empty()) EXPECT_EQ(g.currentScreen, kScreenMultiplayer);
          EXPECT_FALSE(net(g).netScr);
          return {};
        });
    EXPECT_TRUE(r) << r.error().text();
    EXPECT_GE(network->asked, 1);
  }
  // The rows' fields: ten of the sixteen kept.
  auto r = run({}, nullptr, [](Game& g) -> Result<void> {
    // Sets up by hand the state the fields are built from: sixteen games, a fresh screen object
    // and its cancel picture.
    net(g).games.assign(16, {"G", true, {}});
    net(g).netScr = std::make_shared<netScreen>();
    auto cancel = cached(g, kNetArchive, 257);
    if (!cancel) return fail(cancel.error());
    net(g).netScr->cancelPic = *cancel;
    if (auto x = addChooseMultiNetGameFields(g); !x) return x;
    for (std::int64_t f : net(g).netScr->rows) EXPECT_NE(f, kNetNoField);
    EXPECT_EQ(net(g).netScr->addrF, kNetNoField);
    // The same call with a TCP network in place now adds the ADDRESS field, which was absent
    // without one.
    net(g).network = std::make_shared<netplay::TCP>();
    if (auto x = addChooseMultiNetGameFields(g); !x) return x;
    EXPECT_NE(net(g).netScr->addrF, kNetNoField);
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
}

// Builds a header on the host, checks the slots and ids in it, then hands it to a joiner. In the
// first case the host's 65000 is second, so it takes slot 1. In the second case 9 is not among the
// first two ids, so it replaces 5 in slot 0 and 6 stays in slot 1.
TEST(NetGameHeader, CarriesWholeIdsAndTakesSlotZeroWhenTheHostIsNotAmongThem) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> members;
    int count;
    std::int16_t own;
    std::vector<std::uint32_t> ids;  // in the header
    int playerNum;
  };
  const Case cases[] = {
      {"ids past a byte", {300, 65000, 7}, 2, static_cast<std::int16_t>(65000), {300, 65000}, 1},
      {"the host left out", {5, 6, 7}, 2, 9, {9, 6}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::RulesGame host, joiner;
    ASSERT_TRUE(host.ok() && joiner.ok());
    Game& g = host.game();
    // The number of players comes from this setting, not from the two machines present, so
    // NumPlayers must be 4 while header byte 4 says 2.
    g.settings.Data[213] = 4;
    net(g).ownID() = c.own;
    const auto h = netGameHeader(g, c.members, c.count);
    EXPECT_EQ(g.state->PlayerNum, c.playerNum);
    EXPECT_EQ(g.state->NumPlayers, 4);
    EXPECT_EQ(h[4], c.count);
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(base::loadU32(&h[6 + 4 * i]), c.ids[i]) << i;
      // NetID is a signed 16-bit number, so 65000 is held as -536 and must be cast back before it
      // is compared.
      EXPECT_EQ(static_cast<std::uint16_t>(g.state->Players[i].NetID), c.ids[i]) << i;
    }
    // The slot after the last machine must be zero, which shows that the third member was not
    // written.
    EXPECT_EQ(base::loadU32(&h[6 + 4 * c.ids.size()]), 0u);
    const std::string build = netBuildDate(g, kBuildDateSent);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[46])), build);

    // A joiner (the id in the header that is not the host's) finds itself.
    Game& j = joiner.game();
    // Picks the id that is not the host's: slot 0 (300) in the first case, slot 1 (6) in the
    // second.
    const std::size_t at = static_cast<std::int16_t>(c.ids[1]) == c.own ? 0 : 1;
    net(j).ownID() = static_cast<std::int16_t>(c.ids[at]);
    // The joiner must be waiting for a header; receiving one moves it on to kNetGotHeader.
    net(j).netState() = kNetJoined;
    auto ep = std::make_shared<recorder>();
    ep->id = static_cast<std::uint16_t>(c.ids[at]);
    ep->users = {static_cast<std::uint16_t>(c.own), ep->id};
    net(j).ep = ep;
    receiveMessage(j, static_cast<std::uint16_t>(c.own), 0, h);
    EXPECT_EQ(j.state->PlayerNum, static_cast<int>(at));
    EXPECT_EQ(net(j).netState(), kNetGotHeader);
  }
}

// Gives eight players without a colour eight different ones, and checks that the draw uses a fixed
// number of random steps and repeats for the same seed.
TEST(NetBanners, UnsetColoursAreDrawnInPlayerOrderAndDiffer) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  State& s = *rg.game().state;
  s.NumPlayers = 8;
  for (auto& p : s.Players) p.Color = 8;
  s.Random.Set(1234);
  netDrawBannerColors(rg.game());
  std::array<bool, 8> seen{};
  for (const auto& p : s.Players) {
    ASSERT_LT(p.Color, 8);
    EXPECT_FALSE(seen[p.Color]);
    seen[p.Color] = true;
  }
  // 8 free colours for the first player, down to 1 for the last.
  random::Source r;
  r.Set(1234);
  // One step for each free colour looked at: 8 + 7 + ... + 1 = 36. Equal generator states at the
  // end show that no draw was skipped or added.
  for (int i = 0; i < 36; ++i) r.step();
  EXPECT_EQ(s.Random.Get(), r.Get());

  // The same seed gives the same banners.
  testkit::RulesGame again;
  ASSERT_TRUE(again.ok());
  State& t = *again.game().state;
  t.NumPlayers = 8;
  for (auto& p : t.Players) p.Color = 8;
  t.Random.Set(1234);
  netDrawBannerColors(again.game());
  for (int p = 0; p < 8; ++p) EXPECT_EQ(t.Players[p].Color, s.Players[p].Color);
}

// Machine 1 hosts the set-up, 2 and 3 join; players 0..2 are theirs.
struct SetupGames : ::testing::Test, RelayGames {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> log2;  // machine 2's (dir, number)

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(connect("Set"));
    for (int i = 0; i < 3; ++i) {
      Game& g = at(i);
      netGame& n = net(g);
      // Every machine agrees that id 1 is the host. Machine i + 1 plays slot i, and the other five
      // slots get id -1.
      n.gameHostID() = 1;
      n.netState() = kNetHostRaces;
      State& s = *g.state;
      s.NumPlayers = 3;
      for (int p = 0; p < 8; ++p) {
        s.Players[p].NetID = static_cast<std::int16_t>(p < 3 ? p + 1 : -1);
        s.Players[p].Race = 0;
        s.Players[p].Color = 8;
      }
      s.PlayerNum = static_cast<std::int16_t>(i);
      raceSelect(g).raceFlag.fill(0);
      raceSelect(g).colorFlag.fill(0);
    }
    // Logs the direction and number of each record on machine 2, so a test can check the order of
    // messages as well as their effect.
    net(at(1)).log = [this](const NetRecord& r) { log2.emplace_back(r.Dir, r.ID); };
    ASSERT_TRUE(allJoined());
  }
  // The host thread must end before the connection it updates is taken down.
  void TearDown() override {
    stopHost();
    disconnect();
  }

  // The host answers on a thread of its own while a joiner waits.
  std::atomic<bool> stop{false};
  std::thread host;
  // A request made by a joiner updates only the joiner while it waits, so without this thread the
  // host would not answer and the request would not return.
  void startHost() {
    stop = false;
    host = std::thread([this] {
      while (!stop) {
        zelNetUpdate(at(0));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  // May be called twice, by the test and again by TearDown, because a thread already joined is
  // skipped. Once it returns, the host's state can be read without racing the thread.
  void stopHost() {
    stop = true;
    if (host.joinable()) host.join();
  }
  // Drains machine i until cond holds.
  bool drained(int i, const std::function<bool()>& cond) {
    return eventually([&] {
      zelNetUpdate(at(i));
      return cond();
    });
  }
};

// The host claims race 7 before its thread starts, machine 2 gets race 5, and machine 3 is then
// refused both. Colours follow the same first-come rule.
TEST_F(SetupGames, TheFirstAskerGetsARaceAndAColour) {
  // The host's own claims are decided at once.
  auto own = requestRace(at(0), 7);
  ASSERT_TRUE(own);
  EXPECT_TRUE(*own);
  startHost();
  auto first = requestRace(at(1), 5);
  ASSERT_TRUE(first);
  EXPECT_TRUE(*first);
  auto second = requestRace(at(2), 5);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  // A refused request leaves the player on 14, the value for no race.
  EXPECT_EQ(at(2).state->Players[2].Race, 14);
  auto taken = requestRace(at(2), 7);
  ASSERT_TRUE(taken);
  EXPECT_FALSE(*taken);

  auto colour = requestBannerColor(at(1), 3);
  ASSERT_TRUE(colour);
  EXPECT_TRUE(*colour);
  auto clash = requestBannerColor(at(2), 3);
  ASSERT_TRUE(clash);
  EXPECT_FALSE(*clash);
  stopHost();
  EXPECT_EQ(at(0).state->Players[1].Race, 5);
  EXPECT_EQ(at(0).state->Players[1].Color, 3);
  // A granted colour must also reach machine 3, which did not ask for it.
  EXPECT_TRUE(drained(2, [&] { return at(2).state->Players[1].Color == 3; }));
}

// Giving up a race leaves a release pending, and the next request must hold back until it is
// acknowledged. The log proves the order: 63 received before 58 sent.
TEST_F(SetupGames, ARequestAfterAReleaseWaitsForTheAcknowledgement) {
  startHost();
  auto first = requestRace(at(1), 5);
  ASSERT_TRUE(first && *first);
  // Drops the records of the first request, which also sent a 58 and would otherwise be found
  // first.
  log2.clear();
  unrequestRace(at(1), 5);
  EXPECT_EQ(net(at(1)).releasePending(), 1);
  auto next = requestRace(at(1), 6);
  ASSERT_TRUE(next);
  EXPECT_TRUE(*next);
  stopHost();
  EXPECT_EQ(net(at(1)).releasePending(), 0);
  const auto ack =
      std::find(log2.begin(), log2.end(), std::pair<std::uint16_t, std::uint16_t>('R', 63));
  const auto ask =
      std::find(log2.begin(), log2.end(), std::pair<std::uint16_t, std::uint16_t>('S', 58));
  ASSERT_NE(ack, log2.end());
  ASSERT_NE(ask, log2.end());
  EXPECT_LT(ack, ask);
  EXPECT_EQ(raceSelect(at(0)).raceFlag[5], 0);
  EXPECT_EQ(at(0).state->Players[1].Race, 6);
}

// The host already has colour 3 when player 1's record arrives with the same one. The colour is
// reset to 8 while the rest of the record is kept, and the later draw gives player 1 a free colour
// other than 3.
TEST_F(SetupGames, AClashingRecordLosesItsColourAndARefusedNebulaReachesTheHost) {
  at(0).state->Players[0].Color = 3;
  Player mine = at(1).state->Players[1];
  mine.Color = 3;
  mine.Objective = 100;
  zelSendMessageStale(at(1), 1, 1, save::encodePacked(mine));
  const std::uint8_t refuse[4] = {0, 0, 0, 0};
  zelSendMessageStale(at(2), 1, 66, refuse);
  // Set to 1 first, so that finding 0 later can only mean the refusal was received.
  net(at(0)).nebulasAllowed() = 1;
  // Waits for both effects together, because the messages come from two machines and may arrive in
  // either order.
  EXPECT_TRUE(drained(0, [&] { return net(at(0)).recordIn(1) && !net(at(0)).nebulasAllowed(); }));
  State& s = *at(0).state;
  EXPECT_EQ(s.Players[1].Color, 8);
  EXPECT_EQ(s.Players[1].Objective, 100);
  netDrawBannerColors(at(0));
  EXPECT_LT(s.Players[1].Color, 8);
  EXPECT_NE(s.Players[1].Color, 3);
}

}  // namespace
}  // namespace starmantle::game
