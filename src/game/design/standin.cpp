// Stand-ins for ship design and research until that area is built, each
// doing the least its callers need. The area's issue deletes this file.

#include "game/core/game.h"
#include "game/core/log.h"
#include "game/design/services.h"

namespace starmantle::game {

// Stand-in: the ship view comes with the design area.
Result<void> detailedViewShipRec(Game& g, int ship) {
  Logf(g, "ship view of ship {} is not ported", ship);
  return {};
}

}  // namespace starmantle::game
