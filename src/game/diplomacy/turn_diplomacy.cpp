// The diplomacy turn steps that keep the pair state moving from turn to
// turn: delayed orders, opportunity attacks, clearing last turn's incidents
// and counting the timers, the relations' growth and drift, first
// contacts, and the end of turn's recovery, reports and counters.
#include <algorithm>
#include <cstdlib>

#include "game/ai/services.h"
#include "game/core/game.h"
#include "game/core/msg_text.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/turn_diplomacy.h"
#include "game/turn/rules_common.h"
#include "game/turn/turn_events.h"
#include "game/turn/turn_msgs.h"

namespace starmantle::game {
namespace {

// While this event is active, setOpportunityAttacks leaves every pair without a target.
constexpr int kTurnDiplomacyFluxEvent = 9;

}  // namespace

// Orders run by ascending i, then j, so a later order meets the treaties that earlier ones have
// already changed.
void resolveDelayedDiplomacyOrders(Game& g) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      // Skipped before the reset below, so an order that involves an empire out of the game keeps
      // its value.
      if (i == j || isOut(s, i) || isOut(s, j)) continue;
      switch (pr(s, i).DelayedOrder[ux(j)]) {
        case 0:
          declareWar(g, i, j);
          break;
        case 1:
          declarePeace(g, i, j);
          break;
        case 2:
          breakTreaties(g, i, j);
          break;
        default:
          break;
      }
      // Reset to -1 because 0 is itself an order, the one for war. Unknown codes are dropped here
      // too.
      pr(s, i).DelayedOrder[ux(j)] = -1;
    }
  }
}

// Only a computer empire looks for a target, and only against a human it knows and has in range.
// All pairs are written, also those that fail the test, so a target from an earlier turn can't
// survive.
void setOpportunityAttacks(Game& g) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  const bool flux = evActive(s, kTurnDiplomacyFluxEvent);
  for (int a = 0; a < n; ++a) {
    for (int j = 0; j < n; ++j) {
      save::Player& p = pr(s, a);
      int planet = -1;
      int worth = 0;
      int strength = 0;
      if (!flux && !isHuman(s, a) && !isOut(s, a) && isHuman(s, j) && j != a && !isOut(s, j) &&
          hasContact(s, a, j) && inNormalRange(s, a, j)) {
        findOpportunityAttack(g, a, j, 100, planet, worth, strength);
        if (planet == -1) worth = strength = 0;
      }
      p.SneakStar[ux(j)] = static_cast<std::int16_t>(planet);
      p.SneakValue[ux(j)] = static_cast<std::int16_t>(worth);
      p.SneakStrength[ux(j)] = strength;
    }
  }
}

// Lets each track rise by chance: one draw of 1 to 5 while it is below 50, and two when it starts
// below 0. The second test sees the result of the first, so 49 can end at 54 but 50 stays. An
// empire's entry for itself draws as well; leaving it out would shift every later draw of the
// turn.
void modifierDiplomacyAdjustments(Game& g) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (treatyStatus(s, i, j) == 6) continue;
      for (int t = 0; t < 4; ++t) {
        std::int16_t& v = pr(s, i).Modifiers[ux(t)][ux(j)];
        if (v < 0) add16(v, draw(s, 5));
        if (v < 50) add16(v, draw(s, 5));
        if (t == 3) v = std::clamp<std::int16_t>(v, -200, 200);
      }
    }
  }
}

void clearDiplomacyMessages(Game& g) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  modifierDiplomacyAdjustments(g);
  for (int i = 0; i < n; ++i) {
    save::Player& p = pr(s, i);
    for (int j = 0; j < n; ++j) {
      // Saved before the reset, because diplomacyGrowth lets a relation drift only where this
      // value is 0.
      p.LastMessageParam[ux(j)] = p.MessageParam[ux(j)];
      p.MessageParam[ux(j)] = 0;
      p.MessageThisTurn[ux(j)] = 0;
      p.MessageFlags[ux(j)] = 0;
      p.Demand[ux(j)] = 0;
      for (auto& row : p.TurnScratch) row[ux(j)] = 0;
    }
  }
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      // The timer is a signed byte: one above 127 never runs down.
      for (auto [x, y] : {std::pair{i, j}, std::pair{j, i}}) {
        std::uint8_t& t = pr(s, x).TreatyTimer[ux(y)];
        if (static_cast<std::int8_t>(t) > 0) --t;
      }
      // Both timers were counted down, but the lower-numbered empire's decides. A peace with 1
      // left ends in this call, one with 2 lasts another turn.
      if (pr(s, i).TreatyTimer[ux(j)] == 0 && treatyStatus(s, i, j) == kPeace)
        setStatus(s, i, j, kNoTreaty);
    }
  }
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (!atWar(s, i, j)) continue;
      for (auto [x, y] : {std::pair{i, j}, std::pair{j, i}}) {
        // The sum is an int, so the count stays at 250 instead of wrapping round to 0.
        std::uint8_t& w = pr(s, x).TurnsAtWar[ux(y)];
        w = static_cast<std::uint8_t>(std::min(w + 1, 250));
      }
    }
  }
}

