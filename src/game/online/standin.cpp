// Stand-ins for the lobby client until it is built, each doing the least
// the online services need. The lobby client's issue deletes this file.
#include "game/core/game.h"
#include "game/online/services.h"

namespace starmantle::game {

// Stand-in: there are no lobby games yet, so no link to keep.
void saveLobbyLink(Game&, int) {}

// Stand-in: there is no lobby connection yet, so a report cannot go; the
// offer keeps it for a later start.
Result<void> sendCrashReport(const std::filesystem::path&, const crash::CrashReport&) {
  return fail("lobby: the online lobby is not available in this version");
}

}  // namespace starmantle::game
