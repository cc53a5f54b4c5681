/*
 * Checks two things: the lines of text the fleet screen shows, by calling their functions straight
 * on a prepared game state, and the screen itself, by feeding it scripted keys and clicks. The
 * screen tests hand `run` a script and three callbacks, which load the save and adjust it, open
 * `fleetScreen`, and read the state once it has closed. Message boxes are caught by `boxHook`,
 * which answers yes, so no script has to deal with them.
 */
#include "game/fleet/fleetscreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/index.h"
#include "engine/engine.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/fleet/fleet_icons.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "save/file.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

using testing::key;
using testing::PopupTest;
using testing::Step;

class Lines : public ::testing::Test {
 protected:
  // A failed `ASSERT_TRUE` here makes GoogleTest skip the test body, so no test runs on a game
  // that did not load. The icons are built now because the stack text test searches them.
  void SetUp() override {
    ASSERT_TRUE(rg.ok()) << rg.error();
    buildShipIcons(g());
  }
  Game& g() { return rg.game(); }
  State& s() { return *g().state; }
  // Expected texts are built from the game's own message table, so the tests pin down which
  // message is chosen and the order of its arguments, not the wording.
  std::string h(int n, std::initializer_list<CArg> args = {}) {
    return cSprintf(cFormat(hMessage(g(), n)), args);
  }
  std::string starName(int i) { return save::CString(s().star(i).Name); }
  testkit::RulesGame rg;
};

