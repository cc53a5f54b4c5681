#pragma once

// What the other areas call of the turn rules. Until the area is built,
// standin.cpp does the least each caller needs.

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The player's colonies recomputed after a change (the freighter count):
// empire_economy.cpp.
void doPlayerColonyCalculations(Game& g, int player);
// The all-technology cheat: every technology for the player.
Result<void> giveMeAllTechAdvances(Game& g, int player);
// A player's designs and queued ships brought up to its technology.
void updatePlayerShipDesigns(Game& g, int player);

}  // namespace starmantle::game
