#include "game/core/game_popup.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "engine/engine.h"
#include "fakegame/fakegame.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/user_box.h"
#include "gfx/picture.h"
#include "save/records.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::pause;
using testing::PopupTest;

constexpr int kX = 144, kY = 25;  // the popup's corner in the game

class GamePopup : public PopupTest {
 protected:
  // Opens the popup from the main screen with the animations byte given.
  std::function<void(Game&)> opened(bool animations) {
    return [animations](Game& g) {
      g.settings.Data[6] = animations ? 1 : 0;
      g.settings.Data[21] = 255;
      g.screenData[0] = kMainPage;
      g.currentScreen = kScreenGamePopup;
      g.previousScreen = kScreenMain;
      g.returnScreen = kScreenMain;
    };
  }
  Result<void> popup(const std::vector<testing::Step>& script, bool animations,
                     const std::function<void(Game&)>& check = nullptr) {
    return run(
        script, opened(animations), [](Game& g) { return gamePopup(g); }, check);
  }
  // Runs the popup with look called at every poll, before the script's step.
  static Result<void> watched(Game& g, const std::function<void(Game&)>& look) {
    auto played = g.e->InputHook;
    g.e->InputHook = [&g, look, played]() -> Result<void> {
      look(g);
      return played();
    };
    return gamePopup(g);
  }
  // The hot keys of the buttons on the page, in field order.
  static std::string buttonKeys(const Game& g) {
    std::string keys;
    for (std::int64_t n = 1; n < g.e->f.FieldsCount(); ++n) {
      const engine::Field* f = g.e->f.slot(n);
      if (f && f->Type == engine::kind::Button) keys += static_cast<char>(f->Hotkey);
    }
    return keys;
  }
};

TEST_F(GamePopup, QuitWritesTheAutosaveAndEndsTheRun) {
  for (bool animations : {false, true}) {
    freshDirectory();
    ASSERT_FALSE(std::filesystem::exists(dir / "SAVE10.GAM"));
    int screen = -1;
    auto r = popup({pause(), key("q"), pause(), key("y")}, animations,
                   [&](Game& g) { screen = g.currentScreen; });
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(screen, kScreenQuit);
    EXPECT_EQ(file("SAVE10.GAM").size(), save::kSaveSize);
    const Bytes set = file("ZEL.SET");
    ASSERT_EQ(set.size(), save::Settings::kSize);
    EXPECT_EQ(set[21], 10);
  }
}

TEST_F(GamePopup, OptionsFlipByBoxOrLabelAndAreWrittenOnClosing) {
  std::uint8_t before3 = 0, before4 = 0;
  auto r = run(
      {pause(), key("o"), pause(),
       // Row 2 (settings byte 3) by its box, row 3 (byte 4) by its label.
       click(kX + 26 + 4, kY + 41 + 17 * 2 + 4), pause(), click(kX + 49 + 40, kY + 41 + 17 * 3 + 4),
       pause(), key("a"), pause(), key("esc")},
      [&](Game& g) {
        opened(false)(g);
        before3 = g.settings.Data[3];
        before4 = g.settings.Data[4];
      },
      [](Game& g) { return gamePopup(g); });
  ASSERT_TRUE(r) << r.error().text();
  const Bytes set = file("ZEL.SET");
  ASSERT_EQ(set.size(), save::Settings::kSize);
  EXPECT_EQ(set[3], before3 == 0 ? 1 : 0);
  EXPECT_EQ(set[4], before4 == 0 ? 1 : 0);
}

TEST_F(GamePopup, SavesIntoAChosenSlotWithTheDefaultDescription) {
  // The slot's second line twice: choose, then save.
  const int line = kY + 31 * 3 + 25 + 12;
  auto r =
      popup({pause(), key("s"), pause(), click(kX + 100, line), pause(), click(kX + 100, line)},
            true, [](Game& g) { EXPECT_EQ(g.currentScreen, kScreenMain); });
  ASSERT_TRUE(r) << r.error().text();
  const Bytes save4 = file("SAVE4.GAM");
  ASSERT_EQ(save4.size(), save::kSaveSize);
  // An empty slot gets emperor, race, colonies; this world has none.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(save4.data() + 4)), ", , 0 colonies");
  EXPECT_EQ(file("ZEL.SET")[21], 3);
}

