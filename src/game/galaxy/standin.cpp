// Stand-ins for the main screen and galaxy map until that area is built,
// each doing the least its callers need. The area's issue deletes this file.
#include "game/core/game.h"
#include "game/galaxy/services.h"

namespace starmantle::game {

// Stand-in: the nebula pictures are drawn by the main screen, which is not
// here yet.
Result<void> loadNebulaPictures(Game&, const State&) { return {}; }

void setRelocationPointer(Game&, bool) {}

}  // namespace starmantle::game
