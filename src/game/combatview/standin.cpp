// Stand-ins for the combat screen until it is built, each doing the least
// its callers need. The combat screen's issue deletes this file.
#include "game/combatview/services.h"

namespace starmantle::game {

// Stand-in: no combat screen runs, so no record is scanned.
int combatScreenScanned(Game&) { return -1; }

// Stand-in: the status panel draws nothing.
Result<void> drawShipStatus(Game&, std::int64_t, std::int64_t, int) { return {}; }

}  // namespace starmantle::game
