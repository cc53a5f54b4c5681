#include "game/core/main_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "game/core/box_fixture_test.h"
#include "game/core/cinematics.h"
#include "game/core/game.h"
#include "game/core/logos.h"
#include "game/core/screens.h"

namespace starmantle::game {
namespace {

namespace fs = std::filesystem;
using testing::BoxTest;
using testing::Script;

class Menu : public BoxTest {
 protected:
  // Runs the menu once from the state prepare leaves; its result and the
  // screen it chose.
  Result<void> menuOnce(const Script& s, const std::function<void(Game&)>& prepare = {}) {
    return play(s, [&](Game& g) -> Result<void> {
      if (prepare) prepare(g);
      auto r = MainMenuScreen(g);
      screen = g.currentScreen;
      returnScreen = g.returnScreen;
      continueField = g.mainMenu ? g.mainMenu->buttons[kContinue].field : 0;
      loadField = g.mainMenu ? g.mainMenu->buttons[kLoad].field : 0;
      loadPage = g.cache.count({"MAINMENU.LBX", 21}) != 0;  // its background
      return r;
    });
  }
  bool loggedLine(const std::string& line) const {
    return std::find(logged.begin(), logged.end(), "starmantle: " + line + "\n") != logged.end();
  }
  int screen = -1, returnScreen = -1;
  std::int64_t continueField = 0, loadField = 0;
  bool loadPage = false;
};

TEST_F(Menu, LetterDuringTheOpeningAnimation) {
  // Without SAVE10.GAM, C only ends the animation; Q then quits.
  ASSERT_TRUE(menuOnce({.keys = {{"c", 1}, {"q", 2}}, .frames = 2000}));
  EXPECT_EQ(screen, kScreenQuit);
  EXPECT_EQ(continueField, kAbsent);
  EXPECT_NE(loadField, kAbsent);  // fakegame's SAVE1.GAM
  EXPECT_FALSE(loadPage);

  // With saves disallowed Load is absent, but L typed during the animation
  // still opens the load page.
  logged.clear();
  ASSERT_TRUE(
      menuOnce({.keys = {{"l", 1}}, .frames = 2000}, [](Game& g) { g.disallowSavesCode = true; }));
  EXPECT_EQ(screen, kScreenMainMenu);
  EXPECT_EQ(loadField, kAbsent);
  EXPECT_TRUE(loadPage);
}

TEST_F(Menu, ContinueLoadsTheAutosave) {
  fs::copy_file(dir.path() / "SAVE1.GAM", dir.path() / "SAVE10.GAM");
  ASSERT_TRUE(menuOnce({.keys = {{"c", 1}}, .frames = 2000}));
  EXPECT_EQ(screen, kScreenReports);
  EXPECT_NE(continueField, kAbsent);
}

TEST_F(Menu, EveryWayBackOffersTheChoices) {
  // The main screen, the reports, a screen not built and a failed load
  // (which leaves the menu as its previous screen) all give a menu whose
  // choices work: Q quits.
  for (int prev : {+kScreenMain, +kScreenReports, +kScreenGamePopup, 5, +kScreenMainMenu}) {
    ASSERT_TRUE(menuOnce({.keys = {{"q", 40}}, .frames = 2000}, [prev](Game& g) {
      g.panMainMenuPanel = false;
      g.previousScreen = prev;
    }));
    EXPECT_EQ(screen, kScreenQuit) << prev;
    EXPECT_NE(loadField, kAbsent) << prev;
  }
}

TEST_F(Menu, ChoicesLeadOn) {
  struct Case {
    const char* key;
    int screen, returnScreen;
  };
  for (const Case& c :
       {Case{"n", kScreenNewGame, kScreenMain}, Case{"m", kScreenMultiplayer, kScreenMainMenu},
        Case{"h", kScreenHallOfFame, kScreenMainMenu}}) {
    // From the menu itself: rebuilt without a fade or the animation.
    ASSERT_TRUE(menuOnce({.keys = {{c.key, 5}}, .frames = 2000}, [&](Game& g) {
      g.panMainMenuPanel = false;
      g.previousScreen = kScreenMainMenu;
      g.returnScreen = -1;
    }));
    EXPECT_EQ(screen, c.screen) << c.key;
    EXPECT_EQ(returnScreen, c.returnScreen) << c.key;
  }
}

TEST_F(Menu, RightClickShowsAChoicesHelpAndChoosesNothing) {
  struct Case {
    int x, y;
    bool help;
  };
  for (const Case& c : {Case{450, 290, true}, Case{100, 100, false}}) {
    std::string help;
    Script s{.clicks = {testing::clickAt(c.x, c.y, 200, true)},
             .keys = {{"esc", 300}, {"q", 500}},
             .frames = 2000};
    ASSERT_TRUE(menuOnce(s, [&help](Game& g) {
      g.e->OnToggle = [&g, &help] {
        if (g.ub && help.empty()) help = g.ub->agentText;
      };
    }));
    EXPECT_EQ(screen, kScreenQuit) << c.x;  // by the key, not the right click
    EXPECT_EQ(!help.empty(), c.help) << c.x;
  }
}

TEST(AfterMainMenuLoad, ChoosesTheNextScreen) {
  struct Case {
    bool loaded;
    int gameType, screen;
  };
  for (const Case& c : {Case{true, 0, kScreenReports}, Case{true, 1, kScreenHotseatPlayer},
                        Case{false, 0, kScreenMainMenu}, Case{false, 2, kScreenMainMenu}}) {
    Game g;
    g.gameType = c.gameType;
    afterMainMenuLoad(g, c.loaded, 207);
    EXPECT_EQ(g.currentScreen, c.screen) << c.loaded << " " << c.gameType;
  }
}

class LogoSequence : public BoxTest {
 protected:
  // Runs the logo sequence; whether the second logo was opened.
  Result<void> logos(const Script& s) {
    return play(s, [&](Game& g) -> Result<void> {
      auto r = drawLogos(g);
      firstLogo = g.cache.count({"LOGO.LBX", 0}) != 0;
      secondLogo = g.cache.count({"LOGO.LBX", 1}) != 0;
      return r;
    });
  }
  bool firstLogo = false, secondLogo = false;
};

TEST_F(LogoSequence, WholeSequenceEndsWithTheIntro) {
  ASSERT_TRUE(logos({.frames = 5000}));
  EXPECT_TRUE(firstLogo);
  EXPECT_TRUE(secondLogo);
  // Without the intro the sequence fails where it plays it.
  fs::remove(dir.path() / "INTRO.LBX");
  auto r = logos({.frames = 5000});
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().text(), ::testing::HasSubstr("INTRO.LBX"));
}

TEST_F(LogoSequence, KeyDuringTheFadeInSkipsTheRest) {
  // No second logo, and no intro: its file is gone, yet nothing fails.
  fs::remove(dir.path() / "INTRO.LBX");
  ASSERT_TRUE(logos({.keys = {{"x", 5}}, .frames = 5000}));
  EXPECT_TRUE(firstLogo);
  EXPECT_FALSE(secondLogo);
}

TEST_F(LogoSequence, KeyInTheMakersCinematicSkipsNothing) {
  fs::copy_file(dir.path() / "INTRO.LBX", dir.path() / "MAKER.LBX");
  fs::remove(dir.path() / "INTRO.LBX");
  auto r = logos({.keys = {{"x", 5}}, .frames = 5000});
  ASSERT_FALSE(r);  // the intro was still asked for
  EXPECT_THAT(r.error().text(), ::testing::HasSubstr("INTRO.LBX"));
  EXPECT_FALSE(firstLogo);  // the cinematic stands for the first logo
  EXPECT_TRUE(secondLogo);
}

}  // namespace
}  // namespace starmantle::game

