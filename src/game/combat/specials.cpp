// The special weapons and the energy absorber.
#include "game/combat/specials.h"

#include "game/core/game.h"
#include "game/core/log.h"

namespace starmantle::game {

void fireSpecialWeapon(Game& g, int, int, int, bool) {
  logOnce(g, "Fire_Special_Weapon_ is not ported: the special weapon does nothing");
}
void tractorBeam(Game&, int, int) {}
void bhg(Game&, int, int) {}
void plasmaWeb(Game&, int, int, int) {}
void gyroDestabilizer(Game&, int, int, int) {}
void antiMissileRockets(Game&, int, int, int, int, int, int) {}
void stellarConverter(Game&, int, int, int) {}
void energyAbsorberAttack(Game& g, int, int) {
  logOnce(g, "Energy_Absorber_Attack_ is not ported: the charge is kept");
}
bool safeToFireSphereWeapon(Game& g, int) {
  logOnce(g, "Safe_To_Fire_Sphere_Weapon_ is not ported: not safe");
  return false;
}

}  // namespace starmantle::game
