#pragma once

// The fleet movement box's working record (fb of Game). Only what the
// function keys and the turn driver use so far.

#include <array>
#include <cstdint>

#include "game/galaxy/moveorders.h"

namespace starmantle::game {

struct fleetBox {
  // The ship stack the box shows; F1 and F2 step through the player's
  // stacks from it. -1 none.
  std::int16_t stack = -1;
  // The move of the selected ships to the star under the mouse, previewed.
  shipMoveInfo moveInfo;
  // Ships of the box were just given a move order.
  bool justMoved = false;
  // Field handles of the all-button and the five buttons; -1000 absent.
  std::int64_t allButton = -1000;
  std::array<std::int64_t, 5> buttons{-1000, -1000, -1000, -1000, -1000};
};

}  // namespace starmantle::game
