#include "game/diplomacy/npc.h"

#include <gtest/gtest.h>

#include "game/diplomacy/demands.h"
#include "game/diplomacy/diplomacy_fixture_test.h"
#include "game/turn/rules_common.h"
#include "game/turn/tech.h"

namespace starmantle::game {
namespace {

using NpcDiplomacy = DiplomacyTest;

TEST_F(NpcDiplomacy, StrengthRatio) {
  struct Case {
    int xy, yx, wars, want;
  };
  const Case cases[] = {
      {0, 0, 0, 100},   {100, 99, 0, 101}, {5000, 0, 0, 800}, {300, 99, 1, 150},
      {300, 99, 2, 75}, {-5, 0, 0, 100},  // a damaged save's negative strength counts as 0
  };
  for (const Case& c : cases) {
    P(1).FleetStrength[2] = c.xy;
    P(2).FleetStrength[1] = c.yx;
    treaty(1, 0, c.wars >= 1 ? 4 : 0);
    treaty(1, 3, c.wars >= 2 ? 5 : 0);
    EXPECT_EQ(strengthRatio(g, 1, 2), c.want) << c.xy << " " << c.yx << " " << c.wars;
  }
  EXPECT_EQ(count("negative fleet strength"), 1);
}

TEST_F(NpcDiplomacy, BuildupPenalties) {
  // Galaxy size 0, difficulty 0: empire 1 with 10 large colonies angers 2.
  g.settings.Data[214] = 0;
  g.settings.Data[212] = 0;
  P(1).ColoniesPop5 = 10;
  P(2).ColoniesPop5 = 1;
  s.Stardate = 35051;
  npcDiplomacyBuildupPenalties(g);
  EXPECT_EQ(drawsSince(), 0) << "odd turns draw nothing";
  s.Stardate = 35050;
  std::array<bool, 5> seen{};
  for (std::uint32_t seed = 1; seed < 300; ++seed) {
    rel(1, 2, 0);
    s.Random.Set(seed);
    random::Source want{seed};
    npcDiplomacyBuildupPenalties(g);
    if (want.Random(4) != 1) {
      EXPECT_EQ(R(2, 1), 0);
      continue;
    }
    const int n = static_cast<int>(want.Random(4));
    seen[static_cast<std::size_t>(n)] = true;
    EXPECT_EQ(R(2, 1), n <= 2 ? 0 : -2) << "steps 0, 0, -2, -2 for n = " << n;
    EXPECT_EQ(s.Random.Get(), want.Get());
  }
  EXPECT_TRUE(seen[1] && seen[2] && seen[3] && seen[4]);

  // Exactly 3 x size + 3, or 4 (d = -1 / 6 = 0): no change at all.
  for (int colonies : {3, 4}) {
    P(1).ColoniesPop5 = static_cast<std::int16_t>(colonies);
    for (std::uint32_t seed = 1; seed < 40; ++seed) {
      s.Random.Set(seed);
      npcDiplomacyBuildupPenalties(g);
      EXPECT_EQ(R(2, 1), 0);
    }
  }
}

TEST_F(NpcDiplomacy, IncidentsBecomeGrudges) {
  // A human's recorded incident (step 10000) is never a grudge; a bad
  // incident under a pact always grows it by 2.
  P(1).MessageParam[2] = 10000;
  P(1).MessageThisTurn[2] = 17;
  treaty(0, 3, kPact);
  P(0).MessageParam[3] = -4;
  P(0).MessageThisTurn[3] = 5;
  P(3).DemandState[0] = 1;
  npcThreats(g);
  EXPECT_EQ(P(1).DemandState[2], 0);
  EXPECT_EQ(P(1).MessageThisTurn[2], 17);
  EXPECT_EQ(P(0).DemandState[3], 2);
  EXPECT_EQ(P(3).DemandState[0], 2);
  EXPECT_EQ(drawsSince(), 1);

  // A good incident lowers it (not below 0) on a draw below twice its step.
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    both(1, 2, &save::Player::DemandState, 1);
    P(1).MessageParam[2] = 20;
    P(1).MessageThisTurn[2] = 12;
    P(0).MessageParam[3] = 0;
    s.Random.Set(seed);
    random::Source want{seed};
    npcThreats(g);
    const bool lower = want.Random(100) < 40;
    EXPECT_EQ(P(2).DemandState[1], lower ? 0 : 1);
    EXPECT_EQ(P(1).MessageThisTurn[2], lower ? 12 : 0);
  }
}

TEST_F(NpcDiplomacy, NegotiationsMakeAlliancesOnlyFromPacts) {
  // Relation 60, disposition 127 and a pact: far above 200, and above 110
  // for a research agreement.
  rel(1, 2, 60);
  P(1).Diplo6D7[2] = 127;
  treaty(1, 2, kPact);
  npcNegotiate(g, 1, 2, &plainPersonalityRelationMod);
  EXPECT_EQ(P(2).TreatyStatus[1], kAlliance);
  EXPECT_EQ(P(2).ResearchTreaty[1], 1);
  // At war with a computer empire: no alliance, and a pact stays a pact.
  treaty(1, 2, kPact);
  treaty(1, 3, 4);
  npcNegotiate(g, 1, 2, &plainPersonalityRelationMod);
  EXPECT_EQ(P(2).TreatyStatus[1], kPact);

  // Meetings: a draw 1..90 at difficulty 4 for every pair; each meeting
  // costs the first empire 30 on every track toward the second.
  treaty(1, 3, 0);
  g.settings.Data[212] = 4;
  for (auto& p : s.Players) p.Modifiers = {};
  s.Random.Set(5);
  random::Source want{5};
  std::array<std::array<bool, 4>, 4> met{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (i != j && want.Random(90) == 1) {
        met[u(i)][u(j)] = true;
        for (int k = 0; k < 3; ++k) want.Random(100);  // the negotiation's draws
      }
  npcToNPCTreatyNegotiations(g);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (i != j) EXPECT_EQ(track(i, j, 3), met[u(i)][u(j)] ? -30 : 0) << i << j;
}

TEST_F(NpcDiplomacy, AlliesJoinWarsAndConflictsUntangle) {
  treaty(1, 2, kAlliance);
  treaty(2, 3, 4);
  P(3).Objective = 100;
  P(1).InNormalRange[3] = 1;
  honorAlliances(g, 1, 2);
  EXPECT_EQ(P(1).TreatyStatus[3], 5);
  EXPECT_EQ(P(1).AllianceCall[2], 3);
  EXPECT_EQ(P(1).MessageThisTurn[3], 19) << "the human's incident";
  EXPECT_EQ(P(1).MessageParam[3], 10000);

  // 0 allied with 1 and with 3, and 3 at war with 1: both alliances end.
  P(3).Objective = 2;
  treaty(0, 1, kAlliance);
  treaty(0, 3, kAlliance);
  treaty(3, 1, 4);
  eliminateNPCTreatyConflicts(g);
  EXPECT_EQ(P(0).TreatyStatus[1], 0);
  EXPECT_EQ(P(0).TreatyStatus[3], 0);
}

TEST_F(NpcDiplomacy, TechnologyTradesBothWaysOrNotAtAll) {
  g.settings.Data[212] = 4;
  rel(2, 3, 60);
  s.Stardate = 35050;  // empire 2's turn among 4
  P(2).AppStatus[30] = 3;
  P(2).AppStatus[31] = 3;
  npcTechExchange(g);
  EXPECT_NE(P(3).AppStatus[30], 3);
  EXPECT_NE(P(3).AppStatus[31], 3);
  P(3).AppStatus[42] = 3;
  npcTechExchange(g);
  EXPECT_EQ(P(2).AppStatus[42], 3);
  EXPECT_TRUE(knows(P(3), 30) != knows(P(3), 31)) << "one, the more costly";
}

TEST_F(NpcDiplomacy, PlayerByteReadsThePackedRecords) {
  P(1).History[2][100] = 7;
  P(1).History[3][49] = 9;
  P(2).History[2][0] = 11;
  EXPECT_EQ(playerByte(g, 1, 2971 + 100), 7);
  EXPECT_EQ(playerByte(g, 1, 2971 + 399), 9) << "past History[2]: History[3][49]";
  EXPECT_EQ(playerByte(g, 1, 3753 + 2971), 11);
  EXPECT_EQ(playerByte(g, 7, 3753), 0);
  P(1).Race = 5;
  EXPECT_EQ(playerByte(g, 1, 37), 5);
}

// Empire 1, a computer empire, rates human 0 at relation 0.
class SneakTest : public DiplomacyTest {
 protected:
  void SetUp() override {
    DiplomacyTest::SetUp();
    P(0).Objective = 100;
    P(1).InNormalRange[0] = 1;
    P(1).ThreatTurn[0] = 100;
    P(1).Population = 10;
  }
};

TEST_F(SneakTest, NoThreatBeforeTenTurns) {
  P(1).ThreatTurn[0] = 9;
  P(1).Relations[0] = -100;
  P(0).Relations[1] = -100;
  int f = -1, l = -1;
  s.Random.Set(777);
  EXPECT_EQ(sneakAttackEvaluations(g, 1, 0, f, l), 0);
  EXPECT_EQ(f, -1);
  EXPECT_EQ(l, -1);
  // Famine, demand size, the demand's own draws, then the chance.
  const int draws = drawsSince();
  EXPECT_GE(draws, 3);
  P(1).ThreatTurn[0] = 100;
  s.Random.Set(777);
  sneakAttackEvaluations(g, 1, 0, f, l);
  EXPECT_GE(drawsSince(), draws);
}

TEST_F(SneakTest, PlansAreKeptWhileTheirTimeRuns) {
  P(1).AIWarTarget = 12;
  P(1).Diplo816 = 3;
  npcSneakAttacks(g);
  EXPECT_EQ(P(1).AIWarTarget, 12);
  EXPECT_EQ(drawsSince(), 0) << "no rating";
  P(1).Diplo816 = 0;
  npcSneakAttacks(g);
  EXPECT_EQ(P(1).AIWarTarget, -1);

  // A human that had a treaty last turn is not rated, though it lapsed.
  P(1).PrevTreatyStatus[0] = kPeace;
  s.Random.Set(777);
  npcSneakAttacks(g);
  EXPECT_EQ(drawsSince(), 0);
}

TEST_F(SneakTest, AnAttackNeedsMoreThanTheThreshold) {
  // Rated 2 whenever the chance passes; the target is set only for a
  // strength above the threshold (200) and a worth above 0.
  P(1).Relations[0] = -100;
  P(0).Relations[1] = -100;
  P(1).Diplo7EC = 200;  // famine: the lowest term -150, so never a plain threat
  P(1).SneakStar[0] = 40;
  P(1).SneakValue[0] = 5;
  for (int strength : {200, 201}) {
    bool rated = false;
    for (std::uint32_t seed = 1; seed < 60 && !rated; ++seed) {
      P(1).AIWarTarget = -1;
      P(1).Diplo816 = 0;
      P(1).SneakStrength[0] = strength;
      P(1).ThreatTurn[0] = 100;
      int f = 0, l = 0;
      s.Random.Set(seed);
      if (sneakAttackEvaluations(g, 1, 0, f, l) != 2) continue;
      rated = true;
      EXPECT_EQ(f, 200);
      EXPECT_EQ(l, 119);
      s.Random.Set(seed);
      npcSneakAttacks(g);
      EXPECT_EQ(P(1).AIWarTarget, strength > 200 ? 40 : -1) << strength;
      EXPECT_GE(P(1).Diplo816, 21);
      EXPECT_EQ(P(1).ThreatTurn[0], 0);
    }
    EXPECT_TRUE(rated);
  }
  // Personality 4 never acts on a rating of 2.
  P(1).Personality = 4;
  P(1).SneakStrength[0] = 500;
  for (std::uint32_t seed = 1; seed < 60; ++seed) {
    P(1).AIWarTarget = -1;
    P(1).ThreatTurn[0] = 100;
    s.Random.Set(seed);
    npcSneakAttacks(g);
    EXPECT_EQ(P(1).AIWarTarget, -1);
  }
}

TEST_F(NpcDiplomacy, WarLimitsAndPeace) {
  struct Case {
    int difficulty, humanEnemies, turns;
    bool ends;
  };
  const Case cases[] = {{0, 0, 90, false}, {0, 0, 91, true}, {4, 1, 10, false}, {4, 1, 11, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turns);
    g.settings.Data[212] = static_cast<std::uint8_t>(c.difficulty);
    treaty(1, 2, 4);
    both(1, 2, &save::Player::TurnsAtWar, c.turns);
    P(0).Objective = c.humanEnemies > 0 ? 100 : 2;
    treaty(1, 0, c.humanEnemies > 0 ? 5 : 0);
    s.Stardate = 35100;  // before 35150: peace, never a surrender draw
    s.Random.Set(777);
    npcPeaceNegotiations(g);
    EXPECT_EQ(P(1).TreatyStatus[2], c.ends ? kPeace : 4);
    EXPECT_EQ(drawsSince(), 0);
  }
}

TEST_F(NpcDiplomacy, SurrenderChances) {
  s.Stardate = 35200;
  P(0).Population = 100;
  P(1).Population = 10;                                   // p = 10
  for (int j : {0, 2, 3}) P(1).FleetStrength[u(j)] = 13;  // s = 13: f = 6
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    s.Random.Set(seed);
    random::Source want{seed};
    EXPECT_EQ(npcSurrenderCheck(g, 1), want.Random(100) <= 6 ? 0 : -1) << seed;
  }
  // War losses equal to the population: l = 25.
  P(1).WarLosses2[2] = 10;
  P(1).FleetStrength.fill(1000);
  P(1).Population = 40;  // p = 40, s large: f = 0
  P(1).WarLosses2[2] = 40;
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    s.Random.Set(seed);
    random::Source want{seed};
    EXPECT_EQ(npcSurrenderCheck(g, 1), want.Random(100) <= 25 ? 0 : -1) << seed;
  }
  // An empire already surrendering gives no receiver.
  P(1).SurrenderTo = 3;
  P(1).WarLosses2[2] = 30000;
  EXPECT_EQ(npcSurrenderCheck(g, 1), -1);
}

