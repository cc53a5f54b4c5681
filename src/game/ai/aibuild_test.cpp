#include <gtest/gtest.h>

#include <set>

#include "game/ai/economy_fixture_test.h"
#include "game/ai/services.h"
#include "game/turn/turn_buildings.h"

namespace starmantle::game {
namespace {

class BuildingChoiceTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    colony(0, 1, 5);
    figures();
  }
  save::Colony& c() { return s.Colonies[0]; }
  void limit(int L) { ai().setU8(aiArena::at(colonyInfo) + 1, static_cast<std::uint32_t>(L)); }
  void threaten() { ai().setU8(aiArena::at(colonyInfo) + 5, 1); }
  // The heads the choice queues over a run of seeds.
  std::set<int> heads() {
    std::set<int> out;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
      c().Queue.fill(-1);
      s.Random.Set(seed);
      assignColonyNewBuilding(g, 0);
      out.insert(c().Queue[0]);
    }
    return out;
  }
};

TEST_F(BuildingChoiceTest, Scores) {
  save::Player& p = s.Players[1];
  p.Objective = 4;
  const auto score = [&](int id) { return colonyBuildingScore(g, 0, id); };
  EXPECT_EQ(score(7), 5 + 13 + 2) << "automated factory: P + 13 + 2 o4";
  EXPECT_EQ(score(12), 5 + 12 + 4);
  for (int id : {1, 11, 14, 18, 48}) EXPECT_EQ(score(id), 0) << id;
  // The space academy by industry: 1000 below 15 with five colonists.
  for (auto [industry, v] : {std::pair{14, 1000}, {15, 0}, {16, 1}, {31, 4}}) {
    c().Output[1] = static_cast<std::int16_t>(industry);
    EXPECT_EQ(score(38), v) << industry;
  }
  // Capitol on the home planet.
  EXPECT_EQ(score(9), 0);
  p.HomePlanet = c().Planet;
  EXPECT_EQ(score(9), 100);
  // An urgent factory (known, missing, poor minerals) blocks defences
  // unless the colony is threatened; the factory keeps its score.
  p.AppStatus[22] = 3;
  s.Planets[static_cast<std::size_t>(c().Planet)].Minerals = 2;
  EXPECT_EQ(score(26), 0);
  EXPECT_EQ(score(40), 0);
  EXPECT_EQ(score(7), 20);
  threaten();
  EXPECT_EQ(score(26), 10) << "U 0 + 10 thr";
  // M = 65535 with a treasury of 1500 and a negative income: U = 10.
  p.BC = 1500;
  p.NetIncome = -64;
  EXPECT_EQ(score(26), 20);
}

// Nothing to build: trade goods, or housing where the population limit is
// three times the population or more.
TEST_F(BuildingChoiceTest, NothingToBuild) {
  limit(14);
  EXPECT_EQ(heads(), std::set<int>{kProdTradeGoods});
  limit(15);  // housing weight isqrt(30) = 5 beside trade goods' 1
  EXPECT_EQ(heads(), (std::set<int>{kProdTradeGoods, kProdHousing}));
}

// A human colony keeps buildings of at least half the best score; a
// computer one at difficulty 0 keeps those of a sixth.
TEST_F(BuildingChoiceTest, Pruning) {
  s.Players[1].AppStatus[107] = 3;  // automated factory: 18
  s.Players[1].AppStatus[104] = 3;  // astro university: 5
  g.settings.Data[212] = 0;
  EXPECT_EQ(heads(), (std::set<int>{7, 4}));
  s.Players[1].Objective = 100;
  EXPECT_EQ(heads(), std::set<int>{7});
}

// A building drawn from further back moves to the front.
TEST_F(BuildingChoiceTest, DrawnBuildingMovesToTheFront) {
  s.Players[1].AppStatus[107] = 3;
  c().Queue = {-1, 30, 7, -1, -1, -1, -1};
  s.Players[1].Objective = 100;
  assignColonyNewBuilding(g, 0);
  EXPECT_EQ(c().Queue[0], 7);
  EXPECT_EQ(c().Queue[1], 30);
  EXPECT_EQ(c().Queue[2], -1);
}

// A colony holds a war colonist when a colonist's race is an empire, other
// than the owner and not eliminated, whose treaty with the owner is war
// (4 to 6); the owner's own treaty toward another empire counts for
// nothing, nor do androids.
TEST_F(BuildingChoiceTest, WarColonists) {
  EXPECT_FALSE(holdsWarColonist(s, c(), 1)) << "the owner's race alone";
  s.Players[1].TreatyStatus[2] = 5;
  EXPECT_TRUE(holdsWarColonist(s, c(), 2)) << "all of one race, at war with the asking empire";
  s.Players[2].TreatyStatus[1] = 5;
  EXPECT_FALSE(holdsWarColonist(s, c(), 1)) << "the owner's race alone, the owner at war";
  add(c(), 8, kFarmer);
  EXPECT_FALSE(holdsWarColonist(s, c(), 1)) << "an android";
  add(c(), 2, kFarmer);
  for (auto [treaty, war] : {std::pair{0, false}, {3, false}, {4, true}, {6, true}, {7, false}}) {
    s.Players[2].TreatyStatus[1] = static_cast<std::uint8_t>(treaty);
    EXPECT_EQ(holdsWarColonist(s, c(), 1), war) << "treaty " << treaty;
  }
  s.Players[2].TreatyStatus[1] = 5;
  s.Players[2].Eliminated = 1;
  EXPECT_FALSE(holdsWarColonist(s, c(), 1)) << "an eliminated empire";
  s.Players[1].TreatyStatus[3] = 4;
  EXPECT_TRUE(holdsWarColonist(s, c(), 3)) << "asked for another empire, the owner's race counts";
}

}  // namespace
}  // namespace starmantle::game
