#pragma once

// What the other areas call of the combat screen (panels.cpp,
// board_popup.cpp).

#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;
struct captureOutcome;
struct raidOutcome;

// The tactical record whose status panel the running combat screen shows;
// -1 while no combat screen runs.
int combatScreenScanned(Game& g);
// The status panel of tactical record n (the planet's for record 0) at x, y.
Result<void> drawShipStatus(Game& g, std::int64_t x, std::int64_t y, int n);
// The reports the boarding rules show while a battle has a combat screen;
// each redraws the screen after its box.
void raidReport(Game& g, const raidOutcome& r);
void showCaptureReport(Game& g, const captureOutcome& c);

}  // namespace starmantle::game
