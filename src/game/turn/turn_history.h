#pragma once

// The history of every empire (turn step Record_History_): one column a
// turn of four series, fleet, technology, population and buildings, on
// scales that all empires share and that only grow.

#include <array>
#include <cstdint>

namespace starmantle::game {

struct Game;

// Offsets of the history's values in the State's VoskSavegame: the column
// written next, and the scale of each series (fleet, technology,
// population, buildings).
inline constexpr int kHistoryPosition = 2;
inline constexpr std::array<int, 4> kHistoryScale{8, 10, 4, 6};
inline constexpr int kHistoryColumns = 350;

void recordHistory(Game& g);
// What the buildings of each empire's colonies cost, outposts left out.
std::array<std::uint32_t, 8> computeTotalBuildingCosts(Game& g);

}  // namespace starmantle::game
