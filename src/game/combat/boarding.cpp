// Boarding: raids, captures and the hand-over of a captured ship.
#include "game/combat/boarding.h"

#include "game/core/game.h"
#include "game/core/log.h"

namespace starmantle::game {

int boardingActionType(Game&, int, int) { return kBoardNone; }
void resolveAiBoarding(Game&, int, int, int) {}
captureOutcome resolveCapture(Game& g, int, int, int, int, int) {
  logOnce(g, "Resolve_Capture_ is not ported: the shuttles do nothing");
  return {};
}
raidOutcome resolveRaid(Game&, int, int, std::int16_t&) { return {}; }
std::pair<int, int> selectRaidInternal(Game&, int) { return {-1, -1}; }
void captureShip(Game&, int, int, int) {}
void crystalControl(Game&, int) {}
std::int16_t crewBoardingCombatBonus(Game&, int) { return 0; }
std::int16_t fleetSkillBonus(Game&, int, int) { return 0; }
std::array<groundForce, 2> getBoardingInfo(Game&, int, int, int, int, int, int) { return {}; }

}  // namespace starmantle::game
