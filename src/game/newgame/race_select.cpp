/*
 * Makes the race selection record on first use, then returns that one.
 */
#include "game/newgame/race_select.h"

#include "game/core/game.h"

namespace starmantle::game {

raceSelectState& raceSelect(Game& g) {
  if (!g.rsel) g.rsel = newRecord<raceSelectState>();
  return *g.rsel;
}

}  // namespace starmantle::game
