/*
 * Checks the new-game settings on two levels. The NewGameValues tests call the cycling, label and
 * copying functions directly, where needed on two hand-made fields. The NewGameScreen tests send
 * clicks and keys to newGameScreenControl through the fixture's run, which takes the script, a
 * setup of the game, the call and a check of the game afterwards. g.previousScreen matters to
 * both, since the Cluster step is open only from the main menu.
 */
#include "game/newgame/newgame_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/exe_image.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/state.h"
#include "game/newgame/generation.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::PopupTest;
using testing::Step;

// The two cycling values with the hidden steps, as the screen adds them:
// field 1 (label) and 2 (picture) for the tech level, 3 and 4 for the size.
void cycleFields(Game& g) {
  newGameState& ng = newGameRecord(g);
  loadNewGameStrings(g);
  // The label test takes element 0 as the tech level and element 1 as the size, so the order
  // counts. The 3 and 4 before the value pointers are the counts after which a value wraps to 0.
  ng.clickThru = {
      {0, 0, 0, 0, 1, 2, &ng.civStrings, 3, &ng.civ, 0},
      {0, 0, 0, 0, 3, 4, &ng.galSizeStrings, 4, &ng.galSize, 0},
  };
}

TEST(NewGameValues, TheHiddenStepsCycleWithTheirPatchOptions) {
  struct Case {
    const char* name;
    int previousScreen;
    std::int64_t field;  // chosen each time
    std::int16_t newGameState::*value;
    int patch;
    std::vector<std::pair<std::int16_t, bool>> steps;  // value and patch option after each click
  };
  // In the first row the clicks take the value from 0 to 1, then set option 1 while the value
  // stays 1, then go to 2 with the option off, and wrap to 0. The size does the same on value 2,
  // but from the multiplayer screen it goes straight on to 3.
  const Case cases[] = {
      {"tech level",
       kScreenMainMenu,
       2,
       &newGameState::civ,
       1,
       {{1, false}, {1, true}, {2, false}, {0, false}, {1, false}}},
      {"tech level from the multiplayer screen",
       kScreenMultiplayer,
       1,
       &newGameState::civ,
       1,
       {{1, false}, {1, true}, {2, false}, {0, false}}},
      {"galaxy size from the main menu",
       kScreenMainMenu,
       4,
       &newGameState::galSize,
       2,
       {{1, false}, {2, false}, {2, true}, {3, false}, {0, false}}},
      {"galaxy size from the multiplayer screen",
       kScreenMultiplayer,
       3,
       &newGameState::galSize,
       2,
       {{1, false}, {2, false}, {3, false}, {0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::RulesGame rg;
    ASSERT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    g.previousScreen = c.previousScreen;
    cycleFields(g);
    newGameState& ng = newGameRecord(g);
    ng.*c.value = 0;
    for (const auto& [value, patch] : c.steps) {
      evaluateClickThruFields(g, c.field);
      EXPECT_EQ(ng.*c.value, value);
      EXPECT_EQ(patchByte(g, c.patch), patch ? 1 : 0);
    }
  }
}

TEST(NewGameValues, LabelsShowTheHiddenStepsAndDropTheClusterOffTheMainMenuRoad) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  cycleFields(g);
  newGameState& ng = newGameRecord(g);
  const clickThruField& civ = ng.clickThru[0];
  const clickThruField& size = ng.clickThru[1];
  ng.civ = 1;
  EXPECT_EQ(clickThruLabel(g, civ), "Fair");
  g.patchFlags[1] = 1;
  EXPECT_EQ(clickThruLabel(g, civ), "Fake Post Warp");
  ng.galSize = 2;
  g.patchFlags[2] = 1;
  g.previousScreen = kScreenMainMenu;
  EXPECT_EQ(clickThruLabel(g, size), "Fake Cluster");
  g.previousScreen = kScreenMultiplayer;
  // The call itself clears option 2 here, so the check of patchByte below has to come after it.
  EXPECT_EQ(clickThruLabel(g, size), "Broad");
  EXPECT_EQ(patchByte(g, 2), 0) << "forced off outside the main-menu road";
}

TEST(NewGameValues, SettingsOutsideTheirListsStartAtTheDefaults) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  auto& d = g.settings.Data;
  // Bytes 212, 213, 214, 215, 217 and 2 lie outside their lists. opp is the player count less two,
  // so a count of 1 falls back to opp 3 and returns as 5. Byte 216 is the reverse of combat: 0
  // gives combat 1 and goes back as 0.
  d[212] = 9, d[213] = 1, d[214] = 7, d[215] = 3, d[216] = 0, d[217] = 5, d[2] = 2, d[211] = 0;
  globalsToTemps(g);
  const newGameState& ng = newGameRecord(g);
  EXPECT_EQ(std::vector<int>({ng.diff, ng.opp, ng.galSize, ng.galAge, ng.combat, ng.civ,
                              ng.randomEvents, ng.xenonAttacks}),
            std::vector<int>({0, 3, 1, 1, 1, 1, 1, 0}));
  tempsToGlobals(g);
  EXPECT_EQ(std::vector<int>({d[212], d[213], d[214], d[215], d[216], d[217], d[2], d[211]}),
            std::vector<int>({0, 5, 1, 1, 0, 1, 1, 0}));
}

// Screen points of the default origin (15, 5).
constexpr int kOx = 15, kOy = 5;
Step accept() { return click(kOx + 430, kOy + 398); }
Step cancel() { return click(kOx + 110, kOy + 396); }
Step picture(int x, int y) { return click(kOx + x + 30, kOy + y + 30); }

class NewGameScreen : public PopupTest {};

TEST_F(NewGameScreen, AcceptAndCancelLeadWhereTheGameKindGoes) {
  struct Case {
    const char* name;
    int gameType;
    std::vector<Step> script;
    int screen;
  };
  const std::vector<Case> cases = {
      {"hot seat accepted", 1, {accept()}, 16},
      {"network accepted", 2, {accept()}, 21},
      {"link game accepted", 3, {accept()}, 21},
      {"hot seat cancelled", 1, {cancel()}, kScreenMultiplayer},
      {"network escaped", 2, {key("esc")}, kScreenMultiplayer},
      {"single player escaped", 0, {key("esc")}, kScreenMainMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::uint8_t, 553> before{};
    auto r = run(
        c.script,
        [&](Game& g) {
          g.gameType = c.gameType;
          // The same previous screen in each row shows that a cancel goes by gameType and not by
          // where the player came from.
          g.previousScreen = kScreenMainMenu;
          g.returnScreen = kScreenMain;
          before = g.settings.Data;
        },
        [](Game& g) { return newGameScreenControl(g); },
        [&](Game& g) {
          EXPECT_EQ(g.currentScreen, c.screen);
          // Only the cancelled rows end on these two screens, so the screen number tells which
          // rows must leave the settings untouched.
          if (c.screen == kScreenMultiplayer || c.screen == kScreenMainMenu)
            EXPECT_EQ(g.settings.Data, before) << "a cancel keeps the settings";
        });
    EXPECT_TRUE(r) << r.error().text();
  }
}

TEST_F(NewGameScreen, ClickedValuesGoToTheSettingsOnAcceptance) {
  // Two clicks take the difficulty from 0 to 2, three take the size through 1 and 2 to Cluster,
  // which needs the main menu as previous screen, and one raises the empires from 2 to 3. The
  // click before accept turns byte 216 from 1 to 0.
  auto r = run(
      {picture(121, 119), picture(121, 119), picture(276, 119), picture(276, 119),
       picture(276, 119), picture(121, 259), click(kOx + 400, kOy + 270), accept()},
      [](Game& g) {
        g.gameType = 1;
        g.previousScreen = kScreenMainMenu;
        auto& d = g.settings.Data;
        d[212] = 0, d[213] = 2, d[214] = 0, d[216] = 1;
      },
      [](Game& g) { return newGameScreenControl(g); },
      [](Game& g) {
        const auto& d = g.settings.Data;
        EXPECT_EQ(d[212], 2);
        EXPECT_EQ(d[214], 2) << "Cluster stands on size 2";
        EXPECT_EQ(patchByte(g, 2), 1);
        EXPECT_EQ(d[213], 3);
        EXPECT_EQ(d[216], 0) << "tactical combat switched on";
      });
  EXPECT_TRUE(r) << r.error().text();
}

TEST_F(NewGameScreen, TheNetworkNameIsEditedIntoTheSettings) {
  // The six backspaces must empty the name found at the start, or its first letters would stand
  // before ab. The name field is there because game type 2 is a linked one.
  auto r = run(
      {click(kOx + 240, kOy + 402), key("backspace"), key("backspace"), key("backspace"),
       key("backspace"), key("backspace"), key("backspace"), key("a"), key("b"), accept()},
      [](Game& g) { g.gameType = 2; }, [](Game& g) { return newGameScreenControl(g); },
      [](Game& g) {
        const auto& d = g.settings.Data;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[23])), "ab");
      });
  EXPECT_TRUE(r) << r.error().text();
}

}  // namespace
}  // namespace starmantle::game
