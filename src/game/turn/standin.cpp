// Stand-ins for the turn rules not built yet, each doing the
// least its callers need. The area's issue deletes this file.
#include "game/turn/services.h"

namespace starmantle::game {

// Stand-ins: the turn steps not built yet are logged each turn. Each
// phase that is built deletes its line here.
void moveSettlers(Game& g) { stepNotPorted(g, "Move_Settlers_"); }

}  // namespace starmantle::game
