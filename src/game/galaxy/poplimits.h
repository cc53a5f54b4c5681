#pragma once

// Population limits of planets and colonies, and three small queries on
// the state: a player's colony at a star, a planet's name, and the ships
// of each kind at a map point. None of them changes anything.

#include <array>
#include <cstdint>
#include <string>

#include "save/records.h"

namespace starmantle::game {

struct Game;
struct State;

bool playerHasColony(const State& s, int player, int star);
// The star's name and the planet's numeral, at most 30 bytes.
std::string planetNameNoPrime(Game& g, int planet);
// The numeral of the planet's place among its star's planets (slots
// without a planet not counted; past them all when no slot holds it).
std::string planetNumeral(Game& g, int planet);
// The star's name, a blank and the numeral, at most 30 bytes.
std::string planetNameWith(Game& g, int planet, const std::string& numeral);

std::int16_t sizeAndClimateMaxPopulation(Game& g, int size, int climate, bool bonus);
// For race slot r (0..7 an empire's race, 8 and 9 the two other classes).
std::int16_t sizeAndClimateRacePopLimit(Game& g, int size, int climate, int r);
std::int16_t colonyRacePopLimit(Game& g, const save::Colony& colony, int r);
// colonyRacePopLimit over the colonies of one pass, with the population
// tables read once when it is made (the pass must not replace the
// executable's data).
class colonyPopLimits {
 public:
  explicit colonyPopLimits(Game& g);
  std::int16_t of(const save::Colony& colony, int r) const;

 private:
  Game& g_;
  const std::uint8_t* bySize_ = nullptr;
  const std::uint8_t* climatePercent_ = nullptr;
};
std::int16_t planetMaxPopulationForPlayer(Game& g, int planet, int player);

// Ships of owner o on the map at (x, y): the total; colony ships; outpost
// ships; transports; warships by hull size 0..5 (larger sizes as 5).
std::array<std::int16_t, 10> nShipsByTypeAtLocation(const State& s, int x, int y, int o);

}  // namespace starmantle::game
