// Turn step Determine_Diplomacy_Messages_: the statement each computer
// empire leaves for each human it has met.
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "clib/qsort.h"
#include "game/ai/analysis.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/diplomacy/demands.h"
#include "game/diplomacy/npc.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/talk.h"

namespace starmantle::game {
namespace {

// Chooses one statement code for each pair of a computer empire and a human it has met, and stores
// it in the computer empire's MessageFlags, where 0 means nothing said yet. The turn step tries an
// answer to the latest incident, then peace, then alliance calls, then a friendly offer, and each
// later attempt runs only while the code is still 0. Some attempts also change treaties, declare
// war or record demands: getDemands works out a proposal, and setDemands follows once it is
// accepted. Chances are draws from the State's random source, so adding, dropping or reordering a
// draw changes everything drawn after it.
constexpr std::uint32_t kDemandChance = 0x180D54;  // a bound empire demands rather than breaks
constexpr int kStatementsApps = 204;
constexpr int kStatementsReverseEngineering = 200;  // an application that eases every proposal
// Marks an empty byte field that otherwise holds an empire number.
constexpr std::uint8_t kNone = 255;

std::uint8_t& stmt(State& s, int A, int B) { return pr(s, A).MessageFlags[ux(B)]; }
void say(State& s, int A, int B, int code) { stmt(s, A, B) = static_cast<std::uint8_t>(code); }

int temper(Game& g, int row) { return personalityValue(g, kPersonalityRelationMod, row); }

// Reads only A's side of the treaties, so callers must ask before they break or declare anything.
bool bound(const State& s, int A, int B) {
  const int st = treatyStatus(s, A, B);
  const save::Player& pa = s.Players[ux(A)];
  return st == kPact || st == kAlliance || pa.TradeTreaty[ux(B)] != 0 ||
         pa.ResearchTreaty[ux(B)] != 0;
}

// A draw of 1..n for a bound that the classic tables keep positive.
int drawAtLeast1(Game& g, int n, std::string_view routine) {
  // A draw is still taken for a bad bound, at 1..1.
  if (n < 1) {
    logOnce(g, fmt::format("{}: a draw of 1..{} takes 1..1", routine, n));
    n = 1;
  }
  return draw(*g.state, n);
}

// What giver could hand receiver at the level, money or a technology.
bool moneyOrTech(Game& g, int giver, int receiver, int level) {
  // The receiver goes first in getDemands. Callers read the gold and technology found from
  // dipProposal afterwards.
  return getDemands(g, receiver, giver, level, false, true, true, false);
}

}  // namespace

void determineDiplomacyMessages(Game& g) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      if (x != y) {
        // Done for every pair, humans included, before npcGoodProposalCheck reads these values.
        std::int16_t& t = pr(s, x).Modifiers[0][ux(y)];
        t = static_cast<std::int16_t>(std::clamp<int>(t, -200, 120));
      }
  for (int A = 0; A < n; ++A) {
    if (isHuman(s, A)) continue;
    for (int B = 0; B < n; ++B) {
      // A statement that is already there is kept, and nothing is drawn for that pair.
      if (B == A || !hasContact(s, A, B) || stmt(s, A, B) != 0 || !isHuman(s, B)) continue;
      if (isOut(s, A) || isOut(s, B)) continue;
      const save::Player& pa = pr(s, A);
      if (pa.TreatyStatus[ux(B)] == 6 && pa.PrevTreatyStatus[ux(B)] == 6) continue;
      // In this state only statement 123 is possible, with a percent chance of a tenth of the
      // incident's size: a parameter of 250 or -250 gives 25 in 100.
      if (s.CouncilFlag == 3) {
        const int kind = pa.MessageThisTurn[ux(B)];
        if (kind >= 1 && kind <= 11 && std::abs(pa.MessageParam[ux(B)] / 10) >= draw(s, 100))
          say(s, A, B, 123);
      } else {
        reactToIncident(g, A, B);
        if (stmt(s, A, B) == 0 && atWar(s, A, B)) peaceProposal(g, A, B);
        if (stmt(s, A, B) == 0) requiredAlliances(g, A, B);
        if (stmt(s, A, B) == 0) npcRequiredAlliances(g, A, B);
        if (stmt(s, A, B) == 0) unprovokedGoodMessages(g, A, B);
      }
      const int code = stmt(s, A, B);
      // Covers the demands, treaty breaks, alliance calls and offers made below; war declarations
      // (57 to 66) and peace proposals (83 to 85) stay outside and are still said.
      const bool dropped =
          (code >= 19 && code <= 56) || (code >= 86 && code <= 107) || code == 124 || code == 125;
      if (dropped && (isRepulsive(s, A) || isRepulsive(s, B))) {
        // Clears only the codes, in both directions. Treaties or demands the attempts have already
        // changed stay changed.
        say(s, A, B, 0);
        say(s, B, A, 0);
      }
    }
  }
}

