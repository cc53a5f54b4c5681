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
// executable's data or the state). An empire's race in a colony of an
// empire on a planet in the table, and sizes and climates inside the
// tables, are answered here; the rest, and what is logged, out of line.
class colonyPopLimits {
 public:
  explicit colonyPopLimits(Game& g);
  [[gnu::always_inline]] std::int16_t of(const save::Colony& colony, int r) const {
    const int planet = colony.Planet;
    const int owner = colony.Owner;
    if (planet < 0 || planet >= planetCount_ || r < 0 || r >= playerCount_ || owner < 0 ||
        owner >= playerCount_)
      return outOfLine(colony, r);
    const save::Player& p = players_[r];
    const int size = planets_[planet].Size;
    int climate = colony.Climate;
    if (p.Picks[12] != 0) {
      if (climate == 4 || climate == 6)
        climate = 8;
      else if (climate == 5 || climate == 8)
        climate = 9;
    }
    if (size >= 5 || climate >= 10) return outOfLine(colony, r);
    int pct = climatePercent_[climate];
    if (p.Picks[23] != 0) pct = pct + 25 < 100 ? pct + 25 : 100;
    int v = (pct * bySize_[size] + 50) / 100;
    if (p.Picks[13] != 0) v += 2 * size + 2;
    v = static_cast<std::int16_t>(v);
    if (players_[owner].AppStatus[3] == 3) v += 5;
    if (colony.Buildings[15] != 0) v += 2;
    return static_cast<std::int16_t>(v);
  }

 private:
  std::int16_t outOfLine(const save::Colony& colony, int r) const;

  Game& g_;
  const std::uint8_t* bySize_ = nullptr;
  const std::uint8_t* climatePercent_ = nullptr;
  const save::Planet* planets_ = nullptr;
  const save::Player* players_ = nullptr;
  int planetCount_ = 0;
  int playerCount_ = 0;
};
std::int16_t planetMaxPopulationForPlayer(Game& g, int planet, int player);

// Ships of owner o on the map at (x, y): the total; colony ships; outpost
// ships; transports; warships by hull size 0..5 (larger sizes as 5).
std::array<std::int16_t, 10> nShipsByTypeAtLocation(const State& s, int x, int y, int o);

}  // namespace starmantle::game
