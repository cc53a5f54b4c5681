// Stand-ins for fleets and leaders until that area is built, each doing
// the least its callers need. The area's issue deletes this file.
#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/text_tables.h"
#include "game/fleet/services.h"

namespace starmantle::game {

// Stand-in: the leader's popup is logged; the popup under it goes on.
Result<void> officerGainsLevelPopup(Game& g, int star, int leader) {
  Logf(g, "Officer_Gains_Level_Popup_ (leader {} at star {}) is not ported", leader, star);
  return {};
}

Result<void> addOfficerGainsLevelFields(Game& g) {
  auto f = engine::AddHiddenField(*g.e, 0, 0, 639, 479, eStr(g, 12), -1);
  if (!f) return fail(f.error());
  return {};
}

// Stand-in: the leaders screen is not here; it opens on no star.
int starIDForOfficersScreen(Game&) { return -1; }

}  // namespace starmantle::game
