// Boarding on the combat screen: the order's checks, the popup and the
// raid and capture reports.
#include "game/combatview/board_popup.h"

#include "game/combat/boarding.h"
#include "game/combatview/services.h"
#include "game/core/game.h"
#include "game/core/log.h"

namespace starmantle::game {

void initiateBoardingAction(Game& g, int, int) {
  logOnce(g, "Initiate_Boarding_Action_ is not ported: the boarding click is ignored");
}

std::int16_t initBoardingAction(Game&, int, std::int16_t& sent) {
  sent = 0;
  return 0;
}

std::int16_t boardPopup(Game&, std::int16_t, std::int16_t max, const std::string&,
                        std::int16_t& result) {
  result = max;
  return 0;
}

Result<void> drawBoardPopup(Game&) { return {}; }

void combatReportBox(Game&, const std::string&, const std::string&, bool) {}

std::int16_t combatShipSpecialID(Game&, int, int) { return -1; }

void raidReport(Game&, const raidOutcome&) {}
void captureReport(Game&, const captureOutcome&) {}

}  // namespace starmantle::game
