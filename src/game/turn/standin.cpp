// Stand-ins for the turn rules not built yet, each doing the
// least its callers need. The area's issue deletes this file.
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/turn/services.h"

namespace starmantle::game {

// Stand-in: designs keep their equipment and cost, logged once.
void updatePlayerShipDesigns(Game& g, int) {
  logOnce(g, "Update_Player_Ship_Designs_ is not ported");
}

}  // namespace starmantle::game
