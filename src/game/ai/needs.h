#pragma once

// What each empire owns and wants this turn (needs of Game): filled by the
// turn step Compute_Empire_Building_Needs_ for every empire, humans too,
// and spent by the empires' build orders that follow.

#include <array>
#include <cstdint>

namespace starmantle::game {

struct Game;

struct aiBuildNeeds {
  // [0] colony ships on the map or being built, [1] 1 when [0] is 0, [2]
  // colony ships in flight or departing.
  std::array<std::uint8_t, 3 * 8> colonyShips{};
  std::array<std::uint8_t, 8> freightersWanted{};
  std::array<std::uint32_t, 8> strengthVsColony{};
  // [0] transports on the map or being built, [1] transports wanted.
  std::array<std::uint8_t, 2 * 8> transports{};
  // [0] spies placed, [1] spies wanted.
  std::array<std::uint8_t, 2 * 8> spies{};
  // [0..8] warships by hull size, [9] the largest size allowed + 1, [10]
  // warships, [11] sum of size + 1, [12] the same without ships still in
  // a queue, [13] sum of the size weights.
  std::array<std::int32_t, 14 * 8> shipSizes{};
  // [0] sum of mean strengths, [1] the same without ships still in a
  // queue, [2] the strength wanted.
  std::array<std::int32_t, 3 * 8> strengthVsShips{};
};

void computeNeeds(Game& g, int player);
void computeSpyNeed(Game& g, int player, int mostSpies);

}  // namespace starmantle::game