// Kinds 1 to 9 and 12 to 16 have their own routines, 10 and 11 mean war at once, and 17 to 23 map
// straight to a code. Any other kind says nothing and leaves the pair to the later attempts.
void reactToIncident(Game& g, int A, int B) {
  State& s = *g.state;
  const save::Player& pa = pr(s, A);
  const int kind = pa.MessageThisTurn[ux(B)];
  if (kind >= 1 && kind <= 9) return determineBadMessage(g, A, B);
  if (kind >= 12 && kind <= 16) return determineGoodMessage(g, A, B);
  switch (kind) {
    case 10:
    case 11:
      if (atWar(s, A, B)) return;
      // Tested before declareWar, so that bound sees the treaties as they stood.
      if (effectivePersonality(g, A, B) == 4 && bound(s, A, B)) {
        pr(s, A).Diplo727[ux(B)] = 1;
        pr(s, B).Diplo727[ux(A)] = 1;
        say(s, A, B, 66);
      } else {
        say(s, A, B, kind == 10 ? 80 : 81);
      }
      declareWar(g, B, A);
      return;
    case 17:
      return say(s, A, B, pa.Personality + 1);
    case 18:
      // Personality 2 says 9 when relations are negative without a war, and 15 otherwise.
      return say(s, A, B, pa.Personality + (relationOf(s, A, B) < 0 && !atWar(s, A, B) ? 7 : 13));
    case 19:
      return say(s, A, B, 70);
    case 20:
      return say(s, A, B, 108);
    case 21:
      return say(s, A, B, 82);
    case 22:
      return say(s, A, B, 80);
    case 23:
      return say(s, A, B, 111);
    default:
      return;
  }
}

// Turns the size of an incident into steps of DemandState, which carries over from earlier
// incidents, and answers by the level reached: a statement at 1, a demand or broken treaties at 2,
// war at 3, or already at 2 without a treaty.
void determineBadMessage(Game& g, int A, int B) {
  State& s = *g.state;
  save::Player& pa = pr(s, A);
  const int P = pa.MessageParam[ux(B)];
  const int h = pa.MessageThisTurn[ux(B)];
  if (P == 0) return;
  if (atWar(s, A, B)) return peaceProposal(g, A, B);
  if (isRepulsive(s, A) || isRepulsive(s, B)) return;
  const int row = effectivePersonality(g, A, B);
  // An incident of -30 with temper 10 and nothing else to soften it gives 60 - 10 = 50; relations
  // of -20 raise that to 70 below.
  int E = 2 * std::abs(P) - temper(g, row) - pa.Diplo6D7[ux(B)] - pa.Diplo7EE[ux(B)];
  // The mark is used up here. An E of 100 makes the first of the three rolls certain.
  if (h == 9 && pa.Diplo7C9[2] == B) {
    pa.Diplo7C9[2] = kNone;
    E = 100;
  }
  if (relationOf(s, A, B) < 0) E -= relationOf(s, A, B);
  // Three separate rolls, so one incident adds 0 to 3. An E of 70 rolls at 70, 35 and 17 in 100;
  // zero or less never succeeds, as draws start at 1.
  for (int part : {E, E / 2, E / 4})
    if (part >= draw(s, 100)) add8(pa.DemandState[ux(B)], 1);
  // Taken before the branches below can end a treaty.
  const bool tied = bound(s, A, B);
  pa.Diplo6CF[ux(B)] = static_cast<std::uint8_t>(h);
  const int G = pa.DemandState[ux(B)];
  if (G <= 0) return;
  if (row == 4 && tied) {
    pa.Diplo727[ux(B)] = 1;
    pr(s, B).Diplo727[ux(A)] = 1;
    declareWar(g, B, A);
    say(s, A, B, 66);
  } else if (G >= 3 || (G == 2 && !tied)) {
    sneakAttackOrDeclareWar(g, A, B, h);
  } else if (G == 1) {
    // Incident 3 says 41 to a treaty partner and 21 to others.
    say(s, A, B, h + (tied ? 38 : 18));
  } else if (personalityValue(g, kDemandChance, row) >= draw(s, 100) &&
             getDemands(g, A, B, 6, true, true, true, true)) {
    // Reached at level 2 with a treaty, when the personality's chance comes up and getDemands
    // finds something to ask for.
    say(s, A, B, h + 27);
    setDemands(g, A, B);
  } else {
    // No demand came of it, so all three kinds of agreement end instead.
    breakTreaties(g, B, A);
    breakResearch(g, B, A);
    breakTrade(g, B, A);
    say(s, A, B, h + 47);
  }
}