namespace starmantle::game {
namespace {

using CinematicFile = testing::BoxTest;

TEST_F(CinematicFile, PlaysAVideoOfTheGameDirectoryInAnyCase) {
  ASSERT_TRUE(play({.frames = 2000}, [](Game& g) -> Result<void> {
    g.fullDrawScreen = false;
    if (auto r = playCinematic(g, "intro.lbx", 0, false); !r) return r;
    EXPECT_TRUE(g.fullDrawScreen);  // the popup form asks for a full redraw
    auto missing = playCinematic(g, "NOSUCH.LBX", 0, true);
    EXPECT_FALSE(missing);
    if (!missing) EXPECT_THAT(missing.error().text(), ::testing::HasSubstr("NOSUCH.LBX"));
    auto notVideo = playCinematic(g, "CREDITS.LBX", 0, true);
    EXPECT_FALSE(notVideo);
    return {};
  }));
}

}  // namespace
}  // namespace starmantle::game

namespace starmantle::game {
namespace {

TEST_F(CinematicFile, PopupRaisesTheSoundToTheMusicsVolumeForItsLength) {
  ASSERT_TRUE(play({.frames = 2000}, [](Game& g) -> Result<void> {
    auto& set = g.settings.Data;
    set[17] = 1;
    set[18] = 80;  // effects
    set[20] = 40;  // music
    int during = -1;
    g.e->OnToggle = [&g, &during] { during = g.settings.Data[20]; };
    if (auto r = playPopupFlic(g, "intro.lbx"); !r) return r;
    EXPECT_EQ(during, 80);  // the greater of the two
    EXPECT_EQ(set[18], 80);
    EXPECT_EQ(set[20], 40);
    EXPECT_TRUE(g.fullDrawScreen);
    return {};
  }));
}

}  // namespace
}  // namespace starmantle::game
