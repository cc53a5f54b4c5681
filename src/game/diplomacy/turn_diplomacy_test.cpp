/*
 * Runs each diplomacy step on a small state of four empires and checks the fields it leaves
 * behind. The fixture's helpers set a treaty, a relation or a field for both sides of a pair, and
 * an Objective of 100 makes an empire human. Several tests also count the draws or compare the
 * state of the random source, because a step that draws once more or less changes everything after
 * it. The last test plays whole turns and compares the resulting saves.
 */
#include "game/diplomacy/turn_diplomacy.h"

#include <gtest/gtest.h>

#include "game/core/state.h"
#include "game/diplomacy/diplomacy_fixture_test.h"
#include "game/turn/turn.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

using DiplomacySteps = DiplomacyTest;

TEST_F(DiplomacySteps, DelayedOrdersAreCarriedOutOnce) {
  P(0).DelayedOrder[1] = 0;  // war
  // Status 4 is war, so the order for peace has something to end.
  treaty(2, 3, 4);
  P(2).DelayedOrder[3] = 1;  // peace
  treaty(3, 1, kPact);
  P(3).DelayedOrder[1] = 2;  // break the pact
  P(1).DelayedOrder[3] = 7;  // unknown: only cleared
  resolveDelayedDiplomacyOrders(g);
  EXPECT_EQ(P(1).TreatyStatus[0], 4);
  EXPECT_EQ(P(3).TreatyStatus[2], kPeace);
  EXPECT_EQ(P(1).TreatyStatus[3], 0);
  EXPECT_EQ(P(1).Diplo727[3], 1);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (i != j) EXPECT_EQ(P(i).DelayedOrder[u(j)], -1) << i << j;
  EXPECT_EQ(drawsSince(), 1) << "the war's relation";
}

TEST_F(DiplomacySteps, OpportunityAttacksWithoutAnalysisFindNothing) {
  P(0).Objective = 100;
  // Opens the search for computer empire 1 against human 0, where the old target 5 must give way
  // to -1. Empires 2 and 3 are both computers, so their value is reset without a search.
  P(1).InNormalRange[0] = 1;
  P(1).SneakStar[0] = 5;
  P(1).SneakValue[0] = 9;
  P(2).SneakStrength[3] = 9;
  setOpportunityAttacks(g);
  EXPECT_EQ(P(1).SneakStar[0], -1);
  EXPECT_EQ(P(1).SneakValue[0], 0);
  EXPECT_EQ(P(2).SneakStrength[3], 0);
}

TEST_F(DiplomacySteps, ClearingCountsTimersAndWars) {
  treaty(1, 2, kPeace);
  // The last turn of this peace: the timer reaches 0 and the status falls to no treaty on both
  // sides.
  both(1, 2, &save::Player::TreatyTimer, 1);
  treaty(0, 3, kPeace);
  both(0, 3, &save::Player::TreatyTimer, 200);  // a negative timer: never runs out
  treaty(1, 3, 4);
  // Already at the cap, while the other side's 4 goes on to 5. Each side keeps its own count.
  P(1).TurnsAtWar[3] = 250;
  P(3).TurnsAtWar[1] = 4;
  treaty(0, 2, 6);
  P(0).Modifiers[1][2] = -50;  // status 6: tracks stay
  P(2).Modifiers[0][1] = -3;
  P(2).MessageParam[1] = -12;
  P(2).MessageFlags[1] = 3;
  P(2).TurnScratch[2][1] = 7;
  P(2).Diplo67F[1] = 5;
  clearDiplomacyMessages(g);
  EXPECT_EQ(P(1).TreatyStatus[2], 0);
  EXPECT_EQ(P(2).TreatyStatus[1], 0);
  EXPECT_EQ(P(0).TreatyStatus[3], kPeace);
  EXPECT_EQ(P(3).TreatyTimer[0], 200);
  EXPECT_EQ(P(1).TurnsAtWar[3], 250);
  EXPECT_EQ(P(3).TurnsAtWar[1], 5);
  EXPECT_EQ(P(0).Modifiers[1][2], -50);
  // From -3 the track takes two draws of 1 to 5, so it rises by 2 to 10.
  EXPECT_GE(track(2, 1, 0), -1);
  EXPECT_LE(track(2, 1, 0), 7);
  EXPECT_EQ(P(2).LastMessageParam[1], -12);
  EXPECT_EQ(P(2).MessageParam[1], 0);
  EXPECT_EQ(P(2).MessageFlags[1], 0);
  EXPECT_EQ(P(2).TurnScratch[2][1], 0);
  // Diplo67F is not among the fields the step clears.
  EXPECT_EQ(P(2).Diplo67F[1], 5);
  // One draw for each track of the 16 pairs but the two at status 6, and a
  // second for the track below 0.
  EXPECT_EQ(drawsSince(), (16 - 2) * 4 + 1);
}

