#pragma once

// The side panel of the main screen: stardate, treasury and income, spare
// command points, food, freighters and research, each in the largest font
// that fits the column, negative figures pulsing; the banner across the
// map while the galaxy-wide event lasts; and the research estimates.

#include <cstdint>

#include "base/error.h"

namespace starmantle::font {
class Printer;
}

namespace starmantle::game {

struct Game;

Result<void> printMainScreenData(Game& g);
// The style chosen by setFittedFontStyle in the colours of first..last,
// outline 258 and shadow 4, keeping its letter spacing.
font::Printer& setPostFittedFontStyle(Game& g, int first, int last);
// Research points the field costs the player; 0 below field 1.
std::int32_t researchCost(Game& g, int player, int field);
// The percent chance, 0..100, that the current research completes this turn.
int chanceForResearchBreakthrough(Game& g, int player);
// Turns until the current research completes; 0 when it is done, -1 when
// it never will at the present rate.
int turnsUntilResearchComplete(Game& g, int player);

}  // namespace starmantle::game
