#pragma once

// What the start-of-turn reports call of the research screens; standin.cpp
// does the least they need until the research screens are built.

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The science room for newly researched applications, then the research
// selection; the science room for one application stolen from an empire.
Result<void> techSelect(Game& g);
Result<void> showOffStolenTech(Game& g, int app, int robbed);

}  // namespace starmantle::game
