// The end-of-combat message of a strategic battle.
#include "game/combatview/endmsg.h"

#include "game/core/game.h"

namespace starmantle::game {

std::string combatSideName(Game&, int) { return {}; }
std::string nonPlayerName(Game&, int) { return {}; }

}  // namespace starmantle::game