// Works in stages that build on each other: growth from treaties, anger at threatening fleets,
// drift toward the base relation, making both sides equal, then the countdowns and the council's
// outcome. Draws are taken throughout, so moving a stage or a condition changes the random
// sequence as well as the result.
void diplomacyGrowth(Game& g) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (isHuman(s, i) && isHuman(s, j)) continue;
      const save::Player& p = pr(s, i);
      const auto change = [&](int amount, int kind) {
        changeRelations(g, amount, i, j, kind, 0, 0);
      };
      // Good relations grow more slowly. At 40 the chance is 60 in 100, at 0 or below it is
      // certain, and at 100 it is none. Each call spends a draw, which is why the treaty is tested
      // first.
      const auto likely = [&] { return 100 - relationOf(s, i, j) >= draw(s, 100); };
      // The draw stands first in the condition, so each pair spends it whether or not the rest
      // holds.
      if (draw(s, 2) == 1 && relationOf(s, i, j) < -50 &&
          static_cast<std::int8_t>(p.TreatyTimer[ux(j)]) > 0)
        change(1, 0);
      if (treatyStatus(s, i, j) == kPact && likely()) change(draw(s, 3), 0);
      if (p.TradeTreaty[ux(j)] != 0 && likely()) change(draw(s, 3), 12);
      if (p.ResearchTreaty[ux(j)] != 0 && likely()) change(draw(s, 3), 13);
      if (treatyStatus(s, i, j) == kAlliance) change(draw(s, 5), 0);
      if (p.Tribute[ux(j)] == 1 && likely()) change(draw(s, 3), 14);
      if (p.Tribute[ux(j)] == 2 && likely()) change(draw(s, 8), 14);
      for (auto [x, y] : {std::pair{i, j}, std::pair{j, i}}) {
        std::int8_t& r = pr(s, x).Relations[ux(y)];
        r = std::min<std::int8_t>(r, 100);
      }
    }
  }
  // The human's fleets make the same move checks against each empire; a
  // change of relations may change more, and the checks start afresh.
  threatChecks checks;
  for (int i = 0; i < n; ++i) {
    if (!isHuman(s, i)) continue;
    for (int j = 0; j < n; ++j) {
      // Passing over humans also passes over i itself.
      if (isHuman(s, j) || treatyStatus(s, i, j) == kAlliance) continue;
      const opportunityThreat t = playerThreatensPlayer(g, i, j, &checks);
      if (t.planet == -1 || t.star == -1) continue;
      const int c = s.planet(t.planet).Colony;
      if (c < 0) continue;
      const int pop = s.colony(c).PopCount;
      if (pop > 4 && t.ratio > 100) {
        // The penalty grows with the threat and the colony's size: ratio 150 against population 5
        // gives 4 - 3 - 5 = -4.
        changeRelations(g, 4 - t.ratio / 50 - pop, i, j, 5, t.star, 0);
        checks.clear();
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      save::Player& p = pr(s, i);
      const int A = draw(s, 105);
      int R = p.Relations[ux(j)];
      int d = 0;
      // The nearer a relation is to 0, the likelier it moves: at 30, A must be 31 to 105, at 100
      // only 101 to 105. Even then d is 1 in just one case of eight. These draws come before the
      // test of last turn's incident, so an incident doesn't alter the sequence.
      if (std::abs(R) < A && draw(s, 4) == 1) d = draw(s, 2) - 1;
      if (i != j && p.LastMessageParam[ux(j)] == 0) {
        const int B = p.BaseRelations[ux(j)];
        // The min and max stop the step at the base value, so a relation that has reached it stays
        // there.
        R = R < B ? std::min(R + d, B) : std::max(R - d, B);
        p.Relations[ux(j)] = static_cast<std::int8_t>(std::clamp(R, -100, 100));
      }
      // Follows the drift, so a pair at war that has just risen from -90 to -89 is put back.
      if (atWar(s, i, j) && p.Relations[ux(j)] > -90) setRelation(s, i, j, -90);
    }
  }
  for (int i = 0; i < n; ++i) {
    pr(s, i).Relations[ux(i)] = 0;
    // The two directions drifted on separate draws and may differ. Row 0 is filled from the others
    // first, and later rows read back what was copied, so the higher-numbered empire's value ends
    // up on both sides.
    for (int j = 0; j < n; ++j)
      if (j != i) pr(s, i).Relations[ux(j)] = pr(s, j).Relations[ux(i)];
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      save::Player& p = pr(s, i);
      if (p.Diplo806[ux(j)] != 0) --p.Diplo806[ux(j)];
      if (p.Diplo80E[ux(j)] != 0) --p.Diplo80E[ux(j)];
    }
  }
  // Comes last so that nothing above can soften it: every pair ends at -100 with status 6, which
  // modifierDiplomacyAdjustments passes over.
  if (s.CouncilFlag == 3) {
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        if (i == j) continue;
        setStatus(s, i, j, 6);
        setRelation(s, i, j, -100);
      }
    }
  }
}

