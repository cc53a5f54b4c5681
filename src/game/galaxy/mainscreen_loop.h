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
// The buttons' share of a frame for the input r (the treasury sets r to
// -1); leave is set when the main screen is to be left.
Result<void> mainScreenButtons(Game& g, std::int64_t& r, bool& leave);
// The zoom buttons and the zoom box's click; presses counts the zoom-in
// presses since zoom mode began.
Result<void> mainScreenZoom(Game& g, std::int64_t r, int& presses);

}  // namespace starmantle::game
