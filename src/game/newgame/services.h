#pragma once

// What the other areas call of the new game's screens.

#include <array>
#include <cstdint>
#include <span>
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
// The picks left of start after the costs (level L of attribute a at
// 3a + L - 1, government g at 27 + g, ability k at 31 + k) of levels
// ([9] the government) and the abilities set to 1, and the sum of the
// negative costs among them; 16-bit arithmetic. A level or government
// outside its range, or a cost past the table, costs nothing.
struct pickTally {
  std::int16_t left = 0;
  std::int16_t negative = 0;
};
pickTally calculatePicks(int start, std::span<const std::int8_t> costs,
                         const std::array<std::int16_t, 10>& levels,
                         std::span<const std::int16_t, 22> flags);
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
