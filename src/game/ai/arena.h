#pragma once

// The computer players' analysis of a turn (ai of Game): the 25 tables in
// one byte block as the classic game allocated them, each behind a 12-byte
// header, and the planet worths. Every read and write of the block is
// bounded by the whole block: outside it a read gives 0 and a write is
// dropped. The driver keeps only the planet worths after the analysis is
// dropped (aiKept).

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <utility>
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
  // Parsecs between stars a and b at a * 72 + b for the stars of the game,
  // taken when the analysis starts (stars never move within a game; they
  // are worked out again where a star's place differs from the last
  // analysis's); empty in an arena made outside the analysis.
  std::vector<std::int32_t> parsecs;
  // While computeAIData builds the tables, each player's stars that may
  // serve as a stop-over, highest first; empty otherwise (what they rest
  // on may change once the analysis is built).
  std::array<std::vector<std::uint8_t>, 8> stopOverStars;
  bool stopOversKept = false;
  // With them, each player's table-6 turns laid out to be read straight,
  // the stars highest first and padded with 255 to kStopOverRow: for the
  // k-th star i (stars - 1 - k), from[a * kStopOverRow + k] the turns from
  // star a to i and to[b * kStopOverRow + k] from i to star b, each row
  // made on its first search; outside[k] 255 where i lies beyond the
  // player's normal range and barred[k] 255 where it is no stop-over
  // (else 0), made on the player's first search.
  static constexpr int kStopOverRow = 80;
  struct stopOverTurns {
    bool made = false;
    std::array<bool, 72> fromMade{}, toMade{};
    // Each row is written whole before it is read.
    std::unique_ptr<std::uint8_t[]> from, to;
    std::array<std::uint8_t, kStopOverRow> outside{}, barred{};
  };
  std::array<stopOverTurns, 8> stopOverRows;
  // Of this analysis's stop-over searches: bit p set once player p's kept
  // answers were checked against what they rest on (bit 8 for what all
  // players share), and whether the kept answers are left alone for the
  // rest of the analysis (a search outside the block may have changed it).
  unsigned stopOverAnswersChecked = 0;
  bool stopOverAnswersOff = false;
  // In the kept record: the last analysis's block, reused by the next one
  // rather than mapping fresh memory each turn.
  std::vector<std::uint8_t> spare;
  // What an entry of table 6 depends on at each star.
  struct starTurnsInputs {
    std::int16_t x = 0, y = 0;
    std::int8_t wormholeTo = 0;
    std::uint8_t stargate = 0, jumpgate = 0, interdictors = 0, extended = 0;
    std::array<std::uint8_t, 9> blackHoles{};
    bool operator==(const starTurnsInputs&) const = default;
  };
  // The answers of the stop-over searches made while an analysis kept its
  // stop-overs (table 7's entries, by player, from star and to star) and
  // what they rest on as they were made: each player's answer is the same
  // again while table 6, the two range masks, the stars' places and
  // wormholes and that player's stop-overs, speed and drives are.
  struct viaTurnsMemo {
    bool made = false;
    int stars = 0;
    std::array<std::uint8_t, 72 * 576> starTurns{};
    std::array<std::uint8_t, 72> normal{}, extended{};
    std::array<std::int16_t, 72> x{}, y{};
    std::array<std::int8_t, 72> wormholeTo{};
    struct player {
      bool valid = false;  // else its answers are to be dropped before use
      int speed = 0;
      bool bypass99 = false, bypass170 = false;
      std::vector<std::uint8_t> stopOvers;
      // The from stars whose rows may hold kept answers (0..63 in the
      // first word); the other rows hold none.
      std::array<std::uint64_t, 2> rows{};
    };
    std::array<player, 8> players;
    // The answers from one star, by player and from star (p * 72 + a): byte
    // k of the entry to star b at [k][b], all four 255 where none is kept
    // (and at the padding from 72 on).
    struct answerRow {
      alignas(16) std::array<std::array<std::uint8_t, kStopOverRow>, 4> bytes;
      answerRow() { for (auto& b : bytes) b.fill(255); }
      std::array<std::uint8_t, 4> entry(int b) const {
        const auto at = static_cast<std::size_t>(b);
        return {bytes[0][at], bytes[1][at], bytes[2][at], bytes[3][at]};
      }
      void keep(int b, const std::array<std::uint8_t, 4>& e) {
        for (std::size_t k = 0; k < 4; ++k) bytes[k][static_cast<std::size_t>(b)] = e[k];
      }
      bool operator==(const answerRow&) const = default;
    };
    std::vector<answerRow> answers = std::vector<answerRow>(8 * 72);
    // Table 6 as the answers were last checked against, by player: [p][a][b]
    // the turns from star a to b (255 from b = 72 on).
    std::array<std::array<std::array<std::uint8_t, kStopOverRow>, 72>, 8> turns;
    // The same laid out as the stop-over search reads it over layoutStars
    // stars (see stopOverTurns), by player: fromRows[p][a] and toRows[p][b].
    // An analysis that checked the answers reads its layout's rows here
    // until a search outside the block may write table 6; then the rows
    // it read here (a bit per star, 0..63 in the first word) are copied to
    // its layout.
    int layoutStars = -1;
    std::array<std::array<std::array<std::uint8_t, kStopOverRow>, 72>, 8> fromRows, toRows;
    std::array<std::array<std::uint64_t, 2>, 8> fromRowsRead{}, toRowsRead{};
  };
  // The last table 6 made and what it was made from, handed on from one
  // analysis to the next: an entry whose stars and empire's speed are as
  // they were is the same again. The stop-over answers made from it go
  // with it, and so do the parsecs between the stars and what else the
  // next analysis takes from the last.
  struct starTurnsMemo {
    int stars = -1;
    unsigned players = 0;
    std::array<int, 8> speed{};
    std::array<starTurnsInputs, 72> at{};
    std::uint8_t numNebulas = 0;
    std::array<std::array<int, 3>, 4> nebulas{};  // x, y, picture
    std::array<std::uint8_t, 72 * 576> table{};
    // The flights flown for the table, by kind of flight (speed and guard):
    // the turns from star a to b at a * 72 + b, 0 where not flown (a flight
    // takes a turn or more) and where none arrives. They stay while the
    // stars' places and the nebulas do.
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> flights;
    std::unique_ptr<viaTurnsMemo> via;
    // The last analysis's parsecs between stars (laid out as parsecs) and
    // the places of the stars they were worked out from; -1 stars before
    // the first.
    int parsecsStars = -1;
    std::array<std::array<std::int16_t, 2>, 72> parsecsFrom{};
    std::vector<std::int32_t> parsecs;
    // Each colony star's share of the range masks as the last analysis
    // worked it out (the stars in its owners' normal and extended ranges)
    // and what from: its owners, their squared ranges (0 for the others),
    // its black holes, and the places of all the stars over a galaxy of
    // rangeStars stars.
    struct rangeShare {
      std::uint8_t owners = 0;
      std::array<std::int32_t, 8> normal{}, extended{};
      std::array<std::uint8_t, 9> blackHoles{};
      std::array<std::uint8_t, 72> inNormal{}, inExtended{};
    };
    std::vector<rangeShare> rangeShares;
    int rangeStars = -1;
    std::array<std::array<std::int16_t, 2>, 72> rangeFrom{};
    // What the last analysis left in its block, which the next one is made
    // in: per star, the owners whose rows of table 10 (possible strengths)
    // were written since the table was last cleared whole; the rest of
    // the table holds 0. Only while possibleKnown.
    bool possibleKnown = false;
    std::array<std::uint8_t, 72> possibleWritten{};
    // The ships whose rows of table 8 (ship to star turns) were written
    // since it was last filled whole; the rest hold 255. Only while
    // shipRowsKnown.
    bool shipRowsKnown = false;
    std::bitset<500> shipRowsWritten;
    // The ships whose rows of table 9 (ship stop-over turns) were written
    // since it was last filled whole, a bit per ship (0..63 in the first
    // word, and so on); the rest hold 255. Only while shipViaRowsKnown.
    bool shipViaRowsKnown = false;
    std::array<std::uint64_t, 8> shipViaRowsWritten{};
    // The entries of table 7 (stop-over turns) written since it was last
    // filled whole: per star and player (from * 8 + player), a bit per
    // star to (0..63, then 64..71); the rest hold 255. Only while
    // viaEntriesKnown.
    bool viaEntriesKnown = false;
    std::array<std::array<std::uint64_t, 2>, 72 * 8> viaEntriesWritten{};
    void viaEntriesOf(int from, int p, std::uint64_t low, std::uint64_t high) {
      auto& row = viaEntriesWritten[static_cast<std::size_t>(from * 8 + p)];
      row[0] |= low;
      row[1] |= high;
    }
    // Whether the block's table 6 is this one (the last analysis made it
    // in this block): then only the entries that change are written there.
    bool tableInBlock = false;
    // For an analysis made in another block, or a block written anywhere.
    void forgetBlock() {
      possibleKnown = shipRowsKnown = viaEntriesKnown = shipViaRowsKnown = tableInBlock = false;
    }
  };
  std::unique_ptr<starTurnsMemo> starTurnsKept;
  // The rows of table 8 that are made when first read, and what they are
  // made from (see aiTurnTables); none when every row was made whole.
  struct shipRowsToMake;
  struct dropShipRows {
    void operator()(shipRowsToMake* rows) const;
  };
  std::unique_ptr<shipRowsToMake, dropShipRows> shipRowsLater;
  // Per star, the turn by which the computer's interceptors match the
  // threat there (255 never); cleared by each Move_All_AI_.
  std::array<std::uint8_t, 72> interceptStack{};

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
  // The multi-byte forms read a whole field at once when it lies inside the
  // block, and byte by byte (each byte bounded) when it straddles an end.
  bool inside(std::int64_t pos, int n) const {
    return pos >= 0 &&
           static_cast<std::uint64_t>(pos) + static_cast<std::uint64_t>(n) <= mem.size();
  }
  std::uint16_t u16(std::int64_t pos) const {
    if (inside(pos, 2)) {
      const std::uint8_t* b = mem.data() + pos;
      return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }
    return static_cast<std::uint16_t>(u8(pos) | u8(pos + 1) << 8);
  }
  void setU16(std::int64_t pos, std::uint32_t v) {
    setU8(pos, v);
    setU8(pos + 1, v >> 8);
  }
  std::uint32_t u32(std::int64_t pos) const {
    if (inside(pos, 4)) {
      const std::uint8_t* b = mem.data() + pos;
      return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
             static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    return static_cast<std::uint32_t>(u8(pos)) | static_cast<std::uint32_t>(u8(pos + 1)) << 8 |
           static_cast<std::uint32_t>(u8(pos + 2)) << 16 |
           static_cast<std::uint32_t>(u8(pos + 3)) << 24;
  }
  void setU32(std::int64_t pos, std::uint32_t v) {
    if (inside(pos, 4)) {
      std::uint8_t* b = mem.data() + pos;
      for (int k = 0; k < 4; ++k) b[k] = static_cast<std::uint8_t>(v >> (8 * k));
      return;
    }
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

// A new arena: the tables laid end to end, each header holding its size;
// the block is made in the given memory when it is given.
aiArena newArena(std::vector<std::uint8_t> memory = {});

}  // namespace starmantle::game
