#include "game/core/screens.h"

#include <array>

#include "game/colony/services.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/slider_popup.h"
#include "game/design/services.h"
#include "game/diplomacy/services.h"
#include "game/fleet/services.h"
#include "game/galaxy/services.h"
#include "game/netgame/services.h"
#include "game/newgame/services.h"
#include "game/report/reports.h"
#include "game/report/services.h"
#include "game/turn/services.h"

namespace starmantle::game {
namespace {

using ScreenFunc = Result<void> (*)(Game&);
// A network screen that reports whether a network game began here.
using NetStartFunc = Result<bool> (*)(Game&);

// The screens by number; the network game's start screens have only a
// start function. A number not listed goes back to the main menu, logged.
struct ScreenEntry {
  int number;
  ScreenFunc run;
  NetStartFunc start = nullptr;
};

constexpr std::array kScreens{
    ScreenEntry{0, &mainScreen},
    ScreenEntry{1, &colonyScreen},
    ScreenEntry{3, &designScreen},
    ScreenEntry{4, &fleetScreen},
    ScreenEntry{6, &raceScreen},
    ScreenEntry{8, &gamePopup},
    ScreenEntry{9, &infoScreen},
    ScreenEntry{10, &MainMenuScreen},  //
    ScreenEntry{12, &nextTurn},        //
    ScreenEntry{13, &newGameScreenControl},
    ScreenEntry{14, &hallOfFame},
    ScreenEntry{15, &multiPlayerScreen},
    ScreenEntry{16, &hotseatScreen},
    ScreenEntry{17, &hotseatSelectPlayer},
    ScreenEntry{20, &colonySummaryScreen},
    ScreenEntry{21, nullptr, &startNetScreen},
    ScreenEntry{22, nullptr, &joinNetScreen},
    ScreenEntry{25, &buildQueuePopup},
    ScreenEntry{28, &distanceBetweenStarsScreen},
    ScreenEntry{29, &officersScreen},
    ScreenEntry{30, &planetColonizationInMainScreen},
    ScreenEntry{31, &buildingOutpostsInMainScreen},
    ScreenEntry{32, &planetSummaryScreen},
    ScreenEntry{33, &colonyLandingScreen},
    ScreenEntry{34, &unloadingTransportsInMainScreen},
    ScreenEntry{35, &scrapFreighters},
    ScreenEntry{36, &techChange},
    ScreenEntry{37, &netNextTurn},
    ScreenEntry{39, &reportsScreen},
    ScreenEntry{40, &turnSummaryPopup},
    ScreenEntry{41, nullptr, &loadNetScreen},
    ScreenEntry{43, &showCommandPointsScreen},
};

const ScreenEntry* screenFor(int number) {
  for (const auto& s : kScreens) {
    if (s.number == number && (s.run || s.start)) return &s;
  }
  return nullptr;
}

}  // namespace

std::string screenName(int screen) {
  static constexpr std::array<std::pair<int, const char*>, 22> kNames{{
      {0, "main"},         {1, "colony"},        {4, "fleets"},        {6, "races"},
      {8, "game menu"},    {9, "info"},          {10, "main menu"},    {13, "new game"},
      {15, "multiplayer"}, {20, "colonies"},     {29, "leaders"},      {30, "colonize"},
      {31, "outpost"},     {32, "planets"},      {33, "landing"},      {34, "transport"},
      {36, "tech change"}, {39, "reports"},      {40, "turn summary"}, {17, "hot seat"},
      {37, "next turn"},   {14, "hall of fame"},
  }};
  for (const auto& [n, name] : kNames) {
    if (n == screen) return name;
  }
  return "screen " + std::to_string(screen);
}

void notPorted(Game& g, int screen) {
  Logf(g, "screen {:#x} is not ported yet; back to the main menu", screen);
  g.previousScreen = screen;
  g.currentScreen = kScreenMainMenu;
  // The menu redraws itself with its choices only after the screens it
  // knows; coming from any other it would have no fields to choose.
  g.fullDrawScreen = true;
}

Result<void> runScreen(Game& g, int screen) {
  const ScreenEntry* entry = screenFor(screen);
  if (entry == nullptr) {
    notPorted(g, screen);
    return {};
  }
  if (entry->start) {
    // Creating, joining or loading a network game.
    auto started = entry->start(g);
    if (!started) return fail(started.error());
    if (*started) {
      g.currentScreen = kScreenReports;
      netEnteredGame(g);
    }
    g.previousScreen = screen == 21 ? 21 : 22;
    return {};
  }
  if (auto r = entry->run(g); !r) return r;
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
