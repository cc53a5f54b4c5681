// Turn step NPC_Diplomacy_: the computer empires' own diplomacy. Between
// computer empires: build-up penalties, grudges from this turn's
// incidents, meetings with treaties, agreements and tribute, alliances
// honoured and untangled, and technology trades; toward humans through the
// sneak attacks, and wars, peace and surrender.
#include <algorithm>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/diplomacy/npc.h"
#include "game/diplomacy/relations.h"
#include "game/turn/rules_common.h"
#include "game/turn/tech.h"

namespace starmantle::game {
namespace {

bool computer(const State& s, int p) { return !isHuman(s, p); }

// What an application is worth in a trade: its field's research cost, a
// thousandfold for category 39.
std::int64_t exchangeValue(Game& g, int app) {
  // An application without a field is worth 0, and bestMissing takes only values above 0, so it is
  // not traded.
  const int field = techAppFieldOf(g, app);
  if (field < 0) return 0;
  std::int64_t v = g.exe->i32(kTechFieldTable + 23u * static_cast<std::uint32_t>(field) + 10u);
  if (g.exe->u8(kTechAppTable + 13u * static_cast<std::uint32_t>(app) + 3u) == 39) v *= 1000;
  return v;
}

// The most valuable application that from knows and to may get, 0 none.
int bestMissing(Game& g, int from, int to) {
  // Numbers start at 1 because 0 means none. The strict comparison below keeps the lowest number
  // when two applications are worth the same.
  State& s = *g.state;
  int best = 0;
  std::int64_t value = 0;
  for (int k = 1; k <= 203; ++k) {
    if (!knows(pr(s, from), k) || knows(pr(s, to), k) || !playerMayGetTechApp(g, to, k)) continue;
    const std::int64_t v = exchangeValue(g, k);
    if (v > value) {
      value = v;
      best = k;
    }
  }
  return best;
}

}  // namespace

// Each side's strength is read from its own record against the other. The 1 added below keeps the
// division from failing and makes 0 against 0 come out as 100; 300 against 99 gives 30100 / 100 =
// 301.
int strengthRatio(Game& g, int x, int y) {
  State& s = *g.state;
  const auto strength = [&](int a, int b) {
    const std::int32_t v = pr(s, a).FleetStrength[ux(b)];
    if (v >= 0) return static_cast<std::uint32_t>(v);
    logOnce(g, "diplomacy: a negative fleet strength counts as 0 in a strength ratio");
    return 0u;
  };
  // The classic 32-bit arithmetic, unsigned.
  std::uint32_t r = (strength(x, y) * 100u + 100u) / (strength(y, x) + 1u);
  // The cap comes before the halving, so a ratio cut to 800 falls to 400 with one other war. A
  // ratio of 301 becomes 150 with one and 75 with two.
  r = std::min(r, 800u);
  for (int k = 0; k < numPlayersOf(s); ++k)
    if (k != x && k != y && atWar(s, x, k)) r /= 2;
  return static_cast<int>(r);
}

int plainPersonalityRelationMod(Game& g, int x) {
  const int p = pr(*g.state, x).Personality;
  return personalityValue(g, kPersonalityRelationMod, p > 5 ? 0 : p);
}

// The steps read what earlier ones wrote: npcThreats settles the grudges that npcNegotiate then
// counts, and the war step sees the treaties just made and the wars joined for allies. All of them
// draw from the same random state, so a new order or an extra draw changes the results that
// follow.
void npcDiplomacy(Game& g) {
  npcSneakAttacks(g);
  npcDiplomacyBuildupPenalties(g);
  npcThreats(g);
  npcToNPCTreatyNegotiations(g);
  npcDeclarationsOfWar(g);
  npcPeaceNegotiations(g);
  npcTechExchange(g);
}

// Runs on even stardates only. Empire i is the one that has grown past 3 x size + 3 large
// colonies, and j the one that resents it, unless peace or an alliance binds them.
void npcDiplomacyBuildupPenalties(Game& g) {
  State& s = *g.state;
  if (((static_cast<std::int64_t>(s.Stardate) - 35000) & 1) != 0) return;
  const int n = numPlayersOf(s);
  const int size = g.settings.GalaxySize();
  const int difficulty = g.settings.Difficulty();
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (j == i || !computer(s, i) || !computer(s, j)) continue;
      const int sj = treatyStatus(s, j, i);
      if (pr(s, j).ColoniesPop5 <= 0 || sj == kAlliance || sj == kPeace) continue;
      if (pr(s, i).ColoniesPop5 <= 3 * size + 3) continue;
      if (draw(s, 4) != 1) continue;
      const int divisor = size - difficulty + 6;
      if (divisor == 0) {
        logOnce(
            g,
            "NPC_Diplomacy_Buildup_Penalties_: a divisor of 0 from the settings skips the penalty");
        continue;
      }
      // Whole-number division from left to right sets the size. With size and difficulty 0 and 10
      // colonies, d is (3 - 10) / 6 = -1; draws of 1 and 2 then give 0, and 3 and 4 give -2. A
      // small excess makes d 0 and costs nothing.
      const int d = (3 * size + 3 - pr(s, i).ColoniesPop5) / divisor;
      const int step = d * draw(s, 4) / 3 * 4 / 2;
      changeRelations(g, step, i, j, 8, 0, 0);
    }
  }
}

