#pragma once

// Demands and surrender choices: what one empire may ask of another (money,
// a technology, tribute or a star system) at a demand level, the proposal
// record it fills, the technologies one empire could get from another, the
// star systems one could give up, and three measures the computer empires'
// diplomacy uses.

#include <cstdint>
#include <vector>

#include "game/core/state.h"

namespace starmantle::game {

struct Game;

// What is demanded or offered in the current exchange: money, a star
// system (-1 none), tribute kind 0..2, and two technology applications.
struct diplomacyProposal {
  std::int16_t gold = 0;
  std::int16_t system = -1;
  std::uint8_t tribute = 0;
  std::uint8_t rejected = 0;
  std::uint8_t tech2 = 0;
  std::uint8_t tech1 = 0;
};
// The Game's proposal, made on first use.
diplomacyProposal& dipProposal(Game& g);

// The owner's colonies on the star's planets, in slot order.
template <class F>
void coloniesAt(const State& s, int star, int owner, F&& f) {
  for (int slot = 0; slot < 5; ++slot) {
    const int planet = s.star(star).Planets[static_cast<std::size_t>(slot)];
    if (planet < 0) continue;
    const int c = s.planet(planet).Colony;
    if (c >= 0 && s.colony(c).Owner == owner) f(s.colony(c));
  }
}

// An application and its worth to the receiver.
struct techWorth {
  std::uint8_t app = 0;
  std::int32_t worth = 0;
};

void setDemands(Game& g, int a, int b);
// Fills the proposal with what b gives a at a demand level (at most 10),
// of the kinds allowed; false when nothing fits.
bool getDemands(Game& g, int a, int b, int level, bool tribute, bool tech, bool money, bool system);
// bestCategory for the empire's worths: the competition's highest ranks in
// the twelve categories the worth reads.
void refreshBestCategory(Game& g, int empire);
// The applications the giver knows that the receiver could get, worth
// min..max to it (compared unsigned), sorted greatest worth first if asked.
std::vector<techWorth> getDifferentialTechList(Game& g, int receiver, int giver, std::uint32_t min,
                                               std::uint32_t max, bool sorted);
std::vector<int> getPossibleSurrenderSystems(Game& g, int owner, int receiver);
// One of the candidates by a draw: among the more populous half when rich,
// else the less populous; -1 when there is none.
int getSurrenderSystem(Game& g, int owner, int receiver, bool rich);
std::int16_t systemProximityCount(Game& g, int viewer, int owner);
std::int32_t bestLeaderDiplomatBonus(Game& g, int empire);
std::int16_t getPlayerMaxPopulation(Game& g, int empire);

}  // namespace starmantle::game
