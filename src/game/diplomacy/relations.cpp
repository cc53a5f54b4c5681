// Relations and treaties: the one relation change with its reward rule,
// the starts of treaties, agreements and tribute, and war, peace and
// breaches.
#include "game/diplomacy/relations.h"

#include <algorithm>
#include <cstdlib>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/turn/empire_economy.h"
#include "game/turn/turn_trade.h"

namespace starmantle::game {
namespace {

// Callers check this before using pr or ux, which mask the number with 7: an empire number of 9
// would otherwise quietly reach record 1.
bool inPlay(const State& s, int p) { return p >= 0 && p < 8 && p < numPlayersOf(s); }

// Raises a's relation toward b to at least -100 and writes it to both records, so b's copy takes
// a's value even when nothing was below the limit.
void limitBelow(State& s, int a, int b) {
  const int r = std::max(relationOf(s, a, b), -100);
  setRelation(s, a, b, r);
}

// Fills all four tracks, but only in a's record; callers handle the other direction with a second
// call.
void setTracks(State& s, int a, int b, int value) {
  for (auto& t : pr(s, a).Modifiers) t[ux(b)] = static_cast<std::int16_t>(value);
}

}  // namespace

void setRelation(State& s, int x, int y, int value) {
  pr(s, x).Relations[ux(y)] = static_cast<std::int8_t>(value);
  pr(s, y).Relations[ux(x)] = static_cast<std::int8_t>(value);
}

void setStatus(State& s, int x, int y, int value) {
  pr(s, x).TreatyStatus[ux(y)] = static_cast<std::uint8_t>(value);
  pr(s, y).TreatyStatus[ux(x)] = static_cast<std::uint8_t>(value);
}

int effectivePersonality(Game& g, int x, int y) {
  const save::Player& p = pr(*g.state, x);
  if (p.Personality > 5) {
    logOnce(g, "diplomacy: a personality outside 0..5 reads the first row");
    return 0;
  }
  return p.Personality == 4 && p.Diplo727[ux(y)] == 1 ? 6 : p.Personality;
}

// Entries are two bytes wide, so row 6 is read 12 bytes past the table's start. The clamp keeps a
// bad row inside the seven entries.
int personalityValue(Game& g, std::uint32_t table, int row) {
  return g.exe->i16(table + 2u * static_cast<std::uint32_t>(std::clamp(row, 0, 6)));
}

int treatyTime(Game& g, int x, int y) {
  return personalityValue(g, kTreatyTimeTable, effectivePersonality(g, x, y));
}

// Works on the receiver's view of the actor and copies the result to both records. The raw amount
// is first damped by the current relation, then scaled by the receiver's personality, the actor's
// pick and, late in the game, the difficulty. The order matters because each stage divides in
// integers and truncates.
void changeRelations(Game& g, int amount, int actor, int receiver, int reason, int parameter,
                     int extra) {
  State& s = *g.state;
  const int B = actor;
  const int C = receiver;
  // Empires past the last one in play are refused as well: their records
  // hold no pair state.
  if (B == C || !inPlay(s, B) || !inPlay(s, C) || amount == 0) return;
  if (isHuman(s, C) || isOut(s, B) || isOut(s, C)) return;
  if (!hasContact(s, B, C) || !hasContact(s, C, B) || treatyStatus(s, C, B) == 6) return;
  save::Player& pb = pr(s, B);
  save::Player& pc = pr(s, C);
  // Runs ahead of the -10000 branch, so an incident that is only recorded still earns its reward.
  if (reason == 10) rewardCheck(g, B, C, parameter);
  // -10000 records an incident without moving the relation. The stored 10000 then holds its place,
  // since a later step replaces it only with a larger magnitude.
  if (amount == -10000) {
    if (isHuman(s, B) && reason > 0) {
      pc.MessageThisTurn[ux(B)] = static_cast<std::uint8_t>(reason);
      pc.MessageParam[ux(B)] = 10000;
      pc.Diplo67F[ux(B)] = static_cast<std::int16_t>(parameter);
      pc.Diplo66F[ux(B)] = static_cast<std::int16_t>(extra);
    }
    return;
  }
  const int R = pc.Relations[ux(B)];
  int step = 0;
  // A rise from a bad relation is doubled but capped at 10 - R: R -5 with amount 10 gives 15, not
  // 20. A fall from a good one is doubled. Otherwise the step shrinks as the relation gets more
  // extreme: R 60 divides by 60 / 25 + 1 = 3, so 12 becomes 4. Both divisors are at least 1
  // because the sign of R is settled by then, and a small amount can end as 0.
  if (amount > 0 && R < 0)
    step = std::min(2 * amount, 10 - R);
  else if (amount < 0 && R > 0)
    step = 2 * amount;
  else if (amount > 0)
    step = amount / (R / 25 + 1);
  else
    step = amount / (1 - R / 25);
  int D = step;
  if (pc.Personality == 4 && D < 0) D *= 2;
  if (pc.Personality == 0) D = D < 0 ? 3 * D / 2 : 3 * D / 4;
  // S moves the relation and tracks 0..2. D stays free of the actor's pick and feeds track 3
  // below.
  int S = pb.Picks[20] == 1 ? (D > 0 ? 2 * D : D / 2) : D;
  const int st = pc.TreatyStatus[ux(B)];
  // In wars of status 4 or 5, a human actor's bad incident still moves track 3, by a quarter and
  // in opposite directions: S -20 gives the receiver -5 and the actor +5. A computer actor's step
  // is dropped.
  if ((st == 4 || st == 5) && reason >= 1 && reason <= 9 && S < 0) {
    if (isHuman(s, B)) {
      add16(pc.Modifiers[3][ux(B)], S / 4);
      add16(pb.Modifiers[3][ux(C)], -(S / 4));
      return;
    }
    S = 0;
  }
  if (st > kPeace) return;
  // The signed 64-bit subtraction keeps a date below 35000 negative instead of wrapping to a huge
  // one. 35101 is the first date that counts as late.
  if (!isHuman(s, B) && static_cast<std::int64_t>(s.Stardate) - 35000 > 100) {
    if (S > 0) S *= 2;
    // Difficulty 2 halves a fall and 4 cuts it to a third; 0 and 1 leave it whole.
    if (S < 0) S /= g.settings.Difficulty() / 2 + 1;
  }
  int rel = R;
  if (S != 0) {
    rel = std::clamp(R + S, -100, 100);
    // Tracks take the full S even where the relation was clamped. The actor's tracks are
    // overwritten with the receiver's, not added to separately.
    for (int t = 0; t < 3; ++t) {
      add16(pc.Modifiers[ux(t)][ux(B)], S);
      pb.Modifiers[ux(t)][ux(C)] = pc.Modifiers[ux(t)][ux(B)];
    }
    // A rise goes whole to the receiver's track 3 alone; a fall counts a quarter and moves the
    // actor's the other way.
    if (D >= 0) {
      add16(pc.Modifiers[3][ux(B)], D);
    } else {
      add16(pc.Modifiers[3][ux(B)], D / 4);
      add16(pb.Modifiers[3][ux(C)], -(D / 4));
    }
    // Only the incident of largest magnitude is kept; on a tie the earlier one stays.
    if (std::abs(S) > std::abs(static_cast<int>(pc.MessageParam[ux(B)]))) {
      pc.MessageParam[ux(B)] = static_cast<std::int16_t>(S);
      pc.MessageThisTurn[ux(B)] = static_cast<std::uint8_t>(reason);
      pc.Diplo67F[ux(B)] = static_cast<std::int16_t>(parameter);
      pc.Diplo66F[ux(B)] = static_cast<std::int16_t>(extra);
    }
  }
  // Outside the S test on purpose: a relation of 70 without an alliance drops to 65 even when the
  // step is 0.
  if (st != kAlliance) rel = std::min(rel, 65);
  setRelation(s, C, B, rel);
}

// Finds each other empire whose Diplo7E4 entry for the actor names the receiver, and raises its
// relation toward the actor. Reason 15 keeps the nested changeRelations from starting another
// search. An entry of 255 reads as -1 here and matches no empire.
void rewardCheck(Game& g, int actor, int receiver, int first) {
  State& s = *g.state;
  for (int i = 0; i < numPlayersOf(s); ++i) {
    if (i == actor || i == receiver) continue;
    if (static_cast<std::int8_t>(pr(s, i).Diplo7E4[ux(actor)]) == receiver)
      changeRelations(g, 200, actor, i, 15, first, receiver);
  }
}

// The order carries the result: counters are reset, then agreements, tribute and treaty are
// broken, and only then is the war status set. The break functions skip their penalties between
// empires already at war, so setting the status earlier would lose them.
void declareWar(Game& g, int a, int b) {
  State& s = *g.state;
  if (a < 0 || b < 0 || a >= 8 || b >= 8) return;
  // Marked before the war check, so a human side gets its mark even if the two are already at war.
  // A nonzero mark is left as it is.
  if (isHuman(s, a) && pr(s, a).WarDeclared[ux(b)] == 0) pr(s, a).WarDeclared[ux(b)] = 1;
  if (isHuman(s, b) && pr(s, b).WarDeclared[ux(a)] == 0) pr(s, b).WarDeclared[ux(a)] = 1;
  if (!inPlay(s, a) || !inPlay(s, b) || atWar(s, a, b)) return;
  // Reset before the breaches, so the DemandState points that breakTribute and breakTreaties add
  // survive: breaking both leaves b with 2 toward a.
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
    save::Player& p = pr(s, x);
    p.DemandState[ux(y)] = 0;
    p.WarLosses[ux(y)] = 0;
    p.WarLosses2[ux(y)] = 0;
    p.Diplo70F[ux(y)] = 0;
  }
  breakTrade(g, a, b);
  breakResearch(g, a, b);
  breakTribute(g, a, b);
  breakTreaties(g, a, b);
  add8(pr(s, a).BaseRelations[ux(b)], -10);
  add8(pr(s, b).BaseRelations[ux(a)], -10);
  // Draws 1..25, so the war starts at a relation of -76 to -100.
  const int n = static_cast<int>(s.Random.Random(25));
  setRelation(s, a, b, -(75 + n));
  const bool human = isHuman(s, a) || isHuman(s, b);
  // Status 6 shuts changeRelations out entirely, while 4 and 5 still let a human's incidents reach
  // track 3.
  setStatus(s, a, b, !human ? kWarComputers : g.settings.Difficulty() >= 3 ? 6 : 5);
  // Has to follow the breaches, which leave Diplo7E4 at 0. Track 3 is set after setTracks, which
  // has just filled it with -200.
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
    save::Player& p = pr(s, x);
    setTracks(s, x, y, -200);
    p.Modifiers[3][ux(y)] = -130;
    p.Diplo7E4[ux(y)] = 255;
    p.TurnsAtWar[ux(y)] = 0;
    p.TreatyTimer[ux(y)] = 0;
  }
}

