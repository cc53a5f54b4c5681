// What the ship view and the design screens print of a mount and a crew,
// and the strategic refit: under strategic combat a ship's equipment
// follows its empire's technology.
#include <array>

#include <fmt/format.h>

#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/equipment.h"
#include "game/design/services.h"
#include "game/galaxy/shipstats.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kArcPrefix = 0x1791EB;
constexpr std::uint32_t kArcAll = 0x17925F;

// Only status 3 counts as known. A player or application number out of range gives false; a
// negative application number turns into a huge unsigned one, so the size test catches it too.
bool knowsApp(Game& g, int player, int app) {
  const Player* p = player >= 0 && player < kMaxPlayers ? g.state->playerAt(player) : nullptr;
  return p != nullptr && static_cast<unsigned>(app) < p->AppStatus.size() &&
         p->AppStatus[static_cast<std::size_t>(app)] == 3;
}

// Count and Working get the same value, so a refitted slot has no mounts out of order. Arc 16 is
// the value weaponArcString prints with its own text and no prefix.
void mount(save::WeaponSlot& slot, int weapon, int count, int ammo) {
  slot.Weapon = static_cast<std::int16_t>(weapon);
  slot.Count = slot.Working = static_cast<std::uint8_t>(count);
  slot.Arc = 16;
  slot.Mods = 0;
  slot.Ammo = static_cast<std::uint8_t>(ammo);
}

}  // namespace

// The lowest arc bit decides: 1, 2, 4 and 8 pick messages 3, 4, 6 and 5, and bit 16 matters only
// when none of those is set. The chosen message is cut to six characters behind the prefix.
Result<std::string> weaponArcString(Game& g, int arc) {
  int message = 0;
  if (arc & 3) {
    message = (arc & 1) ? 3 : 4;
  } else if (arc & 0xC) {
    message = (arc & 4) ? 6 : 5;
  }
  const std::string prefix = g.exe->cstring(kArcPrefix);
  if (message == 0) return (arc & 0x10) ? g.exe->cstring(kArcAll) : prefix;
  auto text = rulTextMax(g, message, 80);
  if (!text) return fail(text.error());
  return prefix + text->substr(0, 6);
}

Result<std::string> crewQualityString(Game& g, int level) {
  constexpr std::array<int, 5> kArgument{0, 100, 200, 300, 300};
  // A level outside 0..4 gives an empty string, not an error, and keeps the array index in range.
  if (level < 0 || level > 4) return std::string();
  auto text = rulTextMax(g, 31 + level, 80);
  if (!text) return fail(text.error());
  return cSprintf(*text, {kArgument[static_cast<std::size_t>(level)]});
}

void updateStrategicDesignWeaponsSpecials(Game& g, save::Design& d, int player, int size) {
  const int h = size & 0xFF;
  std::size_t n = 0;
  // Writes slot n and tells whether it did. The callers move n on only after a success, so a
  // weapon the empire lacks leaves no gap between the mounts.
  const auto put = [&](int weapon, int count, int ammo) {
    if (weapon < 1 || count < 1 || n >= d.Weapons.size()) return false;
    mount(d.Weapons[n], weapon, count, ammo);
    return true;
  };
  static constexpr std::array kBeams{0};
  static constexpr std::array kMissiles{1, 2};
  static constexpr std::array kBombs{3};
  if (put(bestWeapon(g, player, 3, kBeams), stratBeamWeaponCount(g, player, h), 5)) n = 1;
  if (put(bestWeapon(g, player, 14, kMissiles), equipI16(g, kHullsTable, h, 18), 5)) ++n;
  if (put(bestStratSpecialWeapon(g, player, h), equipI16(g, kHullsTable, h, 20), 5)) ++n;
  put(bestWeapon(g, player, 21, kBombs), equipI16(g, kHullsTable, h, 22), 10);

  const auto set = [&d](int s) {
    // Special s is bit s % 8 of byte s / 8, so 13 is bit 5 of byte 1. Bits are only added here;
    // numbers outside 1..39 are dropped.
    if (s >= 1 && s < 40) d.Specials[static_cast<std::size_t>(s / 8)] |= 1u << (s % 8);
  };
  static constexpr std::array kAttack{1};
  static constexpr std::array kBeamBonus{2, 7};
  static constexpr std::array kMissileBonus{5, 7};
  static constexpr std::array kDefence{3, 6};
  static constexpr std::array kMissileDefence{4, 6};
  set(bestSpecial(g, player, kAttack));
  set(bestSpecial(g, player, kBeamBonus));
  if (const int s = bestSpecial(g, player, kMissileBonus); s != 34) set(s);
  if (knowsApp(g, player, 81)) set(13);
  set(bestSpecial(g, player, kDefence));
  set(bestSpecial(g, player, kMissileDefence));
}

void updateStrategicShip(Game& g, int ship) {
  Ship* sh = g.state->shipAt(ship);
  if (sh == nullptr || sh->Owner >= kMaxPlayers || sh->Owner < 0 || g.settings.Data[216] == 0)
    return;
  const int p = sh->Owner;
  save::Design& d = sh->Design;
  d.Drive = static_cast<std::uint8_t>(bestWarpDrive(g, p));
  // The drive must be stored first, since the speed is worked out from it.
  d.FTLSpeed = static_cast<std::uint8_t>(ftlSpeed(g, p, d.Drive));
  d.Shield = static_cast<std::uint8_t>(bestShipShield(g, p));
  d.Computer = static_cast<std::uint8_t>(bestComputer(g, p));
  d.Armor = static_cast<std::uint8_t>(bestArmor(g, p));
  updateStrategicDesignWeaponsSpecials(g, d, p, d.Size);
}

}  // namespace starmantle::game