TEST_F(GamePopup, SavesATypedDescription) {
  // A click on slot 4's text starts editing it; Enter ends the edit and,
  // on the slot already chosen, saves.
  const int text = kY + 24 + 31 * 4 + 3;
  auto r = popup({pause(), key("s"), pause(), click(kX + 60, text), pause(), key("m"), key("y"),
                  pause(), key("enter")},
                 false);
  ASSERT_TRUE(r) << r.error().text();
  const Bytes save5 = file("SAVE5.GAM");
  ASSERT_EQ(save5.size(), save::kSaveSize);
  const std::string d(reinterpret_cast<const char*>(save5.data() + 4));
  // What is typed replaces the empty slot's placeholder; the cursor mark
  // stays out.
  EXPECT_EQ(d, "my");
  EXPECT_EQ(file("ZEL.SET")[21], 4);
}

TEST_F(GamePopup, TheCurrentSlotsColourCodesStayOutOfTheFile) {
  // Slot 0 (SAVE1.GAM) is the current slot, so the list wraps its text in
  // the colour codes that light it. Saved over as it is or with a letter
  // typed after its text, the file holds the text alone.
  auto description = [this] {
    const Bytes b = file("SAVE1.GAM");
    return std::string(reinterpret_cast<const char*>(b.data() + 4));
  };
  const Bytes original = file("SAVE1.GAM");
  const std::string before = description();
  ASSERT_FALSE(before.empty());
  const int line = kY + 25 + 12, text = kY + 24 + 3;
  struct Case {
    std::vector<testing::Step> steps;
    std::string want;
  };
  for (const Case& c :
       {Case{{click(kX + 100, line), pause(), click(kX + 100, line)}, before},
        Case{{click(kX + 60, text), pause(), key("x"), pause(), key("enter")}, before + "x"}}) {
    // The fixture's world saves with stardate 0, which marks a slot invalid.
    ASSERT_TRUE(base::writeFileAtomic(dir / "SAVE1.GAM", original));
    std::vector<testing::Step> script{pause(), key("s"), pause()};
    script.insert(script.end(), c.steps.begin(), c.steps.end());
    auto r = run(
        script,
        [&](Game& g) {
          opened(false)(g);
          g.settings.Data[21] = 0;
        },
        [](Game& g) { return gamePopup(g); });
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(description(), c.want);
  }
}

TEST_F(GamePopup, MusicSliderBelowSixPercentTurnsTheMusicOff) {
  auto r = popup({pause(), click(206 + 3, 219 + 5), pause(), key("esc")}, false, [](Game& g) {
    EXPECT_EQ(g.settings.Data[19], 0);
    EXPECT_EQ(g.settings.Data[20], 0);
  });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(file("ZEL.SET")[19], 0);
}

TEST_F(GamePopup, MainPageChoices) {
  // Load, New, Save, Quit, Options and Return (Escape).
  const std::string kAllButtons = "LNSQO\x1b";
  struct Case {
    const char* name;
    int gameType;
    bool noSaves;
    std::vector<testing::Step> script;
    int screen;  // where the popup leaves to
    std::string box;
    std::string buttons;  // hot keys of the main page's buttons
  };
  const std::vector<Case> cases = {
      // Cancel on the in-game load page goes back to the main page, whose
      // Escape chooses Return.
      {"load then cancel",
       0,
       false,
       {pause(), key("l"), pause(), key("c"), pause(), key("esc")},
       kScreenMain,
       "",
       kAllButtons},
      // A network game has no Load or New: L and N choose nothing.
      {"network",
       2,
       false,
       {pause(), key("l"), key("n"), pause(), key("esc")},
       kScreenMain,
       "",
       "SQO\x1b"},
      {"new refused",
       0,
       false,
       {pause(), key("n"), pause(), key("n"), pause(), key("esc")},
       kScreenMain,
       "Start a new game?",
       kAllButtons},
      {"new",
       1,
       false,
       {pause(), key("n"), pause(), key("y")},
       kScreenNewGame,
       "Start a new game?",
       kAllButtons},
      {"saves refused",
       0,
       true,
       {pause(), key("s"), pause(), key("enter")},
       kScreenMain,
       "Games cannot be saved now.",
       kAllButtons},
  };
  for (const Case& c : cases) {
    int screen = -1, gameType = -1;
    std::string box, buttons;
    auto r = run(
        c.script,
        [&](Game& g) {
          opened(false)(g);
          g.gameType = c.gameType;
          g.disallowSavesCode = c.noSaves;
        },
        [&](Game& g) {
          return watched(g, [&](Game& g) {
            if (buttons.empty() && g.screenData[0] == kMainPage) buttons = buttonKeys(g);
          });
        },
        [&](Game& g) {
          screen = g.currentScreen;
          gameType = g.gameType;
          box = g.ub->agentText;
        });
    ASSERT_TRUE(r) << c.name << ": " << r.error().text();
    EXPECT_EQ(screen, c.screen) << c.name;
    EXPECT_EQ(box, c.box) << c.name;
    EXPECT_EQ(buttons, c.buttons) << c.name;
    if (c.screen == kScreenNewGame) EXPECT_EQ(gameType, 0) << c.name;
  }
}

