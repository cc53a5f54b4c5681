#pragma once

// What the other areas call of colony management. Until the area is built,
// standin.cpp does the least each caller needs.

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The colony screen of a colony, opened from the main screen; leave is set
// when the main screen is to be left.
Result<void> doColonyScreen(Game& g, int colony, bool& leave);

}  // namespace starmantle::game
