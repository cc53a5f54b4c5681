#pragma once

// The main screen's loop (screen 0): its fields and help areas, one frame
// of input (map clicks, the moveable boxes, function keys, buttons, zoom),
// and the zoom-out step.

#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The main screen's fields into the engine's table, their handles into
// ms.fields; the first builder's error stops it.
Result<void> addMapFields(Game& g);
// One zoom step outward from the origin (x, y) before the step.
void zoomOut(Game& g, std::int16_t x, std::int16_t y);

}  // namespace starmantle::game
