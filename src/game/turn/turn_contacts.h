#pragma once

// Contacts between empires (turn step Compute_Contacts_): recomputed from
// scratch each turn from where the colonies lie against each empire's
// ranges. A contact lost ends the pair's agreements and calls their spies
// home.

namespace starmantle::game {

struct Game;
struct State;

void computeContacts(Game& g);
// The player's spies placed against the other empire go home (at most 63
// at home); the flag bits of both counts stay.
void bringHomeSpiesVs(State& s, int player, int other);

}  // namespace starmantle::game
