#pragma once

// The system display's working record (sd of Game): the moveable box that
// shows one star's planets. Only what the function keys and the turn
// driver use so far.

#include <cstdint>
#include <string>

namespace starmantle::game {

struct systemDisplay {
  // The star last drawn in full; F5 and F6 step through the player's stars
  // from it.
  std::int16_t autoSelectStar = -1;
  // Which picture the box has loaded; empty: none, load it again.
  std::string loaded;
};

}  // namespace starmantle::game
