#pragma once

// The bombing summary: what a bombardment cost a human's colony, told in
// one text box, after which the colony screens point at that colony.

#include <string>

#include "base/error.h"

namespace starmantle::game {

struct Game;
struct bombHits;

// The box's text: who bombed which planet, the dead, an accident's dead,
// destroyed buildings up to the fifteenth line, and the emptied line.
Result<std::string> bombingSummaryText(Game& g, const bombHits& hits);
Result<void> doSummaryStringPopup(Game& g, const bombHits& hits);

}  // namespace starmantle::game
