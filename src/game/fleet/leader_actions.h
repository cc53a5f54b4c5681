#pragma once

// The leaders screen's actions on the local player's leaders: hiring an
// offered leader, dismissing, sending to the pool, posting to a star or a
// ship, the right click that shows a leader's post, and the colonies'
// recomputation after the screen.

#include "base/error.h"

namespace starmantle::game {

struct Game;

// A click that asks to hire: refuses a leader not offered and a treasury
// short of the cost with a message, else runs the hire popup.
Result<bool> doHireOfficer(Game& g, int leader);
// The hire popup from the leaders screen and its outcome.
Result<bool> askForHire(Game& g, int leader);
// Pays the cost and makes the leader the player's.
void hireOfficer(Game& g, int player, int leader);
// Frees a leader the player confirmed to dismiss, and marks him for the
// network game's next orders.
void dismissOfficer(Game& g, int leader);
// Sends a leader to the pool (an offered one is refused with a warning).
Result<void> moveOfficerToLimbo(Game& g, int leader);
// Gives a leader a post: a star in the colony view, a ship in the ship
// view; asks first, and again when the post has a holder.
Result<void> assignCaptain(Game& g, int leader, int target);
// The right click on a listed leader's portrait: the star or stack of his
// post is shown, or a warning says why not.
Result<void> findSelectedLeader(Game& g, int leader);
// After the screen: the colonies of the stars that colony leaders left.
void checkForColonyCalculationUpdate(Game& g);

}  // namespace starmantle::game
