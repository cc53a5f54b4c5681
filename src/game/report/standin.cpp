// Stand-ins for information, reports and score until that area is built,
// each doing the least its callers need. The area's issue deletes this
// file.
#include "game/core/game.h"
#include "game/report/services.h"

namespace starmantle::game {

Result<void> endOfGameHiScore(Game& g, int player) {
  Logf(g, "end-of-game score of player {} is not ported", player);
  return {};
}

}  // namespace starmantle::game
