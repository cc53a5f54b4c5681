/*
 * Forwards to more general calls with fixed arguments, and picks one of two colour sets by a
 * linear search of a queue.
 */
#include "game/core/callbacks.h"

#include <algorithm>

#include "game/colony/buildq_state.h"
#include "game/colony/services.h"
#include "game/core/game.h"
#include "game/design/services.h"

namespace starmantle::game {

Result<std::string> rulText(Game& g, int n) { return rulTextMax(g, n, 80); }

std::uint32_t bqQueueColor(const std::array<std::int16_t, 7>& queue, int code) {
  return std::ranges::find(queue, code) != queue.end() ? kQueuedColours : kUnqueuedColours;
}

std::uint32_t bqQueueColor(Game& g, int code) {
  // Without a bq, a default-constructed queue state is searched instead, so a null pointer is not
  // followed.
  return bqQueueColor(g.bq ? g.bq->cur : buildQueueState{}.cur, code);
}

Result<void> drawColonyInfoMorale(Game& g) {
  return drawInfoMoraleBoth(g, g.colonyHandle, 310, 33, 510, false);
}

}  // namespace starmantle::game
