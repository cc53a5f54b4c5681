// The Veydran forces: the home fleet, the star fortress and the home
// planet.
#include "game/combat/veydrans.h"

#include "game/core/game.h"
#include "game/core/log.h"

namespace starmantle::game {

void loadVeydranDefenseFleet(Game& g) { logOnce(g, "Load_Veydran_Defense_Fleet_ is not ported yet"); }
void loadCombatVeydranShip(Game&, int, int) {}
int veydranDifficultySpecial(Game&, int) { return 0; }
void loadVeydranStarFortress(Game&) {}
Result<void> loadVeydranPlanet(Game&) { return {}; }

}  // namespace starmantle::game
