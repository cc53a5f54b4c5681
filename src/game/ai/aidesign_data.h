#pragma once

// The designer's reads of the classic weapon, device and application
// tables. An index outside a table is logged once and reads the table's
// first record, as an unset slot would.

#include <cstdint>

#include "base/bytes.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/design/equipment.h"
#include "game/turn/tech.h"
#include "game/turn/tech_designs.h"

namespace starmantle::game {

std::uint32_t weaponAt(Game& g, int weapon);
std::uint32_t deviceAt(Game& g, int device);

inline int weaponApp(Game& g, int w) { return g.exe->i16(weaponAt(g, w)); }
inline int weaponKind(Game& g, int w) { return g.exe->u8(weaponAt(g, w) + 2); }
inline int weaponBaseSpace(Game& g, int w) { return g.exe->i16(weaponAt(g, w) + 4); }
inline int weaponFlagA(Game& g, int w) { return g.exe->u8(weaponAt(g, w) + 8); }
inline int weaponFlagB(Game& g, int w) { return g.exe->u8(weaponAt(g, w) + 9); }
inline int weaponDamage(Game& g, int w) { return g.exe->i16(weaponAt(g, w) + 12); }
inline std::uint16_t weaponAllowed(Game& g, int w) { return g.exe->u16(weaponAt(g, w) + 16); }
inline int deviceApp(Game& g, int n) { return g.exe->i16(deviceAt(g, n)); }
inline int deviceSpace(Game& g, int n, int size) {
  return g.exe->i16(deviceAt(g, n) + 2 + 2 * static_cast<std::uint32_t>(size));
}
// The weapon records read whole once (they start two bytes before the
// designer's weapon fields), for weapons 0..45: the designer's loops read
// them field by field.
class weaponRecords {
 public:
  explicit weaponRecords(Game& g)
      : t_(g.exe->table(kWeaponsTable.address,
                        28 * static_cast<std::size_t>(kWeaponsTable.records))) {}
  int app(int w) const { return i16(w, 0); }
  int kind(int w) const { return rec(w)[2]; }
  int flagA(int w) const { return rec(w)[8]; }
  int flagB(int w) const { return rec(w)[9]; }
  int baseSpace(int w) const { return i16(w, 4); }
  int damage(int w) const { return i16(w, 12); }
  std::uint16_t allowed(int w) const { return base::loadU16(rec(w) + 16); }

 private:
  const std::uint8_t* rec(int w) const { return t_.data() + 28 * static_cast<std::size_t>(w) + 2; }
  int i16(int w, int offset) const {
    return static_cast<std::int16_t>(base::loadU16(rec(w) + offset));
  }
  std::span<std::uint8_t> t_;
};

// The miniaturisation level that modification record n needs.
inline int modLevelNeeded(Game& g, int n) {
  return g.exe->u8(kWeaponModTable + 15 * static_cast<std::uint32_t>(n) + 9);
}

// miniaturizationLevel, techLevel and miniaturizationCategory as a design
// reads them: kept by the open design run of the game, if any.
int designerMLevel(Game& g, int player, int app);
int designerTechLevel(Game& g, int player, int app);
int designerRow(Game& g, int app);

// The player (0..7) knows the application.
bool designerKnows(Game& g, int player, int app);
// The rank byte of the application's research field; 0 without one.
int appRank(Game& g, int app);
// The lowest-numbered empire still in the game (0 when none is).
int competitionPlayer(Game& g);

}  // namespace starmantle::game