// Says something only when war is declared here. A prepared strike is just recorded, and too weak
// a fleet does nothing.
void sneakAttackOrDeclareWar(Game& g, int A, int B, int h) {
  State& s = *g.state;
  save::Player& pa = pr(s, A);
  // Needs a chosen star and a strength of at least 200; personality 4 never takes this way.
  if (pa.SneakStar[ux(B)] != -1 && pa.SneakStrength[ux(B)] >= 200 &&
      effectivePersonality(g, A, B) != 4) {
    pa.AIWarTarget = pa.SneakStar[ux(B)];
    pa.Diplo7C9[0] = static_cast<std::uint8_t>(h + 70);
    return;
  }
  // Strength in percent of the other side's, with 1 added to both so that an empty fleet doesn't
  // divide by zero. 79 against 119 gives 66 and no war; 80 gives 67 and war. The product is 64-bit
  // so that it can't overflow.
  const std::int64_t R = (static_cast<std::int64_t>(pa.FleetStrength[ux(B)]) * 100 + 100) /
                         (static_cast<std::int64_t>(pr(s, B).FleetStrength[ux(A)]) + 1);
  if (R > 66) {
    declareWar(g, B, A);
    say(s, A, B, h + 56);
  }
}

// W weighs how the war goes for A: its own and other empires' attacks on B raise it, B's attacks
// on A lower it. The lower W is, the sooner A proposes peace.
void peaceProposal(Game& g, int A, int B) {
  State& s = *g.state;
  save::Player& pa = pr(s, A);
  const int N = pa.TurnsAtWar[ux(B)];
  if (N < 10) return;
  const int n = numPlayersOf(s);
  int W = 5 * (warWeight(s, A, B) - warWeight(s, B, A)) + strengthRatio(g, A, B) / 10 +
          40 * numberOfAttacksUnderway(g, A, B) - 20 * numberOfAttacksUnderway(g, B, A) +
          pa.Diplo7EE[ux(B)] + pa.Diplo6D7[ux(B)] / 2 + totalWarLossComparison(g, A, B) / 10 -
          temper(g, effectivePersonality(g, A, B)) / 5 - 10;
  for (int I = 0; I < n; ++I)
    if (I != A && I != B) W += 20 * numberOfAttacksUnderway(g, I, B);
  // Wraps to 16 bits before the sign is tested.
  W = static_cast<std::int16_t>(W);
  // At 20 turns of war, W = 13 gives 11 / 4 = 2 in 100, while W = -5 gives 55. Adding 3 keeps the
  // root at 1 or more.
  const int K = W >= 0 ? (N - 9) / isqrt(W + 3) : (N - 9) * -W;
  if (K < draw(s, 100)) return;
  int code = 83;
  // A losing A offers something with its proposal and a winning one asks for something. W = -30
  // asks getDemands for level 20 / 5 + 2 = 6. When nothing is found, the plain code 83 stands.
  if (W < -10) {
    if (getDemands(g, B, A, (-W - 10) / 5 + 2, true, true, true, true)) {
      code = 85;
      setDemands(g, A, B);
    }
  } else if (W > 10) {
    if (getDemands(g, A, B, (W - 10) / 5 + 2, true, true, true, true)) {
      code = 84;
      setDemands(g, A, B);
    }
  }
  say(s, A, B, code);
  // Holds the next proposal back until the count reaches 10 again.
  pa.TurnsAtWar[ux(B)] = 0;
}

// Counts stars, not ships: three ships of V at one star where S has a colony count as 1.
int numberOfAttacksUnderway(Game& g, int V, int S) {
  const State& s = *g.state;
  std::array<bool, kMaxStars> counted{};
  int n = 0;
  const int ships = std::clamp<int>(s.NumShips, 0, kMaxShips);
  for (int i = 0; i < ships; ++i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    // Only ships of design type 0 with a status of at most 2 count.
    if (sh.Owner != V || sh.Status > 2 || sh.Design.Type != 0) continue;
    const int star = sh.Location;
    if (star < 0 || star >= kMaxStars || counted[static_cast<std::size_t>(star)]) continue;
    if (!((s.Stars[static_cast<std::size_t>(star)].ColonyOwners >> S) & 1)) continue;
    counted[static_cast<std::size_t>(star)] = true;
    ++n;
  }
  return n;
}

