// Stand-ins for diplomacy and races until that area is built, each doing
// the least its callers need. The area's issue deletes this file.
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/diplomacy/services.h"
#include "game/turn/services.h"

namespace starmantle::game {

// Stand-in: the council's turn step is logged as not built.
void checkForCouncilMeetingStep(Game& g) { stepNotPorted(g, "Check_For_Council_Meeting_"); }

}  // namespace starmantle::game
