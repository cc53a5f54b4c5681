#include "game/netgame/battle_phase.h"

#include "game/combat/services.h"
#include "game/core/game.h"

namespace starmantle::game {

void waitChunks(Game&) {}
std::int8_t netDo1Combat(Game& g, int star, int attacker, int targetSide, int targetPlanet,
                         combatResult* result, int) {
  return do1Combat(g, star, attacker, targetSide, targetPlanet, result, false);
}
Result<void> strategicResultsPopup(Game&, ByteSpan) { return {}; }
Result<void> bombResultsPopups(Game&, ByteSpan) { return {}; }

}  // namespace starmantle::game