void determineFirstContacts(Game& g) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  for (int i = 0; i < n; ++i) {
    if (!isHuman(s, i)) continue;
    for (int j = 0; j < n; ++j) {
      if (!hasContact(s, i, j)) continue;
      save::Player& pi = pr(s, i);
      save::Player& pj = pr(s, j);
      // WarDeclared serves here as the mark that i has met j. While it is 0 this is a first
      // meeting, which voids any treaty status and adds to both timers.
      if (pi.WarDeclared[ux(j)] == 0) {
        pi.WarDeclared[ux(j)] = 1;
        setStatus(s, i, j, kNoTreaty);
        add8(pi.TreatyTimer[ux(j)], 2 * (treatyTime(g, i, j) & 0xFF));
        add8(pj.TreatyTimer[ux(i)], 2 * (treatyTime(g, j, i) & 0xFF));
        if (!isHuman(s, j))
          changeRelations(g, -10000, i, j, 17, 0, 0);
        else if (s.CouncilFlag != 3)
          pj.MessageFlags[ux(i)] = static_cast<std::uint8_t>(pj.Personality + 1);
      } else if ((pi.LostContactMask >> j) & 1) {
        if (!isHuman(s, j)) {
          changeRelations(g, -10000, i, j, 18, 0, 0);
        } else if (s.CouncilFlag != 3) {
          // A negative relation counts as sore only while the status is below 4. For personality 4
          // the flag is then 11, otherwise 17.
          const bool sore = pj.Relations[ux(i)] < 0 && pj.TreatyStatus[ux(i)] < 4;
          pj.MessageFlags[ux(i)] = static_cast<std::uint8_t>(pj.Personality + (sore ? 7 : 13));
        }
      }
    }
  }
}

// Makes computer empires resent a human's treaties with others. The treaties with all known
// empires are added up, then every known computer empire without ties of its own to the human
// loses relation in proportion.
void npcTreatyHatred(Game& g) {
  State& s = *g.state;
  const int difficulty = g.settings.Difficulty();
  if (difficulty < 3) return;
  const int n = numPlayersOf(s);
  for (int h = 0; h < n; ++h) {
    if (!isHuman(s, h)) continue;
    const save::Player& ph = pr(s, h);
    int H = 0;
    for (int k = 0; k < n; ++k) {
      if (k == h || !hasContact(s, h, k)) continue;
      if (ph.TradeTreaty[ux(k)] != 0) H += 50;
      if (ph.ResearchTreaty[ux(k)] != 0) H += 50;
      if (ph.TreatyStatus[ux(k)] == kPact) H += 100;
      if (ph.TreatyStatus[ux(k)] == kAlliance) H += 200;
    }
    // The reductions add up: 250 becomes 166 here and 83 after the halving at difficulty 3.
    if (knows(ph, 200)) H = 2 * H / 3;
    if (difficulty == 3) H /= 2;
    if (H <= 0) continue;
    for (int c = 0; c < n; ++c) {
      const save::Player& pc = pr(s, c);
      if (c == h || isHuman(s, c) || !hasContact(s, h, c)) continue;
      // Any status but 0 exempts the empire, so one at war with the human is passed over too.
      if (pc.TreatyStatus[ux(h)] != 0 || pc.ResearchTreaty[ux(h)] != 0 ||
          pc.TradeTreaty[ux(h)] != 0 || pc.Personality == 5)
        continue;
      int r = pc.Relations[ux(h)] - H / 100;
      // The remainder becomes a chance: 250 costs 2 points, and a third when the draw is 50 or
      // less.
      if (draw(s, 100) <= H - 100 * (H / 100)) --r;
      setRelation(s, c, h, std::max(r, -100));
    }
  }
}

