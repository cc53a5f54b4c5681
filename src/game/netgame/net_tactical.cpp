#include "game/netgame/net_tactical.h"

#include <fmt/format.h>

#include "game/core/game.h"
#include "game/core/log.h"
#include "game/netgame/services.h"

namespace starmantle::game {

void tacticalNetSetup(Game&) {}
void tacticalNetStart(Game&) {}
void tacticalNetTurnEnd(Game&, int) {}
void nextShipNet(Game&) {}
bool tacRemote(Game&) { return false; }
void tacSend(Game&, int, int, int, int) {}
void sendTacticalCombatMessage(Game&, int, int, int, int, int) {}
int tacOpponent(Game&) { return 0; }
std::int16_t performTacticalAction(Game&, int, int, int, int) { return 0; }
int netTacticalReplay(Game& g, int) {
  logOnce(g, "Net_Tactical_Replay_ is not ported: the side's turn ends");
  return 1;
}
void waitUntilNetOpponentFinished(Game&, int) {}
void tacticalCombatReceiveMessage(Game& g, int, std::uint16_t, int number, ByteSpan) {
  logOnce(g, fmt::format("netgame: tactical combat message {} is not ported", number));
}

}  // namespace starmantle::game
