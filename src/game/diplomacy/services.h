#pragma once

// What the other areas call of diplomacy and races. Until the area is
// built, standin.cpp does the least each caller needs.

namespace starmantle::game {

struct Game;

// Moves the relation of receiver toward actor by amount for a reason
// (parameter and extra as the reason needs); draws no random numbers.
void changeRelations(Game& g, int amount, int actor, int receiver, int reason, int parameter,
                     int extra);

}  // namespace starmantle::game
