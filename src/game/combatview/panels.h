#pragma once

// The lower strip of the combat screen: the current ship's status picture
// with its shield glow, damage bars and crew level, the weapon and special
// lists, the hovered ship's or salvo's panel, the internal systems, the
// option lights, the button pictures, the radar map and, in the battle
// view, the shield-arc dividers. They only draw; no battle state changes.

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "game/combatview/services.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

Result<void> drawPlanetStatus(Game& g, int x, int y);
Result<void> drawGreyDamageBars(Game& g, int x, int y, int n);
Result<void> drawCrewLevelStars(Game& g, int n, int x, int y);
Result<void> drawInternalsDisplay(Game& g, int x, int y);
Result<std::string> weaponName(Game& g, int weapon, bool plural);
// One weapon line of the current ship: the shot count and the name as
// printed, the state (0 ready, 1 the target is in reach, 2 held back for
// one shot (mountOn 0), 3 switched off) and whether the mount cannot fire
// now (drawn grey).
struct weaponLine {
  std::string count, name;
  int state = 0;
  bool unusable = false;
};
Result<weaponLine> weaponStatusLine(Game& g, int k, std::int16_t target, std::int16_t missile);
// The current ship's mounts judged against a target record or a missile
// slot (-1 for none).
Result<void> drawWeaponStatusDisplay(Game& g, std::int16_t target, std::int16_t missile);
Result<void> drawSpecialStatusDisplay(Game& g);
Result<void> drawMissileStatus(Game& g, int x, int y, int slot);
// One radar mark of kind 2..5 with colours base + brighten + pattern.
void drawBlip(Game& g, int kind, int x, int y, int base, int brighten);
void drawReducedCombatMap(Game& g);
void drawReducedMapBox(Game& g);
Result<void> drawRadarCurrentShip(Game& g);
Result<void> drawShieldArcs(Game& g);
Result<void> drawOptionPanelLights(Game& g);
// A picture at a frame held between 0 and its last; nothing without one.
Result<void> drawPictureFrame(Game& g, const std::shared_ptr<gfx::Picture>& pic, std::int64_t x,
                              std::int64_t y, int frame);
Result<void> drawFakeCombatButtons(Game& g);

}  // namespace starmantle::game
