// Stand-ins for colony management until that area is built, each doing the
// least its callers need. The area's issue deletes this file.
#include "game/colony/services.h"
#include "game/core/game.h"
#include "game/core/log.h"

namespace starmantle::game {

Result<void> doColonyScreen(Game& g, int colony, bool&) {
  Logf(g, "colony screen of colony {} is not ported", colony);
  return {};
}

std::array<std::int16_t, 7> computePotentialColonyInfo(Game& g, int, int) {
  logOnce(g, "Compute_Potential_Colony_Info_ is not ported: the figures are 0");
  return {};
}

}  // namespace starmantle::game
