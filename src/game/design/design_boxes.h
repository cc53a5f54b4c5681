#pragma once

// The design screen's replacement boxes: the shield and computer box, the
// weapons box and the special systems box. Each runs its own loop over the
// darkened screen and leaves the template recalculated.

#include "base/error.h"

namespace starmantle::game {

struct Game;

Result<void> genericReplacementBox(Game& g);
Result<void> weaponsReplacementBox(Game& g);
Result<void> specialSystemsBox(Game& g);

}  // namespace starmantle::game
