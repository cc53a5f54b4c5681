#pragma once

// The colony screen's record (cscr of Game). It holds the fields built so
// far; the colony screen adds the rest.

#include <cstdint>

namespace starmantle::game {

struct colonyScreenState {
  std::int16_t cheats = 0;  // the colony cheat: every building may be chosen
};

}  // namespace starmantle::game
