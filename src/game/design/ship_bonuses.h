#pragma once

// A ship's combat bonuses, inline where they are asked: combat and the
// computer players ask for every ship in their loops. The common ship (no
// officer, its records inside the tables, both tables kept for the image's
// present sources) is answered in the caller; every other goes the whole
// way, out of line.

#include <array>
#include <cstdint>

#include "base/bytes.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/design/equipment.h"
#include "game/design/services.h"

namespace starmantle::game {

// A byte of special bits (bytes 0, 1, 2 and 4; byte 3 adds nothing) as its
// terms in three 10-bit lanes: defence, evasion, attack. The sums of all
// bytes stay below 1024 in each lane, so the bytes' words add without a
// carry.
extern const std::array<std::array<std::uint32_t, 256>, 5> kSpecialByteTerms;

struct specialTerms {
  int defense, evasion, attack;
};
[[gnu::always_inline]] inline specialTerms specialsOf(const save::Design& d) {
  const auto& s = d.Specials;
  const std::uint32_t v = kSpecialByteTerms[0][s[0]] + kSpecialByteTerms[1][s[1]] +
                          kSpecialByteTerms[2][s[2]] + kSpecialByteTerms[4][s[4]];
  return {static_cast<int>(v & 1023), static_cast<int>(v >> 10 & 1023), static_cast<int>(v >> 20)};
}

// The whole query: any ship, any record, the officer's skills.
[[gnu::noinline]] combatBonuses wholeShipCombatBonuses(Game& g, int ship);

// The design's bonuses with the ship's officer, crew and, for an empire,
// its race picks.
[[gnu::always_inline]] inline combatBonuses getShipCombatBonuses(Game& g, int ship) {
  if (static_cast<unsigned>(ship) >= g.state->Ships.size()) [[unlikely]]
    return wholeShipCombatBonuses(g, ship);
  const save::Ship& sh = g.state->Ships[static_cast<std::size_t>(ship)];
  const save::Design& d = sh.Design;
  // Both tables kept for the image's present sources, as table() would
  // return them: worked out without branches, one test for all.
  const exeImage& x = *g.exe;
  const KeptTables::Entry& computers = x.kept.slots[KeptTables::slot(kComputersTable.address)];
  const KeptTables::Entry& crews = x.kept.slots[KeptTables::slot(kCrewTable.address)];
  const std::uint64_t stale =
      (computers.key ^ KeptTables::key(kComputersTable.address, tableBytes(kComputersTable))) |
      (crews.key ^ KeptTables::key(kCrewTable.address, tableBytes(kCrewTable))) |
      (reinterpret_cast<std::uintptr_t>(x.kept.orig) ^
       reinterpret_cast<std::uintptr_t>(x.origData())) |
      (reinterpret_cast<std::uintptr_t>(x.kept.ranges) ^
       reinterpret_cast<std::uintptr_t>(x.ranges.data()));
  if (stale != 0 || sh.Officer >= 0 || d.Computer >= kComputersTable.records ||
      sh.CrewLevel >= kCrewTable.records) [[unlikely]]
    return wholeShipCombatBonuses(g, ship);
  const std::uint8_t* computer = computers.data + kComputersTable.size * d.Computer;
  const std::uint8_t* crew = crews.data + kCrewTable.size * sh.CrewLevel;
  const specialTerms t = specialsOf(d);
  const int crewDefense = static_cast<std::int16_t>(base::loadU16(crew + 4));
  int defense = 5 * d.CombatSpeed + t.defense + crewDefense;
  int evasion = t.evasion + crewDefense / 2;
  int attack = static_cast<std::int16_t>(base::loadU16(computer + 16)) + t.attack +
               static_cast<std::int16_t>(base::loadU16(crew + 2));
  if (static_cast<unsigned>(sh.Owner) < static_cast<unsigned>(kMaxPlayers)) {
    const save::Player& p = g.state->Players[static_cast<std::size_t>(sh.Owner)];
    defense += p.Picks[6] + (p.Picks[29] != 0 ? 20 : 0);
    evasion += p.Picks[6] / 2;
    attack += p.Picks[7];
  }
  return {static_cast<std::int16_t>(defense), static_cast<std::int16_t>(evasion),
          static_cast<std::int16_t>(attack)};
}

}  // namespace starmantle::game
