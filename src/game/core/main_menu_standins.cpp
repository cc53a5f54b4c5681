// Stand-ins for the services that the main menu calls in areas still to
// come, each doing the least the menu needs.
#include "game/core/game.h"
#include "game/core/main_menu.h"

namespace starmantle::game {

// Stand-in until the self-update is built: no update is ever found.
Result<bool> offerUpdate(Game&) { return false; }

// Stand-in until crash reports are built: no report is ever pending.
Result<bool> offerCrashReport(Game&) { return false; }

// Stand-in until the announcement feed is built: there is no line to draw.
Result<void> drawAnnouncement(Game&) { return {}; }

}  // namespace starmantle::game
