// The equipment queries that every rule about ships shares: the best
// drive, shield, computer, weapon, special and fuel range an owner knows,
// a drive's travel speed, the weapon record's fields and the combat
// bonuses of a design and of a ship.
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/equipment.h"
#include "game/design/services.h"
#include "game/design/ship_bonuses.h"
#include "game/galaxy/moveorders.h"

namespace starmantle::game {
namespace {

constexpr std::array<int, 7> kMonsterDrives{6, 4, 2, 4, 6, 6, 2};  // owners 8..14

// Whether an empire knows an application: 0..211 (a negative one compared
// unsigned) with status 3.
bool knows(const Player& p, int app) {
  return static_cast<unsigned>(app) < p.AppStatus.size() &&
         p.AppStatus[static_cast<std::size_t>(app)] == 3;
}

// A table's records, read whole once per image: the queries below scan
// them in the loops of combat and of the computer players.
struct records {
  std::span<const std::uint8_t> bytes;
  std::uint32_t size;
  records(Game& g, const equipTable& t)
      : bytes(g.exe->table(t.address, tableBytes(t))),
        size(t.size) {}
  const std::uint8_t* at(int i, std::uint32_t offset) const {
    return bytes.data() + static_cast<std::size_t>(i) * size + offset;
  }
  std::int16_t i16(int i, std::uint32_t offset) const {
    return static_cast<std::int16_t>(base::loadU16(at(i, offset)));
  }
  std::uint8_t u8(int i, std::uint32_t offset) const { return *at(i, offset); }
  // Whether n bytes at a field of record i lie within the table.
  bool holds(int i, std::uint32_t offset, std::size_t n) const {
    return static_cast<std::size_t>(i) * size + offset + n <= bytes.size();
  }
};

// The highest item 1..last of a table whose application the empire knows;
// 0 for none (the tables are ordered by strength).
int bestKnown(Game& g, int owner, const equipTable& t, int last) {
  const Player* p = g.state->playerAt(owner);
  if (!p) return 0;
  const records r(g, t);
  for (int i = last; i >= 1; --i) {
    if (knows(*p, r.i16(i, 2))) return i;
  }
  return 0;
}

[[gnu::noinline]] void logOutside(Game& g, const equipTable& t, int i) {
  logOnce(g, fmt::format("{}: {} {} out of range; a zeroed record", t.routine, t.name, i));
}

// Whether record i is in the table; logs once when it is not. Combat asks
// this in its inner loops, so the log stays out of line.
bool inTable(Game& g, const equipTable& t, int i) {
  if (i >= 0 && i < t.records) return true;
  logOutside(g, t, i);
  return false;
}

}  // namespace

std::optional<std::uint32_t> equipRecord(Game& g, const equipTable& t, int i) {
  if (!inTable(g, t, i)) return std::nullopt;
  return t.address + static_cast<std::uint32_t>(i) * t.size;
}

// A field past the last record's end reads on into the image, as the
// classic accessors do.
std::int16_t equipI16(Game& g, const equipTable& t, int i, std::uint32_t offset) {
  if (!inTable(g, t, i)) return 0;
  const records r(g, t);
  if (r.holds(i, offset, 2)) return r.i16(i, offset);
  return g.exe->i16(t.address + static_cast<std::uint32_t>(i) * t.size + offset);
}

std::uint8_t equipU8(Game& g, const equipTable& t, int i, std::uint32_t offset) {
  if (!inTable(g, t, i)) return 0;
  const records r(g, t);
  if (r.holds(i, offset, 1)) return r.u8(i, offset);
  return g.exe->u8(t.address + static_cast<std::uint32_t>(i) * t.size + offset);
}

int bestWarpDrive(Game& g, int owner) {
  if (owner >= kMaxPlayers) {
    const int m = owner - kMaxPlayers;
    return m < static_cast<int>(kMonsterDrives.size()) ? kMonsterDrives[static_cast<std::size_t>(m)]
                                                       : 0;
  }
  return bestKnown(g, owner, kDrivesTable, 6);
}

int bestShipShield(Game& g, int owner) {
  if (owner == kMaxPlayers) return 7;
  if (owner == kMaxPlayers + 1) return 3;
  if (owner > kMaxPlayers) return 0;
  return bestKnown(g, owner, kShieldsTable, 5);
}

int bestComputer(Game& g, int owner) {
  if (owner >= kMaxPlayers) return 5;
  return bestKnown(g, owner, kComputersTable, 5);
}

// The accessor's offset counts from 8 bytes before the record, so the
// record's own 28 bytes are offsets 8..35.
std::int16_t wpnI16(Game& g, int weapon, int offset) {
  if (offset < 8 || offset > 34) {
    logOnce(g, fmt::format("Wpn_I16_: offset {} outside the weapon record; 0", offset));
    return 0;
  }
  return equipI16(g, kWeaponsTable, weapon, static_cast<std::uint32_t>(offset - 8));
}

std::uint8_t wpnU8(Game& g, int weapon, int offset) {
  if (offset < 8 || offset > 35) {
    logOnce(g, fmt::format("Wpn_U8_: offset {} outside the weapon record; 0", offset));
    return 0;
  }
  return equipU8(g, kWeaponsTable, weapon, static_cast<std::uint32_t>(offset - 8));
}

int bestWeapon(Game& g, int player, int fallback, std::span<const int> kinds) {
  const Player* p = g.state->playerAt(player);
  if (p == nullptr) return fallback;
  int best = fallback;
  int rating = 0;
  const records r(g, kWeaponsTable);
  for (int w = 0; w < 40; ++w) {
    if (!knows(*p, r.i16(w, kWpnApplication - 8))) continue;
    if (std::ranges::find(kinds, static_cast<int>(r.u8(w, kWpnKind - 8))) == kinds.end()) continue;
    const int damage = r.i16(w, kWpnDamageMax - 8);
    if (damage > rating) rating = damage, best = w;
  }
  return best;
}

int bestStratSpecialWeapon(Game& g, int empire, int size) {
  const Player* p = g.state->playerAt(empire);
  if (p == nullptr) return 0;
  const auto hull = static_cast<std::int16_t>(size);
  int best = 0;
  int rating = 0;
  const records table(g, kWeaponsTable);
  for (int w = 0; w < 40; ++w) {
    if ((w == 37 && hull <= 3) || (w == 38 && hull <= 4)) continue;
    if (!knows(*p, table.i16(w, kWpnApplication - 8))) continue;
    const int kind = table.u8(w, kWpnKind - 8);
    if (kind != 4 && kind != 5) continue;
    const int r = table.u8(w, kWpnStrategicRating - 8);
    if (r > rating) rating = r, best = w;
  }
  return best;
}

int bestSpecial(Game& g, int player, std::span<const int> kinds) {
  const Player* p = g.state->playerAt(player);
  if (p == nullptr) return 0;
  int best = 0;
  int rating = 0;
  const records table(g, kSpecialsTable);
  for (int s = 0; s <= 38; ++s) {
    if (!knows(*p, table.i16(s, 2))) continue;
    if (std::ranges::find(kinds, static_cast<int>(table.u8(s, 40))) == kinds.end()) continue;
    const int r = table.i16(s, 41);
    if (r > rating) rating = r, best = s;
  }
  return best;
}

int ftlSpeed(Game& g, int owner, int drive) {
  if (static_cast<std::int16_t>(owner) >= kMaxPlayers) return drive >= 1 ? 1 : 0;
  const Player* p = g.state->playerAt(owner);
  if (p == nullptr) {
    logOnce(g, fmt::format("Ftl_Speed_: owner {} out of range; 0", owner));
    return 0;
  }
  if (!equipRecord(g, kDrivesTable, drive)) return 0;
  int speed = equipI16(g, kDrivesTable, drive, 40);
  if (p->Picks[29] != 0) speed += 2;
  return speed;
}

int bestShipFuel(Game& g, int player) {
  if (player >= kMaxPlayers) return 5;
  const Player* p = g.state->playerAt(player);
  if (p == nullptr) return 0;
  const records table(g, kFuelTable);
  int range = table.i16(0, 2);
  int best = 0;
  for (int r = 0; r < kFuelTable.records; ++r) {
    const int here = table.i16(r, 2);
    if (knows(*p, table.i16(r, 0)) && here > range) range = here, best = r;
  }
  return best;
}

std::int16_t stratBeamWeaponCount(Game& g, int player, int size) {
  int count = equipI16(g, kHullsTable, size, 16);
  if (const Player* p = player < kMaxPlayers ? g.state->playerAt(player) : nullptr;
      p != nullptr && knows(*p, 89))
    count = count * 3 / 2;
  return static_cast<std::int16_t>(count);
}

bool designHasSpecial(const save::Design& d, int n) {
  if (n < 0 || n >= 40) return false;
  return (d.Specials[static_cast<std::size_t>(n / 8)] >> (n % 8) & 1) != 0;
}

namespace {

// What the specials of a design add to its combat bonuses. Worked out by
// table, one look-up per byte of special bits, without branches: combat
// asks for every ship in every round, and which specials a ship has is
// anyone's guess for the branch predictor.
constexpr specialTerms termsOfSpecial(int n) {
  switch (n) {
    case 2:
      return {25, 0, 0};  // +5 combat speed in defence
    case 5:
      return {0, 0, 50};
    case 9:
      return {0, 70, 0};
    case 17:
      return {100, 50, 0};
    case 18:
      return {50, 25, 0};
    case 21:
      return {0, 100, 0};
    case 38:
      return {0, 130, 0};
    default:
      return {0, 0, 0};
  }
}
// A byte of special bits as its terms in three 10-bit lanes.
constexpr std::array<std::uint32_t, 256> termsOfByte(int byte) {
  std::array<std::uint32_t, 256> t{};
  for (std::size_t v = 0; v < 256; ++v) {
    int d = 0, e = 0, a = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if ((v >> bit & 1) == 0) continue;
      const specialTerms s = termsOfSpecial(8 * byte + bit);
      d += s.defense, e += s.evasion, a += s.attack;
    }
    t[v] = static_cast<std::uint32_t>(d | e << 10 | a << 20);
  }
  return t;
}

}  // namespace

