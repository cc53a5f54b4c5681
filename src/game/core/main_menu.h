#pragma once

// Screen 10, the main menu: the title picture with six choices (Continue,
// Load, New game, Multiplayer, Hall of fame, Quit), the scrolling credits,
// the version line and the announcement line, and the offers of a found
// update or a pending crash report. On the run's first entry the picture
// fades in and the opening animation plays once.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// A choice without a field: never chosen by input.
inline constexpr std::int64_t kAbsent = -1000;

// The version line's text before the program's version.
inline constexpr const char* kVersionPrefix = "Ver 1.40b23-";
inline constexpr int kVersionX = 517;  // centred here
inline constexpr int kVersionBase = 442;

struct mainMenuButton {
  // Loaded; lit (drawn under the pointer); greyed (an absent Continue or
  // Load).
  std::array<std::shared_ptr<gfx::Picture>, 3> pics;
  std::int64_t field = kAbsent;
};

struct mainMenuState {
  std::shared_ptr<gfx::Picture> background;  // MAINMENU.LBX entry 2
  std::shared_ptr<gfx::Picture> first;       // entry 1, faded in on the run's first entry
  std::array<mainMenuButton, 6> buttons;
  std::int64_t scanned = 0;  // the field under the pointer this pass
};

// The choices in order, as their index in mainMenuState::buttons.
enum MainMenuChoice : int { kContinue, kLoad, kNewGame, kMultiplayer, kHallOfFame, kQuit };

// Runs screen 10 once: builds the menu, loops until a choice is made and
// sets the next screen.
Result<void> MainMenuScreen(Game& g);
// Loads the background and the choice pictures; every choice is absent.
Result<void> reloadMainMenuScreen(Game& g);
// One hidden field for each present choice.
Result<void> addMainMenuFields(Game& g);
// Plays the opening animation; the choice letter typed during it, or -1.
Result<int> doMainMenuFileAnimation(Game& g);
// One frame of the menu's moving parts on the current page.
Result<void> drawMainMenuScreen(Game& g);
// The screen after a load from the main menu (or the flag "load").
void afterMainMenuLoad(Game& g, bool loaded, int text);

// The credits of the current language, read on every entry; one scroll
// step of them on the current page.
Result<void> loadCredits(Game& g);
Result<void> drawCredits(Game& g);
void resetCredits(Game& g);

// Sound effect n of the sound archive when the effects are on; the slot,
// 0 when nothing plays.
int zelPlaySound(Game& g, int n);

// The drawing functions of the menu's fades and of its opening animation.
Result<void> mainMenuFadeFunction(Game& g);
Result<void> mainMenuFadeFunction2(Game& g);
Result<void> drawOpeningAnimationFrame(Game& g);

}  // namespace starmantle::game
