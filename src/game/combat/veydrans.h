#pragma once

// The Veydran home's defence: the Veydran ships of five hull rows whose
// numbers the state keeps, the Veydran star fortress, and the home planet.

#include "base/error.h"

namespace starmantle::game {

struct Game;

// At most this many Veydran ships take part in one battle, in row order.
inline constexpr int kMaxVeydranShips = 99;

// The Veydran ships of rows 0..4 and the star fortress into records n
// onward (n raised). The row-4 number of the state is raised to 1 when it
// is 0 or less.
void loadVeydranDefenseFleet(Game& g);
// Fills record i as a Veydran ship of row 0..4.
void loadCombatVeydranShip(Game& g, int i, int row);
// The special the game's difficulty gives a Veydran ship of the row; 0 for
// none.
int veydranDifficultySpecial(Game& g, int row);
// Fills record n as the Veydran star fortress and raises n.
void loadVeydranStarFortress(Game& g);
// Fills record 0 as the Veydran home planet; with a combat screen its
// pictures are loaded, and a picture that cannot be read is the error.
Result<void> loadVeydranPlanet(Game& g);

}  // namespace starmantle::game
