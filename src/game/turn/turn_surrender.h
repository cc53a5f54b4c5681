#pragma once

// Surrenders agreed by diplomacy during the turn, carried out by the turn
// step "Do_Surrenders_": an empire hands its colonies at one star, or
// everything it has, to another. A surrendered colony changes hands
// peacefully: nothing is destroyed or learned and nobody becomes
// conquered. An empire that surrenders as a whole is then eliminated;
// combat eliminates an empire left with outposts only the same way.

namespace starmantle::game {

struct Game;

void doSurrenders(Game& g);
void doSurrenderStar(Game& g, int star, int empire, int receiver);
void doSurrenderColony(Game& g, int colony, int receiver);
void doSurrenderEmpire(Game& g, int empire, int receiver);
// The empire leaves the game: its outposts, leaders and ships are gone,
// spies come home, agreements end and its treasury is emptied.
void eliminatePlayer(Game& g, int empire);

}  // namespace starmantle::game
