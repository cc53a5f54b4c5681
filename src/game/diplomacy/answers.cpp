// A computer empire's answers in an audience: to the human's proposals of
// treaties, breaches, gifts, technology exchanges and demands.
#include <fmt/format.h>

#include <algorithm>

#include "clib/qsort.h"
#include "game/ai/aidesign_data.h"
#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/diplomacy/demands.h"
#include "game/diplomacy/npc.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/talk.h"
#include "game/turn/tech.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kBreachReadiness = 0x180DB8;  // by plain personality
constexpr int kReverseEngineering = 200;
constexpr int kKnownApps = 204;
// The scan of what b can give runs up to 211, while the scan of what a can give stops at 203.
constexpr int kAllApps = 212;

// Keeps the table row within 0..5. Row 6 is reached through personalityRelationMod alone.
int plainRow(Game& g, int p) {
  const int personality = pr(*g.state, p).Personality;
  if (personality > 5) {
    logOnce(g, "diplomacy: a personality outside 0..5 reads the first row");
    return 0;
  }
  return personality;
}

// x's fleet against y's: above 100 the ratio plus one, below it a
// negative term; within -300..300.
int strengthTerm(Game& g, int x, int y) {
  const State& s = *g.state;
  // The added 1 keeps an opponent of strength 0 from dividing by zero. Strength 50 against 24
  // gives 5100 / 25 = 204 and a term of 205; 0 against 99 gives 1 and a term of -100 / 2 = -50.
  const std::int64_t e =
      (static_cast<std::int64_t>(s.Players[ux(x)].FleetStrength[ux(y)]) * 100 + 100) /
      (static_cast<std::int64_t>(s.Players[ux(y)].FleetStrength[ux(x)]) + 1);
  std::int64_t t = 0;
  if (e >= 100) {
    // This branch also keeps the last one from dividing by zero, which a ratio of -1 would do.
    t = e + 1;
  } else if (e == -1) {
    logOnce(g, "diplomacy: a strength ratio of -1 gives the lowest strength term");
    t = -300;
  } else {
    t = -100 / (e + 1);
  }
  return static_cast<int>(std::clamp<std::int64_t>(t, -300, 300));
}

// Lowers a's modifiers towards b on every track; b's own modifiers towards a stay as they are.
void tracksDown(State& s, int a, int b, int by) {
  for (auto& track : pr(s, a).Modifiers) add16(track[ux(b)], -by);
}

void raiseDemandState(State& s, int a, int b) {
  add8(pr(s, a).DemandState[ux(b)], 1);
  add8(pr(s, b).DemandState[ux(a)], 1);
}

// Stops at -100, so -95 becomes -100. b's value is overwritten with a's, not lowered by itself, so
// both sides hold the same number afterwards.
void baseRelationsDown(State& s, int a, int b) {
  std::int8_t& base = pr(s, a).BaseRelations[ux(b)];
  base = static_cast<std::int8_t>(std::max(base - 10, -100));
  pr(s, b).BaseRelations[ux(a)] = base;
}

}  // namespace

// Personality 4 reads row 6 instead of its own row when flag is set. The callers here set it when
// a Diplo727 entry between the two empires is 1.
std::int16_t personalityRelationMod(Game& g, int x, bool flag) {
  const int row = plainRow(g, x);
  return static_cast<std::int16_t>(
      personalityValue(g, kPersonalityRelationMod, row == 4 && flag ? 6 : row));
}