constexpr std::array<std::array<std::uint32_t, 256>, 5> kSpecialByteTerms{
    termsOfByte(0), termsOfByte(1), termsOfByte(2), termsOfByte(3), termsOfByte(4)};
static_assert(kSpecialByteTerms[3][255] == 0, "byte 3 adds nothing; its look-up is left out");

namespace {

// Inline in both callers: combat asks for every ship in every round.
[[gnu::always_inline]] inline combatBonuses designBonuses(Game& g, const save::Design& d) {
  const specialTerms t = specialsOf(d);
  static_assert(kComputersTable.size >= 18);
  const int computer =
      inTable(g, kComputersTable, d.Computer) ? records(g, kComputersTable).i16(d.Computer, 16) : 0;
  return {static_cast<std::int16_t>(5 * d.CombatSpeed + t.defense),
          static_cast<std::int16_t>(t.evasion), static_cast<std::int16_t>(computer + t.attack)};
}

// An officer's bonus from one byte of its special skills at its level.
int skillBonus(std::uint32_t skills, int level) {
  if (skills & 0x40) return 5 * level + 5;
  if (skills & 0x80) return (15 * level + 15) / 2;
  return 0;
}

}  // namespace

combatBonuses designCombatBonuses(Game& g, const save::Design& d) { return designBonuses(g, d); }

