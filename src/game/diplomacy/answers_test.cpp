// A computer empire's answers in an audience, with the draws they take.
#include <tuple>

#include "game/diplomacy/demands.h"
#include "game/diplomacy/talk.h"
#include "game/diplomacy/talk_fixture_test.h"

namespace starmantle::game {
namespace {

// Checks how computer empire 1 answers human empire 0 on treaties, breaches, gifts, demands and
// technology exchanges. Most tests set a seed, peek at the coming draw with firstDraw, and then
// choose the empires' values so that the score under test comes out at an exact number. The peek
// must use the same range as the first draw of the code under test and must follow the seeding, or
// the prepared score is off. Where no seed is set, the values are extreme enough, or the
// assertions wide enough, for the outcome to hold.
class AnswersTest : public TalkTest {
 protected:
  void SetUp() override {
    TalkTest::SetUp();
    human(0);
  }
  // The first draw of 1..n from the current sequence, not taken.
  int firstDraw(int n) {
    // The source is a local one started from the current state, so s.Random does not advance and
    // drawsSince does not count the peek.
    random::Source r{s.Random.Get()};
    return static_cast<int>(r.Random(static_cast<std::uint32_t>(n)));
  }
};

TEST_F(AnswersTest, VerdictsByScore) {
  // Passing d - score makes the draw cancel out: with d = 40 and a wanted score of -75 the
  // argument is 115, and 40 - 115 = -75. The pairs sit on both sides of each limit: below -75
  // gives 0, from -75 gives 2, from -50 gives 1, from 0 gives 3.
  const std::pair<int, int> cases[] = {{-75, 2}, {-76, 0}, {-50, 1}, {-51, 2}, {0, 3}, {200, 3}};
  for (auto [score, verdict] : cases) {
    s.Random.Set(777);
    // Each call lowers tracks 0 and 1, so without this reset the next case would start from a
    // shifted score.
    for (auto& t : P(1).Modifiers) t[0] = 0;
    const int d = firstDraw(100);
    EXPECT_EQ(diplomacyTest(g, 1, 0, d - score, 0), verdict) << score;
    EXPECT_EQ(track(1, 0, 1), -10);
    EXPECT_LE(track(1, 0, 0), -30);
    EXPECT_GE(track(1, 0, 0), -60);
    EXPECT_EQ(drawsSince(), 2);
  }
}

TEST_F(AnswersTest, RefusalsByMemory) {
  std::int16_t answer = 0;
  s.Random.Set(777);
  treatyRefusal(g, 1, 0, answer);
  EXPECT_EQ(answer, 138);
  EXPECT_EQ(drawsSince(), 4) << "every step draws";

  P(1).Diplo6CF[0] = 3;
  // The seed makes the first three draws of 1..4 miss and the fourth hit, so that only the last
  // step of the refusal can supply the answer.
  seedWhere([](random::Source& r) {
    return r.Random(4) != 1 && r.Random(4) != 1 && r.Random(4) != 1 && r.Random(4) == 1;
  });
  treatyRefusal(g, 1, 0, answer);
  EXPECT_EQ(answer, 144) << "the last bad incident, kind 3";

  P(1).Diplo6DF[0] = 1;
  // A hit on the first draw settles it with 139, although Diplo6CF still holds 3 from the step
  // above.
  seedWhere([](random::Source& r) { return r.Random(4) == 1; });
  treatyRefusal(g, 1, 0, answer);
  EXPECT_EQ(answer, 139);
}

TEST_F(AnswersTest, AllianceNeedsRelationsOf50) {
  rel(0, 1, 49);
  P(0).Picks[20] = 1;  // a score far above the threshold
  std::int16_t answer = 0;
  treatyPrice price;
  s.Random.Set(777);
  EXPECT_EQ(checkTreatyProposal(g, 1, 0, 2, answer, price), 0);
  EXPECT_EQ(answer, 138);
  // Two draws belong to the scoring, as in VerdictsByScore, and four to the refusal that follows.
  EXPECT_EQ(drawsSince(), 2 + 4);
}

TEST_F(AnswersTest, PactPriceOnlyOnAHalfDraw) {
  // Verdict 1 (score -20): a draw of 1 of 2 asks money; a 2 refuses.
  P(0).BC = 5000;
  for (int half : {1, 2}) {
    seedWhere([half](random::Source& r) {
      // The draws of 100 and 30 are the two that the scoring takes; the third one, of 1..2,
      // decides between price and refusal.
      r.Random(100), r.Random(30);
      return static_cast<int>(r.Random(2)) == half;
    });
    for (auto& t : P(1).Modifiers) t[0] = 0;
    // The pact threshold is 75, so a first draw of 40 gives 75 - 20 - 40 = 15, and 40 + 15 - 75 =
    // -20. The value stays within -45..54 and fits the int8.
    P(1).Diplo6D7[0] = static_cast<std::int8_t>(75 - 20 - firstDraw(100));
    std::int16_t answer = 0;
    treatyPrice price;
    EXPECT_EQ(checkTreatyProposal(g, 1, 0, 1, answer, price), half == 1 ? 1 : 0);
    EXPECT_EQ(answer, half == 1 ? 170 : 138);
    EXPECT_EQ(price.kind, half == 1 ? 1 : 0);
  }
}

TEST_F(AnswersTest, TradeWithoutAcceptanceKeepsTheAnswer) {
  for (auto& t : P(1).Modifiers) t[0] = 0;
  s.Random.Set(777);
  // Trade has a threshold of 60, which puts this score at -30. Verdict 1 is no acceptance here,
  // and the preset 42 reveals any write to the answer.
  P(1).Diplo6D7[0] = static_cast<std::int8_t>(60 - 30 - firstDraw(100));  // verdict 1
  std::int16_t answer = 42;
  treatyPrice price;
  EXPECT_EQ(checkTreatyProposal(g, 1, 0, 7, answer, price), 0);
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(checkTreatyProposal(g, 1, 0, 5, answer, price), 0) << "no such proposal";
}

TEST_F(AnswersTest, PeaceOnlyAfterTenTurns) {
  treaty(0, 1, 5);
  P(1).Diplo7EE[0] = 100;
  for (int turns : {9, 10}) {
    // Nine turns at war still refuse whatever Diplo7EE adds; the tenth lets the score decide.
    P(1).TurnsAtWar[0] = static_cast<std::uint8_t>(turns);
    std::int16_t answer = 0;
    treatyPrice price;
    const int v = checkTreatyProposal(g, 1, 0, 3, answer, price);
    EXPECT_EQ(v, turns == 9 ? 0 : 3);
    if (turns == 10) EXPECT_TRUE(answer == 135 || answer == 137) << answer;
  }
}

TEST_F(AnswersTest, BreachesByStrengthAndReadiness) {
  // Equal fleets: s = 101, so the anger (a draw of 1..200 less 101) never
  // passes 99; a victim without fleets against strength 99: s = -50.
  const struct {
    int victimFleet, breakerFleet, s;
  } cases[] = {{50, 50, 101}, {0, 99, -50}, {0, 0, 101}, {0, 400, -100 / 1}};
  for (const auto& c : cases) {
    P(1).FleetStrength[0] = c.victimFleet;
    P(0).FleetStrength[1] = c.breakerFleet;
    s.Random.Set(777);
    const int d = firstDraw(200);
    // With s = 101 the anger runs from -99 - 1 = -100 to 99; with s = -50 it runs from 51 to 250.
    EXPECT_EQ(breakChance(g, 0, 1, 100).anger, d - c.s) << c.victimFleet << " " << c.breakerFleet;
  }
  // Readiness: personality 0 (100) always acts after a treaty breach,
  // after stopped tribute only on draws up to 100; personality 5 (20) only
  // on draws up to 20.
  for (std::uint32_t seed = 1; seed < 60; ++seed) {
    for (auto [personality, n, limit] :
         {std::tuple{0, 100, 100}, std::tuple{0, 150, 100}, std::tuple{5, 100, 20}}) {
      P(1).Personality = static_cast<std::uint8_t>(personality);
      random::Source r{seed};
      // breakChance draws the anger first, so that draw has to be skipped before the readiness
      // draw can be predicted.
      r.Random(200);
      const bool acts = static_cast<int>(r.Random(static_cast<std::uint32_t>(n))) <= limit;
      s.Random.Set(seed);
      EXPECT_EQ(breakChance(g, 0, 1, n).act, acts);
    }
  }
}

TEST_F(AnswersTest, BrokenTreatyMarksBothAndMayBringWar) {
  P(1).Personality = 4;
  treaty(0, 1, kPact);
  // Even the highest draw gives 200 - 300 = -100, so the pact survives whatever the sequence
  // holds.
  P(1).FleetStrength[0] = 1000;  // s = 300: anger at most -100
  EXPECT_EQ(getBreakTreatyMessage(g, 0, 1), 154);
  EXPECT_EQ(P(0).Diplo727[1], 1);
  EXPECT_EQ(P(1).Diplo727[0], 1);
  EXPECT_EQ(treatyStatus(s, 0, 1), kPact);

  // Readiness 100 acts on every draw of 1..100, which together with the anger makes war certain.
  P(1).Personality = 0;
  P(1).FleetStrength[0] = 0;
  P(0).FleetStrength[1] = 100000;  // s = -100: every anger above 100
  EXPECT_EQ(getBreakTreatyMessage(g, 0, 1), 153);
  EXPECT_GT(treatyStatus(s, 0, 1), kPeace);
}

TEST_F(AnswersTest, PatienceLost) {
  P(1).HumanBias[0] = -4;
  std::int16_t answer = 140;
  s.Random.Set(777);
  // The bias restarts at -1 less a draw of 1..3, so between -2 and -4, and both empires must hold
  // the same value.
  const int d = firstDraw(3);
  npcMessageRejectionCheck(g, 1, 0, answer);
  EXPECT_EQ(answer, 175);
  EXPECT_EQ(P(1).HumanBias[0], -1 - d) << "personality 2";
  EXPECT_EQ(P(0).HumanBias[1], -1 - d);
  answer = 153;
  npcMessageRejectionCheck(g, 1, 0, answer);
  EXPECT_EQ(answer, 153);
}

TEST_F(AnswersTest, Gifts) {
  P(0).Maintenance = 20;
  rel(0, 1, 15);
  both(0, 1, &save::Player::BaseRelations, 10);
  P(0).LastProposalTurn[1] = 50;
  P(1).LastProposalTurn[0] = 31;
  // The hit on a draw of 1..4 goes with relations rising from 15 to 40 and base relations from 10
  // to 15. The proposal counters fall to a fifth in whole numbers: 50 to 10 and 31 to 6.
  seedWhere([](random::Source& r) { return r.Random(4) == 1; });
  EXPECT_EQ(getGiftResponse(g, 0, 1, 1, 1000), 163);
  EXPECT_EQ(R(0, 1), 40);
  EXPECT_EQ(R(1, 0), 40);
  EXPECT_EQ(P(1).BaseRelations[0], 15);
  EXPECT_EQ(P(0).LastProposalTurn[1], 10);
  EXPECT_EQ(P(1).LastProposalTurn[0], 6);
  EXPECT_EQ(P(1).Diplo6E7[0], 1);

  s.Random.Set(777);
  EXPECT_EQ(getGiftResponse(g, 0, 1, 1, 90), 163);
  EXPECT_EQ(R(0, 1), 40) << "c = 0";
  EXPECT_EQ(drawsSince(), 1);

  // A gift of kind 2 has its own answer. The counters end at 5 and 3, half of the 10 and 6 left by
  // the first gift.
  EXPECT_EQ(getGiftResponse(g, 0, 1, 2, 0), 162);
  EXPECT_EQ(P(0).LastProposalTurn[1], 5);
  EXPECT_EQ(P(1).LastProposalTurn[0], 3);
  EXPECT_EQ(P(1).Diplo6E7[0], 2);
}

TEST_F(AnswersTest, Comparisons) {
  P(0).Population = 50;
  P(1).Population = 50;
  s.Random.Set(777);
  EXPECT_EQ(populationComparison(g, 0, 1), 0);
  P(0).Population = 0;
  EXPECT_EQ(populationComparison(g, 0, 1), 300);
  // Neither the equal case nor the empty population may draw, since an extra draw would shift
  // every later one.
  EXPECT_EQ(drawsSince(), 0);
  P(0).Population = 100;
  const int d = firstDraw(50);
  EXPECT_EQ(populationComparison(g, 0, 1), d);

  EXPECT_EQ(techComparison(g, 0, 1), 300) << "nothing researched";
}

TEST_F(AnswersTest, DemandScoreOfZero) {
  // Equal populations (0, no draw), equal fleets (101), nothing researched
  // (300): the tracks set so that the score is exactly 0.
  P(0).Population = P(1).Population = 10;
  for (int status : {kPact, kNoTreaty}) {
    treaty(0, 1, status);
    s.Random.Set(777);
    const int d = firstDraw(200);
    // The three comparisons average (0 + 101 + 300) / 3 = 133 in whole numbers. With d = 20 the
    // tracks become -153, which cancels 133 + 20 exactly.
    for (auto& t : P(0).Modifiers) t[1] = static_cast<std::int16_t>(-(401 / 3 + d));
    bool givenIn = true;
    std::int16_t answer = 42;
    getDemandResponse(g, 0, 1, 9, 0, givenIn, answer);
    // A score of 0 under a pact writes 169; without a treaty the preset 42 has to survive.
    EXPECT_EQ(answer, status == kPact ? 169 : 42);
    EXPECT_TRUE(givenIn);
    EXPECT_EQ(track(0, 1, 3), -(401 / 3 + d) - 50);
  }
  EXPECT_EQ(count("Get_Demand_Response_: a score of 0 leaves the answer to stale stack"), 1);
}

TEST_F(AnswersTest, BetrayedHonourAnswersWithWar) {
  P(1).Personality = 4;
  // For personality 4 this mark of a broken treaty leads to war in answer to a demand.
  P(1).Diplo727[0] = 1;
  bool givenIn = false;
  std::int16_t answer = 0;
  getDemandResponse(g, 0, 1, 5, 0, givenIn, answer);
  EXPECT_EQ(answer, 165);
  EXPECT_FALSE(givenIn);
  EXPECT_GT(treatyStatus(s, 0, 1), kPeace);
}

TEST_F(AnswersTest, StopSpyingGivenIn) {
  P(1).Personality = 5;  // relation modifier 30
  P(0).Population = P(1).Population = 10;
  bool givenIn = false;
  std::int16_t answer = 0;
  getDemandResponse(g, 0, 1, 5, 0, givenIn, answer);
  ASSERT_TRUE(givenIn) << "a score of 133 + a draw + 60 - 50";
  EXPECT_EQ(answer, 169);
  EXPECT_GE(P(1).Diplo806[0], 12);
  EXPECT_LE(P(1).Diplo806[0], 110);
}

TEST_F(AnswersTest, NothingToExchange) {
  exchangeLists lists;
  // Stale entries prove that the lists are emptied even when there is nothing to offer.
  lists.targetTech = {1, 2};
  getExchangeTechList(g, 0, 1, lists);
  EXPECT_TRUE(lists.targetTech.empty());
  EXPECT_TRUE(lists.exchangeTech.empty());
}

TEST_F(AnswersTest, ExchangeListsPairWhatEachSideKnows) {
  for (int a = 1; a < 60; ++a) P(0).AppStatus[u(a)] = 3;
  for (int a = 100; a < 160; ++a) P(1).AppStatus[u(a)] = 3;
  exchangeLists lists;
  getExchangeTechList(g, 0, 1, lists);
  ASSERT_FALSE(lists.targetTech.empty());
  // The lists are parallel: entry i of one is paired with entry i of the other, and the loop
  // indexes both, so unequal sizes must stop the test first.
  ASSERT_EQ(lists.targetTech.size(), lists.exchangeTech.size());
  for (std::size_t i = 0; i < lists.targetTech.size(); ++i) {
    const int asked = lists.targetTech[i];
    const int wanted = lists.exchangeTech[i];
    EXPECT_EQ(P(1).AppStatus[u(asked)], 3) << asked;
    EXPECT_NE(P(0).AppStatus[u(asked)], 3) << asked;
    if (wanted > 1) EXPECT_EQ(P(0).AppStatus[u(wanted)], 3) << wanted << " for " << asked;
  }
}

}  // namespace
}  // namespace starmantle::game
