#pragma once

// The main screen's drawing: the static background (parallax star fields,
// frame, links, nebulae) kept on the back page, the moving contents drawn
// over it every frame, the mini main screen that other screens and popups
// use as their backdrop, and the two small pieces of the top line.

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The whole main screen from nothing; copyToBack also keeps its background
// on the back page.
Result<void> drawMainScreenFilled(Game& g, bool copyToBack);
Result<void> drawParalax(Game& g);
Result<void> drawNebulae(Game& g);
// One frame of the main screen.
Result<void> drawMainScreen(Game& g);
Result<void> drawMoveableBox(Game& g, int box);
// The stardate in the top right corner (settings byte 1).
Result<void> printStardateCorner(Game& g);
// The lights of the human players who ended their turn.
Result<void> drawPlayerDoneLights(Game& g);

}  // namespace starmantle::game
