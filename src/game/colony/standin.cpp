// Stand-ins for colony management until that area is built, each doing the
// least its callers need. The area's issue deletes this file.
#include "game/colony/services.h"
#include "game/core/log.h"

namespace starmantle::game {

// Stand-ins: the planet choice popups decline, the landing shows nothing.
Result<int> newColonySelectionPopup(Game& g, int star, int mode) {
  Logf(g, "planet choice at star {} (mode {}) is not ported", star, mode);
  return -1;
}
Result<int> newOutpostSelectionPopup(Game& g, int star) {
  Logf(g, "outpost choice at star {} is not ported", star);
  return -1;
}
Result<void> colonyLandingScreen(Game& g) {
  Log(g, "colony landing is not ported");
  return {};
}

// Stand-ins: the refit popups choose no ship.
Result<int> colonyRefitPopup(Game& g) {
  logOnce(g, "the refit popup is not ported: no ship to refit");
  return -1;
}
Result<int> colonyRefit2Popup(Game&, int) { return -1; }

}  // namespace starmantle::game
