// The combat screen's view moves and inputs.
#include "game/combatview/fields.h"

namespace starmantle::game {

Result<void> snapCenterCombatScreen(Game&, int, int) { return {}; }
Result<void> scrollCombatScreen(Game&) { return {}; }
Result<void> scrollDrawCombatScreen(Game&) { return {}; }
Result<void> addTacticalCombatFields(Game&) { return {}; }
Result<void> addMissileFields(Game&) { return {}; }
void setCombatHelpFields(Game&) {}
void assignMouseImages(Game&) {}
viewPlace centredView(const viewPlace& from, int, int) { return from; }
viewPlace scrolledView(const viewPlace& from, int, int, int) { return from; }
int scrollStep(int) { return 1; }

}  // namespace starmantle::game
