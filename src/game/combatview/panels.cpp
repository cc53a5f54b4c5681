// The combat screen's status panels and radar map.
#include "game/combatview/panels.h"

namespace starmantle::game {

int combatScreenScanned(Game&) { return -1; }
Result<void> drawShipStatus(Game&, std::int64_t, std::int64_t, int) { return {}; }
Result<void> drawPlanetStatus(Game&, int, int) { return {}; }
Result<void> drawGreyDamageBars(Game&, int, int, int) { return {}; }
Result<void> drawCrewLevelStars(Game&, int, int, int) { return {}; }
Result<void> drawInternalsDisplay(Game&, int, int) { return {}; }
Result<std::string> weaponName(Game&, int, bool) { return std::string(); }
Result<void> drawWeaponStatusDisplay(Game&, std::int16_t, std::int16_t) { return {}; }
Result<void> drawSpecialStatusDisplay(Game&) { return {}; }
Result<void> drawMissileStatus(Game&, int, int, int) { return {}; }
void drawBlip(Game&, int, int, int, int, int) {}
void drawReducedCombatMap(Game&) {}
void drawReducedMapBox(Game&) {}
Result<void> drawRadarCurrentShip(Game&) { return {}; }
Result<void> drawShieldArcs(Game&) { return {}; }
Result<void> drawOptionPanelLights(Game&) { return {}; }
Result<void> drawFakeCombatButtons(Game&) { return {}; }

}  // namespace starmantle::game
