// Stand-ins for the combat rules until that area is built, each doing the
// least its callers need. The area's issue deletes this file.
#include "game/combat/services.h"
#include "game/turn/services.h"

namespace starmantle::game {

// Stand-in: no battle is fought; the step is logged as not built.
void searchForBattles(Game& g) { stepNotPorted(g, "Search_For_Battles_"); }

}  // namespace starmantle::game
