// The special weapons' effects.
#include "game/combatview/special_fx.h"

#include "game/core/game.h"

namespace starmantle::game {

std::pair<int, int> shipCenterDrawXY(Game&, int) { return {0, 0}; }
void drawGyroSpecialEffect(Game&, int, int) {}
void drawStasisBeam(Game&, int, int) {}
void drawBHGShot(Game&, int, int) {}
void drawStellarConverterShot(Game&, int, int) {}
void drawPlasmaWebShot(Game&, int, int) {}
void drawAntiMissileRockets(Game&, int, int, int, int) {}
void antiMissileHits(Game&, int, int, int, int, int, int) {}

}  // namespace starmantle::game
