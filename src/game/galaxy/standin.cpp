// Stand-ins for the main screen and galaxy map until that area is built,
// each doing the least its callers need. The area's issue deletes this file.
#include "game/core/game.h"
#include "game/galaxy/services.h"

namespace starmantle::game {

void setRelocationPointer(Game&, bool) {}

}  // namespace starmantle::game
