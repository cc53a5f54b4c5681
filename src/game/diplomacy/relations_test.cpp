#include "game/diplomacy/relations.h"

#include <gtest/gtest.h>

#include "game/diplomacy/diplomacy_fixture_test.h"

namespace starmantle::game {
namespace {

using Relations = DiplomacyTest;

TEST_F(Relations, ChangeRelationsSteps) {
  struct Case {
    int R, amount, personality, pick20, stardate, difficulty, treaty, want;
  };
  const Case cases[] = {
      {-5, 10, 2, 0, 35050, 2, 0, 10},     // 10 - R caps the doubled step: +15
      {-30, 100, 2, 0, 35050, 2, 0, 10},   // at most 10 - R = 40
      {60, 12, 2, 0, 35050, 2, 2, 64},     // 12 / 3
      {-60, -12, 2, 0, 35050, 2, 0, -64},  // -12 / 3
      {20, -5, 2, 0, 35050, 2, 0, 10},     // doubled against a good relation
      {0, -10, 4, 0, 35050, 2, 0, -20},    // personality 4 doubles a fall
      {0, -10, 0, 0, 35050, 2, 0, -15},    // personality 0: 3/2 of a fall
      {0, 10, 0, 0, 35050, 2, 0, 7},       // and 3/4 of a rise
      {0, 10, 2, 1, 35050, 2, 0, 20},      // pick 20 doubles a rise
      {0, -10, 2, 1, 35050, 2, 0, -5},     // and halves a fall
      {90, 60, 2, 0, 35050, 2, 2, 100},    // an alliance may reach 100
      {90, -180, 2, 0, 35050, 2, 0, -100}, {60, 60, 2, 0, 35050, 2, 0, 65},  // others stop at 65
      {70, 1, 2, 0, 35050, 2, 0, 65},    // also when the step is 0
      {0, 10, 2, 0, 35101, 2, 0, 20},    // late game: rises doubled,
      {0, -10, 2, 0, 35101, 2, 0, -5},   // falls halved at difficulty 2
      {0, -12, 2, 0, 35101, 4, 0, -4},   // and a third at 4
      {0, -10, 2, 0, 35100, 4, 0, -10},  // not yet at 35100
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "R " << c.R << " amount " << c.amount << " pers "
                                    << c.personality << " date " << c.stardate);
    rel(1, 2, c.R);
    treaty(1, 2, c.treaty);
    P(2).Personality = static_cast<std::uint8_t>(c.personality);
    P(1).Picks[20] = static_cast<std::int8_t>(c.pick20);
    s.Stardate = static_cast<std::uint32_t>(c.stardate);
    g.settings.Data[212] = static_cast<std::uint8_t>(c.difficulty);
    P(2).MessageParam.fill(0);
    P(2).Modifiers = {};
    P(1).Modifiers = {};
    changeRelations(g, c.amount, 1, 2, 3, 44, 55);
    EXPECT_EQ(R(2, 1), c.want);
    EXPECT_EQ(R(1, 2), c.want);
    const int S = c.want - c.R;
    if (S != 0 && std::abs(c.want) < 100 && c.want != 65) {
      EXPECT_EQ(P(2).MessageParam[1], S);
      EXPECT_EQ(P(2).MessageThisTurn[1], 3);
      EXPECT_EQ(P(2).Diplo67F[1], 44);
      EXPECT_EQ(P(2).Diplo66F[1], 55);
      EXPECT_EQ(track(2, 1, 0), S);
      EXPECT_EQ(track(1, 2, 2), S) << "tracks 0..2 copied to the actor";
    }
  }
  EXPECT_EQ(drawsSince(), 0);
}

TEST_F(Relations, TrackThreeAndTheLargestIncident) {
  // A fall: track 3 of the receiver by a quarter of the damped step, the
  // actor's the other way; a smaller later change keeps the incident.
  P(2).Personality = 4;
  changeRelations(g, -10, 1, 2, 5, 0, 0);
  EXPECT_EQ(track(2, 1, 3), -5);
  EXPECT_EQ(track(1, 2, 3), 5);
  changeRelations(g, -1, 1, 2, 7, 0, 0);
  EXPECT_EQ(P(2).MessageThisTurn[1], 5);
  EXPECT_EQ(P(2).MessageParam[1], -20);
}

TEST_F(Relations, ChangeRelationsGuards) {
  const auto unchanged = [&](const char* why) {
    SCOPED_TRACE(why);
    changeRelations(g, 20, 1, 2, 3, 0, 0);
    EXPECT_EQ(R(2, 1), 0);
    EXPECT_EQ(P(2).MessageParam[1], 0);
    EXPECT_EQ(track(2, 1, 0), 0);
  };
  P(2).Objective = 100;
  unchanged("human receiver");
  P(2).Objective = 2;
  P(1).Eliminated = 1;
  unchanged("eliminated actor");
  P(1).Eliminated = 0;
  P(2).Contact[1] = 0;
  unchanged("no contact");
  P(2).Contact[1] = 1;
  treaty(1, 2, 6);
  unchanged("status 6");
  treaty(1, 2, 0);
  s.NumPlayers = 2;
  unchanged("past the last empire");
  s.NumPlayers = 4;

  // At war a bad incident of a computer actor changes nothing; a human
  // actor's moves track 3 only.
  treaty(1, 2, 4);
  changeRelations(g, -20, 1, 2, 5, 0, 0);
  EXPECT_EQ(R(2, 1), 0);
  EXPECT_EQ(track(2, 1, 3), 0);
  P(1).Objective = 100;
  changeRelations(g, -20, 1, 2, 5, 0, 0);
  EXPECT_EQ(R(2, 1), 0);
  EXPECT_EQ(track(2, 1, 3), -5);
  EXPECT_EQ(track(1, 2, 3), 5);
  EXPECT_EQ(P(2).MessageParam[1], 0);
}

TEST_F(Relations, RecordedIncidentAndReward) {
  // -10000: only a human actor's incident, replacing a larger one.
  P(2).MessageParam[1] = -50;
  changeRelations(g, -10000, 1, 2, 17, 3, 4);
  EXPECT_EQ(P(2).MessageParam[1], -50);
  P(1).Objective = 100;
  changeRelations(g, -10000, 1, 2, 17, 3, 4);
  EXPECT_EQ(P(2).MessageParam[1], 10000);
  EXPECT_EQ(P(2).MessageThisTurn[1], 17);
  EXPECT_EQ(R(2, 1), 0);

  // An attack (kind 10) by 1 on 2 rewards 3, who asked 1 for that war.
  P(1).Objective = 2;
  P(3).Diplo7E4[1] = 2;
  changeRelations(g, -10000, 1, 2, 10, 9, 0);
  EXPECT_EQ(R(3, 1), 65) << "a step of 200, limited to 65 without an alliance";
  EXPECT_EQ(P(3).MessageThisTurn[1], 15);
  EXPECT_EQ(P(3).Diplo67F[1], 9);
  EXPECT_EQ(P(3).Diplo66F[1], 2);
}

TEST_F(Relations, DeclareWarBreaksEverything) {
  treaty(1, 2, kAlliance);
  both(1, 2, &save::Player::TradeTreaty, 1);
  P(1).Tribute[2] = 1;
  both(1, 2, &save::Player::DemandState, 3);
  both(1, 2, &save::Player::WarLosses, 9);
  both(1, 2, &save::Player::BaseRelations, 20);
  both(1, 2, &save::Player::TreatyTimer, 12);
  rel(1, 2, 40);
  declareWar(g, 1, 2);
  // Draws: trade 3, tribute 2, the relation 1 (alliance breaks draw none).
  random::Source want{777};
  for (int k = 0; k < 5; ++k) want.step();
  const int n = static_cast<int>(want.Random(25));
  EXPECT_EQ(s.Random.Get(), want.Get());
  for (auto [x, y] : {std::pair{1, 2}, std::pair{2, 1}}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(R(x, y), -(75 + n));
    EXPECT_EQ(P(x).TreatyStatus[u(y)], 4);
    EXPECT_EQ(P(x).TradeTreaty[u(y)], 0);
    EXPECT_EQ(P(x).Tribute[u(y)], 0);
    EXPECT_EQ(P(x).WarLosses[u(y)], 0);
    EXPECT_EQ(P(x).TreatyTimer[u(y)], 0);
    EXPECT_EQ(P(x).Diplo7E4[u(y)], 255);
    EXPECT_EQ(track(x, y, 0), -200);
    EXPECT_EQ(track(x, y, 3), -130);
  }
  EXPECT_EQ(P(2).DemandState[1], 2) << "the tribute's and the treaty's breach after the reset";
  EXPECT_EQ(P(2).Diplo727[1], 1);
  EXPECT_EQ(P(1).Diplo6D7[2], -5 - 10 - 40);

  // Already at war: only a human side's WarDeclared.
  P(3).Objective = 100;
  treaty(1, 3, 5);
  const auto before = s.Players;
  declareWar(g, 1, 3);
  EXPECT_EQ(P(3).WarDeclared[1], 1);
  P(3).WarDeclared[1] = 0;
  EXPECT_EQ(s.Players, before);
  // With a human: 5 below difficulty 3, 6 from it.
  for (int d : {2, 3}) {
    treaty(0, 3, 0);
    g.settings.Data[212] = static_cast<std::uint8_t>(d);
    declareWar(g, 0, 3);
    EXPECT_EQ(P(0).TreatyStatus[3], d >= 3 ? 6 : 5);
  }
}

TEST_F(Relations, PeaceAndBreaches) {
  for (auto [from, to] : {std::pair{-30, 0}, std::pair{-90, -40}, std::pair{20, 0}}) {
    rel(1, 2, from);
    treaty(1, 2, 4);
    both(1, 2, &save::Player::WarLosses2, 5);
    declarePeace(g, 1, 2);
    EXPECT_EQ(R(1, 2), to);
    EXPECT_EQ(R(2, 1), to);
    EXPECT_EQ(P(2).TreatyStatus[1], 3);
    EXPECT_EQ(P(2).TreatyTimer[1], 30);
    EXPECT_EQ(P(2).WarLosses2[1], 0);
  }

  // A pact broken by personality 4: its own disposition -60; everyone in
  // contact marks the breaker down.
  treaty(1, 2, kPact);
  P(1).Personality = 4;
  P(3).Personality = 4;
  breakTreaties(g, 1, 2);
  EXPECT_EQ(P(1).Diplo6D7[2], -60);
  EXPECT_EQ(P(2).TreatyStatus[1], 0);
  EXPECT_EQ(P(2).Diplo6DF[1], kPact);
  EXPECT_EQ(P(2).Diplo7EE[1], -10);
  EXPECT_EQ(P(3).Diplo7EE[1], -20);
  EXPECT_EQ(P(3).Diplo7F6[1], 2);
  EXPECT_EQ(P(3).Diplo7FE[1], kPact);
  EXPECT_EQ(P(0).Diplo7EE[1], -10);
  EXPECT_EQ(track(2, 1, 3), -200);

  // An alliance: base relations -40, -120 for personality 4, not below -100.
  for (int pers : {2, 4}) {
    treaty(1, 2, kAlliance);
    both(1, 2, &save::Player::BaseRelations, 10);
    P(1).Personality = static_cast<std::uint8_t>(pers);
    breakTreaties(g, 1, 2);
    EXPECT_EQ(P(2).BaseRelations[1], pers == 4 ? -100 : -30);
    EXPECT_EQ(P(1).Diplo747[2], kAlliance);
  }

  // Tribute never paid: still a grievance, and no joint war asked.
  P(2).DemandState[1] = 0;
  P(1).Diplo7E4[2] = 3;
  const std::uint32_t seed = s.Random.Get();
  breakTribute(g, 1, 2);
  EXPECT_EQ(P(2).DemandState[1], 1);
  EXPECT_EQ(P(1).Diplo7E4[2], 0);
  EXPECT_EQ(s.Random.Get(), seed);

  // A research agreement: two draws off the relation, one off the base.
  both(1, 2, &save::Player::ResearchTreaty, 1);
  treaty(1, 2, 0);
  rel(1, 2, 0);
  both(1, 2, &save::Player::BaseRelations, 0);
  P(1).Personality = 2;
  P(1).Diplo6D7 = {};
  random::Source want{s.Random.Get()};
  const int fall = static_cast<int>(want.Random(20) + want.Random(20));
  const int base = static_cast<int>(want.Random(20));
  breakResearch(g, 1, 2);
  EXPECT_EQ(R(2, 1), -fall);
  EXPECT_EQ(P(2).BaseRelations[1], -base);
  EXPECT_EQ(P(1).Diplo6D7[2], -5);
  EXPECT_EQ(P(1).Diplo6D7[3], -5);
  EXPECT_EQ(P(2).Diplo6DF[1], 8);
  EXPECT_EQ(P(2).ResearchTreaty[1], 0);
}

TEST_F(Relations, TreatyStartsAddTheTreatyTime) {
  // Treaty time by personality in the fake data: 30 for row 2, 10 for
  // row 6 (personality 4 after a breach).
  P(2).Personality = 4;
  P(2).Diplo727[1] = 1;
  startTreaty(g, 1, 2, kPact);
  EXPECT_EQ(P(1).TreatyTimer[2], 45);
  EXPECT_EQ(P(2).TreatyTimer[1], 15);
  startTreaty(g, 1, 2, kAlliance);
  EXPECT_EQ(P(1).TreatyTimer[2], 45 + 60);
  EXPECT_EQ(P(2).TreatyStatus[1], kAlliance);
  startTributeTreaty(g, 2, 1, 2);
  EXPECT_EQ(P(2).Tribute[1], 2);
  EXPECT_EQ(P(1).Tribute[2], 0);
  EXPECT_EQ(P(2).TreatyTimer[1], 15 + 20 + 20);
}

}  // namespace
}  // namespace starmantle::game
