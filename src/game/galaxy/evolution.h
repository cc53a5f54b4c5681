#pragma once

// The evolution of an empire that knows evolutionary mutation: a computer
// player takes the picks prepared for it; a human edits them once on the
// custom-race screen in its evolution form, with 4 extra picks, the present
// picks as the floor, only positive abilities to gain and only drawbacks to
// shed. The edited picks wait in BasePicks for the next turn's step
// Apply_Evolutionary_Upgrades_.

#include <array>
#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;

using racePicks = std::array<std::int8_t, 31>;

// The extra picks an evolution gives.
inline constexpr int kEvolutionPicks = 4;

Result<void> setupEvolutionaryUpgrade(Game& g, int player);
// Edits picks on the screen; an error leaves them as they were.
Result<void> evolutionaryMutationScreen(Game& g, racePicks& picks);
// The picks with picks 1..9 in level form (1..3, 0 when no level's value
// matches).
racePicks startingLevels(Game& g, const racePicks& picks);
Result<void> addRaceOptionsFieldsEM(Game& g, const racePicks& levels, int budget);
// One input; true when the evolution is accepted.
Result<bool> evolutionaryMutationInput(Game& g, std::int64_t input, const racePicks& levels,
                                       const std::array<std::int16_t, 10>& before);
// Writes the screen's form back into picks 1..30; pick 0 stays.
void convertFlagsToPlayerEM(Game& g, racePicks& picks);

}  // namespace starmantle::game
