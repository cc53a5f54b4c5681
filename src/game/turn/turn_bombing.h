#pragma once

// Orbital bombardment, biological weapons and three disasters (a comet, an
// industrial accident, an earthquake) damage a colony through one record
// of hits and two resolvers: a regular hit destroys one target among the
// colony's destructible buildings, marines, armour, stored production and
// colonists; a biological hit kills a colonist unless the troops absorb
// it. Every choice is a draw of the one random sequence, in the order
// given; losses count as war losses between the colony's owner and the
// attacker.

#include <array>
#include <cstdint>
#include <utility>

namespace starmantle::game {

struct Game;
struct State;

struct bombHits {
  std::int8_t Attacker = -1;  // 0..7 an empire, 8 and above the other sides, -1 none
  std::uint8_t Colony = 0;
  std::uint8_t Kind = 0;  // the disasters set 1
  std::int16_t Hits = 0;
  std::uint8_t Accident = 0;  // 1: an industrial accident
  std::int16_t BioHits = 0;
  std::int16_t MarinesKilled = 0;
  std::int16_t ArmorKilled = 0;
  std::int16_t PopKilled = 0;
  std::array<std::uint8_t, 49> Destroyed{};
  std::int16_t BioPopKilled = 0;
  std::uint8_t Hit = 0;      // 1 once a hit took effect
  std::uint8_t Emptied = 0;  // 1 when the last colonist died
  std::int16_t Production = 0;
  std::int32_t HitCost = 0;  // regular hits used up
};

// The record's biological hits, then its regular hits; a regular hit that
// finds nothing it can pay for ends the regular hits.
void applyBombHits(Game& g, bombHits& hits);
// One regular hit on the colony with n hits still available: the hits
// used, 0 when nothing happened.
int resolveBombHit(Game& g, int colony, bombHits& hits, int n);
void resolveBiologicalHit(Game& g, int colony, bombHits& hits);

void allocateCometHit(Game& g, int colony);
void allocateIndustrialAccidentHit(Game& g, int colony);
// The colonists killed and the buildings destroyed.
std::pair<int, int> allocateEarthquakeHit(Game& g, int colony);

// Losses of the owner caused by the attacker: an empire's in WarLosses2,
// a disaster's (attacker below 0) in WarLosses[7]. The tables hold the
// eight empires only, so losses to other sides are not recorded.
void addWarLosses2(State& s, int owner, int attacker, int amount);

}  // namespace starmantle::game