TEST_F(GamePopup, LoadButtonLoadsTheLastSlot) {
  // Settings byte 21 names slot 0 (SAVE1.GAM of the fake directory): the
  // load page's Load button alone loads it and the reports come next; with
  // 255 the button does nothing and Escape closes the popup.
  for (std::uint8_t last : {std::uint8_t{0}, std::uint8_t{255}}) {
    int screen = -1;
    bool loaded = false;
    std::uint32_t stardate = 0;
    std::vector<testing::Step> script{pause(), key("l"), pause(), key("l")};
    if (last == 255) script.insert(script.end(), {pause(), key("esc")});
    auto r = run(
        script,
        [&](Game& g) {
          opened(true)(g);
          g.settings.Data[21] = last;
        },
        [](Game& g) { return gamePopup(g); },
        [&](Game& g) {
          screen = g.currentScreen;
          loaded = g.loadedNewGame;
          stardate = g.state->Stardate;
        });
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(loaded, last == 0) << int(last);
    EXPECT_EQ(screen, last == 0 ? kScreenReports : kScreenMain) << int(last);
    EXPECT_EQ(stardate, last == 0 ? 35017u : 0u) << int(last);
  }
}

TEST_F(GamePopup, SlidesInAndOutInFourteenSteps) {
  auto r = run({}, opened(true), [](Game& g) -> Result<void> {
    engine::Engine& e = *g.e;
    int toggles = 0;
    e.OnToggle = [&] { ++toggles; };
    resetGamePopupFields(g);
    if (auto l = loadGamePopupPictures(g); !l) return l;
    setCurrentGameOptionFlags(g);
    gfx::Picture& page = *g.gp->anims[0];
    if (auto a = animateGamePopup(g, page, 0, +1, kMainPage); !a) return a;
    EXPECT_EQ(toggles, 14);
    // The page ends with its top at y 25: the fake page's rim there and its
    // inside two rows below (column 6 of the page).
    auto at = [&](int x, int y) { return e.V.Screen[static_cast<std::size_t>(y * 640 + x)]; };
    EXPECT_EQ(at(150, 24), 0);
    EXPECT_EQ(at(150, 25), fakegame::kMint);
    EXPECT_EQ(at(150, 27), fakegame::kViolet);
    toggles = 0;
    if (auto a = animateGamePopup(g, page, page.Height, -1, kMainPage); !a) return a;
    EXPECT_EQ(toggles, 14);
    EXPECT_EQ(g.gp->toBitmap, nullptr);
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
}

TEST(GamePopupHelpers, ColourCodesAroundTheSelectedSlot) {
  struct Case {
    std::string in, embedded;
  };
  for (const Case& c :
       {Case{"abc", "\3abc\1"}, Case{"", "\3\1"},
        Case{std::string(34, 'x'), "\3" + std::string(34, 'x') + "\1"},
        Case{std::string(35, 'x'), std::string(35, 'x')}, Case{"\3done\1", "\3done\1"}}) {
    std::array<std::uint8_t, 37> b{};
    std::copy(c.in.begin(), c.in.end(), b.begin());
    embedSpecialColorCodes(b);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), c.embedded) << c.in;
    removeEmbeddedSpecialCodes(b);
    const std::string back = c.in.starts_with('\3') ? "done" : c.in;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), back) << c.in;
  }
  // Without any zero the last byte becomes one.
  std::array<std::uint8_t, 37> full;
  full.fill('y');
  full[0] = 3;
  removeEmbeddedSpecialCodes(full);
  EXPECT_EQ(full[35], 'y');
  EXPECT_EQ(full[36], 0);
}

