#pragma once

// The battle mode of a side's computer-played ships for a combat turn
// (playerMode of the battle): retreat, or close or stand-off combat with
// ships or salvos first, from rough strengths of the two sides. Nothing
// here draws a random number.

#include <cstdint>

namespace starmantle::game {

struct Game;

// Modes: -1 retreat, 0 and 1 close combat, 2 and 3 stand-off; 1 and 3 take
// ships before salvos.
std::int8_t getPlayerMode(Game& g, int side);
bool retreatCheck(Game& g, int side);
// Whether a record of another side in battle carries special 37, which
// keeps every ship from retreating.
bool enemyDissipatorExists(Game& g, int side);
std::int16_t getEffectiveBeamStrength(Game& g, int side);
std::int16_t getLongRangeBeamStrength(Game& g, int side);
// The damage the side's missiles and fighters would do past the enemy's
// point defence; left receives what of the enemy's beams that defence did
// not use.
std::int16_t getEffectiveMissileStrength(Game& g, int side, std::int16_t& left);
// How many of c missiles of the weapon the shooter's mount k destroys with
// its shots (which come back as the shots left); slot -1 at range 2.
std::int16_t averageMissileKills(Game& g, int shooter, int k, int c, int weapon,
                                 std::int16_t& shots, int slot);

}  // namespace starmantle::game
