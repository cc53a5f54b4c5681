#pragma once

// The computer players' analysis of a turn (ai of Game): the 25 tables in
// one byte block as the classic game allocated them, each behind a 12-byte
// header, and the planet worths. Every read and write of the block is
// bounded by the whole block: outside it a read gives 0 and a write is
// dropped. The driver keeps only the planet worths after the analysis is
// dropped (aiKept).

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "game/core/analysis_tables.h"

namespace starmantle::game {

// The tables by number.
enum aiTable : int {
  shipStrengths = 0,
  shipNebulaStrengths = 1,
  shipPlanetStrengths = 2,
  colonyPlanetValues = 3,
  stageValues = 4,
  stageWeights = 5,
  starTurns = 6,
  viaTurns = 7,
  shipStarTurns = 8,
  shipViaTurns = 9,
  possibleStrengths = 10,
  colonyInfo = 11,
  playerInfo = 12,
  starInfo = 13,
  rangeMask = 14,
  extendedRangeMask = 15,
  arrivingStrengths = 16,
  arrivingFlags = 17,
  humanArriving = 18,
  visibleShips = 19,
  allShips = 20,
  firstShipAt = 21,
  techInfo = 22,
  refitCandidates = 23,
  refitValues = 24,
};

inline constexpr std::uint32_t kArenaSize =
    kAnalysisTables[kAnalysisTableCount - 1].Offset +
    (kAnalysisTables[kAnalysisTableCount - 1].Size + 3) / 4 * 4;
static_assert(kArenaSize == 755964);

struct aiArena {
  std::vector<std::uint8_t> mem;  // empty in the kept record
  // Per player and planet.
  std::array<std::array<std::uint16_t, 360>, 8> basePlanetValues{};
  std::array<std::array<std::uint16_t, 360>, 8> contextualPlanetValues{};
  std::int16_t nAllShips = 0;

  // The data offset of table t.
  static std::uint32_t at(int t) { return kAnalysisTables[static_cast<std::size_t>(t)].Offset; }

  std::uint8_t u8(std::int64_t pos) const {
    return pos >= 0 && static_cast<std::uint64_t>(pos) < mem.size()
               ? mem[static_cast<std::size_t>(pos)]
               : 0;
  }
  void setU8(std::int64_t pos, std::uint32_t v) {
    if (pos >= 0 && static_cast<std::uint64_t>(pos) < mem.size())
      mem[static_cast<std::size_t>(pos)] = static_cast<std::uint8_t>(v);
  }
  std::uint16_t u16(std::int64_t pos) const {
    return static_cast<std::uint16_t>(u8(pos) | u8(pos + 1) << 8);
  }
  void setU16(std::int64_t pos, std::uint32_t v) {
    setU8(pos, v);
    setU8(pos + 1, v >> 8);
  }
  std::uint32_t u32(std::int64_t pos) const {
    return static_cast<std::uint32_t>(u8(pos)) | static_cast<std::uint32_t>(u8(pos + 1)) << 8 |
           static_cast<std::uint32_t>(u8(pos + 2)) << 16 |
           static_cast<std::uint32_t>(u8(pos + 3)) << 24;
  }
  void setU32(std::int64_t pos, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) setU8(pos + k, v >> (8 * k));
  }
  // Fills n bytes of table t's data from byte 0 with v.
  void fill(int t, std::uint8_t v) {
    const auto& d = kAnalysisTables[static_cast<std::size_t>(t)];
    if (d.Offset + d.Size <= mem.size())
      std::fill(mem.begin() + d.Offset, mem.begin() + d.Offset + d.Size, v);
  }
  void clear(int t) { fill(t, 0); }
  // Bit p of rangeMask (normal reach) at the star, 0 or 1.
  int inRange(int star, int p) const {
    return p >= 0 && p < 8 ? (u8(at(rangeMask) + star) >> p) & 1 : 0;
  }
  int inExtendedRange(int star, int p) const {
    return p >= 0 && p < 8 ? (u8(at(extendedRangeMask) + star) >> p) & 1 : 0;
  }
};

// A new arena: the tables laid end to end, each header holding its size.
aiArena newArena();

}  // namespace starmantle::game
