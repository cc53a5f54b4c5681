#pragma once

// The planet summary's records: its sort order and filters (psStat of Game),
// kept for the run, and the screen's working record (ps of Game), made anew
// at every entry: the planet table in its classic byte layout, the ship
// summary, the scroll bar, pictures and field numbers.

#include <array>
#include <cstdint>

#include "base/bytes.h"
#include "game/colony/colony_screen_state.h"
#include "game/galaxy/fleet_box.h"

namespace starmantle::game {

// The planet table: a 28-byte header record, then 360 planet records.
inline constexpr int kPsRecordSize = 28;
inline constexpr int kPsRecords = 360;
inline constexpr int kPsTableSize = kPsRecordSize * (kPsRecords + 1);  // 10,108
// The ship summary: 500 entries of 8 bytes.
inline constexpr int kPsShipSize = 8;
inline constexpr int kPsShips = 500;
inline constexpr int kPsVisibleRows = 8;
inline constexpr int kPsTrack = 407;

// Offsets of a planet record.
enum psOffset : int {
  kPsMaxPop = 0,
  kPsFood = 2,
  kPsProd = 4,
  kPsMinerals = 6,
  kPsClimate = 8,
  kPsPlanet = 10,
  kPsColonyCost = 12,
  kPsOutpostCost = 14,
  kPsColonyShip = 16,
  kPsOutpostShip = 18,
  kPsBlocked = 20,      // one byte
  kPsLowered = 21,      // the summary entry of the ship that last lowered a cost
  kPsPulse = 23,        // the marker pulse value (the first record only)
  kPsPulseStep = 25,    // one byte, +1 or -1
  kPsColonyTurns = 26,  // one byte, 255 none
  kPsOutpostTurns = 27,
};

// Offsets of a ship summary entry.
enum psShipOffset : int {
  kPsEntryColony = 0,
  kPsEntryOutpost = 2,
  kPsEntryIcon = 4,
  kPsEntryColonyUsable = 6,  // one byte: 1 usable, 0 not, 255 no colony ship
  kPsEntryOutpostUsable = 7,
};

struct planetSummaryStatics {
  std::int16_t sortChoice = 0;  // 0 climate, 1 production per worker, 2 population
  std::array<std::int16_t, 5> filters{};
};

struct planetSummaryState {
  Bytes sum;    // the planet table
  Bytes ships;  // the ship summary
  std::int16_t nShips = 0;
  scrollBar bar;
  std::array<picturePtr, 14> pics{};
  std::array<picturePtr, 2> sendPics{};
  std::array<picturePtr, 50> rotating{};
  std::array<std::uint8_t, 45> explored{};
  std::array<std::uint8_t, 72> reachStar{};
  std::array<std::int64_t, 3> sortBtn{};
  std::array<std::int64_t, 5> filterBtn{};
  std::int64_t sendColonyField = kNoColonyField, sendOutpost = kNoColonyField;
  std::array<std::int64_t, kPsVisibleRows> rowField{}, colonyIcon{}, outpostIcon{};
  std::int64_t upBtn = kNoColonyField, downBtn = kNoColonyField, returnBtn = kNoColonyField;
  std::array<std::int64_t, 72> starField{};
  std::int64_t barField = kNoColonyField;
  bool refields = false;
  std::int16_t sendChoice = -1;  // 0 colony ship, 1 outpost ship, -1 none
  std::int16_t lastShipMoved = -1;
  std::uint8_t colonyBtn = 0, outpostBtn = 0;  // 0 none, 1 available, 2 chosen
  std::uint8_t foundColony = 0, foundOutpost = 0;
  std::uint8_t canReachScanned = 0, boxScanned = 255;
  std::uint8_t fadeFlag = 0;
  std::int64_t scannedRow = -1;  // the row field the loop scanned last

  // Row r's record (r = -1 is the header record) and summary entry i.
  std::int16_t rec16(int row, int offset) const;
  void setRec16(int row, int offset, std::int16_t v);
  std::uint8_t rec8(int row, int offset) const;
  void setRec8(int row, int offset, std::uint8_t v);
  std::int16_t ship16(int entry, int offset) const;
  void setShip16(int entry, int offset, std::int16_t v);
  std::uint8_t ship8(int entry, int offset) const;
  void setShip8(int entry, int offset, std::uint8_t v);
};

// The records, made on first use (the statics from their classic values).
planetSummaryStatics& plntsumStatics(Game& g);
planetSummaryState& plntsumState(Game& g);

}  // namespace starmantle::game
