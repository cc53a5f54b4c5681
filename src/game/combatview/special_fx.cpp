// The special weapons' effects. Drawing comes with the combat screen; what
// runs here without one is what an effect owns beyond its pictures: the
// gyro destabilizer's phase-2 turns of its target, the sounds started even
// without a screen and the anti-missile rockets' damage numbers.
#include "game/combatview/special_fx.h"

#include <fmt/format.h>

#include "game/combat/geometry.h"
#include "game/combat/tactical.h"
#include "game/combatview/explode.h"
#include "game/combatview/volley.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "gfx/picture.h"

namespace starmantle::game {

std::pair<int, int> shipCenterDrawXY(Game& g, int rec) {
  const tship t = tsp(g, rec);
  const tactical& tc = tacticalOf(g);
  const int c = shipCenterOffsets(g, rec).first;
  return {t.u8(tsGridX) * 20 + c - tc.curX * 20, t.u8(tsGridY) * 20 + c - tc.curY * 20};
}

void drawGyroSpecialEffect(Game& g, int, int target) {
  // Phase 1 (the beam growing along the line) is drawing alone. Phase 2
  // spins the target a facing per step, screen or not.
  zelPlaySound(g, 11);
  const int steps = fxStep(g) == 2 ? 4 : 8;
  tship t = tsp(g, target);
  for (int step = 0; step < steps; ++step) t.set8(tsFacing, (t.u8(tsFacing) + 1) % 16);
}

void drawStasisBeam(Game&, int, int) {}

void drawBHGShot(Game&, int, int) {}

void drawStellarConverterShot(Game&, int, int) {}

void drawPlasmaWebShot(Game&, int, int) {}

void drawAntiMissileRockets(Game&, int, int, int, int) {}

void antiMissileHits(Game& g, int, int, int, int hitX, int hitY, int n) {
  zelPlaySound(g, 28);
  addDamageIndicatorForMissile(g, hitX + 8, hitY - 8, n);
  auto pic = cached(g, "CMBTSFX.LBX", 7);
  if (!pic) {
    logOnce(g, fmt::format("Anti_Missile_Hits_: {}", pic.error().message()));
    return;
  }
  for (int frame = 0; frame < (*pic)->Frames; ++frame) drawDamageMessageQueue(g);
}

}  // namespace starmantle::game
