#pragma once

// What a ship design costs: each component scaled by how far its owner's
// research has gone past the component's technology (miniaturisation), the
// weapons by their modifications, arcs and ammunition, and the whole by
// two governments. And the refresh of a player's designs and queued ships
// after a new technology.

#include <cstdint>
#include <string_view>

#include "save/records.h"

namespace starmantle::game {

struct Game;

// Classic table addresses.
inline constexpr std::uint32_t kHullTable = 0x18001E;       // 36-byte records
inline constexpr std::uint32_t kShieldTable = 0x17F6A7;     // 6 x 59 bytes
inline constexpr std::uint32_t kDriveTable = 0x17FE76;      // 7 x 46 bytes
inline constexpr std::uint32_t kComputerTable = 0x17FDF2;   // 6 x 22 bytes
inline constexpr std::uint32_t kArmourTable = 0x17F63E;     // 7 x 15 bytes
inline constexpr std::uint32_t kSpecialTable = 0x17EEE6;    // 40 x 47 bytes
inline constexpr std::uint32_t kWeaponTable = 0x17F80D;     // 46 x 28 bytes
inline constexpr std::uint32_t kWeaponModTable = 0x17FD0B;  // 15 x 15 bytes

// How many researched fields lie past the application's field, hyper
// levels included.
std::int16_t miniaturizationLevel(Game& g, int player, int app);
// The level that scales a component: 0 unless the application is known.
int techLevel(Game& g, int player, int app);
// The cost percentage of a level: 100, 75, 55, 40, 30, then 25.
int miniaturizationPercent(int level);

// The modification record of the lowest of bits 0..14, its field at
// offset (10 cost, 12 space).
std::int16_t modField(Game& g, std::uint16_t bits, int offset);
struct ModPercent {
  int cost = 0;
  int space = 0;
};
ModPercent bonusForSpecialMods(Game& g, std::uint16_t bits);
ModPercent bonusForRegularMods(Game& g, std::uint16_t bits);

// A weapon slot's cost, its technology that of the current player.
std::int16_t weaponCost(Game& g, int weapon, int count, std::uint8_t arc, int ammo,
                        std::uint16_t mods);
// The weapons' technology and the government are the current player's,
// the other terms the owner's.
std::int32_t costOfDesign(Game& g, int owner, const save::Design& d);
// All terms the owner's.
std::int32_t ownerCostOfDesign(Game& g, int owner, const save::Design& d);

// The design takes drive d: its combat speed moves by the difference of
// the two drives' speeds for its hull, and its travel speed is d's.
void refitDrive(Game& g, int owner, save::Design& d, int drive);

// The name at the start of the design's Name with its zero, cut to fit.
void strcpyDesign(save::Design& d, std::string_view name);

// The fixed design of strategic combat for hull size 0..5: the player's
// best equipment at one and a half times the hull's cost.
void autoStrategicDesignShip(Game& g, int player, int size, save::Design& d);
// All six designs made anew by autoStrategicDesignShip, each keeping to its
// hull's pictures.
void updatePlayerStrategicShipDesigns(Game& g, int player);
// The best armour and drive on all six designs, their costs recomputed.
void updateAutomaticDesignEquipment(Game& g, int player);
// The best armour and drive on the player's ships waiting in a build
// queue; what they cost stays as it was.
void updateEquipmentOnShipsBeingBuilt(Game& g, int player);

}  // namespace starmantle::game
