// Stand-ins for the combat routines of later work, each doing the least
// the battles need and saying so once. Each piece of work deletes its
// stand-ins here; the last deletes the file.
#include <cstdlib>

#include "game/combat/damage.h"
#include "game/combat/geometry.h"
#include "game/combat/record.h"
#include "game/combat/services.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"

namespace starmantle::game {

// Stand-in: the popup is not built; the colony is left alone.
Result<int> colonySelectionPopup(Game& g, const std::array<groundForce, 2>&, std::uint32_t, int,
                                 int, bool) {
  logOnce(g, "Colony_Selection_Popup_ is not ported: the colony is left alone");
  return -1;
}

// Stand-in: the popup is not built; nothing follows the bombing.
Result<int> colonyBombingPopup(Game& g, bombHits&, const std::array<groundForce, 2>&, std::uint32_t,
                               int, int, bool) {
  logOnce(g, "Colony_Bombing_Popup_ is not ported: nothing follows");
  return -1;
}

// Stand-in: the replay is not built; nothing is shown and the random state
// is untouched.
Result<void> groundBattleReplay(Game& g, const combatResult&, int) {
  logOnce(g, "Ground_Battle_Replay_ is not ported: nothing is shown");
  return {};
}

}  // namespace starmantle::game
