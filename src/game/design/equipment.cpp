// The best equipment an owner has, and a drive's travel speed: the
// queries that movement, ranges and designs share.
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/moveorders.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kDriveTable = 0x17FE76;  // 7 x 46 bytes
constexpr std::uint32_t kDriveSize = 46;
constexpr int kDrives = 7;
constexpr std::uint32_t kWeaponBase = 0x17F803;     // 28-byte records, offsets from -10
constexpr std::uint32_t kComputerTable = 0x17FDF2;  // 6 x 22 bytes
constexpr std::uint32_t kCrewTable = 0x17D16E;      // 5 x 8 bytes
constexpr std::array<int, 7> kMonsterDrives{6, 4, 2, 4, 6, 6, 2};  // owners 8..14

// The highest item 1..last of a table whose application (the record's
// first 16-bit value) the player knows; 0 for none.
int bestKnown(Game& g, int owner, std::uint32_t table, std::uint32_t recordSize, int last) {
  const Player* p = g.state->playerAt(owner);
  if (!p) return 0;
  for (int i = last; i >= 1; --i) {
    const int app = g.exe->i16(table + static_cast<std::uint32_t>(i) * recordSize);
    if (app >= 0 && app < static_cast<int>(p->AppStatus.size()) &&
        p->AppStatus[static_cast<std::size_t>(app)] == 3)
      return i;
  }
  return 0;
}

}  // namespace

int bestWarpDrive(Game& g, int owner) {
  if (owner >= kMaxPlayers) {
    const int m = owner - kMaxPlayers;
    return m < static_cast<int>(kMonsterDrives.size()) ? kMonsterDrives[static_cast<std::size_t>(m)]
                                                       : 0;
  }
  return bestKnown(g, owner, kDriveTable, kDriveSize, kDrives - 1);
}

int bestShipShield(Game& g, int owner) {
  if (owner == kMaxPlayers) return 7;
  if (owner == kMaxPlayers + 1) return 3;
  if (owner > kMaxPlayers) return 0;
  return bestKnown(g, owner, 0x17F6A7, 59, 5);
}

int bestComputer(Game& g, int owner) {
  if (owner >= kMaxPlayers) return 5;
  return bestKnown(g, owner, 0x17FDF2, 22, 5);
}

std::int16_t wpnI16(Game& g, int weapon, int offset) {
  return g.exe->i16(kWeaponBase + static_cast<std::uint32_t>(28 * weapon + offset));
}

std::uint8_t wpnU8(Game& g, int weapon, int offset) {
  return g.exe->u8(kWeaponBase + static_cast<std::uint32_t>(28 * weapon + offset));
}

int bestWeapon(Game& g, int player, int fallback, std::span<const int> kinds) {
  const Player* p = g.state->playerAt(player);
  if (p == nullptr) return fallback;
  int best = fallback;
  int rating = 0;
  for (int w = 0; w < 40; ++w) {
    const int app = wpnI16(g, w, 10);
    if (app < 0 || app >= 212 || p->AppStatus[static_cast<std::size_t>(app)] != 3) continue;
    if (std::ranges::find(kinds, static_cast<int>(wpnU8(g, w, 12))) == kinds.end()) continue;
    const int damage = wpnI16(g, w, 22);
    if (damage > rating) rating = damage, best = w;
  }
  return best;
}

combatBonuses designCombatBonuses(Game& g, const save::Design& d) {
  const auto special = [&](int n) {
    return (d.Specials[static_cast<std::size_t>(n / 8)] >> (n % 8) & 1) != 0;
  };
  combatBonuses b;
  b.defense = static_cast<std::int16_t>(5 * (d.CombatSpeed + (special(2) ? 5 : 0)) +
                                        (special(17) ? 100 : 0) + (special(18) ? 50 : 0));
  b.evasion = static_cast<std::int16_t>((special(9) ? 70 : 0) + (special(17) ? 50 : 0) +
                                        (special(18) ? 25 : 0) + (special(21) ? 100 : 0) +
                                        (special(38) ? 130 : 0));
  const int computer = std::min<int>(d.Computer, 5);
  b.attack = static_cast<std::int16_t>(
      g.exe->i16(kComputerTable + 14 + static_cast<std::uint32_t>(22 * computer)) +
      (special(5) ? 50 : 0));
  return b;
}

std::int16_t officerBonus(Game& g, int leader, int skillByte) {
  const Leader* l = g.state->leaderAt(leader);
  if (l == nullptr) return 0;
  const int shift = 8 * skillByte;
  const std::uint32_t bits = shift < 32 ? (l->SpecialSkills >> shift) & 0xFF : 0;
  const int level = ownedOfficerLevel(*g.state, leader);
  if (bits & 0x40) return static_cast<std::int16_t>(5 * level + 5);
  if (bits & 0x80) return static_cast<std::int16_t>((15 * level + 15) / 2);
  return 0;
}

combatBonuses getShipCombatBonuses(Game& g, int ship) {
  const Ship& sh = g.state->ship(ship);
  combatBonuses b = designCombatBonuses(g, sh.Design);
  const auto add = [](std::int16_t& v, int d) { v = static_cast<std::int16_t>(v + d); };
  if (sh.Officer >= 0) {
    const int f = officerBonus(g, sh.Officer, 0);
    add(b.defense, f);
    add(b.evasion, f / 2);
    add(b.attack, officerBonus(g, sh.Officer, 1));
  }
  const auto crew = kCrewTable + 8u * std::min<std::uint32_t>(sh.CrewLevel, 4);
  const int crewDefense = g.exe->i16(crew + 4);
  add(b.defense, crewDefense);
  add(b.evasion, crewDefense / 2);
  add(b.attack, g.exe->i16(crew + 2));
  if (sh.Owner >= kMaxPlayers || sh.Owner < 0) return b;
  const Player& p = g.state->player(sh.Owner);
  add(b.defense, p.Picks[6] + (p.Picks[29] != 0 ? 20 : 0));
  add(b.evasion, p.Picks[6] / 2);
  add(b.attack, p.Picks[7]);
  return b;
}

int ftlSpeed(Game& g, int owner, int drive) {
  if (owner < 0 || owner >= kMaxPlayers) return 1;
  if (drive < 0 || drive >= kDrives) {
    logOnce(g, fmt::format("Ftl_Speed_: drive {} out of range", drive));
    return 0;
  }
  int speed = g.exe->i16(kDriveTable + static_cast<std::uint32_t>(drive) * kDriveSize + 38);
  if (g.state->player(owner).Picks[29] != 0) speed += 2;
  return speed;
}

}  // namespace starmantle::game