void npcThreats(Game& g) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (!computer(s, i) || !computer(s, j)) continue;
      save::Player& pi = pr(s, i);
      const int a = pi.MessageParam[ux(j)];
      // A step of 10000 marks an incident recorded for a human, which must not become a grudge
      // here.
      if (a == 0 || pi.MessageThisTurn[ux(j)] == 0 || a == 10000) continue;
      const int st = treatyStatus(s, i, j);
      const bool bound = (st >= kPact && st <= kPeace) || pi.TradeTreaty[ux(j)] != 0 ||
                         pi.ResearchTreaty[ux(j)] != 0;
      const int severity = bound ? 2 : 1;
      if (a > 0) {
        // Draws run from 1 to 100, so a good step of 20 succeeds on 1 to 39, and one of 51 or more
        // succeeds on any draw. On failure the incident is wiped.
        if (draw(s, 100) < 2 * a) {
          const int v = std::max(static_cast<std::int8_t>(pi.DemandState[ux(j)]) - 1, 0);
          pi.DemandState[ux(j)] = static_cast<std::uint8_t>(v);
          // The grudge is kept in both records and must stay equal in them.
          pr(s, j).DemandState[ux(i)] = static_cast<std::uint8_t>(v);
        } else {
          pi.MessageThisTurn[ux(j)] = 0;
        }
      } else {
        const int chance = personalityValue(g, kGrudgeChance, effectivePersonality(g, i, j));
        // The step is negative here, so -4 adds 8 to the chance. The draw stands first so that it
        // is taken even under a treaty, where severity 2 makes the result certain.
        if (draw(s, 100) < static_cast<std::int16_t>(chance - 2 * a) || severity == 2) {
          add8(pi.DemandState[ux(j)], severity);
          pr(s, j).DemandState[ux(i)] = pi.DemandState[ux(j)];
        } else {
          pi.MessageThisTurn[ux(j)] = 0;
        }
      }
    }
  }
}

void npcToNPCTreatyNegotiations(Game& g) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  const int chance = 250 - 40 * g.settings.Difficulty();
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (i == j || !computer(s, i) || !computer(s, j) || isRepulsive(s, i) || isRepulsive(s, j))
        continue;
      // One pair in 90 meets at difficulty 4, one in 250 at difficulty 0. The draw comes before
      // the contact test, so pairs without contact use one up too.
      if (draw(s, chance) != 1 || !hasContact(s, i, j)) continue;
      // Pairs at war do not negotiate. As a meeting costs 30 on each track, a track of 0 allows
      // one more negotiation at -30 and then bars them at -60.
      if (treatyStatus(s, i, j) <= kPeace && pr(s, i).Modifiers[0][ux(j)] >= -30)
        npcNegotiate(g, i, j, &plainPersonalityRelationMod);
      // Comes after the negotiation, so an alliance made a moment ago already draws i into its
      // ally's wars.
      honorAlliances(g, i, j);
      for (auto& track : pr(s, i).Modifiers) add16(track[ux(j)], -30);
    }
  }
  eliminateNPCTreatyConflicts(g);
}

