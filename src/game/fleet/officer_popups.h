#pragma once

// What the start-of-turn reports call of the leaders' popups; standin.cpp
// does the least they need until the leaders' popups are built.

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The offer of a leader for hire to an empire; true when it was hired.
Result<bool> randomNewOfficerPopup(Game& g, int player, int leader);

}  // namespace starmantle::game