void declarePeace(Game& g, int a, int b) {
  State& s = *g.state;
  setStatus(s, a, b, kPeace);
  // Peace gives back 50 points but never a positive relation: -90 becomes -40, while -30 and 20
  // both become 0.
  setRelation(s, a, b, std::min(relationOf(s, a, b) + 50, 0));
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
    save::Player& p = pr(s, x);
    p.TreatyTimer[ux(y)] = 30;
    p.DemandState[ux(y)] = 0;
    p.WarLosses[ux(y)] = 0;
    p.WarLosses2[ux(y)] = 0;
    p.Diplo70F[ux(y)] = 0;
  }
}

// a is the breaker and b the injured side. Without a treaty, or when already at war, nothing
// changes.
void breakTreaties(Game& g, int a, int b) {
  State& s = *g.state;
  if (!inPlay(s, a) || !inPlay(s, b) || treatyStatus(s, a, b) == 0 || atWar(s, b, a)) return;
  save::Player& pa = pr(s, a);
  save::Player& pb = pr(s, b);
  // This flag is what moves a personality 4 empire to row 6 in effectivePersonality, which changes
  // its later treaty times toward a.
  pb.Diplo727[ux(a)] = 1;
  add8(pb.DemandState[ux(a)], 1);
  pb.Diplo6DF[ux(a)] = pb.TreatyStatus[ux(a)];
  pa.TreatyTimer[ux(b)] = 0;
  pb.TreatyTimer[ux(a)] = 0;
  // Read while the status still stands; setStatus below clears it, and the memories and penalties
  // depend on it.
  const int broken = pa.TreatyStatus[ux(b)];
  // A pact costs 20, an alliance or peace 40; personality 4 triples that to 60 or 120.
  int P = broken == kPact ? 20 : broken == kAlliance || broken == kPeace ? 40 : 0;
  if (pa.Personality == 4) P *= 3;
  add8(pa.Diplo6D7[ux(b)], -P);
  const auto remember = [&](int i) {
    save::Player& pi = pr(s, i);
    add8(pi.Diplo7EE[ux(a)], pi.Personality == 4 ? -20 : -10);
    pi.Diplo7F6[ux(a)] = static_cast<std::uint8_t>(b);
    pi.Diplo7FE[ux(a)] = static_cast<std::uint8_t>(broken);
  };
  for (int i = 0; i < numPlayersOf(s); ++i) {
    if (i == a || i == b || isOut(s, i)) continue;
    // Contact with either side is enough for a third empire to remember the breach.
    if (hasContact(s, a, i) || hasContact(s, b, i)) remember(i);
  }
  remember(b);
  if (broken == kAlliance) {
    // Both sides get the breaker's lowered base: 10 - 40 gives -30, and 10 - 120 stops at -100.
    const int base = std::max(pa.BaseRelations[ux(b)] - P, -100);
    pa.BaseRelations[ux(b)] = static_cast<std::int8_t>(base);
    pb.BaseRelations[ux(a)] = static_cast<std::int8_t>(base);
  }
  if (P != 0) {
    pa.Diplo747[ux(b)] = static_cast<std::uint8_t>(broken);
    pb.Diplo747[ux(a)] = static_cast<std::uint8_t>(broken);
    setRelation(s, a, b, relationOf(s, a, b));
  }
  setStatus(s, a, b, kNoTreaty);
  pa.Diplo7E4[ux(b)] = 0;
  pb.Diplo7E4[ux(a)] = 0;
  limitBelow(s, a, b);
  setTracks(s, a, b, -200);
  setTracks(s, b, a, -200);
}

