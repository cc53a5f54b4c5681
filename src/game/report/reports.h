#pragma once

// Screen 39, the start-of-turn reports: the Veydran raid, the news and a
// fixed table of checks, each finding one kind of matter for the player
// and, when asked to show it, opening the popup or screen that shows it
// and consuming its cause. A check returns the report kind (0 nothing);
// reportsScreen, the screen loop's entry, is declared in services.h.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// One check of the table: its number and what it runs.
using reportCheckFn = Result<int> (*)(Game& g, int player, bool show);
struct reportCheck {
  int number;
  reportCheckFn check;
};
// The twelve checks in their order.
std::vector<reportCheck> reportChecks();

// The kind of the first report due for a human player (0 for a computer
// one); finding none redirects the player's new ships and saves a network
// game.
Result<int> mustDisplayReports(Game& g, int player);
Result<int> displayReportAux(Game& g, int player, bool show);
Result<int> mainScreenReportHandler(Game& g);
Result<int> beginOfTurn(Game& g);
Result<void> doBeginOfTurn(Game& g);
Result<void> autoNextTurn(Game& g);
bool enemyShipGoingToMyColony(Game& g);
void redirectNewlyBuiltShips(Game& g, int player);

// Screen 40, the turn summary (turn_summary.h).
Result<void> turnSummaryPopup(Game& g);
// What the remote control names: screen 39 runs, the full-screen news is
// up, the turn summary's popup is up.
bool reportsShowing(const Game& g);
bool newsShowing(const Game& g);
// The text of the news item on screen; empty when none is.
std::string newsText(const Game& g);
bool turnSummaryShowing(const Game& g);

// The checks.
Result<int> veydransReport(Game& g, bool show);
Result<int> setInitialTech(Game& g, int player, bool show);
Result<int> hasReport(Game& g, int player, bool show);
Result<int> hasResearchBreakthrough(Game& g, int player, bool show);
Result<int> hasEvolutionaryUpgrade(Game& g, int player, bool show);
Result<int> exploredNewStar(Game& g, int player, bool show);
Result<int> colonization(Game& g, int player, bool show);
Result<int> hasOfficerForHire(Game& g, int player, bool show);
Result<int> officerMadeLevelReport(Game& g, int player, bool show);
Result<int> hasDiplomacyMessages(Game& g, int player, bool show);
Result<int> hasMsg(Game& g, int player, bool show);
Result<int> emptyColonyQueue(Game& g, int player, bool show);
Result<int> needToSetOccupationPolicy(Game& g, int player, bool show);

// What the checks open goes through here: the popup's routine named by
// what, with its arguments; its number (the colonisation's report kind,
// whether a leader was hired), 0 for the others. A harness sets
// reportRecord::opens to record them instead (tests); absent in play.
Result<int> openReport(Game& g, std::string_view what, int a, int b, int c = -1, int d = -1,
                       int e = -1);

}  // namespace starmantle::game
