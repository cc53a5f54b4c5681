#pragma once

// The star-system chooser of an audience (sys of the audience record): a
// small galaxy map whose stars the human picks a system from.

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The chooser: the star chosen, -1 when cancelled (or the network talk
// ended). demanding: the texts of a demand, else of an offer.
Result<int> diplomacySystemDisplay(Game& g, int giver, int receiver, bool demanding);
// Fills the chooser's planets, their count and the capital for the
// player's colonies at the star; the player when it has one there, else
// the star's owner.
int diplomacySystemScan(Game& g, int star, int player);
Result<void> drawDiplomacySystemDisplay(Game& g);
Result<void> drawDiplomacySystem(Game& g);
Result<void> drawDiplomacySystemText(Game& g, int star, int capital);

}  // namespace starmantle::game
