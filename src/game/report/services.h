#pragma once

// What the other areas call of information, reports and score. Until the
// area is built, standin.cpp does the least each caller needs.

#include <string>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// Screen 39, the start-of-turn reports.
Result<void> reportsScreen(Game& g);
// The score cheat: the human player's score in a box.
Result<void> scoreCheat(Game& g);
// A planet's star name and its Roman numeral among the star's planets.
std::string planetName(Game& g, int planet);

}  // namespace starmantle::game