TEST_F(DiplomacySteps, GrowthDriftAndWar) {
  treaty(1, 2, 4);
  // Above the -90 that war allows, so it is pulled down. The pair of 1 and 3 lies below it at -95,
  // and with an equal base it has nowhere to drift.
  rel(1, 2, -76);
  treaty(1, 3, 4);
  rel(1, 3, -95);
  both(1, 3, &save::Player::BaseRelations, -95);
  P(0).Diplo806[2] = 2;
  diplomacyGrowth(g);
  EXPECT_EQ(R(1, 2), -90);
  EXPECT_EQ(R(2, 1), -90);
  EXPECT_EQ(R(3, 1), -95);
  EXPECT_EQ(R(1, 1), 0);
  EXPECT_EQ(P(0).Diplo806[2], 1);

  // Last turn's incident stops the pair's drift for a turn, not its draws.
  bool drifted = false;
  // A single run drifts only about one time in eleven, so many seeds are tried and one drift among
  // them is enough.
  for (std::uint32_t seed = 1; seed < 200; ++seed) {
    const auto run = [&](int lastParam) {
      s.Random.Set(seed);
      // Set again for every run, since the step itself changes the relation and both runs must
      // start alike.
      rel(0, 1, 30);
      both(0, 1, &save::Player::BaseRelations, -60);
      both(0, 1, &save::Player::LastMessageParam, lastParam);
      diplomacyGrowth(g);
      return std::pair{R(0, 1), s.Random.Get()};
    };
    const auto still = run(5);
    const auto drifting = run(0);
    EXPECT_EQ(still.first, 30);
    // Equal states show that the incident held back the change but not the draws.
    EXPECT_EQ(still.second, drifting.second);
    // One step from 30 toward the base of -60.
    drifted = drifted || drifting.first == 29;
  }
  EXPECT_TRUE(drifted);

  s.CouncilFlag = 3;
  diplomacyGrowth(g);
  EXPECT_EQ(P(0).TreatyStatus[3], 6);
  EXPECT_EQ(R(3, 0), -100);
}

TEST_F(DiplomacySteps, FirstContacts) {
  P(0).Objective = 100;
  P(3).Objective = 100;
  P(3).Personality = 4;
  // Human 0 has yet to meet empire 1 but has met 2 and 3, whose bits in the mask below make them
  // contacts regained.
  P(0).WarDeclared = {0, 0, 1, 1};
  P(0).LostContactMask = (1 << 2) | (1 << 3);
  treaty(0, 1, 3);
  determineFirstContacts(g);
  EXPECT_EQ(P(0).WarDeclared[1], 1);
  EXPECT_EQ(P(0).TreatyStatus[1], 0);
  EXPECT_EQ(P(1).MessageThisTurn[0], 17);
  // The -10000 passed in arrives as a parameter of 10000, and the relation stays at 0.
  EXPECT_EQ(P(1).MessageParam[0], 10000);
  EXPECT_EQ(R(1, 0), 0);
  EXPECT_EQ(P(0).TreatyTimer[1], 60) << "twice the treaty time of personality 2";
  EXPECT_EQ(P(2).MessageThisTurn[0], 18) << "contact regained";
  EXPECT_EQ(P(3).WarDeclared[0], 1) << "human 3 met human 0";
  EXPECT_EQ(P(0).MessageFlags[3], 3) << "personality 2 + 1";
  EXPECT_EQ(P(3).MessageFlags[0], 4 + 13) << "human 3 regained, not sore";

  // Makes the two humans strangers again, so the same greeting would be due; only the council's
  // flag holds it back this time.
  P(3).WarDeclared[0] = 0;
  P(0).MessageFlags[3] = 0;
  s.CouncilFlag = 3;
  determineFirstContacts(g);
  EXPECT_EQ(P(0).MessageFlags[3], 0);
}

