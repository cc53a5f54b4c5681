/*
 * Fills g.online when it is empty, so later calls share that record.
 */
#include "game/online/record.h"

#include "game/core/game.h"

namespace starmantle::game {

onlineState& online(Game& g) {
  if (!g.online) g.online = newRecord<onlineState>();
  return *g.online;
}

}  // namespace starmantle::game
