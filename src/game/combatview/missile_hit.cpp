// A missile salvo's strike on the screen.
#include "game/combatview/missile_hit.h"

#include "game/combat/geometry.h"
#include "game/combat/tactical.h"
#include "game/combatview/anim.h"
#include "game/combatview/draw.h"
#include "game/combatview/explode.h"
#include "game/combatview/fields.h"
#include "game/combatview/shield_hits.h"
#include "game/combatview/volley.h"
#include "game/core/game.h"

namespace starmantle::game {

int strikeShieldSize(Game& g, int rec) {
  if (rec == 0) return planetShieldSize(g);
  return shipSizeToShieldSize(tspAny(g, rec).u8(tsSize));
}

void missileHitView(Game& g, int rec, bool isMissile, int damage, int absorbed, int direction,
                    int x, int y) {
  if (damage + absorbed < 1 || isMissile || !combatDrawing(g)) return;
  if (const auto& hook = tacticalOf(g).phaseMark) hook("missile strike shown");
  if (!shipCompletelyOnScreen(g, rec)) {
    const tship t = tspAny(g, rec);
    fxMust(snapCenterCombatScreen(g, t.u8(tsGridX), t.u8(tsGridY)));
  }
  const tactical& tc = tacticalOf(g);
  // Turns battle pixels into view pixels at 20 to a cell. The view's corner is read only now
  // because the snap above may have moved it: x 1210 with curX 50 gives 210.
  const int vx = x - 20 * tc.curX, vy = y - 20 * tc.curY;
  const int c = shipCenterOffsets(g, rec).first;
  // The number is placed from the ship's corner, so the centre offset is taken off the hit point
  // on both axes.
  addDamageIndicatorForShip(g, vx - c, vy - c, rec, true, damage, absorbed);
  if (absorbed > 0)
    drawShieldHitOnceThrough(g, rec, direction, x, y);
  else
    drawDamageNumbersAtTarget(g, rec, vx, vy);
}

void drawShieldHitOnceThrough(Game& g, int rec, int direction, int x, int y) {
  if (!combatDrawing(g)) return;
  const tactical& tc = tacticalOf(g);
  const int vx = x - 20 * tc.curX, vy = y - 20 * tc.curY;
  const int d = shieldDiameter(g, strikeShieldSize(g, rec));
  beamState& bs = beamOf(g);
  bs.shieldHitNow = true;
  // The test stands at the end because one frame must run with shieldHitNow set to start the
  // flash; later frames carry it on. The loop waits for flash and numbers alike, as either may
  // last longer.
  do {
    fxBeginFrame(g);
    fxMust(drawMainCombatScreen(g));
    drawLeftOutTarget(g, rec, vx, vy);
    adjustShieldDisplayStatus(g);
    fxMust(drawShieldHit(g, vx - d / 2, vy - d / 2, rec, false, false, direction, bs.fCtr));
    bs.shieldHitNow = false;
    drawDamageMessageQueue(g);
    fxEndFrame(g);
  } while (bs.shieldDisplay != 0 || bs.nMsgs != 0);
}

}  // namespace starmantle::game
