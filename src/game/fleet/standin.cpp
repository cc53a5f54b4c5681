// Stand-ins for fleets and leaders until that area is built, each doing
// the least its callers need. The area's issue deletes this file.
#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/fleet/officer_popups.h"
#include "game/fleet/services.h"
#include "game/turn/tech.h"

namespace starmantle::game {

// Stand-in: the leader's popup is logged; the popup under it goes on.
Result<void> officerGainsLevelPopup(Game& g, int star, int leader) {
  Logf(g, "Officer_Gains_Level_Popup_ (leader {} at star {}) is not ported", leader, star);
  return {};
}

// Stand-in: the offer is logged and the leader not hired.
Result<bool> randomNewOfficerPopup(Game& g, int player, int leader) {
  Logf(g, "Random_New_Officer_Popup_ (leader {} for player {}) is not ported", leader, player);
  return false;
}

Result<void> addOfficerGainsLevelFields(Game& g) {
  auto f = engine::AddHiddenField(*g.e, 0, 0, 639, 479, eStr(g, 12), -1);
  if (!f) return fail(f.error());
  return {};
}

// Stand-in: the leaders screen is not here; it opens on no star.
int starIDForOfficersScreen(Game&) { return -1; }

}  // namespace starmantle::game