// Scores b's request to a and sorts it into four results: 3 from 0 up, 1 for -50..-1, 2 for
// -75..-51 and 0 below that. The numbers are not in order of merit: 1 is the near miss and 2 the
// worse one.
int diplomacyTest(Game& g, int a, int b, int threshold, int track) {
  State& s = *g.state;
  save::Player& pa = pr(s, a);
  const int reputation = pa.Diplo7EE[ux(b)] * (pa.Personality == 4 ? 2 : 1);
  const int base = pa.Diplo6D7[ux(b)] + pa.Relations[ux(b)] + reputation;
  const int pm = personalityRelationMod(g, a, pa.Diplo727[ux(b)] == 1);
  const int d = draw(s, 100);
  int score = base + d + pm - threshold + pa.Modifiers[ux(track & 3)][ux(b)];
  // Lowered only after the score has read its track, so this request is judged on the old values
  // and the next one on lower ones. Track 0 falls further than the others.
  tracksDown(s, a, b, 10);
  add16(pa.Modifiers[0][ux(b)], -(draw(s, 30) + 20));
  const save::Player& pb = pr(s, b);
  if (pb.Picks[20] != 0)
    score += 50;
  else if (pb.Picks[19] != 0)
    score -= 50;
  if (pb.Picks[25] != 0) score += 25;
  if (knowsApp(s, b, kReverseEngineering)) score += 30;
  score += bestLeaderDiplomatBonus(g, b);
  const auto v = static_cast<std::int16_t>(score);
  return v < -75 ? 0 : v <= -51 ? 2 : v < 0 ? 1 : 3;
}

// Tries the remembered grievances in order and gives the first one drawn as the reason; 138 is the
// plain refusal when none comes up.
void treatyRefusal(Game& g, int a, int b, std::int16_t& answer) {
  State& s = *g.state;
  const save::Player& pa = pr(s, a);
  const std::pair<bool, int> steps[] = {
      {pa.Diplo6DF[ux(b)] != 0, 139},
      {pa.Personality == 4 && pa.Diplo727[ux(b)] != 0, 140},
      {pa.Diplo7EE[ux(b)] != 0, 141},
      {pa.Diplo6CF[ux(b)] != 0, 141 + pa.Diplo6CF[ux(b)]},
  };
  for (const auto& [memory, code] : steps) {
    // The draw stands before the memory test, so a step takes its draw even when there is nothing
    // to remember. Swapping the two would change the sequence of draws.
    if (draw(s, 4) == 1 && memory) {
      answer = static_cast<std::int16_t>(code);
      return;
    }
  }
  answer = 138;
}

void treatyAcceptance(Game& g, int a, int b, bool flag, int code, std::int16_t& answer) {
  State& s = *g.state;
  if (flag && draw(s, 3) == 1 && treatyStatus(s, a, b) == kAlliance) {
    answer = 136;
    return;
  }
  // Diplo6E7 holds the kind of b's gift, written by getGiftResponse, so an earlier gift may be
  // mentioned here.
  if (draw(s, 4) == 1 && pr(s, b).Diplo6E7[ux(a)] != 0) {
    answer = 137;
    return;
  }
  answer = static_cast<std::int16_t>(code);
}

// Turns the current proposal into the price a asks. Every part that is set is copied, but
// price.kind keeps the last one: a proposal with both gold and tech1 ends as kind 4 with both
// amounts filled in.
void treatyBribe(Game& g, int a, int b, std::int16_t& answer, treatyPrice& price) {
  const diplomacyProposal p = dipProposal(g);
  const auto part = [&](int kind) {
    price.kind = static_cast<std::int16_t>(kind);
    answer = 170;
    setDemands(g, a, b);
  };
  if (p.tribute != 0) price.tribute = p.tribute, part(3);
  if (p.gold != 0) price.gold = p.gold, part(1);
  // No star is marked by -1, because 0 is a valid star index; the other parts use 0 for none.
  if (p.system != -1) price.star = p.system, part(2);
  if (p.tech1 != 0) price.tech = p.tech1, part(4);
}

