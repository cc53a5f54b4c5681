// Stand-ins for the online front end and its services until that area is
// built, each doing the least its callers need. The area's issue deletes
// this file.
#include "game/core/game.h"
#include "game/online/services.h"

namespace starmantle::game {

// Stand-in: there are no lobby games yet, so no link to keep.
void saveLobbyLink(Game&, int) {}
// Stand-in: no update check runs and no update is ever found.
void startUpdateCheck(Game&, bool) {}
Result<bool> offerUpdate(Game&) { return false; }
// Stand-in: crash reports are not written, so none is ever pending.
void crashWrite(Game&) {}
Result<bool> offerCrashReport(Game&) { return false; }
// Stand-in: there is no announcement line to draw.
Result<void> drawAnnouncement(Game&) { return {}; }

}  // namespace starmantle::game
