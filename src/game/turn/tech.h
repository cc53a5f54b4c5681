#pragma once

// The technology model: the classic tables of tech fields and applications,
// their completion at start, the one test and the one grant of an
// application with all its consequences, the advance of a player's research
// field, the per-star masks of empire facilities, and ship range and speed.
// Every grant of technology goes through playerGetsTechApp.

#include <cstdint>
#include <span>

namespace starmantle::game {

struct Game;
struct State;

inline constexpr int kTechFields = 83;
inline constexpr int kTechApps = 212;
inline constexpr int kFirstHyperField = 75;

// Classic table addresses.
inline constexpr std::uint32_t kTechFieldTable = 0x17D90C;  // 83 x 23 bytes
inline constexpr std::uint32_t kTechAppTable = 0x17E07F;    // 212 x 13 bytes
inline constexpr std::uint32_t kFuelCellTable = 0x17FFE8;   // 6 x 10 bytes

// The next field along the chain (0 at its end); 0 for a field outside the
// table.
std::int16_t techFieldNextOf(Game& g, int field);
// The application in a field's slot 0..3 (0 for an empty slot); the tables
// are completed first.
std::int16_t techFieldApp(Game& g, int field, int slot);
// The fields' 23-byte records, completed and read whole once: for loops
// over every field (slots at +2, cost at +10).
std::span<const std::uint8_t> techFieldRecords(Game& g);
// The field's research cost (signed 32-bit at +10); 0 for a field outside
// the table.
std::int32_t techFieldCost(Game& g, int field);
// The application's field, -1 for none (or an application outside the
// table).
std::int16_t techAppFieldOf(Game& g, int app);
// Whether the application exists under strategic combat.
bool techAppStrategic(Game& g, int app);
// Completes the tables inside the data image: categories of the equipment
// applications and the fields' application slots. Once per image.
void initTechTables(Game& g);

bool playerMayGetTechApp(Game& g, int player, int app);
void playerGetsTechApp(Game& g, int player, int app);
void advancePlayerField(Game& g, int player, int field, bool keepCurrent);
void ensureUncreativeFieldOK(Game& g, int player, int field);
// Grants every application 1..203 the player may get; the number granted.
int allTechAdvances(Game& g, int player);

// The star's facility masks (bit p for empire p) from its colonies.
void computeStarColonyStuff(State& s, int star);

void updatePlayerShipRange(Game& g, int player);
int calcPlayerFTLSpeed(Game& g, int owner);
void updateAllShipRanges(Game& g);

}  // namespace starmantle::game
