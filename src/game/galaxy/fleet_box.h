#pragma once

// The fleet movement box's working record (fb of Game). Only what the
// function keys use so far.

#include <cstdint>

#include "game/galaxy/moveorders.h"

namespace starmantle::game {

struct fleetBox {
  // The ship stack the box shows; F1 and F2 step through the player's
  // stacks from it. -1 none.
  std::int16_t stack = -1;
  // The move of the selected ships to the star under the mouse, previewed.
  shipMoveInfo moveInfo;
};

}  // namespace starmantle::game
