#pragma once

// The custom race: the arithmetic of its picks (what the custom-race and
// evolution screens count), the conversions between a player's picks and
// the screen's selection, and the custom-race screen itself. The screen's
// state is opt of raceSelect(g).

#include <array>
#include <cstdint>
#include <span>

#include "base/error.h"
#include "game/newgame/services.h"

namespace starmantle::save {
struct Player;
}

namespace starmantle::game {

struct Game;

// The fewest picks the drawbacks together may give.
inline constexpr int kMostNegativePicks = -10;
// The pick-cost table's entries the rules read.
inline constexpr std::size_t kPickCosts = 53;

// The picks that switching ability k (0..21) would cost now: its own cost
// (a refund when it is on) less what the switch turns off with it.
std::int16_t realAbilityCost(Game& g, int k);

// button and toggle from a picks record in level form.
void convertPlayerToFlags(Game& g, std::span<const std::int8_t, 31> picks);
// button and toggle written into a picks record in value form.
void convertFlagsToPlayer(Game& g, std::span<std::int8_t, 31> picks);
// Bytes 1..9 of a picks record from value form to level form, in place; a
// value no level has becomes 0.
void convertCustomRaceFlags(Game& g, std::span<std::int8_t> record);

}  // namespace starmantle::game
