#pragma once

// The classic equipment tables by record 0, and checked reads of their
// records: a number from a save outside a table reads a zeroed record,
// logged once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace starmantle::game {

struct Game;

struct equipTable {
  std::uint32_t address;  // record 0
  std::uint32_t size;     // bytes a record
  int records;
  std::string_view name;
  std::string_view routine;  // the classic routine named in the log line
};

inline constexpr equipTable kWeaponsTable{0x17F80B, 28, 46, "weapon", "Wpn_I16_"};
inline constexpr equipTable kSpecialsTable{0x17EEE4, 47, 40, "special", "Best_Special_"};
inline constexpr equipTable kShieldsTable{0x17F6A5, 59, 6, "shield", "Best_Ship_Shield_"};
inline constexpr equipTable kArmoursTable{0x17F63C, 15, 7, "armour", "Design_Armor_"};
inline constexpr equipTable kComputersTable{0x17FDF0, 22, 6, "computer", "Design_Combat_Bonuses_"};
inline constexpr equipTable kDrivesTable{0x17FE74, 46, 7, "drive", "Ftl_Speed_"};
inline constexpr equipTable kHullsTable{0x18001E, 36, 9, "hull", "Hull_Record_"};
inline constexpr equipTable kCrewTable{0x17D16E, 8, 5, "crew level", "Get_Ship_Combat_Bonuses_"};
inline constexpr equipTable kFuelTable{0x17FFE8, 10, 6, "fuel range", "Best_Ship_Fuel_"};
// A table's bytes, all records.
constexpr std::size_t tableBytes(const equipTable& t) {
  return static_cast<std::size_t>(t.records) * t.size;
}

inline constexpr std::uint32_t kAppRecords = 0x17E07D;  // 212 x 13 bytes, +8 equipment kind

// The accessor offsets of wpnI16 and wpnU8 (record offset + 8).
inline constexpr int kWpnNumber = 8;
inline constexpr int kWpnApplication = 10;
inline constexpr int kWpnKind = 12;
inline constexpr int kWpnAmmo = 13;
inline constexpr int kWpnSpace = 14;
inline constexpr int kWpnCost = 16;
inline constexpr int kWpnDamageMin = 20;
inline constexpr int kWpnDamageMax = 22;
inline constexpr int kWpnStrategicRating = 25;
inline constexpr int kWpnAllowedMods = 26;

// Record i's address; none (logged once, naming the table's routine) for
// an index outside the table.
std::optional<std::uint32_t> equipRecord(Game& g, const equipTable& t, int i);
// A field of record i, 0 for a record outside the table.
std::int16_t equipI16(Game& g, const equipTable& t, int i, std::uint32_t offset);
std::uint8_t equipU8(Game& g, const equipTable& t, int i, std::uint32_t offset);

}  // namespace starmantle::game
