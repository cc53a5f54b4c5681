// Stand-ins for colony management until that area is built, each doing the
// least its callers need. The area's issue deletes this file.
#include "game/colony/services.h"
#include "game/core/game.h"

namespace starmantle::game {

Result<void> doColonyScreen(Game& g, int colony, bool&) {
  Logf(g, "colony screen of colony {} is not ported", colony);
  return {};
}

}  // namespace starmantle::game
