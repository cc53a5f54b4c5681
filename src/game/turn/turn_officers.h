#pragma once

// Leaders offered for hire (turn step Random_Officer_Check_): each empire's
// chance grows with the turns since its last offer and with its leaders'
// recruiting skills; the offer only marks the leader in the State.

#include <cstdint>

namespace starmantle::game {

struct Game;

void randomOfficerCheck(Game& g);
// The chance in percent (16-bit, may be 0 or less).
std::int16_t chanceToHireHero(Game& g, int player);
// A free leader the player may be offered, or -1 after 101 refused draws.
int selectLeaderForHire(Game& g, int player);
// Draws a leader and records the offer; the leader or -1.
int generateRandomOfficer(Game& g, int player);

}  // namespace starmantle::game
