#pragma once

// A record fires its weapon mounts at one target (a record or a missile
// salvo): beams and bombs here, missiles and fighters by launch, special
// weapons by their own rule. Also the fire at the defended planet and a
// ship's last defensive fire at a salvo about to strike it.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace starmantle::game {

struct Game;

// The shots of one mount as the fire rules collect them for the effects.
struct beamRec {
  std::int16_t weapon = 0;
  std::int16_t shots = 0;
  std::int16_t result = 0;
  std::int16_t pierced = 0;
  std::int16_t dmg = 0;
  std::int16_t abs = 0;
  std::int16_t mods = 0;
  bool reflected = false;
  std::int16_t reflDmg = 0;
  std::int16_t reflAbs = 0;
};
// The form the effects read.
struct beamRec16 {
  std::int16_t weapon = 0;
  std::int16_t shots = 0;
  std::int16_t result = 0;
  std::int16_t pierced = 0;
  std::int16_t dmg = 0;
  std::int16_t abs = 0;
  std::int16_t mods = 0;
  std::uint8_t refl = 0;
};
inline constexpr int kBeamRecs = 24;
using beamRecs = std::array<beamRec16, kBeamRecs>;

// Fires every mount of the shooter that may fire at the target, from its
// own corner. True when the last mount considered fired.
bool fireShip(Game& g, int shooter, int target, int tx, int ty, bool isMissile);
bool fireShipAt(Game& g, int shooter, int sx, int sy, int target, int tx, int ty, bool isMissile);
// Hands up to 24 shot records to the volley player, positions relative to
// the view.
void beamSFX(Game& g, int shooter, int sx, int sy, int target, int tx, int ty, bool isMissile,
             const std::vector<beamRec>& records);
void preWeaponSpecials(Game& g, int shooter, int target, bool isMissile);
// (toHit, damagePercent) of a beam at a range.
std::pair<std::int16_t, std::int16_t> beamWeaponModifiers(Game& g, int shooter, int range,
                                                          int effMods, int weapon);
// The shots of one beam mount's weapon: hit-result bits or-ed over them.
int fireBeamWeapon(Game& g, int shooter, int target, int weapon, int mountMods, bool isMissile,
                   std::int16_t& damage, std::int16_t& absorbed, std::int16_t& reflected);
// A hit on the planet (record 0); damage comes back as the damage done. 1
// when the planet has a planetary shield.
int applyDamageToPlanet(Game& g, std::int16_t& damage, int effMods, int weaponFlags);
void destroyColonyDefense(Game& g, int n);
std::int16_t fireBomb(Game& g, int shooter, int k);
// The ship's last fire at a salvo about to strike it, at pixel (px, py).
void finalFire(Game& g, int ship, int px, int py, int missile);

}  // namespace starmantle::game
