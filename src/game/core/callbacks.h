#pragma once

// Small functions the core hands to the engine and to other areas that are
// not bound to one screen: the rule-text lookup of ship texts, the colour
// rule of the production popup's building list and the colony screen's
// morale row.

#include <array>
#include <cstdint>
#include <string>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The classic colour sets of the building list: products already in the
// queue being edited, and the rest.
inline constexpr std::uint32_t kQueuedColours = 0x1827AD;
inline constexpr std::uint32_t kUnqueuedColours = 0x1827B5;

// Rule text n in the current language, at most 80 characters.
Result<std::string> rulText(Game& g, int n);

// Where the building list finds the colour set of a product: kQueuedColours
// when code is one of the 7 entries of the queue being edited.
std::uint32_t bqQueueColor(const std::array<std::int16_t, 7>& queue, int code);
// The same for the production popup's queue (cur of bq).
std::uint32_t bqQueueColor(Game& g, int code);

// The colony screen's morale row of colonyHandle.
Result<void> drawColonyInfoMorale(Game& g);

}  // namespace starmantle::game
