#pragma once

// The galaxy map's share of one main-screen frame: clicks on stars and ship
// icons, what they open or order (the system display, the fleet box, a
// move of the selected ships), the moveable boxes' input, and the fleet
// box's end of frame. The main screen's loop calls them in this order.

#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The map grid's press (input r) tested against stars and ship icons.
void mainScreenMapClicks(Game& g, std::int64_t r);
// The map items: star and icon clicks and hovers, and the moveable boxes'
// input (scan: the field under the mouse).
Result<void> mainScreenMapItems(Game& g, std::int64_t scan, std::int64_t r, bool& leave);
// With the fleet box open: a finished selection stroke ends, the selection
// is saved, and the ETA star goes when nothing is selected.
void mainScreenFleetBoxFrameEnd(Game& g);

}  // namespace starmantle::game
