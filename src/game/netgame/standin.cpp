// Stand-ins for the network game until that area is built: there are no
// network games yet. The area's issue deletes this file.
#include "game/core/game.h"
#include "game/netgame/services.h"

namespace starmantle::game {

Result<void> sendDropOutInfo(Game&, int, int) { return {}; }
void netUninit(Game&) {}

}  // namespace starmantle::game
