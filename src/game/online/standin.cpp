// Stand-ins for the lobby's screens until the online front end is built.
#include "game/online/services.h"

namespace starmantle::game {

// Stand-in: no lobby to enter, so no game comes back.
Result<lobbyChoice> lobbyScreen(Game&) { return lobbyChoice{}; }
void playLobbyGame(Game&) {}
// Stand-in: no lobby game was played, so there is no lobby to go back to.
bool endLobbyGame(Game&) { return false; }
void continueLobbyGame(Game&, int) {}

}  // namespace starmantle::game