// In each expected pair the first number is the line case and the second its figure: turns,
// parsecs short or, for case 7, the star itself.
TEST_F(Lines, TheStarLineCases) {
  // Star 0 explored; star 2 not; star 1 not, but the other empire's
  // colony there is in contact; star 4 an explored black hole.
  for (auto& st : s().Stars) st.Visited = 0;
  s().Stars[0].Visited = s().Stars[4].Visited = 1;
  s().Stars[4].SpectralClass = 6;
  s().Players[0].Picks[27] = 0;
  // With this at 0, star 2 starts out unknown and gives {8, 0}. The last check sets it to 1 and
  // the same call gives {7, 2}.
  s().Players[0].GalacticLore = 0;
  struct Case {
    int star;
    bool chosen;
    shipMoveInfo move;
    starLineCase want;
  };
  // Starts from a default `shipMoveInfo` and sets only the fields a row names, so each row shows
  // exactly what leads to its line.
  const auto m = [](auto set) {
    shipMoveInfo i;
    set(i);
    return i;
  };
  // The rows also fix the precedence: `blocked` wins over `canMove`, and the black hole gives case
  // 3 even with 2 turns to go. Being 2 parsecs short gives case 5 for the explored star 0 but 6
  // for the unexplored star 2; 3 turns give 1 and 2 in the same way. No fuel has no line, hence
  // -1.
  const Case cases[] = {
      {0, true, m([](auto& i) { i.blocked = 1, i.canMove = 1; }), {3, 0}},
      {0, true, m([](auto& i) { i.noFTL = 1; }), {4, 0}},
      {0, true, m([](auto& i) { i.outOfRange = 1, i.parsecsShort = 2; }), {5, 2}},
      {2, true, m([](auto& i) { i.outOfRange = 1, i.parsecsShort = 2; }), {6, 2}},
      {0, true, m([](auto& i) { i.flux = 1; }), {9, 0}},
      {4, true, m([](auto& i) { i.canMove = 1, i.turns = 2; }), {3, 0}},
      {2, true, m([](auto& i) { i.canMove = 1, i.turns = 0; }), {0, 0}},
      {0, true, m([](auto& i) { i.canMove = 1, i.turns = 3; }), {1, 3}},
      {2, true, m([](auto& i) { i.canMove = 1, i.turns = 3; }), {2, 3}},
      {0, false, {}, {7, 0}},
      {1, false, {}, {7, 1}},
      {2, false, {}, {8, 0}},
      {0, true, m([](auto& i) { i.noFuel = 1; }), {-1, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(starLineFromMove(g(), c.star, c.chosen, c.move), c.want) << c.star << c.chosen;
  // Galactic lore knows every star.
  s().Players[0].GalacticLore = 1;
  EXPECT_EQ(starLineFromMove(g(), 2, false, {}), (starLineCase{7, 2}));
}

TEST_F(Lines, TheGovernorCrewAndStackTexts) {
  Star& home = s().Stars[0];
  home.Officer.fill(-1);
  EXPECT_EQ(starWithGovernor(g(), 0), starName(0));
  Leader& l = s().Leaders[20];
  // The slots of `Officer` are indexed by player, so slot 0 is the human's governor.
  home.Officer[0] = 20;
  const std::string who = save::CString(l.Name);
  // The wording depends on the turns left: 2 takes message 147, 1 takes 146, and 0 takes a format
  // from the executable that has no turn count.
  l.ETA = 2;
  EXPECT_EQ(starWithGovernor(g(), 0), h(147, {starName(0), who, std::int64_t{2}}));
  l.ETA = 1;
  EXPECT_EQ(starWithGovernor(g(), 0), h(146, {starName(0), who, std::int64_t{1}}));
  l.ETA = 0;
  EXPECT_EQ(starWithGovernor(g(), 0),
            cSprintf(cFormat(g().exe->cstring(0x17930C)), {starName(0), who}));
  // No colony of the human there: the name alone.
  s().Stars[2].Officer[0] = 20;
  EXPECT_EQ(starWithGovernor(g(), 2), starName(2));

  // Crew levels past the table print no name (the classic printed a stale
  // text).
  Ship& sh = s().Ships[6];
  sh.Experience = 70;
  const std::string crew = g().exe->cstring(0x179314);
  sh.CrewLevel = 2;
  EXPECT_EQ(crewLine(g(), 6), cSprintf(cFormat(crew), {hMessage(g(), 140), std::int64_t{70}}));
  sh.CrewLevel = 7;
  EXPECT_EQ(crewLine(g(), 6), cSprintf(cFormat(crew), {std::string(), std::int64_t{70}}));

  // The home stack: a transport, a colony ship and ten warships by hull
  // size, the separator of the last class cut.
  const shipStacks& k = *g().stacks;
  // There is no break in the search, so the last icon whose stack starts with a ship of player 0
  // wins.
  int icon = -1;
  for (int i = 0; i < k.iconCount; ++i)
    if (s().ship(k.node[u(k.icon[u(i)].node)].ship).Owner == 0) icon = i;
  ASSERT_GE(icon, 0);
  auto text = galmapScannedShipText(g(), icon);
  ASSERT_TRUE(text);
  std::string want =
      "VELARI" + h(305, {std::string()}) + h(260, {std::int64_t{1}}) + h(262, {std::int64_t{1}});
  // Ships per hull class, ten in all. `hullName` is asked for the plural unless the count is 1, so
  // class 0 reads as 3 with a plural and class 4 as 1 with a singular.
  const int hulls[] = {3, 3, 2, 1, 1};
  for (int c = 0; c < 5; ++c) {
    auto name = hullName(g(), c, hulls[c] != 1);
    ASSERT_TRUE(name);
    want += cSprintf(cFormat(g().exe->cstring(0x179B03)), {std::int64_t{hulls[c]}, *name});
  }
  want.resize(want.size() - 2);
  EXPECT_EQ(*text, want);
}

// The screen on SAVE1.GAM driven by keys; the boxes recorded and answered
// yes.
class Screen : public PopupTest {
 protected:
  // Results copied out while the game is still at hand in the last callback. A `screen` of -1
  // means that callback never ran.
  struct After {
    int screen = -1, returnScreen = -1;
    std::uint8_t relocateMode = 0, merging = 0;
    std::int16_t support = 0, combat = 0;
    int selected = 0, nBig = 0;
    std::vector<int> boxes;  // the hStrings shown, by text
    std::int16_t mapScale = 0;
    int captainStatus = 0, captainETA = 0;  // leader 55's
  };
  // Plays one script on a newly loaded save and returns what it left behind. `setUp` runs after
  // the load and the defaults, so a test can override either.
  After play(const std::vector<Step>& script, const std::function<void(Game&)>& setUp = nullptr) {
    After a;
    std::int16_t scale = 0;
    auto r = run(
        script,
        [&](Game& g) {
          auto loaded = loadGame(g, 0);
          ASSERT_TRUE(loaded && *loaded);
          g.currentScreen = 4;
          // The scale is remembered and compared after the run: the screen has to leave the galaxy
          // map's scale as it found it.
          scale = g.state->CurMapScale = 7;
          // Finds a box's number by comparing its text with each raw message. A text with
          // filled-in arguments would match none, and two equal messages would both be recorded.
          g.flt->boxHook = [&a, &g](const std::string& text, int) -> Result<std::int16_t> {
            for (int n = 0; n < kHStringsMax; ++n)
              if (hMessage(g, n) == text) a.boxes.push_back(n);
            return std::int16_t{1};
          };
          if (setUp) setUp(g);
        },
        [](Game& g) { return fleetScreen(g); },
        [&](Game& g) {
          const fltScreen& f = *g.flt;
          a.screen = g.currentScreen;
          a.returnScreen = g.returnScreen;
          a.relocateMode = f.relocateMode;
          a.merging = f.merging;
          a.support = f.supportStatus;
          a.combat = f.combatStatus;
          a.selected = nFltscrnShipsSelected(g);
          a.nBig = f.nBig;
          a.mapScale = g.state->CurMapScale;
          a.captainStatus = g.state->leader(55).Status;
          a.captainETA = g.state->leader(55).ETA;
        });
    EXPECT_TRUE(r) << r.error().text();
    EXPECT_EQ(a.mapScale, scale);
    return a;
  }
};

// Support and combat both start at 1, so any other value comes from the keys. "Never both off"
// shows the rule at work: U turns support off, then C turns combat off and support comes back on.
TEST_F(Screen, KeysAndButtons) {
  struct Case {
    const char* name;
    std::vector<Step> script;
    int screen;
    std::uint8_t relocateMode, merging;
    std::int16_t support, combat;
    std::vector<int> boxes;
  };
  const Case cases[] = {
      {"return", {key("esc")}, 0, 0, 0, 1, 1, {}},
      {"leaders", {key("l")}, 29, 0, 0, 1, 1, {}},
      {"relocate on", {key("r"), key("esc")}, 0, 1, 0, 1, 1, {}},
      {"relocate off", {key("r"), key("r"), key("esc")}, 0, 0, 0, 1, 1, {}},
      {"merge on", {key("f5"), key("esc")}, 0, 2, 1, 1, 1, {}},
      {"merge off", {key("f5"), key("f5"), key("esc")}, 0, 0, 0, 1, 1, {}},
      {"F5 only leaves relocation", {key("r"), key("f5"), key("esc")}, 0, 0, 0, 1, 1, {}},
      {"clear all", {key("alt+f5"), key("esc")}, 0, 0, 0, 1, 1, {118}},
      {"support off", {key("u"), key("esc")}, 0, 0, 0, 0, 1, {}},
      {"never both off", {key("u"), key("c"), key("esc")}, 0, 0, 0, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case loads the save again, so no case depends on the one before it.
    const After a = play(c.script);
    EXPECT_EQ(a.screen, c.screen);
    EXPECT_EQ(a.relocateMode, c.relocateMode);
    EXPECT_EQ(a.merging, c.merging);
    EXPECT_EQ(a.support, c.support);
    EXPECT_EQ(a.combat, c.combat);
    EXPECT_EQ(a.boxes, c.boxes);
    if (c.screen == 29) EXPECT_EQ(a.returnScreen, 4);
  }
}

TEST_F(Screen, AllSelectsThenReleasesAndLeadersNeedALeader) {
  After a = play({key("a"), key("esc")});
  EXPECT_EQ(a.nBig, 12);
  EXPECT_EQ(a.selected, 12);
  a = play({key("a"), key("a"), key("esc")});
  EXPECT_EQ(a.selected, 0);
  // Without a leader the button (no longer a key) only says so; leaders
  // set aside on the leaders screen go back to the pool on the way out.
  a = play({testing::click(380, 440), key("esc")}, [](Game& g) {
    for (Leader& l : g.state->Leaders) l.Owner = -1;
  });
  EXPECT_EQ(a.boxes, std::vector<int>{121});
  EXPECT_EQ(a.screen, 0);
  a = play({key("esc")}, [](Game& g) {
    Leader& l = g.state->Leaders[55];
    // Status 2 is what `moveOfficerToLimbo` gives a leader. Leaving the fleet screen must clear
    // both it and the ETA.
    l.Status = 2;
    l.ETA = 3;
  });
  EXPECT_EQ(a.captainStatus, 0);
  EXPECT_EQ(a.captainETA, 0);
}

// Calls `run` directly because it needs the ships' status and `smallPtr`, which `After` does not
// carry.
TEST_F(Screen, ScrappingTheWholeStackChoosesAfresh) {
  int killed = 0;
  std::vector<int> status;
  auto r = run(
      {key("a"), key("s"), key("esc")},
      [](Game& g) {
        auto loaded = loadGame(g, 0);
        ASSERT_TRUE(loaded && *loaded);
        g.currentScreen = 4;
        g.flt->boxHook = [](const std::string&, int) -> Result<std::int16_t> {
          return std::int16_t{1};
        };
      },
      [](Game& g) { return fleetScreen(g); },
      [&](Game& g) {
        for (int i : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})
          killed += g.state->ship(i).Status == 5;
        status.push_back(g.state->Leaders[55].Status);
        status.push_back(g.flt->smallPtr);
      });
  // Must stop the test on failure: `status` may then be empty and the indexing below would run
  // past its end.
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(killed, 12);
  EXPECT_EQ(status[0], 0);   // the captain is back in the pool
  EXPECT_EQ(status[1], -1);  // no stack of the human's is left
}

}  // namespace
}  // namespace starmantle::game
