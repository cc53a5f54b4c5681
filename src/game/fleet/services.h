#pragma once

// What the other areas call of fleets and leaders.

#include <cstdint>
#include <vector>

#include "engine/fields.h"

namespace starmantle::game {

struct Game;

// A pointer list of n regions read from the classic data at address: 12
// bytes each, image, hot spot, x1, y1, x2, y2 as signed 16-bit values.
std::vector<engine::MouseRegion> exeMouseList(Game& g, std::uint32_t address, int n);

}  // namespace starmantle::game
