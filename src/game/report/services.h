#pragma once

// What the other areas call of information, reports and score. Until the
// area is built, standin.cpp does the least each caller needs.

#include <string>
#include <vector>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// Screen 39, the start-of-turn reports.
Result<void> reportsScreen(Game& g);
// The score cheat: the human player's score in a box.
Result<void> scoreCheat(Game& g);
// Every event slot freed (player 255, status 0, counter 0, words -1) and
// the event clocks started at the stardate: a new game and the news step.
void initEvents(Game& g);
// The end of a game for a player: the score screen and the hall of fame.
Result<void> endOfGameHiScore(Game& g, int player);
// A planet's star name and its Roman numeral among the star's planets.
std::string planetName(Game& g, int planet);
// The report strings of the chosen language, loaded once.
Result<const std::vector<std::string>*> rStrings(Game& g);
// Fades into the main screen after a battle or a report; adds the main
// screen's fields.
Result<void> fadeIntoMainScreen(Game& g);
// The moveable boxes that zoom mode closed, back as they were.
void restoreBoxes(Game& g);

}  // namespace starmantle::game