TEST_F(NpcDiplomacy, SurrenderChainsCollapse) {
  // C (2) surrenders to A (0), B (1) to D (3); then A surrenders to B.
  P(2).SurrenderTo = 0;
  P(1).SurrenderTo = 3;
  surrenderEmpire(s, 0, 1);
  EXPECT_EQ(P(0).SurrenderTo, 3);
  EXPECT_EQ(P(2).SurrenderTo, 3);
  EXPECT_EQ(P(1).SurrenderTo, 3);
  EXPECT_EQ(P(3).SurrenderTo, -1);
}

TEST_F(NpcDiplomacy, WarTargets) {
  // Expansion marks every neighbour; one at war with a human is never
  // chosen, and an empire at war or with a sneak target starts no war.
  P(0).Objective = 100;
  P(1).Unknown60E = 1;
  for (int j : {2, 3}) {
    P(1).InNormalRange[u(j)] = 1;
  }
  treaty(0, 2, 5);
  s.Stardate = 35048;  // empire 0 is due
  npcDeclarationsOfWar(g);
  EXPECT_EQ(P(1).TreatyStatus[2], 0);
  EXPECT_EQ(P(1).TreatyStatus[3], 4) << "the only one left";
  treaty(1, 3, 0);
  P(1).AIWarTarget = 7;
  npcDeclarationsOfWar(g);
  EXPECT_EQ(P(1).TreatyStatus[3], 0);

  // While the flux runs only empires with pick 29 look for wars.
  P(1).AIWarTarget = -1;
  s.EventData[9][1] = 2;
  npcDeclarationsOfWar(g);
  EXPECT_EQ(P(1).TreatyStatus[3], 0);
  P(1).Picks[29] = 1;
  npcDeclarationsOfWar(g);
  EXPECT_EQ(P(1).TreatyStatus[3], 4);
}

}  // namespace
}  // namespace starmantle::game
