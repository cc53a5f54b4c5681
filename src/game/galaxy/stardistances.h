#pragma once

// Screen 28: distances on the galaxy map. A click on a star takes it as the
// origin; while the mouse rests on another star a multicoloured line runs
// to it with the distance in parsecs beside it.

#include "base/error.h"

namespace starmantle::game {

struct Game;

Result<void> distanceBetweenStarsScreen(Game& g);
// One round field per star over the map (ms.starButton); the caller sets
// the clip window, so a star outside it gets no field.
Result<void> addStarFields(Game& g);
Result<void> drawMainScreenForStarDistances(Game& g);
Result<void> printStarDistance(Game& g, int origin, int target);
void highlightStar(Game& g, int star);

}  // namespace starmantle::game