// Returns 3 when a accepts, 0 when it refuses, and 1 or 2 when it would agree for the price left
// in price. The score comes from diplomacyTest, whose side effects on the modifiers happen
// whatever the outcome.
int checkTreatyProposal(Game& g, int a, int b, int kind, std::int16_t& answer, treatyPrice& price) {
  State& s = *g.state;
  price.kind = 0;
  const save::Player& pa = pr(s, a);
  const auto refuse = [&] {
    treatyRefusal(g, a, b, answer);
    return 0;
  };
  // A near miss (1) passes 4 to getDemands and a worse one (2) passes 8. If no demand can be
  // found, the offer becomes a plain refusal.
  const auto bribe = [&](int v, bool all) {
    if (!getDemands(g, a, b, v == 1 ? 4 : 8, all, true, true, all)) {
      answer = 138;
      return 0;
    }
    treatyBribe(g, a, b, answer, price);
    return v;
  };
  switch (kind) {
    case 1:
    case 2: {
      // For kind 2 the threshold contains Diplo6D7, which diplomacyTest also adds to the score, so
      // it cancels out and the bar is a flat 125.
      int v = kind == 1 ? diplomacyTest(g, a, b, 75, 0)
                        : diplomacyTest(g, a, b, pa.Diplo6D7[ux(b)] + 125, 0);
      // Overrides the result after the test has run, so even a hopeless request lowers the
      // modifiers.
      if (kind == 2 && relationOf(s, a, b) < 50) v = 0;
      if (v == 0) return refuse();
      if (v == 3) {
        treatyAcceptance(g, a, b, kind == 1, kind == 1 ? 131 : 132, answer);
        return 3;
      }
      if (draw(s, kind == 1 ? 2 : 4) != 1) {
        answer = 138;
        return 0;
      }
      return bribe(v, false);
    }
    case 3: {
      // The threshold for ending a war: a higher X makes a harder to persuade. With equal strength
      // (ratio 100), a relation of -40, 20 turns at war and the rest at 0, X is 109 - 40 - 20 =
      // 49. Diplo7EE and Diplo6D7 are subtracted here and added again in the test, so they weigh
      // more than once.
      const int X = 25 * (warWeight(s, b, a) - warWeight(s, a, b)) +
                    (strengthRatio(g, a, b) - 100) / 2 + 100 * numberOfAttacksUnderway(g, a, b) -
                    50 * numberOfAttacksUnderway(g, b, a) + relationOf(s, a, b) -
                    pa.Diplo7EE[ux(b)] - pa.Diplo6D7[ux(b)] - totalWarLossComparison(g, a, b) -
                    pa.TurnsAtWar[ux(b)] + 109;
      int v = diplomacyTest(g, a, b, X, 0);
      // The first ten turns of a war admit no peace, whatever the score.
      if (pa.TurnsAtWar[ux(b)] < 10) v = 0;
      if (v == 0) return refuse();
      if (v == 3) {
        treatyAcceptance(g, a, b, false, 135, answer);
        return 3;
      }
      return bribe(v, true);
    }
    case 7:
    case 8: {
      // These two kinds bring no counter-price: anything short of full acceptance returns 0.
      const int v = diplomacyTest(g, a, b, kind == 7 ? 60 : 40, 0);
      if (v == 0) return refuse();
      if (v == 3) {
        treatyAcceptance(g, a, b, true, kind == 7 ? 133 : 134, answer);
        return 3;
      }
      if (kind == 8) answer = 138;
      return 0;
    }
    default:
      return 0;
  }
}

// Replaces a refusal by 175 once a's bias towards b has sunk to -4 or lower, then draws a fresh
// bias by personality and stores it on both sides. Codes other than 138..152 and 174, such as
// acceptances, pass unchanged.
void npcMessageRejectionCheck(Game& g, int a, int b, std::int16_t& answer) {
  State& s = *g.state;
  save::Player& pa = pr(s, a);
  if (pa.HumanBias[ux(b)] > -4 || !((answer >= 138 && answer <= 152) || answer == 174)) return;
  answer = 175;
  int patience = pa.HumanBias[ux(b)];
  switch (pa.Personality) {
    case 0:
      patience = -1 - draw(s, 4);
      break;
    case 1:
    case 2:
      patience = -1 - draw(s, 3);
      break;
    case 3:
      patience = -draw(s, 4);
      break;
    case 4:
      patience = pa.Diplo727[ux(b)] == 1 ? -1 - draw(s, 4) : -draw(s, 3);
      break;
    case 5:
      patience = -draw(s, 3);
      break;
    default:
      break;
  }
  pa.HumanBias[ux(b)] = static_cast<std::int16_t>(patience);
  pr(s, b).HumanBias[ux(a)] = static_cast<std::int16_t>(patience);
}

