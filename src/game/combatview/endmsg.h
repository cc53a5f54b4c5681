#pragma once

// The message box that sums up a strategic battle shown to a human: the
// ships each side brought and lost by hull size, the base and the colony's
// planetary weapons, and the outcome. buildEndOfCombatMessage is declared
// with the battles that call it (combat/services.h).

#include <string>

namespace starmantle::game {

struct Game;

// A battle side's name: an empire's race name, else nonPlayerName.
std::string combatSideName(Game& g, int side);
// The name of a side 8..14 from the classic data; empty (logged once) for
// any other.
std::string nonPlayerName(Game& g, int side);

}  // namespace starmantle::game
