// Stand-ins for the main screen and galaxy map until that area is built,
// each doing the least its callers need. The area's issue deletes this file.
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/galaxy/services.h"

namespace starmantle::game {

// Stand-in: the nebula pictures are drawn by the main screen, which is not
// here yet.
Result<void> loadNebulaPictures(Game&, const State&) { return {}; }

void setRelocationPointer(Game&, bool) {}

// Stand-in: no evolution until the evolution screen is here, logged once.
Result<void> setupEvolutionaryUpgrade(Game& g, int) {
  logOnce(g, "Setup_Evolutionary_Upgrade_ is not ported");
  return {};
}

}  // namespace starmantle::game