std::int16_t officerBonus(Game& g, int leader, int skillByte) {
  const Leader* l = g.state->leaderAt(leader);
  if (l == nullptr) return 0;
  const int shift = 8 * skillByte;
  const std::uint32_t bits =
      shift >= 0 && shift < 32 ? (static_cast<std::uint32_t>(l->SpecialSkills) >> shift) & 0xFF : 0;
  if ((bits & 0xC0) == 0) return 0;
  return static_cast<std::int16_t>(skillBonus(bits, ownedOfficerLevel(*g.state, leader)));
}

combatBonuses wholeShipCombatBonuses(Game& g, int ship) {
  const Ship& sh = g.state->ship(ship);
  combatBonuses b = designBonuses(g, sh.Design);
  const auto add = [](std::int16_t& v, int d) { v = static_cast<std::int16_t>(v + d); };
  if (sh.Officer >= 0) {
    // Both skill bytes from one look-up of the leader and of its level.
    if (const Leader* l = g.state->leaderAt(sh.Officer)) {
      const auto skills = static_cast<std::uint32_t>(l->SpecialSkills);
      if (skills & 0xC0C0) {
        const int level = ownedOfficerLevel(*g.state, sh.Officer);
        const int f = skillBonus(skills & 0xFF, level);
        add(b.defense, f);
        add(b.evasion, f / 2);
        add(b.attack, skillBonus(skills >> 8 & 0xFF, level));
      }
    }
  }
  // Both crew fields fall inside the record: one check, one table look-up.
  static_assert(kCrewTable.size >= 6);
  if (inTable(g, kCrewTable, sh.CrewLevel)) {
    const records crew(g, kCrewTable);
    const int crewDefense = crew.i16(sh.CrewLevel, 4);
    add(b.defense, crewDefense);
    add(b.evasion, crewDefense / 2);
    add(b.attack, crew.i16(sh.CrewLevel, 2));
  }
  if (sh.Owner >= kMaxPlayers || sh.Owner < 0) return b;
  const Player& p = g.state->Players[static_cast<std::size_t>(sh.Owner)];
  add(b.defense, p.Picks[6] + (p.Picks[29] != 0 ? 20 : 0));
  add(b.evasion, p.Picks[6] / 2);
  add(b.attack, p.Picks[7]);
  return b;
}

}  // namespace starmantle::game
