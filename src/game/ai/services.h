#pragma once

// What the other areas call of the computer players. Until the area is
// built, standin.cpp does the least each caller needs.

namespace starmantle::game {

struct Game;

// Recomputes the colony (0..249) and lets the computer's building choice
// write the product at the head of its build queue: colonies on automatic
// build, human or computer.
void playerColonyAutobuild(Game& g, int colony);

}  // namespace starmantle::game
