#pragma once

// The system display's working record (sd of Game): the moveable box that
// shows one star's planets. Only what the function keys use so far.

#include <cstdint>

namespace starmantle::game {

struct systemDisplay {
  // The star last drawn in full; F5 and F6 step through the player's stars
  // from it.
  std::int16_t autoSelectStar = -1;
};

}  // namespace starmantle::game
