// Human input on the combat screen.
#include "game/combatview/input.h"

namespace starmantle::game {

std::int16_t combatScreenPass(Game&, int) { return 0; }
std::int16_t combatHumanPass(Game&, int) { return 0; }
std::int16_t combatGridClick(Game&) { return 0; }
void combatMessage(Game&, int) {}
bool shipDoneCheck(Game&) { return false; }
void setCurShipTo(Game&, int) {}
Result<void> drawSuperFastScreen(Game&) { return {}; }
Result<void> moveOptionsBackground(Game&) { return {}; }
Result<void> displayCombatViewShip(Game&, int) { return {}; }
bool tacActionValid(Game&, int, int, int, int) { return true; }

}  // namespace starmantle::game