// Weighs y's reaction to a breach by x. A draw of 180, a strength term of 30 and no war weight
// give an anger of 150; each point of war weight takes off 50. The callers need both act and
// enough anger before anything follows.
breakOutcome breakChance(Game& g, int x, int y, int n) {
  State& s = *g.state;
  const int st = strengthTerm(g, y, x);
  const int d = draw(s, 200);
  const int W = warWeight(s, y, x);
  breakOutcome o;
  o.anger = static_cast<std::int16_t>(d - st - 50 * W);
  const int t = personalityValue(g, kBreachReadiness, plainRow(g, y));
  // With n at 0 no draw is taken and u is 1, so any readiness of 1 or more acts.
  const int u = n != 0 ? draw(s, n) : 1;
  o.act = t >= u;
  return o;
}

int getBreakTreatyMessage(Game& g, int x, int y) {
  State& s = *g.state;
  const breakOutcome o = breakChance(g, x, y, 100);
  if (o.act && o.anger > 100) declareWar(g, x, y);
  // Remembered on both sides whether or not war follows. treatyRefusal and personalityRelationMod
  // read it later.
  pr(s, x).Diplo727[ux(y)] = 1;
  pr(s, y).Diplo727[ux(x)] = 1;
  return pr(s, y).Personality == 4 ? 154 : 153;
}

int getBreakAgreementMessage(Game& g, int x, int y, int code) {
  State& s = *g.state;
  const breakOutcome o = breakChance(g, x, y, 100);
  const int st = treatyStatus(s, y, x);
  // The reaction only breaks treaties, so it needs a pact or an alliance still standing; the
  // caller's code is returned either way.
  if (o.act && o.anger > 100 && (st == kPact || st == kAlliance)) breakTreaties(g, x, y);
  return code;
}

int getBreakTributeTreatyMessage(Game& g, int x, int y) {
  // Draws against 150 instead of 100 but needs an anger above 75 only, where the other breaches
  // need more than 100.
  const breakOutcome o = breakChance(g, x, y, 150);
  if (o.act && o.anger > 75) declareWar(g, x, y);
  return pr(*g.state, y).Personality == 4 ? 172 : 171;
}

// The cost of the dearest field x has finished (status 3), divided by 25: 4000 gives 160. The
// result is 0 with no finished field, so callers must test it before dividing by it.
std::int16_t getMaxTechnologyValue(Game& g, int x) {
  const save::Player& p = pr(*g.state, x);
  std::int32_t best = 0;
  bool any = false;
  for (int f = 0; f < kTechFields; ++f) {
    if (p.FieldStatus[static_cast<std::size_t>(f)] != 3) continue;
    const std::int32_t c = techFieldCost(g, f);
    best = any ? std::max(best, c) : c;
    any = true;
  }
  return static_cast<std::int16_t>(best / 25);
}

// Positive when b is ahead: 100 for a and 150 for b give 50. populationComparison has the opposite
// sense.
std::int16_t techComparison(Game& g, int a, int b) {
  const int v = getMaxTechnologyValue(g, a);
  if (v == 0) return 300;
  return static_cast<std::int16_t>(
      std::clamp((getMaxTechnologyValue(g, b) - v) * 100 / v, -300, 300));
}

// Draws a value scaled by the difference instead of returning the difference itself: 40 for a
// against 10 for b gives x = 75 and a draw from 75. Equal populations take no draw.
std::int32_t populationComparison(Game& g, int a, int b) {
  State& s = *g.state;
  const int P = pr(s, a).Population;
  if (P == 0) return 300;
  const int x = std::clamp((P - pr(s, b).Population) * 100 / P, -300, 300);
  if (x > 0) return draw(s, x);
  if (x < 0) return -draw(s, -x);
  return 0;
}

