// The battle view's drawing.
#include "game/combatview/draw.h"

#include "game/core/game.h"

namespace starmantle::game {

Result<picturePtr> combatCached(Game&, int) { return picturePtr(); }
Result<void> drawCached(Game&, std::int64_t, std::int64_t, int) { return {}; }
bool shipControlledByComputer(Game&, int) { return true; }
bool shipOnScreen(Game&, int) { return false; }
bool shipCompletelyOnScreen(Game&, int) { return false; }
bool missileInView(Game&, int) { return false; }
int shipExtent(Game&, int) { return 0; }
std::pair<int, int> getDrawShipOffsets(Game&, int) { return {0, 0}; }
facingFrame facingToFrame(int) { return {}; }
Result<void> shipFrameBitmaps(Game&, const gfx::Picture&, int, int, int, bool) { return {}; }
int shipAnimationStep(Game&, int) { return 0; }
Result<void> drawShip(Game&, int, std::int64_t, std::int64_t) { return {}; }
Result<void> drawShipToBitmap(Game&, int, int, int) { return {}; }
void drawLegalBoxes(Game&) {}
Result<void> fullDrawCombatScreen(Game&) { return {}; }
Result<void> refreshCombatScreenFull(Game&) { return {}; }
Result<void> drawMainCombatScreen(Game&) { return {}; }
Result<void> drawHoverStatus(Game&, int, int, std::int64_t, bool) { return {}; }
Result<void> clearHoverStatus(Game&, bool) { return {}; }
Result<void> clearHoverPanel(Game&, bool) { return {}; }
std::string combatShipName(Game&, int) { return {}; }
Result<void> drawMissiles(Game&) { return {}; }
Result<void> drawMissile(Game&, int, std::int64_t, std::int64_t, bool) { return {}; }
int pictureCount(Game&, int) { return 1; }
missileOffsets missileCoords(Game&, int, int, bool) { return {}; }
int missileKind(int) { return 0; }

}  // namespace starmantle::game
