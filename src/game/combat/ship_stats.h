#pragma once

// Small figures of a battle record that movement, fire and damage share.

#include <cstdint>
#include <utility>

#include "base/bytes.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/design/equipment.h"

namespace starmantle::game {

// The field of a weapon's row at a wpnU8/wpnI16 offset as the kept weapon
// table serves it, else null: the common case of the reads below, which
// combat makes for every mount it looks at.
inline const std::uint8_t* keptCombatWeaponField(Game& g, int weapon, int offset) {
  if (weapon < 0 || weapon >= kWeaponsTable.records || offset < 8 || offset > 34) return nullptr;
  const std::uint8_t* k = g.exe->kepts(kWeaponsTable.address, tableBytes(kWeaponsTable));
  return k == nullptr ? nullptr
                      : k + kWeaponsTable.size * static_cast<unsigned>(weapon) + (offset - 8);
}
// The same fields read through the image; a weapon number outside the
// table (a corrupt record) reads 0, logged once.
std::uint8_t combatWeaponU8Read(Game& g, int weapon, int offset);
std::int16_t combatWeaponI16Read(Game& g, int weapon, int offset);

// A byte and a 16-bit value of a weapon's row of the classic weapon table;
// a weapon number outside the table (a corrupt record) reads 0, logged
// once.
inline std::uint8_t combatWeaponU8(Game& g, int weapon, int offset) {
  if (const std::uint8_t* f = keptCombatWeaponField(g, weapon, offset)) return *f;
  return combatWeaponU8Read(g, weapon, offset);
}
inline std::int16_t combatWeaponI16(Game& g, int weapon, int offset) {
  if (const std::uint8_t* f = keptCombatWeaponField(g, weapon, offset))
    return static_cast<std::int16_t>(base::loadU16(f));
  return combatWeaponI16Read(g, weapon, offset);
}
// One draw 1..n of the game's random source.
int combatDraw(Game& g, int n);
// Whether the battle's effects are shown: a tactical battle, not at fast
// resolution.
bool effectsShown(Game& g);
// 100 plus the side's fleet ordnance bonus; 100 for a side past the table.
int sideOrdnance(Game& g, int side);
// The value of the side's best armour (classic armour table).
int bestArmourValue(Game& g, int side);
// A record's centre in battle-field pixels.
std::pair<int, int> recordCentre(Game& g, int rec);
// The damage a shield class stops per hit.
std::int16_t shieldStr(Game& g, int shieldClass);
// Internal hit points now and undamaged, the drive counting half.
std::int16_t totalInternalSpace(Game& g, int rec);
std::int16_t maxTotalInternalSpace(Game& g, int rec);
// Whether mount k is selected to fire.
bool weaponIsOn(Game& g, int rec, int k);
// The movement points of the record for this turn.
std::int16_t calcCurrentSpeed(Game& g, int rec);

}  // namespace starmantle::game
