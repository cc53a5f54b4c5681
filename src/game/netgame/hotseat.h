#pragma once

// The hot-seat record (hs of Game): per human player the system display
// and fleet box left open and the map scale, restored at the player's next
// turn.

#include <array>
#include <cstdint>

namespace starmantle::game {

struct hotSeatState {
  struct savedBox {
    std::int16_t x = 0, y = 0, content = 0, ship = 0;
  };
  std::array<savedBox, 8> systemBox{};
  std::array<savedBox, 8> fleetBox{};
  std::array<std::int16_t, 8> mapScale{};
};

}  // namespace starmantle::game
