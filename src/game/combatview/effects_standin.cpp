// Stand-ins for the combat screen's effects of later work, each drawing
// nothing and saying so once. The effects' work deletes this file.
#include "game/combatview/effects_standin.h"

#include "game/core/game.h"
#include "game/core/log.h"

namespace starmantle::game {

// Stand-in: no beam pictures are loaded; the beams draw nothing.
Result<void> loadCombatBeamStuff(Game& g) {
  logOnce(g, "Load_Combat_Beam_Stuff_ is not ported: beams draw nothing");
  return {};
}

// Stand-in: the darkening table stays zero.
void createShipDarkenMap(Game& g) {
  logOnce(g, "Create_Ship_Darken_Map_ is not ported: cloaked ships are not darkened");
}

// Stand-in: the bitmap is left as it is.
void plasmaDarken(Game& g, gfx::Picture&, int, int) {
  logOnce(g, "Plasma_Darken_ is not ported: the ship is drawn undarkened");
}

// Stand-ins: the lasting device effects draw nothing.
void drawEnergyAbsorber(Game& g, int, int, int) {
  logOnce(g, "Draw_Energy_Absorber_ is not ported: nothing is drawn");
}
void drawBHG(Game& g, int, int, int) { logOnce(g, "Draw_BHG_ is not ported: nothing is drawn"); }
void drawStasisBall(Game& g, int, int, int, int) {
  logOnce(g, "Draw_Stasis_Ball_ is not ported: nothing is drawn");
}
void drawPlasmaWeb(Game& g, int, int, int) {
  logOnce(g, "Draw_Plasma_Web_ is not ported: nothing is drawn");
}

// Stand-in: fighters are not drawn.
void drawFighter(Game& g, int, int, int, bool) {
  logOnce(g, "Draw_Fighter_ is not ported: fighters are not drawn");
}

// Stand-in: the held record's tractor beam is not drawn.
void drawContinuingTractor(Game& g, int) {
  logOnce(g, "Draw_Continuing_Tractor_ is not ported: nothing is drawn");
}

}  // namespace starmantle::game
