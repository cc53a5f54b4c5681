// Computer empires' wars, peace and surrender: each picks computer empires
// to attack; long wars between them end in peace or in the weaker side's
// surrender of its whole empire.
#include <algorithm>
#include <array>

#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/diplomacy/npc.h"
#include "game/diplomacy/relations.h"
#include "game/turn/rules_common.h"
#include "game/turn/turn_events.h"

namespace starmantle::game {
namespace {

constexpr int kFluxEvent = 9;
constexpr int kSurrenderEvent = 34;

// Read as a signed byte: only 1 to 127 holds a war back, and higher bytes count as run out.
int timer(const State& s, int i, int j) {
  return static_cast<std::int8_t>(s.Players[ux(i)].TreatyTimer[ux(j)]);
}

}  // namespace

// Each computer empire i marks its possible targets in several passes: 0 is no target, 1 a
// candidate, 2 a war declared outright and 3 a war already running. Most passes touch only a mark
// of 0, so their order decides which reason wins. At the end one of the candidates is drawn, if i
// has no other war on hand.
void npcDeclarationsOfWar(Game& g) {
  State& s = *g.state;
  const int N = numPlayersOf(s);
  const int difficulty = g.settings.Difficulty();
  const bool flux = evActive(s, kFluxEvent);
  for (int i = 0; i < N; ++i) {
    save::Player& pi = pr(s, i);
    if (isHuman(s, i) || isOut(s, i) || (flux && pi.Picks[29] != 1)) continue;
    std::array<int, 8> mark{};
    const auto qualifies = [&](int j) { return j != i && !isHuman(s, j) && !isOut(s, j); };
    const auto near = [&](int j) { return hasContact(s, i, j) && inNormalRange(s, i, j); };
    for (int j = 0; j < N; ++j)
      if (j != i && atWar(s, i, j) && hasContact(s, i, j)) mark[ux(j)] = 3;
    // Personality 3 attacks on a mere chance, one in 30 at difficulty 0 and one in 510 at
    // difficulty 4, provided it is at least as strong.
    if (pi.Personality == 3) {
      for (int j = 0; j < N; ++j) {
        if (!qualifies(j) || !inNormalRange(s, i, j) || timer(s, i, j) > 0 || mark[ux(j)] != 0)
          continue;
        if (strengthRatio(g, i, j) >= 100 && draw(s, 30 * difficulty * difficulty + 30) == 1)
          mark[ux(j)] = 1;
      }
    }
    // The same empire is due for all attackers in a turn; max keeps the remainder from dividing by
    // 0.
    const int due = static_cast<int>(s.Stardate % static_cast<std::uint32_t>(std::max(N, 1)));
    for (int j = 0; j < N; ++j) {
      if (!qualifies(j) || !near(j) || timer(s, i, j) > 0) continue;
      if (strengthRatio(g, i, j) >= 100 && mark[ux(j)] == 0 && j == due) {
        // At relation -55 and difficulty 2 this is 50 / 5 = 10, a chance of 10 in 100. Relations
        // of -5 or better give 0 or less, which no draw from 1 up can meet.
        const int x = -(relationOf(s, i, j) + 5) / (2 * difficulty + 1);
        if (x >= draw(s, 100)) mark[ux(j)] = 1;
      }
    }
    const auto markExpansion = [&] {
      for (int j = 0; j < N; ++j)
        if (qualifies(j) && near(j) && strengthRatio(g, i, j) >= 100 && timer(s, i, j) <= 0 &&
            mark[ux(j)] == 0)
          mark[ux(j)] = 1;
    };
    if (pi.Unknown60E == 1) markExpansion();
    // Diplo7EC acts as a percentage: 0 and 1 do nothing, and above 100 the pass is certain.
    if (draw(s, 100) < pi.Diplo7EC) markExpansion();
    // War losses against j are reason enough, with no look at the strength ratio.
    for (int j = 0; j < N; ++j)
      if (qualifies(j) && near(j) && timer(s, i, j) <= 0 && mark[ux(j)] == 0 &&
          pi.WarLosses2[ux(j)] > 0)
        mark[ux(j)] = 2;
    for (int j = 0; j < N; ++j) {
      if (!qualifies(j)) continue;
      for (int k = 0; k < N; ++k)
        if (k != i && isHuman(s, k) && !isOut(s, k) && atWar(s, k, j)) mark[ux(j)] = 0;
    }
    if (qualifies(due) && inNormalRange(s, i, due) && mark[ux(due)] == 0 && timer(s, i, due) <= 0) {
      const int j = due;
      const int st = treatyStatus(s, i, j);
      // The strength ratio that i needs against the due empire. Without a treaty, at difficulty 0
      // and a modifier of 0, it lies between 126 and 325; peace raises that by 200, and agreements
      // and tribute raise it further.
      int T = 3 * personalityValue(g, kPersonalityRelationMod, effectivePersonality(g, i, j)) +
              draw(s, 200) + 25 * difficulty +
              (st == kPact       ? 175
               : st == kAlliance ? 225
               : st == kPeace    ? 325
                                 : 125);
      if (pi.TradeTreaty[ux(j)] != 0) T += 50;
      if (pi.ResearchTreaty[ux(j)] != 0) T += 50;
      if (pi.Tribute[ux(j)] == 1) T += 50;
      if (pi.Tribute[ux(j)] == 2) T += 100;
      // A human within range of j who is stronger than i lowers the bar by the whole ratio: 250
      // takes a bar of 300 down to 50.
      for (int k = 0; k < N; ++k) {
        if (k == i || k == j || !isHuman(s, k) || isOut(s, k) || !inNormalRange(s, k, j)) continue;
        const int rk = strengthRatio(g, k, i);
        if (rk > 100) T -= rk;
      }
      if (strengthRatio(g, i, j) >= static_cast<std::int16_t>(T)) mark[ux(j)] = 1;
    }
    if (difficulty >= 3) {
      for (int j = 0; j < N; ++j) {
        if (!qualifies(j)) continue;
        for (int k = 0; k < N; ++k)
          if (k != i && k != j && !isHuman(s, k) && !isOut(s, k) && atWar(s, k, j)) mark[ux(j)] = 0;
      }
    }
    // Declared before the count below, which reads the war status as it then stands.
    for (int j = 0; j < N; ++j)
      if (j != i && mark[ux(j)] == 2 && timer(s, i, j) <= 0) declareWar(g, i, j);
    int M = 0;
    int S = 0;
    int open = 0;
    for (int j = 0; j < N; ++j) {
      if (j == i || timer(s, i, j) > 0) continue;
      ++open;
      if (mark[ux(j)] == 1) ++M;
      if (atWar(s, i, j)) ++S;
    }
    // A sneak target counts like a war with each open empire, so S cannot be 0 when there is a
    // candidate.
    if (pi.AIWarTarget != -1) S += open;
    if (S == 0 && M > 0) {
      int n = draw(s, M);
      for (int j = 0; j < N; ++j) {
        // Counts down to the drawn candidate: with n = 2 the first takes it to 1 and the second to
        // 0. The countdown must stay last in the condition so that only candidates lower it, and
        // the tests before it must match those that counted M.
        if (j == i || timer(s, i, j) > 0 || mark[ux(j)] != 1 || --n != 0) continue;
        declareWar(g, i, j);
        break;
      }
    }
  }
}

void npcPeaceNegotiations(Game& g) {
  State& s = *g.state;
  const int N = numPlayersOf(s);
  const int difficulty = g.settings.Difficulty();
  for (int i = 0; i < N; ++i) {
    if (isHuman(s, i) || isOut(s, i)) continue;
    for (int j = 0; j < N; ++j) {
      if (j == i || isHuman(s, j) || isOut(s, j) || !hasContact(s, i, j)) continue;
      const int st = treatyStatus(s, i, j);
      if (st != 4 && st != 5) continue;
      int h = 0;
      for (int k = 0; k < N; ++k)
        if (k != i && k != j && isHuman(s, k) && !isOut(s, k) && atWar(s, i, k)) ++h;
      // The limit is 90 turns at difficulty 0, so war ends from turn 91. At difficulty 4 with one
      // human enemy it is 90 - 60 - 20 = 10.
      if (pr(s, i).TurnsAtWar[ux(j)] <= 90 - 15 * difficulty - 20 * h) continue;
      // The check weighs i alone, so the receiver need not be j, the enemy whose war ran out.
      // Without a receiver the war ends in peace.
      const int c = npcSurrenderCheck(g, i);
      if (c == -1) {
        declarePeace(g, j, i);
      } else {
        surrenderEmpire(s, i, c);
        auto& ev = s.EventData[kSurrenderEvent];
        ev[kEventPlayer] = static_cast<std::uint8_t>(i);
        ev[kEventStatus] = 1;
        setEvWord(s, kSurrenderEvent, kEventTarget, c);
      }
    }
  }
}

int npcSurrenderCheck(Game& g, int i) {
  State& s = *g.state;
  const int N = numPlayersOf(s);
  const save::Player& pi = pr(s, i);
  // Returns before any draw, so calls in the first 150 turns leave the random state alone.
  if (isHuman(s, i) || static_cast<std::int64_t>(s.Stardate) - 35000 < 150) return -1;
  // The largest population among the others in play, met or not; starting at 1 keeps it usable as
  // a divisor.
  int A = 1;
  std::int64_t sum = 0;
  int met = 0;
  for (int j = 0; j < N; ++j) {
    if (j == i || isOut(s, j)) continue;
    A = std::max<int>(A, pr(s, j).Population);
    if (!hasContact(s, i, j)) continue;
    std::int32_t fs = pi.FleetStrength[ux(j)];
    if (fs < 0) {
      logOnce(g, "NPC_Surrender_Check_: a negative fleet strength counts as 0");
      fs = 0;
    }
    sum += fs;
    ++met;
  }
  const std::int64_t B = met > 0 ? sum / met : sum;
  const int P = pi.Population;
  const std::int64_t p = static_cast<std::int64_t>(P) * 100 / A;
  const std::int64_t sp = B * 100 / A;
  // The chance from weakness. With A = 100, a population of 10 and a mean strength of 13, f is
  // (130 - 50) / 12 = 6, and the next line makes it 6 x 13 / 12 = 6. Both shares at 26 or more
  // give 0.
  std::int64_t f = p < 26 ? (130 - 5 * p) / 12 : sp < 26 ? 5 : 0;
  if (sp < 26) f = f * (26 - sp) / 12;
  std::int16_t L = 0;
  for (int j = 0; j < N; ++j)
    if (j != i) L = static_cast<std::int16_t>(L + pi.WarLosses2[ux(j)]);
  // The chance from losses is the squared share of L in h. Losses of 40 with a population of 40
  // give 160000 / 80 / 80 = 25.
  const int h = std::max(P, 1) + L;
  std::int32_t l = 0;
  if (h != 0) {
    // The square and the percentage in 32 bits, as the classic sums wrapped.
    const auto sq = static_cast<std::int32_t>(static_cast<std::uint32_t>(L * L) * 100u);
    l = sq / h / h;
  } else {
    logOnce(g, "NPC_Surrender_Check_: war losses that cancel the population give no chance");
  }
  // The greater chance counts, not the sum; 6 succeeds on draws of 1 to 6. The draw is taken even
  // if i has already surrendered.
  if (std::max<std::int64_t>(f, l) < draw(s, 100)) return -1;
  if (pi.SurrenderTo != -1) return -1;
  const auto candidate = [&](int j) {
    return j != i && hasContact(s, i, j) && !isOut(s, j) && pr(s, j).SurrenderTo != i;
  };
  int best = -1;
  // First choice is the most populous computer empire not at war with i, the later one on a tie.
  for (int j = 0; j < N; ++j) {
    if (!candidate(j) || isHuman(s, j) || atWar(s, i, j)) continue;
    if (best == -1 || pr(s, j).Population >= pr(s, best).Population) best = j;
  }
  if (best != -1 || g.settings.Difficulty() >= 3) return best;
  // Below difficulty 3 humans and enemies may receive the surrender too, if populated; here the
  // earlier one wins a tie.
  for (int j = 0; j < N; ++j) {
    if (!candidate(j) || pr(s, j).Population <= 0) continue;
    if (best == -1 || pr(s, j).Population > pr(s, best).Population) best = j;
  }
  return best;
}

// Keeps receivers one step away. If 2 had surrendered to 0 and 1 to 3, then 0 surrendering to 1
// first points 0 and 2 at 1, and the second pass moves both on to 3. c must not have surrendered
// to i, or it would end up pointing at itself; the candidate test in npcSurrenderCheck rules that
// out.
void surrenderEmpire(State& s, int i, int c) {
  const int N = numPlayersOf(s);
  pr(s, i).SurrenderTo = static_cast<std::int8_t>(c);
  for (int e = N - 1; e >= 0; --e)
    if (pr(s, e).SurrenderTo == i) pr(s, e).SurrenderTo = static_cast<std::int8_t>(c);
  const int onward = pr(s, c).SurrenderTo;
  if (onward == -1) return;
  for (int e = N - 1; e >= 0; --e)
    if (pr(s, e).SurrenderTo == c) pr(s, e).SurrenderTo = static_cast<std::int8_t>(onward);
}

}  // namespace starmantle::game
