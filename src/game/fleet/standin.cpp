// Stand-ins for fleets and leaders until that area is built, each doing
// the least its callers need. The area's issue deletes this file.
#include "game/fleet/services.h"

namespace starmantle::game {

// Stand-in: the leaders screen is not here; it opens on no star.
int starIDForOfficersScreen(Game&) { return -1; }

}  // namespace starmantle::game
