#pragma once

// The computer players' analysis of a turn (ai of Game). Only the planet
// values, which the turn driver keeps after the analysis is dropped
// (aiKept); the analysis adds the rest when it is built.

#include <array>
#include <cstdint>

namespace starmantle::game {

struct aiArena {
  // Per player and planet.
  std::array<std::array<std::uint16_t, 360>, 8> basePlanetValues{};
  std::array<std::array<std::uint16_t, 360>, 8> contextualPlanetValues{};
  std::int16_t nAllShips = 0;
};

}  // namespace starmantle::game