// a is the side that breaks. An empty entry returns before anything changes; an entry other than 1
// is cleared without the penalties that follow.
void breakAgreement(Game& g, int a, int b, Agreement which, int code) {
  State& s = *g.state;
  if (!inPlay(s, a) || !inPlay(s, b)) return;
  save::Player& pa = pr(s, a);
  save::Player& pb = pr(s, b);
  auto& mine = which == Agreement::trade ? pa.TradeTreaty : pa.ResearchTreaty;
  auto& theirs = which == Agreement::trade ? pb.TradeTreaty : pb.ResearchTreaty;
  const int entry = mine[ux(b)];
  if (entry == 0) return;
  pb.Diplo6DF[ux(a)] = static_cast<std::uint8_t>(code);
  limitBelow(s, a, b);
  mine[ux(b)] = 0;
  theirs[ux(a)] = 0;
  pa.Diplo7E4[ux(b)] = 0;
  pb.Diplo7E4[ux(a)] = 0;
  if (entry != 1 || atWar(s, b, a)) return;
  add8(pa.Diplo6D7[ux(b)], pa.Personality == 4 ? -15 : -5);
  // Two draws of 1..20 make a fall of 2 to 40; the base relation then loses a separate third draw.
  const int fall = static_cast<int>(s.Random.Random(20)) + static_cast<int>(s.Random.Random(20));
  setRelation(s, a, b, std::max(relationOf(s, a, b) - fall, -100));
  const int base = std::max(pa.BaseRelations[ux(b)] - static_cast<int>(s.Random.Random(20)), -100);
  pa.BaseRelations[ux(b)] = static_cast<std::int8_t>(base);
  pb.BaseRelations[ux(a)] = static_cast<std::int8_t>(base);
  pa.Diplo747[ux(b)] = static_cast<std::uint8_t>(code);
  // The breaker's own entry toward each uninvolved empire drops too, not just the one toward b.
  for (int k = 0; k < numPlayersOf(s); ++k)
    if (k != a && k != b) add8(pa.Diplo6D7[ux(k)], -5);
}

