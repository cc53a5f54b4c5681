#pragma once

// The end of a tactical battle: its outcome written back into the State.
// Lost ships leave the game with their officers (dead, escaped to another
// ship of their empire, or back in the pool), survivors carry their damage
// home or are mended, captured ships change hands, the winners gain
// experience, two empires count their war losses and resent the attack,
// the Veydran counts fall and an emptied colony is gone.

namespace starmantle::game {

struct Game;

// winner: the battle loop's result; below 0 the defender's side won, 666
// neither, anything else the attacker's. popLost: the colonists the
// defended colony lost.
void endOfCombat(Game& g, int star, int popLost, int winner);
// Writes surviving record rec back to its saved ship.
void unloadCombatShip(Game& g, int rec);

}  // namespace starmantle::game
