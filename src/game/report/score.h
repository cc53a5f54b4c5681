#pragma once

// The score of an empire: eliminated rivals, technology, the central star,
// the Veydran home, a won council, captured colonists, population and the
// time bonus, scaled by a modifier that rewards a race built with fewer
// picks. Worked out on demand; nothing of it is saved. scoreCheat is
// declared in services.h.

#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// One empire's score; every sum is kept in 16 bits.
struct hiScore {
  std::uint8_t modifierPlayer = 0;  // whose race picks give the modifier
  std::int16_t veydres = 0;
  std::int16_t captured = 0;
  std::int16_t elimination = 0;
  std::int16_t eliminated = 0;
  std::int16_t capturedPop = 0;
  std::int16_t pop = 0;
  std::int16_t kyrse = 0;
  std::int16_t popScore = 0;
  std::int16_t tech = 0;
  std::int16_t total = 0;
  std::int16_t time = 0;
  std::int16_t final_ = 0;
  std::int16_t council = 0;
  std::int16_t modifier = 0;
};

// Fills every field but modifierPlayer, which the caller sets. An error
// (from the pick costs' archive) leaves the modifier and final score unset.
Result<void> calculateHiScores(Game& g, int player, hiScore& score);
// The final score of player with the modifier of hiScoreModifierPlayer.
Result<std::int16_t> doCalculateHiScore(Game& g, int player);
// 1 when at least 105 ships exist and ship 104 is off the map, else 0.
std::uint8_t hiScoreModifierPlayer(Game& g);
// The race-pick modifier in percent: 100, plus 10 per pick left.
Result<std::int16_t> playerScoreModifier(Game& g, int player);

}  // namespace starmantle::game