bool checkSurrenderSystem(Game& g, int a, int b) {
  State& s = *g.state;
  // The star count is clamped to the array, and bit a of ColonyOwners filters out stars where a
  // has no colony before the closer check.
  for (int star = 0; star < std::clamp<int>(s.NumStars, 0, kMaxStars); ++star)
    if (((s.Stars[static_cast<std::size_t>(star)].ColonyOwners >> a) & 1) &&
        maySurrenderStar(s, star, a, b))
      return true;
  return false;
}

// Gives a percentage that getExchangeTechList applies to worths. A score of 0 gives 100, 50 gives
// 150, and negative scores shrink towards 0 instead of crossing it: -100 gives 10000 / 200 = 50.
// With flag set, a flat 150 replaces the modifier and the draw, though the draw is still taken.
std::int32_t getTechExchangeReaction(Game& g, int a, int b, bool flag) {
  State& s = *g.state;
  const save::Player& pa = pr(s, a);
  const int d = draw(s, 150);
  std::int32_t score = pa.Relations[ux(b)] + pa.Diplo6D7[ux(b)] + bestLeaderDiplomatBonus(g, a) -
                       50 * g.settings.Difficulty() + 20 * pa.HumanBias[ux(b)] + 150;
  if (pa.Picks[20] != 0) score += 50;
  if (knowsApp(s, a, kReverseEngineering)) score += 50;
  score += personalityRelationMod(g, b, pr(s, b).Diplo727[ux(a)] == 1);
  score += flag ? 150 : pa.Modifiers[2][ux(b)] + d - 1;
  return score >= 0 ? score + 100 : 10000 / (100 - score);
}

// Pairs applications b knows and a may get (targetTech) with ones a knows and b may get
// (exchangeTech). Both lists grow together, so equal indexes belong to one deal. They stay empty
// when either side has nothing to trade.
void getExchangeTechList(Game& g, int a, int b, exchangeLists& out) {
  State& s = *g.state;
  out.targetTech.clear();
  out.exchangeTech.clear();
  const std::int32_t c = getTechExchangeReaction(g, a, b, false);
  // Besides ending a hopeless exchange, this keeps the division by c below from meeting 0.
  if (c <= 0) return;
  refreshBestCategory(g, b);
  std::vector<techWorth> wants;
  for (int j = 0; j < kKnownApps; ++j) {
    if (!knowsApp(s, a, j) || !playerMayGetTechApp(g, b, j)) continue;
    const std::int32_t v = calcTechValue(g, b, j);
    if (v != 0) wants.push_back({static_cast<std::uint8_t>(j), v});
  }
  std::int32_t D = 0;
  for (techWorth& w : wants) {
    // Scaled by the reaction in percent: a worth of 200 at c = 50 counts as 100. The 64-bit
    // product cannot overflow.
    w.worth = static_cast<std::int32_t>(static_cast<std::int64_t>(c) * w.worth / 100);
    D = std::max(D, w.worth);
  }
  // The classic signed 32-bit product, divided back.
  const std::int32_t L =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(D) * static_cast<std::uint32_t>(c)) / c;
  // The category is refreshed for the empire whose values are computed next: b for the wants
  // above, a for the offers below.
  refreshBestCategory(g, a);
  std::vector<techWorth> offers;
  for (int k = 0; k < kAllApps; ++k) {
    if (!knowsApp(s, b, k) || !playerMayGetTechApp(g, a, k)) continue;
    const std::int32_t w = calcTechValue(g, a, k);
    // L equals D as long as D * c fits 32 bits: 300 * 150 / 150 = 300. Past that the product
    // wraps, and 30000000 * 200 / 200 comes out as 8525163, which shuts out dearer offers.
    if (w != 0 && w <= L) offers.push_back({static_cast<std::uint8_t>(k), w});
  }
  if (wants.empty() || offers.empty()) return;
  const auto diff = [](const techWorth& x, const techWorth& y) {
    return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(x.worth) -
                                                      static_cast<std::uint32_t>(y.worth)));
  };
  // Wants ascend and offers descend. The search below relies on the ascending order to find the
  // smallest sufficient want first.
  clib::Qsort(wants, 5, [&](const techWorth& x, const techWorth& y) { return diff(x, y); });
  clib::Qsort(offers, 5, [&](const techWorth& x, const techWorth& y) { return diff(y, x); });
  const std::size_t half = wants.size() / 2;
  const std::int32_t median = wants[half].worth;
  for (const techWorth& offer : offers) {
    out.targetTech.push_back(offer.app);
    if (D < offer.worth) {
      out.exchangeTech.push_back(0);
      continue;
    }
    std::uint8_t app = 1;
    // Offers at or above the median start halfway. With wants of 10, 20, 40 and 80 the median is
    // 40: an offer of 30 searches from the start and takes 40, one of 50 starts at 40 and takes
    // 80.
    for (std::size_t i = offer.worth < median ? 0 : half; i < wants.size(); ++i) {
      if (wants[i].worth >= offer.worth) {
        app = wants[i].app;
        break;
      }
    }
    out.exchangeTech.push_back(app);
  }
}

