// The Veydran forces: the home fleet, the star fortress and the home
// planet.
#include "game/combat/veydrans.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "game/ai/aidesign.h"
#include "game/combat/load.h"
#include "game/combat/planet.h"
#include "game/combat/record.h"
#include "game/combat/tactical.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"

namespace starmantle::game {
namespace {

// The hull table's rows from their marines byte: +0 marines, +2 base
// armour, +4 structure; the weapon budget two bytes before the row.
constexpr std::uint32_t kVeydransHullRow = 0x180022, kVeydransHullBudget = 0x180020;
constexpr std::uint32_t kArmour6Percent = 0x17F69C;
constexpr std::uint32_t kCombatSpeed = 0x17FE90;  // + 46 x drive + hull size
constexpr std::uint32_t kPlanetName = 0x178E8A;   // 8 bytes
constexpr int kFortressRow = 8, kVeydranDrive = 5, kRows = 5;
constexpr int kCountsAt = 6;  // the row numbers: int16 at 6 + 2 x row

// One weapon mount in the argument order of setWeaponMount. An ammo of -1 stands for weapons that
// carry no rounds, and an arc of 15 has all four arc bits set.
struct mountRow {
  int weapon, mods, ammo, count, arc;
};
// A ship row keeps the name as an address in the executable image; nameBytes counts the closing
// zero, so 0x178EA0 + 7 is where the next name starts. Entries of mounts past mountCount are zero
// and are not loaded.
struct shipRow {
  std::uint32_t name;
  int nameBytes;
  std::array<mountRow, 7> mounts;
  int mountCount;
};
// The index is at once the count row in the state, the hull row and the ship's size, so the order
// of the rows must not change.
constexpr std::array<shipRow, kRows> kShipRows{{
    {0x178EA0, 7, {{{4, 0, -1, 2, 1}}}, 1},
    {0x178EA7, 9, {{{4, 0, -1, 3, 1}, {4, 2, -1, 1, 1}, {24, 0, 10, 1, 15}}}, 3},
    {0x178EB0,
     9,
     {{{4, 0, -1, 4, 1}, {4, 2, -1, 2, 1}, {24, 0, 10, 5, 15}, {13, 0, -1, 2, 15}}},
     4},
    {0x178EB9,
     12,
     {{{4, 0, -1, 6, 1},
       {4, 2, -1, 2, 1},
       {24, 0, 10, 15, 15},
       {13, 0, -1, 2, 15},
       {4, 4, -1, 8, 1},
       {11, 0, -1, 2, 1}}},
     6},
    {0x178EC5,
     10,
     {{{4, 0, -1, 10, 1},
       {4, 2, -1, 2, 1},
       {24, 0, 10, 20, 15},
       {13, 0, -1, 3, 15},
       {4, 4, -1, 15, 1},
       {11, 2, -1, 2, 1},
       {37, 0, -1, 1, 15}}},
     7},
}};

// The difficulty special by row and difficulty 0..4; 0 none.
constexpr std::array<std::array<int, 5>, kRows> kDifficultySpecial{{
    {0, 0, 0, 9, 9},
    {0, 0, 0, 9, 21},
    {0, 0, 9, 21, 38},
    {0, 9, 21, 38, 38},
    {9, 21, 38, 38, 38},
}};

// Rows are 36 bytes apart: row 4 starts at 0x180022 + 144 = 0x1800B2.
std::uint32_t veydransHullRow(int row) {
  return kVeydransHullRow + 36u * static_cast<unsigned>(row);
}

// Record fields are 16 bits wide. A hull figure of 10000 raised by 300 % would be 40000 and turn
// negative when read back, so it stops at 32767.
int clamp16(int v) { return std::clamp(v, -32768, 32767); }

// The number is read as signed, so 0xFFFD is -3 and the loading loop runs no times for it.
int rowCount(const State& s, int row) {
  return static_cast<std::int16_t>(
      base::loadU16(&s.Veydrans[static_cast<std::size_t>(kCountsAt + 2 * row)]));
}

void clearRecord(tship t) { std::fill(t.bytes().begin(), t.bytes().end(), std::uint8_t{0}); }

// Empties the 8 mounts and both 40-bit special sets, fitted and damaged. It has to run before
// mounts and bits are set, since records are used again and a loader writes only what its ship
// has.
void clearMountsAndSpecials(tship t) {
  std::fill_n(t.bytes().begin() + tsMounts, 8 * kMountSize, std::uint8_t{0});
  for (int b = 0; b < 5; ++b) {
    t.set8(tsSpecials + b, 0);
    t.set8(tsDamagedSpecials + b, 0);
  }
}

}  // namespace

void loadVeydranDefenseFleet(Game& g) {
  State& s = *g.state;
  tactical& tc = tacticalOf(g);
  // The home never fights without a row-4 ship. The 1 is written to the state, low byte first, so
  // the raised number outlives this battle.
  if (rowCount(s, 4) <= 0) {
    const std::size_t at = kCountsAt + 2 * 4;
    s.Veydrans[at] = 1;
    s.Veydrans[at + 1] = 0;
  }
  int loaded = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int k = 0; k < rowCount(s, row); ++k) {
      // The break ends only the inner loop. Each later row that has ships meets the same check at
      // its first one, so with 50 and 60 ships in rows 0 and 1, 49 of row 1 are loaded and nothing
      // after them. The fortress is outside this limit.
      if (loaded == kMaxVeydranShips) {
        logOnce(g, "Load_Veydran_Defense_Fleet_: more than 99 Veydran ships; the rest stay out");
        break;
      }
      // n is the next free record, and it is raised only after that record is filled.
      loadCombatVeydranShip(g, tc.n, row);
      ++tc.n;
      ++loaded;
    }
  }
  loadVeydranStarFortress(g);
}

