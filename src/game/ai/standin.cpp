// Stand-ins for the computer players not built yet, each doing the least
// its callers need. The area's issue deletes this file.
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/core/log.h"

namespace starmantle::game {

// Stand-in: the queue stays as it is, logged once.
void playerColonyAutobuild(Game& g, int) { logOnce(g, "Player_Colony_Autobuild_ is not ported"); }

}  // namespace starmantle::game