void breakTribute(Game& g, int a, int b) {
  State& s = *g.state;
  if (!inPlay(s, a) || !inPlay(s, b)) return;
  save::Player& pa = pr(s, a);
  save::Player& pb = pr(s, b);
  // Counted before the payment check, so b's grievance grows even if a paid nothing.
  add8(pb.DemandState[ux(a)], 1);
  limitBelow(s, a, b);
  // Must be read before the entries are cleared. Only tribute from a to b counts, and random
  // numbers are drawn only if it was being paid.
  const bool paying = pa.Tribute[ux(b)] > 0;
  pa.Tribute[ux(b)] = 0;
  pb.Tribute[ux(a)] = 0;
  pa.Diplo7E4[ux(b)] = 0;
  pb.Diplo7E4[ux(a)] = 0;
  if (!paying || atWar(s, b, a)) return;
  add8(pa.Diplo6D7[ux(b)], pa.Personality == 4 ? -20 : -10);
  const int fall = static_cast<int>(s.Random.Random(50)) + static_cast<int>(s.Random.Random(50));
  setRelation(s, a, b, std::max(relationOf(s, a, b) - fall, -100));
}

void startTreaty(Game& g, int a, int b, int kind) {
  State& s = *g.state;
  setStatus(s, a, b, kind);
  pr(s, a).DemandState[ux(b)] = 0;
  pr(s, b).DemandState[ux(a)] = 0;
  // Each side adds its own treaty time to what is left on its timer, so the two can differ. With
  // times of 30 and 10, a pact adds 45 and 15, an alliance 60 and 20.
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
    const int v = treatyTime(g, x, y);
    if (kind == kPact) add8(pr(s, x).TreatyTimer[ux(y)], v + v / 2);
    if (kind == kAlliance) add8(pr(s, x).TreatyTimer[ux(y)], 2 * (v & 0xFF));
  }
}

