#pragma once

// The leaders screen's drawing: portraits, back page, one frame, the
// scanned ship's line, the system display and the map highlights.

#include <cstdint>
#include <string>
#include <utility>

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

// A star's or ship's name with its leader there: alone without one, with
// him once he arrived, else with the turns he still travels.
std::string postWithLeader(Game& g, const std::string& post, int leader);
// The first and last palette colour of the map's highlight of a star owned
// by owner (above 7 or below 0: no empire).
std::pair<int, int> highlightColours(Game& g, int owner);

}  // namespace starmantle::game
