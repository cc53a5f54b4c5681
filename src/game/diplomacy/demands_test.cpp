#include "game/diplomacy/demands.h"

#include <gtest/gtest.h>

#include "game/diplomacy/diplomacy_fixture_test.h"

namespace starmantle::game {
namespace {

// Empire 2 asks; empire 1 gives. Empire 1 holds colonies at stars 1, 2
// and 3 (populations 5, 9 and 2), empire 2 one at star 0, all close.
class Demands : public DiplomacyTest {
 protected:
  void SetUp() override {
    DiplomacyTest::SetUp();
    for (int i = 0; i < 4; ++i) star(i, 20 * i, 0);
    colonyAt(0, 2, 0, 0).PopCount = 3;
    colonyAt(1, 1, 1, 0).PopCount = 5;
    colonyAt(2, 1, 2, 0).PopCount = 9;
    colonyAt(3, 1, 3, 0).PopCount = 2;
    for (auto& st : s.Stars) st.SurrenderTo.fill(-1);
    P(2).FuelRange = 30;
    P(1).FuelRange = 30;
    P(2).Maintenance = 50;
  }
};

TEST_F(Demands, MoneyLevels) {
  struct Case {
    int bc, level;
    bool ok;
    int gold;
  };
  const Case cases[] = {
      {12345, 6, true, 3000},    // 6 x 50 x 10, below the treasury
      {12345, 0, false, 0},      // level 0: nothing, no draw
      {0, 1, false, 0},          // nothing to give
      {12345, 3, true, 1500},    //
      {1234, 2, true, 1000},     // 1,234 / 50 / 10 = 2: the treasury's 1000s
      {123456, 11, true, 5000},  // level 11 counts as 10
      {95, 1, false, 0},         // 95 / 50 / 10 = 0: below level 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bc << " BC at level " << c.level);
    P(1).BC = c.bc;
    s.Random.Set(777);
    EXPECT_EQ(getDemands(g, 2, 1, c.level, false, false, true, false), c.ok);
    EXPECT_EQ(dipProposal(g).gold, c.gold);
    EXPECT_EQ(dipProposal(g).system, -1);
    EXPECT_EQ(drawsSince(), 0);
  }
  // Only 12,345 / 500 / 10 = 2 levels of money: 3,000 is not asked at 6.
  P(2).Maintenance = 500;
  P(1).BC = 12345;
  EXPECT_FALSE(getDemands(g, 2, 1, 6, false, false, true, false));
}

TEST_F(Demands, KindsByLevel) {
  // Tribute only up to level 6 (kind 2 from 3), a system only from 6.
  EXPECT_FALSE(getDemands(g, 2, 1, 7, true, false, false, false));
  EXPECT_FALSE(getDemands(g, 2, 1, 5, false, false, false, true));
  EXPECT_TRUE(getDemands(g, 2, 1, 2, true, false, false, false));
  EXPECT_EQ(dipProposal(g).tribute, 1);
  EXPECT_TRUE(getDemands(g, 2, 1, 3, true, false, false, false));
  EXPECT_EQ(dipProposal(g).tribute, 2);
  // A system: among the less populous half at level 6, the more at 7.
  for (std::uint32_t seed = 1; seed < 20; ++seed) {
    for (int level : {6, 7}) {
      s.Random.Set(seed);
      ASSERT_TRUE(getDemands(g, 2, 1, level, false, false, false, true));
      const int star = dipProposal(g).system;
      if (level == 6)
        EXPECT_TRUE(star == 3 || star == 1) << star;
      else
        EXPECT_TRUE(star == 2 || star == 1) << star;
    }
  }
  setDemands(g, 2, 1);
  EXPECT_EQ(P(1).Diplo7B7[2], dipProposal(g).system);
  EXPECT_EQ(P(2).Diplo7B7[1], dipProposal(g).system);
}

TEST_F(Demands, SurrenderCandidates) {
  EXPECT_EQ(getPossibleSurrenderSystems(g, 1, 2), (std::vector<int>{3, 2, 1}));
  s.Colonies[2].Buildings[9] = 1;
  EXPECT_EQ(getPossibleSurrenderSystems(g, 1, 2), (std::vector<int>{3, 1}));
  // A single star: nothing to give.
  EXPECT_TRUE(getPossibleSurrenderSystems(g, 2, 1).empty());
  EXPECT_EQ(getSurrenderSystem(g, 2, 1, true), -1);
  EXPECT_EQ(systemProximityCount(g, 2, 1), 3) << "three stars in range";
  s.Stars[1].ColonyOwners |= 1 << 2;
  EXPECT_EQ(systemProximityCount(g, 2, 1), 7) << "5 for a shared star";
}

TEST_F(Demands, LeaderBonusAndPopulation) {
  leader(5, 0, 1, 0, 0).CommonSkills = 0x10;
  leader(6, 0, 1, 0, 1).CommonSkills = 0x20;
  leader(7, 0, 1, 0, 4).CommonSkills = 0x20;  // offered, not serving
  EXPECT_EQ(bestLeaderDiplomatBonus(g, 1), 15);
  s.Leaders[6].CommonSkills = 0;
  EXPECT_EQ(bestLeaderDiplomatBonus(g, 1), 10);
  // Colonies on size 2 planets of climate 7 (10 each); an outpost counts
  // for nothing.
  for (int c = 1; c <= 3; ++c) {
    s.Planets[static_cast<std::size_t>(s.Colonies[static_cast<std::size_t>(c)].Planet)].Size = 2;
    s.Colonies[static_cast<std::size_t>(c)].Climate = 7;
  }
  s.Colonies[3].IsOutpost = 1;
  EXPECT_EQ(getPlayerMaxPopulation(g, 1), 20);
}

}  // namespace
}  // namespace starmantle::game
