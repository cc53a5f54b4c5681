// Sneak attacks and threats toward humans: each computer empire rates its
// human neighbours and plans an attack on a planet, a threat, a demand or
// a threat over the council.
#include <algorithm>
#include <cmath>

#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/diplomacy/demands.h"
#include "game/diplomacy/npc.h"
#include "game/diplomacy/relations.h"
#include "game/turn/rules_common.h"
#include "save/pack.h"

namespace starmantle::game {
namespace {

// playerByte divides an offset by kRecordSize: the quotient steps to a later player and the
// remainder is the byte within that record. Offset 3760 from player 2 is byte 7 of player 3.
constexpr int kRecordSize = 3753;
constexpr int kHistory2 = 2971;  // History[2] in the packed record

// floor(sqrt(n)) for an unsigned 32-bit n.
std::uint32_t sneakIsqrt(std::uint32_t n) {
  // The loops settle r exactly whichever way the floating-point root was rounded. The products are
  // 64-bit because (r + 1) squared can reach 65536 * 65536, one more than 32 bits hold.
  auto r = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(n)));
  while (static_cast<std::uint64_t>(r) * r > n) --r;
  while (static_cast<std::uint64_t>(r + 1) * (r + 1) <= n) ++r;
  return r;
}

// The time is one byte for the whole empire, not one for each human, so the last plan made in a
// pass sets it. Once it is 0, npcSneakAttacks drops the war target.
void planTime(State& s, int i, int base) {
  pr(s, i).Diplo816 = static_cast<std::uint8_t>(base + draw(s, 20));
}

void peaceWithComputers(Game& g, int i) {
  State& s = *g.state;
  for (int l = 0; l < numPlayersOf(s); ++l)
    if (l != i && !isHuman(s, l) && atWar(s, i, l)) declarePeace(g, i, l);
}

// sneakAttackEvaluations returns 0 while ThreatTurn is below 10, so clearing it also holds back
// i's next plan against k until the count has grown again.
void noThreatsFor(State& s, int i, int k) {
  pr(s, i).ThreatTurn[ux(k)] = 0;
  pr(s, k).ThreatTurn[ux(i)] = 0;
}

void pendingStatement(State& s, int i, int k, int code) {
  save::Player& p = pr(s, i);
  p.MessageParam[ux(k)] = 10000;
  p.MessageThisTurn[ux(k)] = 0;
  p.MessageFlags[ux(k)] = static_cast<std::uint8_t>(code);
}

}  // namespace

// The offset may run past player p's record, which sneakAttackEvaluations relies on late in a
// game: kHistory2 + 782 is byte 0 of player p + 1. Beyond player 7 the result is 0. The history
// row is read directly, which spares encoding the whole record.
std::uint8_t playerByte(Game& g, int p, int n) {
  const int q = p + n / kRecordSize;
  const int j = n % kRecordSize;
  if (q > 7 || q < 0) return 0;
  const save::Player& pl = g.state->Players[static_cast<std::size_t>(q)];
  if (j >= kHistory2 && j < kHistory2 + 350)
    return pl.History[2][static_cast<std::size_t>(j - kHistory2)];
  return save::encodePacked(pl)[static_cast<std::size_t>(j)];
}

