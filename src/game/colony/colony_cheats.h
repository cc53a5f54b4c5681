#pragma once

// The colony screen's cheat keys: in cheat mode its cheat field reads one
// key and gives the shown colony production or the player freighters or
// BC.

#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// Waits for the next key of the host's queue; its character code.
Result<std::uint8_t> getch(Game& g);
// Reads one key and applies it.
Result<void> doColonyCheats(Game& g);
// What the key does to the colony colonyHandle names and to PlayerNum.
void applyColonyCheatKey(Game& g, std::uint8_t key);

}  // namespace starmantle::game
