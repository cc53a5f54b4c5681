#pragma once

// What the other areas call of the network game. Until the area is built,
// standin.cpp does the least each caller needs.

#include <string>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// Hands the leaving player's empire to the computer and tells the others.
Result<void> sendDropOutInfo(Game& g, int player, int message);
// Closes the network endpoint, if there is one.
void netUninit(Game& g);
// Stores the current hot-seat human's map view for his next turn.
void saveHotseatMapInfo(Game& g);
// Queues a notice that the main screen shows in its warning box.
void netNotice(Game& g, const std::string& text);
// A space monster's change (eventMonsterUpdate): sent to the turn host in a
// network game, applied at once otherwise.
void feskEventMonsterUpdate(Game& g, int kind, int star, int player);
// Whether a player of a network game has ended the turn (the network state
// block's byte 186 + player).
bool netPlayerDone(Game& g, int player);

}  // namespace starmantle::game