// Tribute is one-way: only a's record gets the kind, though both timers grow by twice the treaty
// time. The treaty status is not touched.
void startTributeTreaty(Game& g, int a, int b, int kind) {
  State& s = *g.state;
  pr(s, a).Tribute[ux(b)] = static_cast<std::int16_t>(kind);
  pr(s, a).DemandState[ux(b)] = 0;
  pr(s, b).DemandState[ux(a)] = 0;
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}})
    add8(pr(s, x).TreatyTimer[ux(y)], 2 * (treatyTime(g, x, y) & 0xFF));
}

void addTreatyTime(Game& g, int a, int b) {
  State& s = *g.state;
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}})
    add8(pr(s, x).TreatyTimer[ux(y)], treatyTime(g, x, y) & 0xFF);
}

void startTradeAgreement(Game& g, int a, int b) {
  State& s = *g.state;
  // Both sides open at the same negative value, -G, while the goals are worked out separately for
  // each direction.
  const auto G = static_cast<std::int16_t>(baseTradeAgreementGoal(g, a, b));
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
    pr(s, x).TradeTreaty[ux(y)] = 1;
    pr(s, x).TradeValue[ux(y)] = static_cast<std::int16_t>(-G);
  }
  pr(s, a).TradeGoal[ux(b)] = tradeAgreementGoal(g, a, b);
  pr(s, b).TradeGoal[ux(a)] = tradeAgreementGoal(g, b, a);
  updatePlayerStats(g, a);
  updatePlayerStats(g, b);
}

void startResearchAgreement(Game& g, int a, int b) {
  State& s = *g.state;
  // The smaller research population sets the scale for both sides, so the larger empire gains no
  // better start.
  const int M = std::min(pr(s, a).ResearchPops, pr(s, b).ResearchPops);
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
    save::Player& p = pr(s, x);
    p.ResearchTreaty[ux(y)] = 1;
    p.ResearchValue[ux(y)] = static_cast<std::int16_t>(-(M / 2));
    const int H = M / 2;
    int goal = H;
    // Multiplying before dividing keeps the fraction longer. With H = 10, picks 0, 1, 4 and 5 give
    // goals of 5, 7, 15 and 17, and other values keep 10.
    switch (p.Picks[0]) {
      case 0:
        goal = H / 2;
        break;
      case 1:
        goal = 3 * H / 4;
        break;
      case 4:
        goal = 3 * H / 2;
        break;
      case 5:
        goal = 7 * H / 4;
        break;
      default:
        break;
    }
    p.ResearchGoal[ux(y)] = static_cast<std::int16_t>(goal);
  }
  // Stats are refreshed only once both records hold the new agreement.
  updatePlayerStats(g, a);
  updatePlayerStats(g, b);
}

// Extends both treaty timers as well; startTradeAgreement alone leaves them unchanged.
void startTradeTreaty(Game& g, int a, int b) {
  addTreatyTime(g, a, b);
  startTradeAgreement(g, a, b);
}

void startResearchTreaty(Game& g, int a, int b) {
  addTreatyTime(g, a, b);
  startResearchAgreement(g, a, b);
}

}  // namespace starmantle::game
