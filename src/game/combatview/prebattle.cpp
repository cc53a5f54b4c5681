// The pre-battle popups on the galaxy map.
#include "game/combatview/prebattle.h"

#include "game/core/game.h"

namespace starmantle::game {

Result<std::string> combfindString(Game&, std::uint32_t) { return std::string(); }
Result<void> addDefenseSelectionFields(Game&) { return {}; }
Result<void> drawDefenseSelectionPopup(Game&) { return {}; }
Result<void> resetDefenseSelection(Game&) { return {}; }
Result<int> checkDefenseSelection(Game&, std::int64_t, std::int64_t, bool& done) {
  done = false;
  return -1;
}

}  // namespace starmantle::game
