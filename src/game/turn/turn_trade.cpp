/*
 * Advances trade and research treaties by one turn, then recounts the populations behind their
 * goals. For each ordered pair of empires, a goal is built from the smaller of two stored
 * populations, and the value in the first empire's record creeps toward it. The creeping draws
 * from the State's shared random sequence, so the loop order, and trade before research, is part
 * of the result.
 */
#include "game/turn/turn_trade.h"

#include <algorithm>

#include "base/index.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/rules_common.h"

namespace starmantle::game {
namespace {

constexpr int kPirateActivity = 14;
constexpr std::uint32_t kTradeSkill = 1u << 18;
constexpr std::uint32_t kMasterTradeSkill = 1u << 19;
constexpr int kTradePick = 24;

int turnTradeNumPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }

// Bonuses do not add up: the best single officer counts, and the master skill wins when both bits
// are set. A master trader at level 2 gives 15 * 3 = 45 percent.
int officerTradeBonus(const State& s, int player) {
  int best = 0;
  for (int i = kMaxLeaders - 1; i >= 0; --i) {
    const Leader& l = s.Leaders[u(i)];
    if (l.Owner != player || l.Status >= 3) continue;
    const int level = ownedOfficerLevel(s, i) + 1;
    int bonus = 0;
    if ((l.CommonSkills & kMasterTradeSkill) != 0) {
      bonus = 15 * level;
    } else if ((l.CommonSkills & kTradeSkill) != 0) {
      bonus = 10 * level;
    }
    best = std::max(best, bonus);
  }
  return best;
}

// Halving comes first, so an odd m loses its remainder before the government factor: 41 gives 20,
// then 30 for case 4 and 35 for case 5.
int researchGoal(const State& s, int n, int i) {
  const int m = std::min(s.Players[u(n)].ResearchPops, s.Players[u(i)].ResearchPops);
  switch (s.Players[u(n)].Picks[0]) {
    case 0:
      return m / 4;
    case 1:
      return m / 2 * 3 / 4;
    case 4:
      return m / 2 * 3 / 2;
    case 5:
      return m / 2 * 7 / 4;
    default:
      return m / 2;
  }
}

}  // namespace

std::int32_t baseTradeAgreementGoal(Game& g, int a, int b) {
  const State& s = *g.state;
  const int m = std::min(s.player(a).TradePops, s.player(b).TradePops);
  if (eventStatusIn(s, kPirateActivity, {2, 4, 6})) {
    // ColonyOwners holds one bit per player, so 5 means empires 0 and 2. One partner's bit is
    // enough to cut the goal.
    const int owners = s.star(eventTarget(s, kPirateActivity)).ColonyOwners;
    const auto bit = [owners](int p) { return p >= 0 && p < 8 && ((owners >> p) & 1) != 0; };
    if (bit(a) || bit(b)) return m / 4;
  }
  return m / 2;
}

std::int16_t tradeAgreementGoal(Game& g, int a, int b) {
  const State& s = *g.state;
  const Player& p = s.player(a);
  const int government = p.Picks[0] == 4 ? 150 : p.Picks[0] == 5 ? 175 : 100;
  const int race = p.Picks[kTradePick] != 0 ? 50 : 0;
  // The percentages are added, not multiplied, and come from a alone, so the two partners can have
  // different goals. 175 + 15 + 50 = 240 percent turns a base of 10 into 24.
  const std::int32_t percent = government + officerTradeBonus(s, a) + race;
  return static_cast<std::int16_t>(percent * baseTradeAgreementGoal(g, a, b) / 100);
}

void creepToward(Game& g, std::int16_t& value, int goal) {
  if (value >= goal) {
    value = static_cast<std::int16_t>(goal);
    return;
  }
  int extra = 0;
  if (goal % 5 != 0) {
    // d runs from 1 to 5, so a remainder of 2 earns the extra point in two draws of five: a goal
    // of 12 moves 2.4 a turn on average.
    const auto d = static_cast<int>(g.state->Random.Random(5));
    extra = goal % 5 >= d ? 1 : 0;
  }
  value = static_cast<std::int16_t>(std::min(goal, value + goal / 5 + extra));
}

void computeNTradeAndResearchPops(Game& g) {
  State& s = *g.state;
  for (int p = 0; p < turnTradeNumPlayers(s); ++p) {
    s.Players[u(p)].TradePops = 0;
    s.Players[u(p)].ResearchPops = 0;
  }
  for (int c = std::clamp<int>(s.NumColonies, 0, kMaxColonies) - 1; c >= 0; --c) {
    const Colony& col = s.Colonies[u(c)];
    if (col.Owner < 0 || col.Owner >= kMaxPlayers) continue;
    Player& owner = s.Players[u(col.Owner)];
    // Counted apart from the records, which would otherwise be written back
    // at every colonist.
    int trade = 0, research = 0;
    for (int k = 0; k < colonistCount(col); ++k) {
      const save::Colonist w = col.Colonists[u(k)];
      const bool empireRace = w.RaceSlot() < 8;
      trade += empireRace ? 1 : 0;
      research += empireRace || (w.RaceSlot() == save::Colonist::Android &&
                                 w.Job() == save::Colonist::Scientist)
                      ? 1
                      : 0;
    }
    owner.TradePops = static_cast<std::int16_t>(owner.TradePops + trade);
    owner.ResearchPops = static_cast<std::int16_t>(owner.ResearchPops + research);
  }
}

void processTradeAndResearchAgreements(Game& g) {
  State& s = *g.state;
  const int n = turnTradeNumPlayers(s);
  for (int a = n - 1; a >= 0; --a) {
    for (int b = n - 1; b >= 0; --b) {
      Player& p = s.Players[u(a)];
      if (p.TradeTreaty[u(b)] != 0) {
        const int goal = tradeAgreementGoal(g, a, b);
        creepToward(g, p.TradeValue[u(b)], goal);
        p.TradeGoal[u(b)] = static_cast<std::int16_t>(goal);
      }
      if (p.ResearchTreaty[u(b)] != 0) {
        const int goal = researchGoal(s, a, b);
        creepToward(g, p.ResearchValue[u(b)], goal);
        p.ResearchGoal[u(b)] = static_cast<std::int16_t>(goal);
      }
    }
  }
  // Must stay after the loops: the goals above use the counts stored by the previous recount.
  computeNTradeAndResearchPops(g);
}

}  // namespace starmantle::game