// Leaves n alone, so a caller may fill any record. A row outside 0..4 is logged and the record
// stays as it was.
void loadCombatVeydranShip(Game& g, int i, int row) {
  if (row < 0 || row >= kRows) {
    logOnce(g, fmt::format("Load_Combat_Veydran_Ship_: no ship row {}", row));
    return;
  }
  const shipRow& r = kShipRows[static_cast<std::size_t>(row)];
  tship t = tsp(g, i);
  std::fill_n(t.bytes().begin() + tsName, 30, std::uint8_t{0});
  const auto name = g.exe->bytes(r.name, static_cast<std::uint32_t>(r.nameBytes));
  std::copy(name.begin(), name.end(), t.bytes().begin() + tsName);

  t.set8(tsOwner, kVeydranSide);
  t.set8(tsBuilder, kVeydranSide);
  // As a signed word this is -257, which keeps these ships apart from stations, whose index is -1.
  t.set16(tsShipIndex, 0xFEFF);
  t.set8(tsShieldType, 0);
  t.set8(tsComputer, 5);
  t.set8(tsDrive, kVeydranDrive);
  t.set8(tsSize, row);
  t.set8(tsState, 0);
  clearMountsAndSpecials(t);
  for (int k = 0; k < r.mountCount; ++k) {
    const mountRow& m = r.mounts[static_cast<std::size_t>(k)];
    setWeaponMount(t, k, m.weapon, m.mods, m.ammo, m.count, m.arc);
  }
  t.setBit(tsSpecials, 7);
  t.setBit(tsSpecials, 24);
  if (row >= 3) {
    t.setBit(tsSpecials, 26);
    t.setBit(tsSpecials, 33);
  }
  if (const int special = veydranDifficultySpecial(g, row); special != 0)
    t.setBit(tsSpecials, special);

  t.set8(tsCrewLevel, 3);
  t.set16(tsOfficer, -1);
  t.set8(tsArmor, 6);
  t.set8(tsMarines, g.exe->u8(veydransHullRow(row)));
  const int p = g.exe->i16(kArmour6Percent);
  // The sum is multiplied before the division, so small hulls keep their share: with 300 %, a
  // structure of 3 gives 400 * 3 / 100 = 12.
  t.set16(tsStructure, clamp16((p + 100) * g.exe->i16(veydransHullRow(row) + 4) / 100));
  t.set16(tsArmorHits, clamp16((p + 100) * g.exe->i16(veydransHullRow(row) + 2) / 100));
  t.set16(tsStructureDamage, 0);
  t.set16(tsPicture, row);
  t.set8(tsCombatSpeed, g.exe->u8(kCombatSpeed + 46u * kVeydranDrive + static_cast<unsigned>(row)));
  t.set8(tsRetreat, 0);
  initInternalSpaceRec(g, t);
}

int veydranDifficultySpecial(Game& g, int row) {
  if (row < 0 || row >= kRows) return 0;
  int difficulty = g.settings.Data[212];
  // Above 4, rows 0 and 1 use the column of difficulty 4, specials 9 and 21, while rows 2 to 4 get
  // none.
  if (difficulty > 4) {
    if (row > 1) return 0;
    difficulty = 4;
  }
  return kDifficultySpecial[static_cast<std::size_t>(row)][static_cast<std::size_t>(difficulty)];
}

