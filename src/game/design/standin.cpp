// Stand-ins for ship design and research until that area is built, each
// doing the least its callers need. The area's issue deletes this file.
#include <fmt/format.h>

#include <algorithm>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/research.h"
#include "game/design/services.h"

namespace starmantle::game {

// Stand-in: the captured technology is granted but not shown.
Result<void> showOffCapturedTech(Game& g, std::span<const std::int16_t>, int, int) {
  logOnce(g, "Show_Off_Captured_Tech_ is not ported: nothing is shown");
  return {};
}

// Stand-in: the research selection and the science room never show yet.
std::optional<std::vector<researchChoiceEntry>> researchChoiceShowing(Game&) {
  return std::nullopt;
}
bool scienceRoomShowing(Game&) { return false; }

// Stand-ins: the research screens are logged and change nothing.
Result<void> techSelect(Game& g) {
  Logf(g, "Tech_Select_ is not ported");
  return {};
}
Result<void> showOffStolenTech(Game& g, int app, int robbed) {
  Logf(g, "Show_Off_Stolen_Tech_ (application {} of player {}) is not ported", app, robbed);
  return {};
}

// Stand-in: the ship view comes with the design area.
Result<void> detailedViewShipRec(Game& g, int ship) {
  Logf(g, "ship view of ship {} is not ported", ship);
  return {};
}

}  // namespace starmantle::game
