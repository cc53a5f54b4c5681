// The statements computer empires leave for humans at the end of a turn.
#include "game/diplomacy/demands.h"
#include "game/diplomacy/talk.h"
#include "game/diplomacy/talk_fixture_test.h"

namespace starmantle::game {
namespace {

class StatementsTest : public TalkTest {
 protected:
  // Player 0 is the listening human in these tests, and empire 1 is the usual speaker.
  void SetUp() override {
    TalkTest::SetUp();
    human(0);
  }
  // Speaker first, listener second, so said(0, 1) reads what the human's row holds for empire 1.
  int said(int A = 1, int B = 0) { return P(A).MessageFlags[u(B)]; }
  // Fills the speaker's row, the same direction that said() reads. The amount is stored in 16
  // bits, so the 10000 and -10000 used below fit.
  void incident(int kind, int amount, int A = 1, int B = 0) {
    P(A).MessageThisTurn[u(B)] = static_cast<std::uint8_t>(kind);
    P(A).MessageParam[u(B)] = static_cast<std::int16_t>(amount);
  }
};

TEST_F(StatementsTest, IncidentsOfContactAndWar) {
  P(1).Personality = 3;
  // Kind 18 is the one case that depends on the standing between the two: relation -5 without a
  // treaty gives 10, while relation 5 or status 5 gives 16. Kind 24 leaves no statement.
  const struct {
    int kind;
    int relation;
    int status;
    int code;
  } cases[] = {
      {17, 0, 0, 4},   {18, -5, 0, 10}, {18, 5, 0, 16}, {18, -5, 5, 16}, {19, 0, 0, 70},
      {20, 0, 0, 108}, {21, 0, 0, 82},  {22, 0, 0, 80}, {23, 0, 0, 111}, {24, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Without this, kind 24, which expects 0, could read the 111 left by kind 23.
    P(1).MessageFlags.fill(0);
    rel(0, 1, c.relation);
    treaty(0, 1, c.status);
    incident(c.kind, 10000);
    determineDiplomacyMessages(g);
    EXPECT_EQ(said(), c.code) << "kind " << c.kind << " at " << c.relation;
  }
}

TEST_F(StatementsTest, AttacksBringWar) {
  // Kinds 10 and 11 give 80 and 81. Personality 4 under a pact gives 66 instead, but falls back to
  // 81 when there is no pact to betray.
  const struct {
    int kind;
    int personality;
    int status;
    int code;
  } cases[] = {{10, 2, 0, 80}, {11, 2, 1, 81}, {10, 4, 1, 66}, {11, 4, 0, 81}};
  for (const auto& c : cases) {
    P(1).MessageFlags.fill(0);
    // The count of broken treaties is cleared so that each pact case ends at exactly 1 instead of
    // adding to the one before.
    both(0, 1, &save::Player::Diplo727, 0);
    P(1).Personality = static_cast<std::uint8_t>(c.personality);
    treaty(0, 1, c.status);
    incident(c.kind, -10000);
    reactToIncident(g, 1, 0);
    EXPECT_EQ(said(), c.code);
    EXPECT_GT(treatyStatus(s, 1, 0), kPeace) << "war";
    // Under a pact the war breaks a treaty, which both remember.
    EXPECT_EQ(P(1).Diplo727[0], c.status == kPact ? 1 : 0);
  }
}

TEST_F(StatementsTest, RepulsiveHumansHearNoComplaintsOrThanks) {
  P(0).Picks[19] = 1;
  incident(3, -40);
  determineBadMessage(g, 1, 0);
  EXPECT_EQ(said(), 0);
  EXPECT_EQ(P(1).DemandState[0], 0) << "no reaction at all";

  // Thanks for an honoured joint war are chosen, then dropped both ways.
  incident(15, 30);
  P(1).Diplo7E4[0] = 2;
  // A statement is planted in the other direction, so that its removal shows in said(0, 1).
  P(0).MessageFlags[1] = 7;
  // A first draw of at most 10 makes the thanks come up. The 255 checked below proves that they
  // did, since a silent result alone would also fit thanks that were never chosen.
  seedWhere([](random::Source& r) { return r.Random(100) <= 10; });
  determineDiplomacyMessages(g);
  EXPECT_EQ(said(), 0);
  EXPECT_EQ(said(0, 1), 0);
  EXPECT_EQ(P(1).Diplo7E4[0], 255) << "the thanks were chosen";

  // A declaration of war over an attack still comes.
  incident(10, -10000);
  determineDiplomacyMessages(g);
  EXPECT_EQ(said(), 80);
}

TEST_F(StatementsTest, BadIncidentAtTheEndOfPatience) {
  // A's DemandState already 2 and a large incident: war over it even under
  // a pact, or a betrayed-honour war for personality 4.
  for (int personality : {2, 4}) {
    P(1).MessageFlags.fill(0);
    P(1).Personality = static_cast<std::uint8_t>(personality);
    both(0, 1, &save::Player::Diplo727, 0);
    treaty(0, 1, kPact);
    P(1).DemandState[0] = 2;
    P(1).FleetStrength[0] = 100;
    incident(4, -100);
    determineBadMessage(g, 1, 0);
    // The usual code is the incident's kind plus 56, here 60. Personality 4 answers a breach of
    // the pact with 66.
    EXPECT_EQ(said(), personality == 4 ? 66 : 4 + 56);
    EXPECT_GT(treatyStatus(s, 1, 0), kPeace);
    EXPECT_EQ(P(1).Diplo6CF[0], 4);
  }
}

TEST_F(StatementsTest, PeaceAfterTenTurnsOfWar) {
  treaty(0, 1, 5);
  // Nine turns is one short of the limit, and the proposal must stop before it touches the random
  // sequence.
  P(1).TurnsAtWar[0] = 9;
  s.Random.Set(777);
  peaceProposal(g, 1, 0);
  EXPECT_EQ(drawsSince(), 0);

  // W = 1: a willingness of 1 / 2 = 0, which no draw reaches.
  P(1).TurnsAtWar[0] = 10;
  P(1).Diplo7EE[0] = 1;
  peaceProposal(g, 1, 0);
  EXPECT_EQ(drawsSince(), 1);
  EXPECT_EQ(said(), 0);
  // A failed attempt keeps the count of turns at war, while the successful offer below sets it
  // back to 0.
  EXPECT_EQ(P(1).TurnsAtWar[0], 10);

  // W = -20: willingness 20, and an offer of money (not tribute: the
  // second draw).
  P(1).Diplo7EE[0] = -20;
  P(1).BC = 5000;
  seedWhere([](random::Source& r) { return r.Random(100) <= 20 && r.Random(2) == 2; });
  peaceProposal(g, 1, 0);
  EXPECT_EQ(said(), 85);
  EXPECT_EQ(dipProposal(g).gold, 400);
  // The sum is also kept in the speaker's row, where statementOffer finds it when the statement is
  // shown.
  EXPECT_EQ(P(1).Demand[0], dipProposal(g).gold);
  EXPECT_EQ(P(1).TurnsAtWar[0], 0);
}

TEST_F(StatementsTest, FailedTradeProposalStillResetsTheWait) {
  // Both counters start away from 0 so that the reset on each side can be seen.
  P(1).LastProposalTurn[0] = 10000;
  P(0).LastProposalTurn[1] = 30;
  // The first draw may be anything. The next three must fall in 10 to 12 and the last below 101,
  // which leads to a proposal that then finds no enemy.
  seedWhere([](random::Source& r) {
    r.Random(100);
    for (int pass = 0; pass < 3; ++pass) {
      const auto d = r.Random(20);
      if (d < 10 || d > 12) return false;
    }
    return r.Random(300) < 101;
  });
  unprovokedGoodMessages(g, 1, 0);
  EXPECT_EQ(said(), 0) << "no enemy for a joint war";
  EXPECT_EQ(P(1).LastProposalTurn[0], 0);
  EXPECT_EQ(P(0).LastProposalTurn[1], 0);
}

TEST_F(StatementsTest, JointWarOffer) {
  rel(1, 2, -60);
  treaty(1, 2, 4);
  P(1).WarLosses[2] = 10;
  P(2).WarLosses[1] = 1;
  P(1).TurnsAtWar[2] = 20;
  P(1).BC = 5000;
  EXPECT_TRUE(offerJointWar(g, 1, 0));
  EXPECT_EQ(said(), 125);
  EXPECT_EQ(P(1).Diplo7E4[0], 2);
  EXPECT_EQ(P(1).Diplo7CC[0], dipProposal(g).gold);
  EXPECT_GT(dipProposal(g).gold, 0);

  // Twenty turns of war sufficed above, so 19 tests the other side of the limit. The flags are
  // cleared so that the earlier 125 cannot stand in for a new offer.
  P(1).TurnsAtWar[2] = 19;
  P(1).MessageFlags.fill(0);
  EXPECT_FALSE(offerJointWar(g, 1, 0));
  EXPECT_EQ(said(), 0);
}

TEST_F(StatementsTest, TrackZeroLimited) {
  // Track 0 is cut to the range seen here, -300 to -200 and 200 to 120, while the same -300 on
  // track 1 stays untouched.
  P(1).Modifiers[0][2] = -300;
  P(2).Modifiers[0][1] = 200;
  P(1).Modifiers[1][2] = -300;
  determineDiplomacyMessages(g);
  EXPECT_EQ(track(1, 2, 0), -200);
  EXPECT_EQ(track(2, 1, 0), 120);
  EXPECT_EQ(track(1, 2, 1), -300);
}

}  // namespace
}  // namespace starmantle::game