// Adds up reasons for and against in E, where lower means more hostile, while m keeps the lowest
// single reason and l the statement that goes with it. The result is 0 for nothing, 2 for an
// attack, and 1, 3 or 4 for the statements 106, 105 and 124 of npcSneakAttacks. The two out
// parameters are written only when the result is not 0.
int sneakAttackEvaluations(Game& g, int i, int k, int& threshold, int& statement) {
  State& s = *g.state;
  const save::Player& pi = pr(s, i);
  const save::Player& pk = pr(s, k);
  const int row = effectivePersonality(g, i, k);
  const int difficulty = g.settings.Difficulty();
  int f = 200;
  const int r = pi.Relations[ux(k)];
  // Good relations weigh double from 50 on: 49 gives 4, but 50 gives 10.
  const int c = r < 50 ? r / 10 : r / 5;
  int E = c;
  int m = c;
  int l = 67;
  const int demand = static_cast<std::int8_t>(pi.DemandState[ux(k)]);
  if (demand > 0 && pi.Diplo6CF[ux(k)] != 0) {
    const int divisor = personalityValue(g, kGrudgeDivisor, row);
    if (divisor == 0) {
      logOnce(g, "Sneak_Attack_Evaluations_: a grudge divisor of 0 leaves out the grudge");
    } else {
      // With a demand count of 6 and a divisor of 4 the grudge is -15. It always enters E, but
      // takes over the statement only when it is below the relation term.
      const int grudge = -10 * demand / divisor;
      E = c + grudge;
      if (grudge < c) {
        m = grudge;
        l = 70 + pi.Diplo6CF[ux(k)];
      }
    }
  }
  // This case and the ones below that set -150 replace the total instead of adding to it, so
  // earlier terms are lost. An m of exactly -150 also rules out the results 1, 3 and 4 further
  // down.
  if (pi.Unknown60E == 1 &&
      (pi.Objective == 2 || pi.Population > getPlayerMaxPopulation(g, k) / 2)) {
    l = 114;
    m = E = -150;
  }
  if (pi.Personality == 3 && draw(s, 200) <= difficulty + 1) {
    l = 109;
    m = E = -150;
    f = 100;
  }
  if (draw(s, 100) < pi.Diplo7EC) {
    l = 119;
    m = E = -150;
  }
  if (pi.Personality == 1) {
    if (strengthRatio(g, i, k) >= 100 && pi.SneakStrength[ux(k)] >= 200 &&
        pi.SneakStar[ux(k)] != -1) {
      const int sn = -pi.SneakStrength[ux(k)] / 20;
      E += sn;
      if (sn < m) {
        m = sn;
        l = 115;
      }
    }
  } else if (pi.Personality == 0) {
    if (systemProximityCount(g, i, k) >= draw(s, 400)) {
      l = 121;
      m = E = -150;
    }
  }
  // Diplo7EE adds three fifths of its value, so -30 gives -18. It supplies the statement only if
  // Diplo7F6 is not 255, and 177 instead of 176 if that names i itself.
  const int w = pi.Diplo7EE[ux(k)] * 3 / 5;
  E += w;
  if (w < m && pi.Diplo7F6[ux(k)] != 255) {
    m = w;
    l = pi.Diplo7F6[ux(k)] == i ? 177 : 176;
  }
  const int D = strengthRatio(g, i, k);
  if ((D >= 300 || pi.Population <= 0) && pi.Personality != 5) {
    const int F = -D / 40;
    E += F;
    f = 150;
    if (F < m) {
      m = F;
      l = 112;
    }
  }
  // The count includes i, so computers == 1 means that i is the last computer empire left; P
  // covers only the others.
  int computers = 0;
  int P = 0;
  for (int j = 0; j < numPlayersOf(s); ++j) {
    if (isHuman(s, j) || isOut(s, j)) continue;
    ++computers;
    if (j != i) P = std::max<int>(P, pr(s, j).Population);
  }
  if (computers < 3 && (pi.Population > P || computers == 1)) {
    E -= 10;
    f = 150;
    if (m > -10) {
      m = -10;
      l = 178;
    }
  }
  // G indexes the history row by turn. Growth is measured over the last 40 turns up to G = 349;
  // from 350 on the starting point stays at 309.
  const auto G = static_cast<std::int16_t>(s.Stardate - 35001);
  if (G >= 100) {
    const int H = G < 350 ? G - 40 : 309;
    const auto growth = [&](int x) {
      return playerByte(g, x, kHistory2 + G) - playerByte(g, x, kHistory2 + H);
    };
    const int gi = growth(i);
    const int gk = growth(k);
    if (gk > gi) {
      const int d = (gi - gk) / 2;
      E += d;
      if (d < m) {
        m = d;
        l = 117;
      }
    }
  }
  const int st = pi.TreatyStatus[ux(k)];
  if (st == kPact) E += 10;
  if (st == kAlliance) E += 20;
  const int K = bestLeaderDiplomatBonus(g, k) + E + personalityValue(g, kThreatTerm, row) +
                (knows(pk, 200) ? 5 : 0) + (pk.Picks[20] == 1 ? 10 : 0) - difficulty + 15;
  const int threatTurn = pi.ThreatTurn[ux(k)];
  std::int16_t M = 0;
  // M is a chance out of 100. Below 0, K multiplies the threat turns: 10 turns at K = -12 give
  // 120. From 0 up, it divides them by the root of K cubed plus 5: 40 turns at K = 4 give 40 / 8 =
  // 5.
  if (K < 0) {
    M = static_cast<std::int16_t>(threatTurn * -K);
  } else {
    const std::uint32_t N = static_cast<std::uint32_t>(K) * static_cast<std::uint32_t>(K) *
                                static_cast<std::uint32_t>(K) +
                            5u;
    std::uint32_t root = N >= 65535u * 65535u ? 65535u : sneakIsqrt(N);
    if (root == 0) {
      logOnce(g, "Sneak_Attack_Evaluations_: a threat total that wraps to 0 counts as 1");
      root = 1;
    }
    M = static_cast<std::int16_t>(threatTurn / static_cast<int>(root));
  }
  if ((st == kPact || st == kAlliance) && row == 4) M = 0;
  const int Q = strengthRatio(g, i, k);
  int U = std::max(draw(s, 3) - 1 + Q / 40, 1);
  const bool V = getDemands(g, i, k, U, true, true, true, true);
  if (!V) U = 0;
  const auto result = [&](int v) {
    threshold = f;
    statement = l;
    return v;
  };
  // The draw comes before the test of threatTurn, so it is taken even when too few turns have
  // passed; swapping the two would shift the random sequence.
  if (M < draw(s, 100) || threatTurn < 10) return 0;
  const int x = draw(s, 16);
  // Higher difficulty favours the attack: a draw of 12 passes at difficulty 3 but gives result 2
  // at difficulty 4. Without demands to make, the result is also 2.
  if (!(x + difficulty <= 15 && V && m != -150)) return result(2);
  bool largest = true;
  for (int j = 0; j < numPlayersOf(s); ++j)
    if (j != i && pr(s, j).Population > pi.Population) largest = false;
  const int y = draw(s, 4);
  if (largest && y <= 3 && s.CouncilFlag == 1 && U > 3) return result(4);
  if (isRepulsive(s, i) || isRepulsive(s, k)) return 0;
  const int z = draw(s, 4);
  // A larger U favours 1 over 3: U = 1 has root 2, which a draw of 3 beats, while U = 12 has root
  // 4, which a draw out of 4 cannot exceed.
  return result(static_cast<int>(sneakIsqrt(static_cast<std::uint32_t>(U + 4))) < z ? 3 : 1);
}

