#pragma once

// The turn host's battle driver of a network turn: which battle is fought
// next and on which machine, the start of one battle, the attack of a side
// that is not a human player on a human, the stars that must wait, and the
// galactic news of a battle. doNetCombatUpdate and someStarPlayerIsBusy are
// declared in services.h.

#include <string>

namespace starmantle::game {

struct Game;

// Starts the battle the battle search picked at the star.
void netStartBattle(Game& g, int star, int attacker);
// Hands the attack of a side that is not a human player on the human
// defender to the defender's machine, or fights it here with strategic
// combat; attacker and star are those of the defender's record.
void doNonhumanAttackAgainstHuman(Game& g, int defender);
// Sends the news of a battle between sides a and b to every human player.
void gnnReportsCombat(Game& g, int a, int b);
// The name of a combat side: an empire's race name, else the side's name
// from the classic table. A failure there is fatal.
std::string playerNameOf(Game& g, int side);

}  // namespace starmantle::game
