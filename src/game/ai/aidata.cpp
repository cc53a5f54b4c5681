// The computer players' analysis of the whole galaxy at the start of an
// end of turn (turn step Compute_AI_Data_): the arena's tables built in the
// order in which each reads what the earlier ones left.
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

aiArena& arena(Game& g) {
  if (!g.ai) {
    g.ai = newRecord<aiArena>();
    *g.ai = newArena();
  }
  return *g.ai;
}

void computeAIData(Game& g) {
  State& s = *g.state;
  g.ai = newRecord<aiArena>();
  *g.ai = newArena(g.aiKept ? std::move(g.aiKept->spare) : std::vector<std::uint8_t>{});
  aiArena& ai = *g.ai;
  if (g.aiKept) ai.starTurnsKept = std::move(g.aiKept->starTurnsKept);
  const int stars = nStars(s);
  ai.parsecs.resize(std::size_t{kMaxStars} * kMaxStars);
  for (int a = 0; a < stars; ++a) {
    for (int b = 0; b < stars; ++b)
      ai.parsecs[static_cast<std::size_t>(a * kMaxStars + b)] = parsecsBetweenStars(g, a, b);
  }

  aiShipStrengthsAndEnroute(g);

  for (auto& p : s.Players) p.FleetStrength.fill(0);
  for (int i = nShips(s) - 1; i >= 0; --i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner < 0 || sh.Owner >= kMaxPlayers) continue;
    auto& fs = s.Players[static_cast<std::size_t>(sh.Owner)].FleetStrength;
    for (int p = 0; p < kMaxPlayers; ++p)
      fs[static_cast<std::size_t>(p)] += ai.u16(aiArena::at(shipStrengths) + i * 16 + p * 2);
  }

  // The arrival tables from "after exactly t turns" to "within t turns".
  const auto t16 = aiArena::at(arrivingStrengths);
  const auto t17 = aiArena::at(arrivingFlags);
  const auto t18 = aiArena::at(humanArriving);
  for (int st = 0; st < kMaxStars; ++st) {
    for (int t = 0; t < 9; ++t) {
      for (int o = 0; o < kMaxPlayers; ++o) {
        for (int p = 0; p < kMaxPlayers; ++p) {
          const std::int64_t at = t16 + st * 2560 + o * 320 + p * 40 + t * 4;
          ai.setU32(at + 4, ai.u32(at + 4) + ai.u32(at));
        }
        const std::int64_t f = t17 + st * 80 + o * 10 + t;
        if (ai.u8(f) != 0) ai.setU8(f + 1, 1);
      }
      if (ai.u8(t18 + st * 10 + t) != 0) ai.setU8(t18 + st * 10 + t + 1, 1);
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
  aiPossibleShipStrengths(g);
  aiStageWeights(g);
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
