#include "game/netgame/battle_driver.h"

#include "game/core/game.h"
#include "game/core/state.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "save/file.h"

namespace starmantle::game {

void doNetCombatUpdate(Game& g) { net(g).netState() = kNetBattleLast; }
void netStartBattle(Game&, int, int) {}
void doNonhumanAttackAgainstHuman(Game&, int) {}
bool someStarPlayerIsBusy(Game&, int) { return false; }
void gnnReportsCombat(Game&, int, int) {}
std::string playerNameOf(Game& g, int side) {
  if (side >= 0 && side < 8) return save::CString(g.state->player(side).RaceName);
  return {};
}

}  // namespace starmantle::game