// Compares B's losses to all computer empires it is at war with, S, with A's losses to B, X. S =
// 50 and X = 20 gives 150; the reverse gives -150. The floor of 10 on both avoids a zero divisor
// and keeps small losses from swinging the result.
std::int16_t totalWarLossComparison(Game& g, int A, int B) {
  const State& s = *g.state;
  int S = 0;
  for (int k = 0; k < numPlayersOf(s); ++k)
    if (k != B && !isHuman(s, k) && atWar(s, B, k)) S += s.Players[ux(B)].WarLosses[ux(k)];
  S = std::max(S, 10);
  const int X = std::max<int>(s.Players[ux(A)].WarLosses[ux(B)], 10);
  const int r = X <= S ? S * 100 / X - 100 : 100 - X * 100 / S;
  return static_cast<std::int16_t>(std::clamp(r, -300, 300));
}

// Most good incidents pass without a word: the chance is 10 in 100 for kind 15, 20 for kind 16 and
// 3 for the rest.
void determineGoodMessage(Game& g, int A, int B) {
  State& s = *g.state;
  save::Player& pa = pr(s, A);
  const int h = pa.MessageThisTurn[ux(B)];
  const int chance = h == 15 ? 10 : h == 16 ? 20 : 3;
  if (chance < draw(s, 100)) return;
  // Forgets the level determineBadMessage built up, but only once the roll above has succeeded.
  pa.DemandState[ux(B)] = 0;
  if (h >= 12 && h <= 14) return say(s, A, B, 89 + h - 12);
  if (h == 15) {
    // An empire stored here by offerJointWar is answered first, and the mark is cleared so that it
    // counts once.
    if (pa.Diplo7E4[ux(B)] != kNone) {
      pa.Diplo7E4[ux(B)] = kNone;
      return say(s, A, B, 93);
    }
    // Relations of 25 need a draw of 50 or more; at 75 or above any draw will do.
    if (draw(s, 100) + relationOf(s, A, B) >= 75) return say(s, A, B, 94);
    if (draw(s, 3) == 1 && moneyOrTech(g, A, B, 4)) {
      const diplomacyProposal& p = dipProposal(g);
      pa.Diplo7CC[ux(B)] = p.gold;
      pa.Diplo7DC[ux(B)] = p.tech1;
      setDemands(g, A, B);
      return say(s, A, B, 93);
    }
    return say(s, A, B, 92);
  }
  if (draw(s, 4) == 1 && moneyOrTech(g, A, B, 4)) {
    setDemands(g, A, B);
    return say(s, A, B, 96);
  }
  say(s, A, B, 95);
}

// One time in ten, an allied A calls on B to join a war of A's. B must know the enemy, have it in
// range and not be fighting it yet; of several, the highest-numbered is named.
void requiredAlliances(Game& g, int A, int B) {
  State& s = *g.state;
  if (treatyStatus(s, A, B) != kAlliance || draw(s, 10) != 1) return;
  int found = -1;
  for (int I = 0; I < numPlayersOf(s); ++I)
    if (I != A && I != B && atWar(s, A, I) && hasContact(s, B, I) && inNormalRange(s, B, I) &&
        !atWar(s, B, I))
      found = I;
  if (found == -1) return;
  say(s, A, B, 86);
  pr(s, A).AllianceCall[ux(B)] = static_cast<std::uint8_t>(found);
}

// The reverse case: A joins a war that someone has with its ally B, and declares it at once.
void npcRequiredAlliances(Game& g, int A, int B) {
  State& s = *g.state;
  if (treatyStatus(s, A, B) != kAlliance || draw(s, 10) != 1) return;
  int found = -1;
  for (int I = 0; I < numPlayersOf(s); ++I) {
    const int st = treatyStatus(s, I, B);
    if (I != A && I != B && (st == 4 || st == 5) && hasContact(s, A, I) && inNormalRange(s, A, I) &&
        !atWar(s, A, I))
      found = I;
  }
  if (found == -1) return;
  say(s, A, B, 70);
  pr(s, A).AllianceCall[ux(B)] = static_cast<std::uint8_t>(found);
  declareWar(g, A, found);
}