// Works out a weight c for b's gift and uses it to raise the relations on both sides.
int getGiftResponse(Game& g, int a, int b, int kind, int value) {
  State& s = *g.state;
  save::Player& pa = pr(s, a);
  pr(s, b).Diplo6E7[ux(a)] = static_cast<std::uint8_t>(kind);
  int c = 0;
  int answer = 0;
  switch (kind) {
    case 1:
      // The gift is measured against a's upkeep, with a floor of 10 that also avoids dividing by
      // zero: 3000 at a maintenance of 50 gives 60 / 10 = 6.
      c = std::min(value / std::max<std::int32_t>(pa.Maintenance, 10) / 10, 8);
      answer = 163;
      break;
    case 2:
      c = 2;
      answer = 162;
      break;
    case 3: {
      // Starts at 1 so that r can divide. A gift of rank 6, where a's best known application has
      // rank 10, gives 30 / 10 = 3.
      int r = 1;
      for (int app = 0; app < kKnownApps; ++app)
        if (knowsApp(s, a, app)) r = std::max(r, appRank(g, app));
      c = appRank(g, value) * 5 / r;
      answer = 161;
      break;
    }
    case 4: {
      int S = 0;
      coloniesAt(s, value, a, [&](const save::Colony& col) { S += col.PopCount; });
      c = S / 2 + 1;
      answer = 164;
      break;
    }
    default:
      break;
  }
  if (c != 0) {
    // Moves the last proposal back in time on both sides: turn 60 with c = 6 becomes 10. A gift of
    // weight 0 must skip this, since c is the divisor.
    pa.LastProposalTurn[ux(b)] = static_cast<std::int16_t>(pa.LastProposalTurn[ux(b)] / c);
    std::int16_t& back = pr(s, b).LastProposalTurn[ux(a)];
    back = static_cast<std::int16_t>(back / c);
  }
  const int n = draw(s, 4);
  // With c = 6 and a draw of 2, relations rise by 36 and the base by 6, each capped at 100 before
  // the narrowing to 8 bits.
  const int rel = std::min(pa.Relations[ux(b)] + c * (n + 4), 100);
  const int base = std::min(pa.BaseRelations[ux(b)] + c, 100);
  pa.Relations[ux(b)] = static_cast<std::int8_t>(rel);
  pa.BaseRelations[ux(b)] = static_cast<std::int8_t>(base);
  pr(s, b).Relations[ux(a)] = pa.Relations[ux(b)];
  pr(s, b).BaseRelations[ux(a)] = pa.BaseRelations[ux(b)];
  return answer;
}