void loadVeydranStarFortress(Game& g) {
  tactical& tc = tacticalOf(g);
  tship t = tsp(g, tc.n);
  t.set8(tsComputer, 5);
  t.set8(tsArmor, 6);
  std::string name;
  // A hull name that cannot be read is only logged; the fortress then fights with an empty name.
  if (auto hull = hullName(g, kFortressRow, false)) {
    name = *hull;
  } else {
    logOnce(g, fmt::format("Load_Veydran_Star_Fortress_: {}", hull.error().message()));
  }
  std::fill_n(t.bytes().begin() + tsName, 30, std::uint8_t{0});
  // At most 29 of the 30 bytes are copied, so a zero always closes the name.
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 29), t.bytes().begin() + tsName);

  const int p = g.exe->i16(kArmour6Percent);
  const int s = g.exe->i16(veydransHullRow(kFortressRow) + 4);
  const int a = g.exe->i16(veydransHullRow(kFortressRow) + 2);
  // The class bonus is worked out and rounded first, then bonus and base are both tripled: 300 %
  // of 800 is 2400, and 2400 * 3 + 800 * 3 = 9600. The tripling goes with special 14, which is set
  // below and which the armour cap for repairs also triples by.
  t.set16(tsStructure, clamp16((p * s / 100) * 3 + s * 3));
  t.set16(tsArmorHits, clamp16((p * a / 100) * 3 + a * 3));

  t.set8(tsSize, 4);
  t.set16(tsPicture, 5);
  t.set16(tsShipIndex, -1);
  t.set8(tsDrive, 0);
  t.set8(tsShieldType, 0);
  t.set8(tsState, 0);
  t.set8(tsOwner, kVeydranSide);
  t.set8(tsBuilder, kVeydranSide);
  clearMountsAndSpecials(t);
  for (const int special : {5, 7, 14, 24, 26, 27, 29, 32}) t.setBit(tsSpecials, special);

  // The budget with a quarter on top: 1500 becomes 1875.
  const int f = g.exe->i16(kVeydransHullBudget + 36u * kFortressRow) * 5 / 4;
  // A group gets f / share of the space, divided by the space of one weapon and cut at most. With
  // f = 1875, weapon 11 has 468 to fill. The floor of 1 on the space prevents a division by zero.
  auto count = [&](int weapon, int share, int mods, int most) {
    const int sp = std::max<std::int32_t>(
        weaponSpace(g, kVeydranSide, weapon, 1, 1, 0, static_cast<std::uint16_t>(mods)), 1);
    return std::min(f / share / sp, most);
  };
  int next = 0;
  fillMountGroup(t, next, 11, 2, -1, count(11, 4, 2, 99), 99);
  // A limit of 198 is two mounts of 99, so the four groups need at most 1 + 2 + 2 + 1 = 6 of the 8
  // mounts.
  fillMountGroup(t, next, 4, 0, -1, count(4, 8, 0, 198), 99);
  fillMountGroup(t, next, 4, 4, -1, count(4, 8, 4, 198), 99);
  fillMountGroup(t, next, 4, 2, -1, count(4, 4, 2, 99), 99);

  for (int k = 0; k < 8; ++k) t.set8(tsSpecialOn + k, 1);
  t.set8(tsCrewLevel, 3);
  t.set16(tsOfficer, 66);
  t.set16(tsSpeed, 0);
  t.set16(tsStructureDamage, 0);
  t.set8(tsRetreat, 0);
  t.set8(tsMarines, g.exe->u8(veydransHullRow(kFortressRow)));
  initInternalSpaceRec(g, t);
  // The shields are zeroed after initInternalSpaceRec, so the zeros stand whatever that call
  // writes.
  t.set16(tsShieldMax, 0);
  for (int arc = 0; arc < 4; ++arc) t.set16(tsShields + 2 * arc, 0);
  ++tc.n;
}

// Here the whole record is cleared, not just mounts and specials, so nothing of an earlier record
// 0 stays behind, and fields not set below are 0.
Result<void> loadVeydranPlanet(Game& g) {
  tship t = tsp(g, 0);
  clearRecord(t);
  const auto name = g.exe->bytes(kPlanetName, 8);
  std::copy(name.begin(), name.end(), t.bytes().begin() + tsName);
  t.set16(tsShipIndex, -1);
  t.set16(tsOfficer, -1);
  t.set8(tsSize, 5);
  t.set8(tsState, 0);
  t.set8(tsOwner, kVeydranSide);
  t.set8(tsBuilder, kVeydranSide);
  t.set8(tsDrive, 0);
  t.set8(tsRetreat, 0);
  t.set8(tsComputer, 5);
  t.set8(tsArmor, 6);
  initInternalSpaceRec(g, t);
  t.set16(systemMax(sysShield), 0);
  t.set16(systemHits(sysShield), 0);
  // The home planet's pictures belong to the combat screen, which battles
  // without a screen do not load.
  return {};
}

}  // namespace starmantle::game
