// The leaders screen's drawing.
#include "game/fleet/leaders_draw.h"

namespace starmantle::game {

Result<void> getOfficerPictures(Game&) { return {}; }
Result<void> fadeIntoLeadersScreen(Game&) { return {}; }
Result<void> drawOfficerScreenToBack(Game&) { return {}; }
Result<void> drawOfficerScreen(Game&) { return {}; }
Result<void> printScannedShipName(Game&) { return {}; }
Result<void> offscrnSystemPopup(Game&, int) { return {}; }
Result<void> doOfficerScreenStuff(Game&, int, int, int, int) { return {}; }

}  // namespace starmantle::game
