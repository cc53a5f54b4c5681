#pragma once

// Who may found colonies where this turn, and which colony records are set
// aside for them. At most one empire is due at a star: the one whose
// colony ships, outpost ships or colony bases are there alone and
// unopposed, with a planet left to settle. The free records are dealt to
// the due empires one per pass, starting with a different empire each
// stardate; founding takes the lowest record reserved for the founder. A
// colony base that can no longer be used is scrapped for half its cost.
// Nothing here draws.

#include <cstdint>

namespace starmantle::game {

struct Game;
struct State;

// Turn step "Allocate_New_Colony_Slots_"; also run once by the new-game
// set-up.
void allocateNewColonySlots(Game& g);
// Each star's ColonizePlayer: the empire due there, or -1.
void findColonizePlayers(Game& g);
// The star's planets of type 3 that the empire could still settle: without
// a colony, or holding an outpost of its own.
std::int16_t starNColonizablePlanets(const State& s, int star, int empire);

}  // namespace starmantle::game