// Rates all humans for an empire first and acts on the ratings afterwards. Entries skipped in the
// rating loop keep result 0 and fall through the switch without effect.
void npcSneakAttacks(Game& g) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  const int difficulty = g.settings.Difficulty();
  for (int i = 0; i < n; ++i) {
    if (isHuman(s, i) || isOut(s, i)) continue;
    save::Player& pi = pr(s, i);
    int H = 0;
    int C = 0;
    for (int k = 0; k < n; ++k) {
      if (k == i || !atWar(s, i, k)) continue;
      ++(isHuman(s, k) ? H : C);
    }
    // An empire with a standing target, or at war with a human, makes no new plans.
    if (pi.AIWarTarget != -1 || H > 0) {
      if (pi.Diplo816 == 0) pi.AIWarTarget = -1;
      continue;
    }
    for (int k = 0; k < n; ++k) {
      if (pi.SneakStar[ux(k)] != -1) continue;
      pi.SneakValue[ux(k)] = 0;
      pi.SneakStrength[ux(k)] = 0;
    }
    std::array<int, 8> result{}, threshold{}, statement{};
    for (int k = 0; k < n; ++k) {
      if (!isHuman(s, k) || isOut(s, k) || atWar(s, i, k) || !inNormalRange(s, i, k) ||
          !hasContact(s, i, k))
        continue;
      const int prev = pi.PrevTreatyStatus[ux(k)];
      if (prev >= kPact && prev <= kPeace) continue;
      result[ux(k)] = sneakAttackEvaluations(g, i, k, threshold[ux(k)], statement[ux(k)]);
    }
    for (int k = 0; k < n; ++k) {
      const int row = effectivePersonality(g, i, k);
      const int rk = result[ux(k)];
      // The draw depends on the timer alone, because rk is tested last; it is taken even for a k
      // with result 0.
      if (pi.TreatyTimer[ux(k)] != 0 && draw(s, 100) > personalityValue(g, kActChance, row) &&
          rk != 0) {
        planTime(s, i, 20);
        continue;
      }
      switch (rk) {
        case 2:
          if (row == 4) break;
          noThreatsFor(s, i, k);
          // The attack needs a chosen star, a strength above the threshold and a positive value.
          // Without the first two, only the time is set and peace with the computers may follow.
          if (pi.SneakStar[ux(k)] == -1 || pi.SneakStrength[ux(k)] <= threshold[ux(k)]) {
            planTime(s, i, 20);
            if (C >= 1 && difficulty > draw(s, 4)) peaceWithComputers(g, i);
          } else if (pi.SneakValue[ux(k)] > 0) {
            pi.AIWarTarget = pi.SneakStar[ux(k)];
            pi.Diplo7C9[0] = static_cast<std::uint8_t>(statement[ux(k)]);
            planTime(s, i, 20);
            if (C >= 1) peaceWithComputers(g, i);
          }
          break;
        case 1:
          noThreatsFor(s, i, k);
          pi.Diplo887[ux(k)] = static_cast<std::uint8_t>(statement[ux(k)]);
          planTime(s, i, 20);
          pendingStatement(s, i, k, 106);
          setDemands(g, i, k);
          break;
        case 3:
          noThreatsFor(s, i, k);
          pendingStatement(s, i, k, 105);
          planTime(s, i, 10);
          setDemands(g, i, k);
          break;
        case 4:
          pi.Diplo7C9[2] = static_cast<std::uint8_t>(k);
          noThreatsFor(s, i, k);
          pendingStatement(s, i, k, 124);
          planTime(s, i, 20);
          setDemands(g, i, k);
          break;
        default:
          break;
      }
    }
  }
}

}  // namespace starmantle::game
