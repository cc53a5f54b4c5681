// The defended planet: record 0 from the attacked colony, its orbital
// station, the Artemis net and the tactical bombardment.
#include "game/combat/planet.h"

#include <cstdint>
#include <span>

#include "game/combat/services.h"
#include "game/core/game.h"
#include "game/core/log.h"

namespace starmantle::game {

Result<void> loadColonyDefense(Game& g, int) {
  logOnce(g, "Load_Colony_Defense_ is not ported yet");
  return {};
}
void loadTacticalColony(Game&, int) {}
void loadCombatSatelite(Game&, int) {}
bool applyTacticalArtemisNet(Game&) { return false; }

}  // namespace starmantle::game
