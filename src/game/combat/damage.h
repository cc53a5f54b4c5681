#pragma once

// Hits on the battle's records: one hit through the specials, the struck
// shield arc, the armour and the internal systems; the removal of a dead
// record; and the spherical blasts of exploding ships and sphere weapons.

#include <cstdint>
#include <utility>
#include <vector>

namespace starmantle::game {

struct Game;

// Hit-result bits of a hit.
inline constexpr int kHitShields = 1;  // met working shields and was not wholly stopped
inline constexpr int kHitPierced = 2;  // damage went on past the shields

// Internal target kinds.
enum internalKind : int {
  internalNone = -1,
  internalStructure = 0,
  internalShield = 2,
  internalMount = 3,
  internalDrive = 5,
  internalArmour = 7,
  internalComputer = 8,
  internalSpecial = 9,
};

// One hit on record rec on a shield arc. damage comes back as the damage
// done, absorbed as what the arc absorbed. doubled and bypass are the
// shooter's specials 32 and 1; driveOnly sends every internal hit to the
// drive.
int applyShipDamage(Game& g, int rec, std::int16_t& damage, std::int16_t& absorbed, int arc,
                    int effMods, int weaponFlags, bool doubled, bool bypass, bool driveOnly);
// The internal target of the next part of a hit: (kind, index).
std::pair<int, int> selectInternal(Game& g, int rec, bool bypass, bool weaponFlag8, bool skipArmour,
                                   bool driveOnly);
// Damage to one internal target; d comes back as what is left over.
void applyInternalDamage(Game& g, int rec, std::int16_t& d, int kind, int index, bool crewLoss);
void killCrew(Game& g, int rec, int n);
// Takes a dead record out of the battle at its corner pixel (x, y).
void destroyShip(Game& g, int rec, int x, int y, int kind);
// One record reached by a spherical blast.
struct sphereHit {
  std::int16_t j = 0;
  std::int16_t ring = 0;
  std::int32_t d2 = 0;
};
// A spherical blast centred on record src: kinds 0..2 the sphere weapons
// 44, 36 and 13 (amount their shots), 3 and 4 an exploding ship (amount
// its damage).
void doSphericalSFX(Game& g, int src, int x, int y, int kind, int amount);
std::int16_t damageFromShipExploding(Game& g, int rec);

// Missiles aimed at the record look for another target; the stasis, black
// hole and tractor holds it keeps on others end.
void retargetMissilesAimedAt(Game& g, int rec);
void removeContinuingEffectSpecials(Game& g, int rec);
// Frees the record from stasis; it fires no more this turn.
void removeStasisBeam(Game& g, int rec);

}  // namespace starmantle::game
