#pragma once

// What the other areas call of the combat rules. Until the area is built,
// standin.cpp does the least each caller needs.

namespace starmantle::game {

struct Game;

// Turn step Search_For_Battles_: finds and fights every battle of the turn.
void searchForBattles(Game& g);

}  // namespace starmantle::game