TEST_F(DiplomacySteps, EndOfTurnAdjustments) {
  s.PlayerNum = 0;
  treaty(1, 2, 4);
  treaty(2, 3, kAlliance);
  both(2, 3, &save::Player::PrevTreatyStatus, kAlliance);
  treaty(0, 3, kPact);
  // With contact gone, the trade treaty and track 1 set next must both be wiped.
  P(1).Contact[3] = 0;
  P(1).TradeTreaty[3] = 1;
  P(1).Modifiers[1][3] = -40;
  P(2).Modifiers[0][1] = -15;
  P(2).Modifiers[3][0] = 30;
  P(2).FoodSurplus = -1;
  P(2).Diplo7EC = 4;
  P(0).Objective = 100;
  P(1).ThreatTurn[0] = 250;
  P(1).Diplo816 = 2;
  endOfTurnDiplomacyAdjustments(g);
  EXPECT_EQ(P(1).TradeTreaty[3], 0);
  EXPECT_EQ(P(1).Modifiers[1][3], 0);
  EXPECT_EQ(track(2, 1, 0), -5);
  EXPECT_EQ(track(2, 0, 3), 0);
  EXPECT_EQ(P(2).Diplo7EC, 5);
  // Empire 1 has no shortage, so its count stays at 0.
  EXPECT_EQ(P(1).Diplo7EC, 0);
  EXPECT_EQ(P(1).ThreatTurn[0], 250);
  EXPECT_EQ(P(1).LastProposalTurn[0], 1);
  EXPECT_EQ(P(1).Diplo816, 1);
  EXPECT_EQ(P(1).PrevTreatyStatus[2], 4);
  // The war of 1 and 2 (change 0) and the pact of 0 and 3 (change 3) are
  // reported; the alliance kept is not.
  const auto share = [&](int e) {
    std::vector<std::array<int, 3>> got;
    for (int k = 0; k < s.NMsgs[u(e)]; ++k) {
      const auto& m = s.Msgs[u(s.FirstMsg[u(e)] + k)];
      EXPECT_EQ(m[0], 17);
      got.push_back({m[2], m[3], m[4]});
    }
    return got;
  };
  allocateMsgSlots(g);
  // The first call copied the treaties into PrevTreatyStatus, so a second one finds no change.
  endOfTurnDiplomacyAdjustments(g);
  EXPECT_TRUE(share(0).empty()) << "reported once, at the change";
  treaty(1, 2, 0);
  both(1, 2, &save::Player::PrevTreatyStatus, 2);
  treaty(0, 3, 0);
  both(0, 3, &save::Player::PrevTreatyStatus, 0);
  treaty(1, 2, 4);
  treaty(0, 3, kPact);
  endOfTurnDiplomacyAdjustments(g);
  // Pairs are walked by their lower number first, so the pact of 0 and 3 comes before the war of 1
  // and 2.
  EXPECT_EQ(share(0), (std::vector<std::array<int, 3>>{{3, 0, 3}, {0, 1, 2}}));
}

TEST_F(DiplomacySteps, TreatyHatredFromDifficultyThree) {
  P(0).Objective = 100;
  // The alliance counts 200 and the trade treaty 50. Both partners are exempt through their own
  // ties.
  treaty(0, 1, kAlliance);
  both(0, 2, &save::Player::TradeTreaty, 1);
  for (int d : {2, 3, 4}) {
    SCOPED_TRACE(d);
    g.settings.Data[212] = static_cast<std::uint8_t>(d);
    rel(0, 3, 0);
    // The same seed goes to the prediction below, which can then repeat the step's one draw. At
    // difficulty 4 the remainder of 50 is tested, at 3 the remainder of 25.
    s.Random.Set(777);
    npcTreatyHatred(g);
    // 250 of treaties: 125 at difficulty 3; empire 3 alone stands apart.
    const int H = d == 3 ? 125 : 250;
    random::Source want{777};
    const int extra = d < 3 ? 0 : want.Random(100) <= static_cast<std::uint32_t>(H % 100) ? 1 : 0;
    EXPECT_EQ(R(3, 0), d < 3 ? 0 : -(H / 100) - extra);
    EXPECT_EQ(R(1, 0), 0);
    EXPECT_EQ(drawsSince(), d < 3 ? 0 : 1);
  }
}

// Plays two turns twice from the same saved game and seed. A difference in the saves would mean
// that some rule depends on more than the state and its random source.
TEST(DiplomacyTurns, SameSeedSameSave) {
  const auto play = [] {
    testkit::RulesGame rg(testkit::gameInProgress(), 1);
    EXPECT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    for (int t = 0; t < 2; ++t) nextTurnCalc(g);
    return encodeSave(*g.state, 0, 0, g.settings);
  };
  EXPECT_EQ(play(), play());
}

}  // namespace
}  // namespace starmantle::game