void unprovokedGoodMessages(Game& g, int A, int B) {
  State& s = *g.state;
  if (atWar(s, A, B) || !npcGoodProposalCheck(g, A, B)) return;
  save::Player& pa = pr(s, A);
  const int st = treatyStatus(s, A, B);
  const bool friendly = relationOf(s, A, B) >= 0;
  int D = 0;
  // A later pass overwrites an earlier choice, but a pass whose condition fails leaves it alone. 1
  // to 5 of 20 always picks the technology exchange, so that is the commonest result.
  for (int pass = 0; pass < 3; ++pass) {
    const int d = draw(s, 20);
    if (d <= 5) {
      D = 5;
    } else if (d <= 9) {
      if (st == kNoTreaty) D = 2;
    } else if (d <= 12) {
      if (friendly && pa.TradeTreaty[ux(B)] == 0) D = 1;
    } else if (d <= 15) {
      if (friendly && pa.ResearchTreaty[ux(B)] == 0) D = 4;
    } else if (d <= 18) {
      if (st == kPact) D = 3;
    } else if (st != kAlliance && draw(s, 3) == 1 && friendly) {
      D = 6;
    }
  }
  const int F = 2 * plainPersonalityRelationMod(g, A);
  const int Y = 50 * g.settings.Difficulty();
  // Pact and alliance lower the bar for trade and research offers.
  const int treatyTerm = st == kPact ? -24 : st == kAlliance ? -49 : 1;
  const auto ratio = [](std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(x) * 100 /
                                     (static_cast<std::int64_t>(y) + 1));
  };
  switch (D) {
    case 1: {
      // At difficulty 2, with a ratio of 50, F = 0 and no treaty, t is 100 + 50 + 1 = 151, so
      // draws of 151 to 300 make the offer, one in two.
      const int t = Y + ratio(pa.Maintenance, pr(s, B).Maintenance) - F + treatyTerm;
      if (draw(s, 300) >= t) {
        say(s, A, B, 99);
      } else if (offerJointWar(g, A, B)) {
        // offerJointWar has already reset both counters.
        return;
      }
      break;
    }
    case 2:
    case 3: {
      const int L = strengthRatio(g, A, B);
      // The offer needs a draw that reaches the strength ratio, so a larger top helps and a higher
      // difficulty, which lowers top, hurts.
      const int top = F - Y + (D == 2 ? 500 : 350);
      if (drawAtLeast1(g, top, "Unprovoked_Good_Messages_") >= L) say(s, A, B, D == 2 ? 97 : 98);
      break;
    }
    case 4: {
      const int t = Y + ratio(pa.FieldsResearched, pr(s, B).FieldsResearched) - F + treatyTerm;
      if (draw(s, 300) >= t) say(s, A, B, 100);
      break;
    }
    case 5:
      npcTechExchangeCheck(g, A, B);
      break;
    default:
      break;
  }
  // Reset even if nothing was said. npcGoodProposalCheck then computes 0, which no draw satisfies,
  // until the counter has grown.
  pa.LastProposalTurn[ux(B)] = 0;
  pr(s, B).LastProposalTurn[ux(A)] = 0;
}

bool npcGoodProposalCheck(Game& g, int A, int B) {
  State& s = *g.state;
  if (atWar(s, A, B)) return false;
  const save::Player& pa = pr(s, A);
  int l = relationOf(s, A, B) / 20 + 3 * pa.HumanBias[ux(B)] + 4 * g.settings.Difficulty() -
          pa.Modifiers[0][ux(B)] / 20 - pa.Diplo6D7[ux(B)] / 20 -
          bestLeaderDiplomatBonus(g, B) / 15 - plainPersonalityRelationMod(g, A) / 5 + 10;
  const int back = treatyStatus(s, B, A);
  if (back == kPact) l -= 4;
  if (back == kAlliance) l -= 8;
  if (knowsApp(s, B, kStatementsReverseEngineering)) l -= 5;
  l = std::clamp(l, 0, 40);
  // The divisor grows with the square of l: 1 up to l = 7, 3 at 10, 9 at 20 and 33 at 40. A
  // counter of 33 with l = 10 gives 11 in 100.
  const int m = pa.LastProposalTurn[ux(B)] / (l * l / 50 + 1);
  return m >= draw(s, 100);
}

