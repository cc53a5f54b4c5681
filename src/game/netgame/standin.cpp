// Stand-ins for the network game until that area is built: there are no
// network games yet. The area's issue deletes this file.
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/netgame/services.h"
#include "game/online/record.h"
#include "game/turn/turn_move.h"

namespace starmantle::game {

Result<void> sendDropOutInfo(Game&, int, int) { return {}; }
void netUninit(Game&) {}
// Stand-in: the hot-seat views come with hot-seat games.
void saveHotseatMapInfo(Game&) {}
// Stand-in: the notice is queued and logged; the main screen that shows
// the queue comes with network games.
void netNotice(Game& g, const std::string& text) {
  online(g).netNotices.push_back(text);
  Log(g, text);
}

// Stand-in: without network games the change is applied at once.
void feskEventMonsterUpdate(Game& g, int kind, int star, int player) {
  eventMonsterUpdate(*g.state, kind, star, player);
}
// Stand-in: without the network state block nobody has ended the turn.
bool netPlayerDone(Game&, int) { return false; }

}  // namespace starmantle::game
