// Stand-ins for diplomacy and races until that area is built, each doing
// the least its callers need. The area's issue deletes this file.
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/diplomacy/services.h"

namespace starmantle::game {

// Stand-in: relations do not move yet; each call is logged, so that the
// callers' rules can be followed.
void changeRelations(Game& g, int amount, int actor, int receiver, int reason, int parameter,
                     int extra) {
  Logf(g, "Change_Relations_ is not ported: {} from {} to {}, reason {} ({}, {})", amount, actor,
       receiver, reason, parameter, extra);
}

}  // namespace starmantle::game