std::int32_t getTechExchangeExpectation(Game& g, int X, int Y) {
  State& s = *g.state;
  const save::Player& px = pr(s, X);
  std::int32_t v = draw(s, 150) + px.Diplo6D7[ux(Y)] - 25 * g.settings.Difficulty();
  if (px.Picks[20] != 0) v += 50;
  if (knowsApp(s, X, kStatementsReverseEngineering)) v += 50;
  v += temper(g, effectivePersonality(g, Y, X));
  // A percentage that stays positive: v = 50 gives 150, 0 gives 100 and -100 gives 10000 / 200 =
  // 50.
  return v >= 0 ? v + 100 : 10000 / (100 - v);
}

void npcTechExchangeCheck(Game& g, int A, int B) {
  State& s = *g.state;
  if (stmt(s, A, B) != 0 || atWar(s, A, B)) return;
  // Takes its draw even when B turns out to know nothing of use to A.
  const std::int32_t Ex = getTechExchangeExpectation(g, B, A);
  refreshBestCategory(g, A);
  std::vector<techWorth> list;
  for (int app = 0; app < kStatementsApps; ++app) {
    if (!knowsApp(s, B, app)) continue;
    const std::int32_t V = 2 * calcTechValue(g, A, app);
    if (V != 0) list.push_back({static_cast<std::uint8_t>(app), V});
  }
  if (list.empty()) return;
  // Highest worth first, so that the draw below can take from the better half.
  clib::Qsort(list, 5, [](const techWorth& x, const techWorth& y) {
    return x.worth < y.worth ? 1 : x.worth > y.worth ? -1 : 0;
  });
  // The half is rounded up: five entries draw from the first three, a single one takes itself.
  const int n = draw(s, (static_cast<int>(list.size()) + 1) / 2);
  const techWorth chosen = list[static_cast<std::size_t>(n - 1)];
  // What A wants in return: an expectation of 150 on a worth of 40 makes 60. Without anything for
  // getDifferentialTechList to return at that value, no exchange is proposed.
  const std::int32_t C = static_cast<std::int32_t>(
      static_cast<std::int64_t>(std::max<std::int32_t>(Ex, 10)) * chosen.worth / 100);
  if (getDifferentialTechList(g, B, A, 0, static_cast<std::uint32_t>(C), false).empty()) return;
  say(s, A, B, 101);
  pr(s, A).TechExchangeValue[ux(B)] = C;
  pr(s, A).TechExchangeApp[ux(B)] = chosen.app;
}

// Looks for an enemy E that A has fought for at least 20 turns and is losing to, and that B knows
// but isn't at war with, then offers B a reward for joining. False means nothing was said.
bool offerJointWar(Game& g, int A, int B) {
  State& s = *g.state;
  save::Player& pa = pr(s, A);
  std::vector<int> candidates;
  for (int E = 0; E < numPlayersOf(s); ++E) {
    if (E == A || E == B || !hasContact(s, A, E) || !hasContact(s, B, E) || atWar(s, B, E))
      continue;
    const int theirs = pr(s, E).WarLosses[ux(A)];
    const int ours = pa.WarLosses[ux(E)];
    if (relationOf(s, A, E) < -49 && theirs < ours && ours > 0 && pa.TurnsAtWar[ux(E)] > 19 &&
        pa.Personality != 0)
      candidates.push_back(E);
  }
  if (candidates.empty()) return false;
  const int E =
      candidates[static_cast<std::size_t>(draw(s, static_cast<int>(candidates.size())) - 1)];
  int divisor = pr(s, E).WarLosses[ux(A)] + 1;
  if (divisor == 0) {
    logOnce(g, "Offer_Joint_War_: war losses of -1 divide by 1");
    divisor = 1;
  }
  // The worse the war goes, the higher the reward: 30 losses against 9 gives 30 / 10 = 3, up to 6.
  const int level = std::min(pa.WarLosses[ux(E)] / divisor, 6);
  if (!moneyOrTech(g, A, B, level)) return false;
  const diplomacyProposal& p = dipProposal(g);
  say(s, A, B, 125);
  pa.Diplo7CC[ux(B)] = p.gold;
  pa.Diplo7DC[ux(B)] = p.tech1;
  // Remembered so that determineGoodMessage can answer incident 15 with it.
  pa.Diplo7E4[ux(B)] = static_cast<std::uint8_t>(E);
  pa.LastProposalTurn[ux(B)] = 0;
  pr(s, B).LastProposalTurn[ux(A)] = 0;
  setDemands(g, A, B);
  return true;
}

}  // namespace starmantle::game
