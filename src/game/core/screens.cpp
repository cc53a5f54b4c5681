#include "game/core/screens.h"

#include <array>

#include "game/core/game.h"
#include "game/core/standins.h"

namespace starmantle::game {
namespace {

using ScreenFunc = Result<void> (*)(Game&);

// The screens by number. A number whose screen is not here yet (nullptr)
// or not listed goes back to the main menu with a log line.
struct ScreenEntry {
  int number;
  ScreenFunc run;
};

constexpr std::array kScreens{
    ScreenEntry{0, &standin::mainScreen},
    ScreenEntry{1, nullptr},           // colonyScreen
    ScreenEntry{3, nullptr},           // designScreen
    ScreenEntry{4, nullptr},           // fleetScreen
    ScreenEntry{6, nullptr},           // raceScreen
    ScreenEntry{8, nullptr},           // gamePopup
    ScreenEntry{9, nullptr},           // infoScreen
    ScreenEntry{10, &MainMenuScreen},  //
    ScreenEntry{12, nullptr},          // nextTurn
    ScreenEntry{13, nullptr},          // newGameScreenControl
    ScreenEntry{14, nullptr},          // hallOfFameScreen(-1)
    ScreenEntry{15, nullptr},          // multiPlayerScreen
    ScreenEntry{16, nullptr},          // hotseatScreen
    ScreenEntry{17, nullptr},          // hotseatSelectPlayer
    ScreenEntry{20, nullptr},          // colonySummaryScreen
    ScreenEntry{21, nullptr},          // startNetScreen
    ScreenEntry{22, nullptr},          // joinNetScreen
    ScreenEntry{25, nullptr},          // buildQueuePopup
    ScreenEntry{28, nullptr},          // distanceBetweenStarsScreen
    ScreenEntry{29, nullptr},          // officersScreen
    ScreenEntry{30, nullptr},          // planetColonizationInMainScreen
    ScreenEntry{31, nullptr},          // buildingOutpostsInMainScreen
    ScreenEntry{32, nullptr},          // planetSummaryScreen
    ScreenEntry{33, nullptr},          // colonyLandingScreen
    ScreenEntry{34, nullptr},          // unloadingTransportsInMainScreen
    ScreenEntry{35, nullptr},          // scrapFreighters
    ScreenEntry{36, nullptr},          // techChange
    ScreenEntry{37, nullptr},          // netNextTurn
    ScreenEntry{39, &standin::reportsScreen},
    ScreenEntry{40, nullptr},  // turnSummaryPopup
    ScreenEntry{41, nullptr},  // loadNetScreen
    ScreenEntry{43, nullptr},  // showCommandPointsScreen
};

ScreenFunc screenFor(int number) {
  for (const auto& s : kScreens) {
    if (s.number == number) return s.run;
  }
  return nullptr;
}

}  // namespace

void notPorted(Game& g, int screen) {
  Logf(g, "screen {:#x} is not ported yet; back to the main menu", screen);
  g.previousScreen = screen;
  g.currentScreen = kScreenMainMenu;
}

Result<void> runScreen(Game& g, int screen) {
  const ScreenFunc run = screenFor(screen);
  if (run == nullptr) {
    notPorted(g, screen);
    return {};
  }
  if (auto r = run(g); !r) return r;
  switch (screen) {
    case kScreenHallOfFame:
      g.currentScreen = kScreenMainMenu;
      g.previousScreen = kScreenHallOfFame;
      break;
    case 37:  // the network end of turn sets it itself
      break;
    default:
      g.previousScreen = screen;
      break;
  }
  return {};
}

}  // namespace starmantle::game
