#pragma once

// The special weapons (mounts of weapon class 5) and the energy absorber:
// each has a rule of its own in place of the beam's to-hit and damage
// roll. fireSpecialWeapon dispatches one shot of a mount to the rule of
// its weapon number. The rules change the records alike whether the battle
// is shown or not; only what the rules call "when shown" (the spherical
// blasts of the sphere weapons, the gyro destabilizer's spin) depends on
// the battle being on screen.

namespace starmantle::game {

struct Game;

// Weapon numbers of the special weapons.
inline constexpr int kSphereWeapon44 = 44;
inline constexpr int kSphereWeapon36 = 36;
inline constexpr int kSphereWeapon13 = 13;
inline constexpr int kStasisField = 32;
inline constexpr int kAntiMissileRockets = 33;
inline constexpr int kGyroDestabilizer = 34;
inline constexpr int kPlasmaWeb = 35;
inline constexpr int kPlasmaWeb2 = 45;
inline constexpr int kBlackHoleGenerator = 37;
inline constexpr int kStellarConverter = 38;
inline constexpr int kTractorBeamWeapon = 39;

// One shot of the shooter's mount k at the target (a missile slot when
// isMissile).
void fireSpecialWeapon(Game& g, int shooter, int target, int k, bool isMissile);
// The shooter holds the target with its tractor beam; the target's speed
// is recomputed.
void tractorBeam(Game& g, int shooter, int target);
// The target is caught in a black hole for the turn.
void bhg(Game& g, int shooter, int target);
// Mount k's shots add to the target's web damage.
void plasmaWeb(Game& g, int shooter, int target, int k);
// The destabilizer's damage to the target's structure (and, when shown,
// its spin).
void gyroDestabilizer(Game& g, int shooter, int target, int shots);
// Mount k's rockets at the salvo in the slot, range away; (sx, sy) is the
// shooter's corner pixel.
void antiMissileRockets(Game& g, int shooter, int sx, int sy, int slot, int k, int range);
// The converter's shots hit all four shield arcs of the target.
void stellarConverter(Game& g, int shooter, int target, int shots);
// The energy absorber's discharge at the target; the charge is spent.
void energyAbsorberAttack(Game& g, int shooter, int target);
// Whether a sphere weapon fired by the record would hurt the enemy more
// than its own side.
bool safeToFireSphereWeapon(Game& g, int rec);

}  // namespace starmantle::game