// b's answer to a demand by a: a high T makes b give in, a low one brings refusal, broken treaties
// or war. What x means depends on kind: an empire for 0..2, an application for 6, a star for 7.
void getDemandResponse(Game& g, int a, int b, int kind, int x, bool& givenIn,
                       std::int16_t& answer) {
  State& s = *g.state;
  save::Player& pa = pr(s, a);
  const int st = strengthTerm(g, a, b);
  const int p = populationComparison(g, a, b);
  const int t = techComparison(g, a, b);
  const int d = draw(s, 200);
  const int m = lowestTrack(s, a, b);
  const int pm = personalityRelationMod(g, b, pa.Diplo727[ux(b)] == 1);
  // With p = 30, st = 60 and t = 0 the average is 30; d = 100, m = -20 and pm = 10 bring T to 130.
  // Kind 3 takes off 50, leaving 80, so b gives in.
  int T = (p + st + t) / 3 + d + m + 2 * pm;
  switch (kind) {
    case 0: {
      const int bx = treatyStatus(s, b, x);
      T -= bx == kPact ? 75 : bx == kAlliance ? 150 : 25;
      T -= relationOf(s, b, x) / 2;
      T -= strengthTerm(g, b, x) / 4;
      if (!isHuman(s, x)) T -= 25;
      break;
    }
    case 1:
      T -= (isHuman(s, x) ? 0 : personalityValue(g, kPersonalityRelationMod, plainRow(g, x))) + 80;
      break;
    case 2:
      // Bad relations between b and x raise T, so b yields more readily against an empire it
      // dislikes.
      T -= 2 * relationOf(s, b, x);
      break;
    case 3:
    case 5:
    case 8:
      T -= 50;
      break;
    case 4:
      T -= 150;
      break;
    case 6: {
      const int top = getMaxTechnologyValue(g, a);
      if (top == 0) {
        logOnce(
            g,
            "Get_Demand_Response_: a demander without researched fields weighs a technology 300");
        T -= 300;
      } else {
        T -= static_cast<int>(static_cast<std::int64_t>(calcTechValue(g, a, x)) * 100 / top);
      }
      break;
    }
    case 7: {
      int S = 0;
      coloniesAt(s, x, b, [&](const save::Colony& col) { S += col.PopCount; });
      const int pop = pr(s, b).Population;
      if (pop == 0) {
        logOnce(g, "Get_Demand_Response_: an empire without population weighs a star 300");
        T -= 300;
      } else {
        // The star's share of b's population in thousandths, at most 300: 12 of 100 takes off 120.
        T -= std::min(300, S * 1000 / pop);
      }
      break;
    }
    default:
      break;
  }
  // Comes after lowestTrack was read, so the demand weighs on later dealings and not on its own
  // score.
  tracksDown(s, a, b, 50);
  const auto v = static_cast<std::int16_t>(T);
  // A value of 6 means war on both paths below, however high the score.
  const int e = effectivePersonality(g, b, a);
  const int ab = treatyStatus(s, a, b);
  const bool kept = givenIn;
  givenIn = false;
  // Under a pact or an alliance the limits lie closer to 0, and a score of exactly 0 already
  // counts as giving in.
  if (ab == kPact || ab == kAlliance) {
    if (v < -100 || e == 6) {
      answer = 165;
      declareWar(g, a, b);
    } else if (v < -50) {
      raiseDemandState(s, a, b);
      answer = 166;
      breakTreaties(g, a, b);
      breakResearch(g, a, b);
      breakTrade(g, a, b);
    } else if (v < -25) {
      raiseDemandState(s, a, b);
      baseRelationsDown(s, a, b);
      answer = 167;
    } else if (v < 0) {
      answer = 168;
    } else {
      answer = 169;
      givenIn = true;
    }
  } else if (v < -150 || e == 6) {
    answer = 165;
    declareWar(g, a, b);
  } else if (v < -75) {
    raiseDemandState(s, a, b);
    baseRelationsDown(s, a, b);
    answer = 167;
  } else if (v < 0) {
    answer = 168;
  } else if (v > 0) {
    answer = 169;
    givenIn = true;
  } else {
    givenIn = kept;
    logOnce(g, "Get_Demand_Response_: a score of 0 leaves the answer to stale stack");
  }
  // Only a demand of kind 5 that b grants sets this value, which is at least 10 plus the two
  // draws.
  if (kind == 5 && givenIn) {
    const int first = draw(s, 50);
    pr(s, b).Diplo806[ux(a)] = static_cast<std::uint8_t>(10 + first + draw(s, 50));
  }
}

}  // namespace starmantle::game