void addDiplomacyMsg(Game& g, int a, int b, int change) {
  State& s = *g.state;
  MsgRecord m{};
  m[0] = 17;
  m[2] = static_cast<std::uint8_t>(change);
  m[3] = static_cast<std::uint8_t>(a);
  m[4] = static_cast<std::uint8_t>(b);
  for (int e = numPlayersOf(s) - 1; e >= 0; --e)
    if (hasContact(s, e, a) || hasContact(s, e, b)) addMsg(g, e, m);
}

void addDiplomacyTurnSummaryMessages(Game& g) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  const int me = s.PlayerNum;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (isOut(s, i) || isOut(s, j)) continue;
      if (!hasContact(s, me, i) && !hasContact(s, me, j)) continue;
      const int now = treatyStatus(s, i, j);
      // A treaty that ended in no treaty at all is not reported.
      if (now == pr(s, i).PrevTreatyStatus[ux(j)] || now == kNoTreaty) continue;
      // Turns the status into the message's change number: pact 1 to 3, alliance 2 to 2, peace 3
      // to 1, anything higher to 0.
      addDiplomacyMsg(g, i, j, now > kPeace ? 0 : 4 - now);
    }
  }
}

void endOfTurnDiplomacyAdjustments(Game& g) {
  State& s = *g.state;
  const int n = numPlayersOf(s);
  for (int i = 0; i < n; ++i) {
    save::Player& p = pr(s, i);
    for (int j = 0; j < n; ++j) {
      if (p.Contact[ux(j)] != 0) continue;
      p.Modifiers[1][ux(j)] = 0;
      p.TradeTreaty[ux(j)] = 0;
      p.ResearchTreaty[ux(j)] = 0;
    }
  }
  npcTreatyHatred(g);
  addDiplomacyTurnSummaryMessages(g);
  // Must follow the summary, which finds changes by comparing with this copy.
  for (int i = 0; i < n; ++i) pr(s, i).PrevTreatyStatus = pr(s, i).TreatyStatus;
  for (int i = 0; i < n; ++i) {
    save::Player& p = pr(s, i);
    // Counts turns in a row with a food shortage; one turn without it starts again from 0.
    p.Diplo7EC = p.FoodSurplus < 0 ? static_cast<std::int16_t>(p.Diplo7EC + 1) : 0;
    for (auto& track : p.Modifiers)
      for (int j = 0; j < n; ++j) {
        add16(track[ux(j)], 10);
        // Bad tracks heal by 10 a turn and good ones are lost: -15 becomes -5, while -4 and 30
        // both become 0.
        track[ux(j)] = std::min<std::int16_t>(track[ux(j)], 0);
      }
    if (p.Diplo816 != 0) --p.Diplo816;
  }
  for (int i = 0; i < n; ++i) {
    if (isHuman(s, i)) continue;
    save::Player& p = pr(s, i);
    for (int j = 0; j < n; ++j) {
      if (!isHuman(s, j) || !hasContact(s, i, j)) continue;
      p.LastProposalTurn[ux(j)] =
          static_cast<std::int16_t>(std::min(p.LastProposalTurn[ux(j)] + 1, 250));
      p.ThreatTurn[ux(j)] = static_cast<std::uint8_t>(std::min(p.ThreatTurn[ux(j)] + 1, 250));
    }
  }
}

}  // namespace starmantle::game
