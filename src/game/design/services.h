#pragma once

// What the other areas call of ship design and research. Until the area is
// built, standin.cpp does the least each caller needs.

#include <string>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// After a load: the players' spare design slots repaired.
void fixSpareDesigns(Game& g);
// Rule text n of RULTEXT.LBX or RULTEXT1.LBX, shorter than maximum - 1.
Result<std::string> rulTextMax(Game& g, int n, int maximum);

}  // namespace starmantle::game
