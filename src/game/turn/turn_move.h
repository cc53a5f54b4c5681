#pragma once

// Ships on the move at the end of turn: every ship in flight advances one
// turn and lands at its star; ships beyond their owner's supply range are
// sent back. With the landing of one ship (also the wormhole event's), the
// refresh of star owners and ship icons after ships change, a player's two
// range tables and a space monster's change in the event slots.

#include <array>

namespace starmantle::game {

struct Game;
struct State;

// Turn step "Move_All_Ships_Toward_Stars_".
void moveAllShipsTowardStars(Game& g);
// Turn step "Lose_Out_Of_Range_Ships_": ships at stars out of range are
// marked retreating, and the retreat pass runs for each empire in turn.
void loseOutOfRangeShips(Game& g);

// The ship lands at the star (0..71; any other index lands at a star of
// position (0, 0) whose record is thrown away).
void makeShipArriveAtStar(Game& g, int ship, int star);
// Star owners as the human player sees them, then the ship icons rebuilt.
void updateShipIconsInBetweenTurns(Game& g);

using starTable = std::array<bool, 72>;
// The stars within the player's fuel range, and within the extended range
// that ships with the long-range special reach: (FuelRange * 3 + 1) / 2.
// Each test leaves its residue for the retreat messages, so the order
// (from the last star down, in range before extended) is part of the rule.
void computeStarsInRangeOfPlayer(State& s, starTable& inRange, starTable& extended, int player);

// A space monster's (owner 10..14) change recorded in its event slot
// (19..23): at a star, or gone (star -1).
void eventMonsterUpdate(State& s, int kind, int star, int player);

}  // namespace starmantle::game
