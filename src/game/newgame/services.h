#pragma once

// What the other areas call of the new game's screens.

#include <cstdint>
#include <string>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The race selection for a human player of a new game: 1 when a race was
// chosen (the player's Picks in value form, Race, RaceName, EmperorName and
// Color filled), 0 when cancelled. The caller sets Objective.
Result<int> raceSelectionScreen(Game& g, int player);

// The custom-race screen (raceOptState of raceSelect), as the evolution
// screen borrows it.
// Recounts picks and negativePicks from button, toggle and costs.
void calculateRacePicks(Game& g);
// Loads the screen's pictures, option texts and pick costs.
Result<void> reloadRacialOptionScreen(Game& g);
void setRaceOptionHelpList(Game& g);
Result<void> drawRaceOptionBackground(Game& g);
Result<void> drawRacialOptionScreen(Game& g);
Result<void> raceOptRedraw(Game& g);
// Shows warning n in the animated message box, then redraws the screen.
Result<void> raceOptWarning(Game& g, int n);

// The decimal text of n, "-" before a negative one.
std::string itoa10(std::int32_t n);

// Screen 13, the new-game settings (newgame_screen.h).
Result<void> newGameScreenControl(Game& g);

}  // namespace starmantle::game
