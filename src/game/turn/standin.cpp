// Stand-ins for the turn rules until that area is built, each doing the
// least its callers need. The area's issue deletes this file.
#include "game/core/game.h"
#include "game/turn/services.h"

namespace starmantle::game {

// Stand-in: nothing is recomputed until the colony rules exist.
void doPlayerColonyCalculations(Game&, int) {}

Result<void> giveMeAllTechAdvances(Game& g, int player) {
  Logf(g, "all technology for player {} is not ported", player);
  return {};
}

}  // namespace starmantle::game
