#pragma once

// What the other areas call of the turn rules. Until the area is built,
// standin.cpp does the least each caller needs.

#include "base/error.h"

namespace starmantle::save {
struct Design;
}

namespace starmantle::game {

struct Game;

// The player's colonies recomputed after a change (the freighter count):
// empire_economy.cpp.
void doPlayerColonyCalculations(Game& g, int player);
// The all-technology cheat: every technology for the player.
Result<void> giveMeAllTechAdvances(Game& g, int player);
// A player's designs and queued ships brought up to its technology.
void updatePlayerShipDesigns(Game& g, int player);

// The leader (0..66) dies: off its ship or star post, status 254, no
// location; a colony leader's employer has its colonies recomputed.
void killOfficer(Game& g, int leader);
// The leader (0..66) goes back to its employer's pool: off its post unless
// marooned (status 5), status 0, no location; a colony leader's employer
// has its colonies recomputed.
void moveOfficerToPool(Game& g, int leader);

// A ship of a non-player owner (8 and above) with the design at the star,
// or placed away from it when scattered; -1 when no slot is left.
int setNonplayerShipXY(Game& g, int star, int owner, const save::Design* design, bool scatter);

}  // namespace starmantle::game
