#pragma once

// The leaders screen's drawing: portraits, back page, one frame, the
// scanned ship's line, the system display and the map highlights.

#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;

Result<void> getOfficerPictures(Game& g);
Result<void> fadeIntoLeadersScreen(Game& g);
Result<void> drawOfficerScreenToBack(Game& g);
Result<void> drawOfficerScreen(Game& g);
Result<void> printScannedShipName(Game& g);
Result<void> offscrnSystemPopup(Game& g, int star);
Result<void> doOfficerScreenStuff(Game& g, int dx, int dy, int sx, int sy);

}  // namespace starmantle::game
