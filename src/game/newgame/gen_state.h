#pragma once

// The working records of one new-game generation (gen and genProg of
// Game): the galaxy's size and age, the star-name table and its order, the
// counts the star specials keep for the later steps, and the progress
// message with its bitmap.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

inline constexpr int kStarNames = 829;
inline constexpr int kStarNameSize = 15;

// The stars at least the home spacing away from one star (generateHomeWorlds).
struct starDist {
  std::array<std::uint8_t, 9> far{};  // star j is bit j mod 8 of byte j div 8
  std::array<std::int32_t, 72> dist{};
  std::int16_t count = 0;
};

struct genState {
  std::int16_t galaxySize = 0;
  std::int16_t galaxyAge = 0;
  std::uint8_t nMapsGenerated = 0;  // layout attempts begun in this call
  std::uint8_t makeFoodPlanet = 0;  // the climate draw gives only food climates
  std::int16_t companionStar = 0;   // a companion star was drawn for this star
  std::int16_t tRoll = 0;           // the last row drawn for a body type
  std::array<std::array<std::uint8_t, kStarNameSize>, kStarNames> names{};
  std::array<std::int16_t, kStarNames> nameIndex{};  // star i takes names[nameIndex[i]]
  std::uint8_t nMarooned = 0;
  std::uint8_t nWormholes = 0;
  std::uint8_t nSpaceMonsters = 0;
  std::array<std::uint8_t, 12> specialCount{};  // stars that drew each special
  // Connectivity passes whose placement gave up on a star: that star and
  // the ones after it were not checked against the new places, so two stars
  // may stand closer than the spacing rules allow (as in the classic game).
  std::int16_t placementsGivenUp = 0;
  std::array<starDist, 72> goodStars{};
  // The star of each player's nearest food planet, -1 none.
  std::array<std::int16_t, 8> nearestFood{-1, -1, -1, -1, -1, -1, -1, -1};
};

struct genProgress {
  std::string text;
  std::shared_ptr<gfx::Picture> bm;  // the message, 325 x 30
  std::int16_t counter = 0;          // steps shown so far
  std::int32_t homeMax = 0;          // steps of the home-world phase
};

}  // namespace starmantle::game