void npcNegotiate(Game& g, int a, int b, int (*pm)(Game&, int)) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  const save::Player& pa = pr(s, a);
  // D is the common ground of the three sums below; each adds its own draw and modifiers for
  // treaty, agreement and tribute.
  int D = pa.Diplo6D7[ux(b)] + pa.Relations[ux(b)];
  const int st = treatyStatus(s, a, b);
  if (st == kPact) D += 20;
  if (st == kAlliance) D += 40;
  if (pa.TradeTreaty[ux(b)] != 0) D += 20;
  int H = 0;
  int C = 0;
  for (int k = 0; k < n; ++k) {
    if (k == a || k == b) continue;
    if (atWar(s, a, k)) D += 10;
    if (atWar(s, b, k)) D += 20;
    if (static_cast<std::int8_t>(pr(s, b).DemandState[ux(k)]) > 0) D += 5;
    // An enemy that both sides fight is counted twice. Human enemies add 50 each to the first sum,
    // while one computer enemy is enough to rule out an alliance.
    for (int x : {b, a})
      if (atWar(s, x, k)) ++(isHuman(s, k) ? H : C);
  }
  const int d1 = draw(s, 100);
  const int S1 = D + pa.Modifiers[0][ux(b)] + 50 * H + pm(g, b) + pm(g, a) + d1;
  // An alliance grows only out of a pact: a sum of 200 or more between empires without one still
  // brings just the pact.
  if (S1 >= 200 && treatyStatus(s, a, b) == kPact && C == 0)
    startTreaty(g, a, b, kAlliance);
  else if (S1 >= 100 && treatyStatus(s, a, b) != kPact && treatyStatus(s, a, b) != kAlliance)
    startTreaty(g, a, b, kPact);
  const int d2 = draw(s, 100);
  const int S2 = D + pa.Modifiers[1][ux(b)] + pm(g, b) + d2;
  // One agreement at most comes from a meeting. Where research is already shared, a sum above 110
  // falls through to trade.
  if (S2 > 110 && pa.ResearchTreaty[ux(b)] == 0) {
    pr(s, a).ResearchTreaty[ux(b)] = 1;
    pr(s, b).ResearchTreaty[ux(a)] = 1;
  } else if (S2 > 80 && pa.TradeTreaty[ux(b)] == 0) {
    pr(s, a).TradeTreaty[ux(b)] = 1;
    pr(s, b).TradeTreaty[ux(a)] = 1;
  }
  const int d3 = draw(s, 100);
  const int S3 = D + pa.Modifiers[0][ux(b)] + pm(g, b) + pm(g, a) + d3;
  // Tribute needs a to be both weaker and poorer than b, and then a draw that succeeds 5 times in
  // 20 at difficulty 4.
  if (S3 <= 150 || strengthRatio(g, a, b) >= 100) return;
  if (pr(s, b).GrossIncome <= pa.GrossIncome) return;
  if (draw(s, 20) > g.settings.Difficulty() + 1) return;
  // Dropping this draw would shift those that follow it.
  draw(s, 4);  // drawn, never used
  startTributeTreaty(g, a, b, 2);
  changeRelations(g, draw(s, 3) + 3, a, b, 14, 0, 0);
}

// Joins each war of the ally that i has contact with and range for, whatever lesser treaty i holds
// with k. With several such wars AllianceCall keeps the last one.
void honorAlliances(Game& g, int i, int ally) {
  State& s = *g.state;
  if (treatyStatus(s, i, ally) != kAlliance) return;
  for (int k = 0; k < numPlayersOf(s); ++k) {
    if (k == i || !atWar(s, ally, k) || atWar(s, i, k)) continue;
    if (!hasContact(s, i, k) || !inNormalRange(s, i, k)) continue;
    if (isHuman(s, k)) changeRelations(g, -10000, k, i, 19, 0, 0);
    pr(s, i).AllianceCall[ux(ally)] = static_cast<std::uint8_t>(k);
    declareWar(g, i, k);
  }
}

void eliminateNPCTreatyConflicts(Game& g) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  for (int i = 0; i < n; ++i) {
    if (!computer(s, i)) continue;
    // Starts at i + 2 because i + 1 is the third party, which also keeps i + 1 below n.
    for (int j = i + 2; j < n; ++j) {
      if (!computer(s, j)) continue;
      // Only the empire numbered one above i is looked at as the third.
      if (atWar(s, j, i + 1) && treatyStatus(s, i, j) == kAlliance &&
          treatyStatus(s, i, i + 1) == kAlliance) {
        breakTreaties(g, i, j);
        breakTreaties(g, i, i + 1);
      }
    }
  }
}

void npcTechExchange(Game& g) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  if (n == 0) return;
  // One empire trades each turn, by the stardate: 35050 among 4 is empire 2.
  const int i = static_cast<int>(s.Stardate % static_cast<std::uint32_t>(n));
  if (!computer(s, i) || isRepulsive(s, i)) return;
  for (int j = 0; j < n; ++j) {
    if (j == i || !computer(s, j) || isRepulsive(s, j) || !hasContact(s, i, j)) continue;
    // At relation 0 the draw passes on 1 to 49, and from relation 51 it cannot fail. The next draw
    // shuts out trades at difficulty 0 and lets all through at 4.
    if (draw(s, 100) >= relationOf(s, i, j) + 50) continue;
    if (draw(s, 4) > g.settings.Difficulty()) continue;
    // Both sides are looked up before either is given anything, so the trade is one for one or
    // does not happen.
    const int c = bestMissing(g, i, j);
    const int f = bestMissing(g, j, i);
    if (c == 0 || f == 0) continue;
    playerGetsTechApp(g, i, f);
    playerGetsTechApp(g, j, c);
  }
}

}  // namespace starmantle::game
