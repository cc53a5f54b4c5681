// Stand-ins for the computer players not built yet, each doing the least
// its callers need. The area's issue deletes this file.
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/turn/services.h"

namespace starmantle::game {

}  // namespace starmantle::game
