// The computer players' analysis of the whole galaxy at the start of an
// end of turn (turn step Compute_AI_Data_): the arena's tables built in the
// order in which each reads what the earlier ones left.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "game/ai/analysis.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/galaxy/moveorders.h"

namespace starmantle::game {

aiArena newArena(std::vector<std::uint8_t> memory) {
  aiArena a;
  a.mem = std::move(memory);
  a.mem.assign(kArenaSize, 0);
  for (const AnalysisTable& t : kAnalysisTables) a.setU32(t.Offset - 12 + 4, t.Size);
  return a;
}

namespace {

// The tables whose builders fill them whole on entry, before the analysis
// reads them, and those that aiStageWeights clears whole before it fills
// them (none is read before).
constexpr aiTable kFilledByBuilders[] = {
    starTurns,       viaTurns,    shipStarTurns,      shipViaTurns, possibleStrengths, firstShipAt,
    refitCandidates, refitValues, colonyPlanetValues, stageValues,  stageWeights};

// The analysis's block made in the last one's memory. It reads as a new
// block wherever a builder reads before it writes: the tables filled whole
// on entry are left as they are, and of the arrival flags and strengths
// only the star and owner rows that the last analysis marked as arrivals
// (the only rows it sets or adds to; the mark in turn 9 follows any
// arrival) are cleared. Other memory is made a new block.
void reuseBlock(std::vector<std::uint8_t>& mem) {
  if (mem.size() != kArenaSize) {
    mem = newArena(std::move(mem)).mem;
    return;
  }
  std::uint8_t* const m = mem.data();
  std::uint8_t* const flags = m + aiArena::at(arrivingFlags);
  std::uint8_t* const strengths = m + aiArena::at(arrivingStrengths);
  for (int st = 0; st < kMaxStars; ++st) {
    for (int o = 0; o < kMaxPlayers; ++o) {
      std::uint8_t* const row = flags + st * 80 + o * 10;
      if (row[9] == 0) continue;
      std::fill_n(strengths + st * 2560 + o * 320, 320, 0);
      std::fill_n(row, 10, 0);
    }
  }
  std::uint32_t from = 0;
  const auto clearTo = [&](std::uint32_t to) { std::fill(m + from, m + to, 0); };
  for (int t = 0; t < kAnalysisTableCount; ++t) {
    const AnalysisTable& d = kAnalysisTables[static_cast<std::size_t>(t)];
    const bool kept = t == arrivingStrengths || t == arrivingFlags ||
                      std::ranges::find(kFilledByBuilders, t) != std::end(kFilledByBuilders);
    if (!kept) continue;
    clearTo(d.Offset);
    from = d.Offset + d.Size;
  }
  clearTo(kArenaSize);
  for (const AnalysisTable& t : kAnalysisTables) {
    const std::uint32_t v = t.Size;
    for (std::uint32_t k = 0; k < 4; ++k)
      m[t.Offset - 12 + 4 + k] = static_cast<std::uint8_t>(v >> (8 * k));
  }
}

// The last analysis's record made ready for the next, as a new record
// reads wherever the analysis reads before it writes: its block taken from
// the spare one, the planet worths left to their builders (which write
// them whole before any reads them), the rest as a new record holds it.
// The stop-over layouts keep their rows' memory: a layout not made is
// made whole before it is read.
void startOver(aiArena& a) {
  static_assert(sizeof(aiArena) == 14520,
                "a field was added to aiArena: start it over here as a new record holds it");
  a.mem = std::move(a.spare);
  a.spare = {};
  a.nAllShips = 0;
  for (auto& list : a.stopOverStars) list.clear();
  a.stopOversKept = false;
  for (auto& rows : a.stopOverRows) rows.made = false;
  a.stopOverAnswersChecked = 0;
  a.stopOverAnswersOff = false;
  a.shipRowsLater.reset();
  a.interceptStack.fill(0);
  reuseBlock(a.mem);
}

}  // namespace

bool starsStayed(const State& s, int stars, std::array<std::array<std::int16_t, 2>, kMaxStars>& at) {
  bool stayed = true;
  for (int a = 0; a < stars; ++a) {
    const Star& st = s.Stars[static_cast<std::size_t>(a)];
    auto& was = at[static_cast<std::size_t>(a)];
    if (was[0] == st.X && was[1] == st.Y) continue;
    was = {st.X, st.Y};
    stayed = false;
  }
  return stayed;
}

namespace {

// The parsecs between the stars, those of the last analysis again while
// every star is where it was.
void keepParsecs(aiArena& ai, const State& s, int stars) {
  if (!ai.starTurnsKept) ai.starTurnsKept = std::make_unique<aiArena::starTurnsMemo>();
  aiArena::starTurnsMemo& kept = *ai.starTurnsKept;
  const bool same = starsStayed(s, stars, kept.parsecsFrom) && kept.parsecsStars == stars;
  if (!same) {
    ai.parsecs.clear();
    kept.parsecsStars = stars;
    kept.parsecs.assign(std::size_t{kMaxStars} * kMaxStars, 0);
    // The distance either way is the same, and 0 from a star to itself.
    for (int a = 0; a < stars; ++a) {
      const Star& from = s.Stars[static_cast<std::size_t>(a)];
      for (int b = a + 1; b < stars; ++b) {
        const Star& to = s.Stars[static_cast<std::size_t>(b)];
        const int n = parsecsBetweenPoints(from.X, from.Y, to.X, to.Y);
        kept.parsecs[static_cast<std::size_t>(a * kMaxStars + b)] = n;
        kept.parsecs[static_cast<std::size_t>(b * kMaxStars + a)] = n;
      }
    }
  }
  // A record made ready again holds the last analysis's copy, the same
  // while the stars stayed where they were.
  if (ai.parsecs.empty()) ai.parsecs = kept.parsecs;
}

// Whether any of a row's marks for turns 0..8 is set (most rows hold none).
bool anyOfNine(const std::uint8_t* row) {
  std::uint64_t first;
  std::memcpy(&first, row, sizeof first);
  return first != 0 || row[8] != 0;
}

}  // namespace

aiArena& arena(Game& g) {
  if (!g.ai) {
    g.ai = newRecord<aiArena>();
    *g.ai = newArena();
  }
  return *g.ai;
}

void computeAIData(Game& g) {
  State& s = *g.state;
  // The last analysis's record, kept by the driver, is made ready again.
  recordPtr<aiArena> record = g.aiKept ? std::move(g.aiKept) : newRecord<aiArena>();
  const bool reused = record->spare.size() == kArenaSize;
  startOver(*record);
  g.ai = std::move(record);
  aiArena& ai = *g.ai;
  // What the last analysis left in its block is known only of that block.
  if (!reused && ai.starTurnsKept) ai.starTurnsKept->forgetBlock();
  const int stars = nStars(s);
  keepParsecs(ai, s, stars);

  aiShipStrengthsAndEnroute(g);

  // The block made above holds every table whole: the positions below (of
  // ships 0..499, stars 0..71, players 0..7 and turns 0..9) are read and
  // written straight.
  std::uint8_t* const m = ai.mem.data();
  const auto get16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(m[at] | m[at + 1] << 8);
  };
  const auto get32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(m[at]) | static_cast<std::uint32_t>(m[at + 1]) << 8 |
           static_cast<std::uint32_t>(m[at + 2]) << 16 |
           static_cast<std::uint32_t>(m[at + 3]) << 24;
  };
  const auto set32 = [&](std::size_t at, std::uint32_t v) {
    for (std::size_t k = 0; k < 4; ++k) m[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  for (auto& p : s.Players) p.FleetStrength.fill(0);
  const std::size_t t0 = aiArena::at(shipStrengths);
  for (int i = nShips(s) - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner < 0 || sh.Owner >= kMaxPlayers) continue;
    auto& fs = s.Players[static_cast<std::size_t>(sh.Owner)].FleetStrength;
    const std::size_t row = t0 + static_cast<std::size_t>(i) * 16;
    for (std::size_t p = 0; p < kMaxPlayers; ++p) fs[p] += get16(row + p * 2);
  }

  // The arrival tables from "after exactly t turns" to "within t turns".
  const std::size_t t16 = aiArena::at(arrivingStrengths);
  const std::size_t t17 = aiArena::at(arrivingFlags);
  const std::size_t t18 = aiArena::at(humanArriving);
  for (std::size_t st = 0; st < kMaxStars; ++st) {
    for (std::size_t o = 0; o < kMaxPlayers; ++o) {
      std::uint8_t* const f = m + t17 + st * 80 + o * 10;
      if (anyOfNine(f)) {
        for (int t = 0; t < 9; ++t) {
          if (f[t] != 0) f[t + 1] = 1;
        }
      }
      // Strengths were added only where an arrival is marked.
      if (f[9] == 0) continue;
      for (std::size_t p = 0; p < kMaxPlayers; ++p) {
        const std::size_t row = t16 + st * 2560 + o * 320 + p * 40;
        for (std::size_t t = 0; t < 9; ++t)
          set32(row + t * 4 + 4, get32(row + t * 4 + 4) + get32(row + t * 4));
      }
    }
    std::uint8_t* const h = m + t18 + st * 10;
    if (anyOfNine(h)) {
      for (int t = 0; t < 9; ++t) {
        if (h[t] != 0) h[t + 1] = 1;
      }
    }
  }

  aiStarRanges(g);
  keepStopOvers(g);
  aiTurnTables(g);
  aiColonyInfo(g);
  aiStarInfo(g);
  computeStarPlayerRangeInfo(g);
  aiPlayerInfo(g);
  computeBasePlanetValues(g);
  computeContextualPlanetValues(g);
  computeAITechInfo(g);
  aiRefitTables(g);
  const possibleAtOnce atOnce = aiPossibleShipStrengths(g);
  aiStageWeights(g, &atOnce);
  for (int p = nPlayers(s) - 1; p >= 0; --p) computeDefensiveStagePoints(g, p);
  dropStopOvers(g);

  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    for (int st = nStars(s) - 1; st >= 0; --st) {
      auto& to = s.Stars[static_cast<std::size_t>(st)].SurrenderTo;
      const int v = to[static_cast<std::size_t>(p)];
      if (v < 8 || v > 15) continue;
      to[static_cast<std::size_t>(p)] = -1;
      const int q = v - 8;
      if (!s.Players[static_cast<std::size_t>(p)].Eliminated &&
          !s.Players[static_cast<std::size_t>(q)].Eliminated && maySurrenderStar(s, st, p, q))
        surrenderStar(s, st, p, q);
    }
  }
  for (auto& st : s.Stars) st.SpecialPopup = 0;
}

}  // namespace starmantle::game