// A save that cannot be written (a folder in its file's place) is said in
// the error box, and the popup stays with settings byte 21 as it was: Quit
// does not end the run, the save page stays for another slot.
TEST_F(GamePopup, AFailedSaveKeepsThePopupAndTheLastSlot) {
  const int line4 = kY + 31 * 3 + 25 + 12, line6 = kY + 31 * 5 + 25 + 12;
  struct Case {
    const char* name;
    const char* blocked;
    std::vector<testing::Step> script;
    int lastSlot;  // ZEL.SET byte 21 after the popup closed
  };
  const std::vector<Case> cases = {
      {"quit",
       "SAVE10.GAM",
       {pause(), key("q"), pause(), key("y"), pause(), key("enter"), pause(), key("esc")},
       255},
      // The save page, still open after the box, saves into slot 5.
      {"save page",
       "SAVE4.GAM",
       {pause(), key("s"), pause(), click(kX + 100, line4), pause(), click(kX + 100, line4),
        pause(), key("enter"), pause(), click(kX + 100, line6), pause(), click(kX + 100, line6)},
       5},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(dir / c.blocked / "x");
    int screen = -1;
    std::vector<nlohmann::ordered_json> boxes;
    auto r = run(
        c.script, opened(false),
        [&](Game& g) {
          // What the remote control's /state shows at every poll.
          return watched(g, [&](Game& g) {
            nlohmann::ordered_json j = nlohmann::ordered_json::object();
            agentBox(g, j);
            if (!j.empty() && (boxes.empty() || boxes.back() != j)) boxes.push_back(j);
          });
        },
        [&](Game& g) { screen = g.currentScreen; });
    ASSERT_TRUE(r) << c.name << ": " << r.error().text();
    EXPECT_EQ(screen, kScreenMain) << c.name;
    ASSERT_EQ(boxes.size(), c.lastSlot == 255 ? 2u : 1u) << c.name;
    const nlohmann::ordered_json& failed = boxes.back();
    EXPECT_EQ(failed["box_kind"], "message") << c.name;
    const std::string text = failed["box"];
    EXPECT_TRUE(text.starts_with("Error saving game: ")) << c.name << ": " << text;
    EXPECT_NE(text.find(c.blocked), std::string::npos) << c.name << ": " << text;
    EXPECT_TRUE(std::filesystem::is_directory(dir / c.blocked)) << c.name;
    EXPECT_EQ(file("ZEL.SET")[21], c.lastSlot) << c.name;
    std::filesystem::remove_all(dir / c.blocked);
  }
  EXPECT_EQ(file("SAVE6.GAM").size(), save::kSaveSize);
}

TEST(GamePopupHelpers, DateAndStardateTexts) {
  std::array<std::string, 12> months{"Jan", "Feb", "March",     "Apr", "May", "Jun",
                                     "Jul", "Aug", "September", "Oct", "Nov", "Dec"};
  const char* format = "%3s %2d, %-4d  %2d:%2d";
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 1;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  EXPECT_EQ(saveDateString(format, months, t), "Feb  7, 2026  09:05");
  t.tm_mon = 8;
  t.tm_mday = 23;
  t.tm_hour = 21;
  t.tm_min = 40;
  // A long name is cut to five letters; the filled places stay where a
  // three-letter name puts the tens of the hour and minute.
  EXPECT_EQ(saveDateString(format, months, t), "Septe 23, 20260 21:40");
  EXPECT_EQ(starDateString("SD ", 35004), "SD 3500.4");
  EXPECT_EQ(starDateString("SD ", 0), "");
  EXPECT_EQ(starDateString("SD ", 9), "SD .9");
  EXPECT_EQ(starDateString("SD ", 10), "SD 1.0");
  EXPECT_EQ(starDateString("SD ", -1), "* INVALID *");
}

}  // namespace
}  // namespace starmantle::game
