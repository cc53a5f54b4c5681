#include <gtest/gtest.h>

#include <array>
#include <set>
#include <tuple>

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

// The scores that read the planet, the star and the owner's picks, each
// input changed in turn.
TEST_F(BuildingChoiceTest, ScoresByPlanetAndPicks) {
  save::Player& p = s.Players[1];
  save::Planet& planet = s.Planets[static_cast<std::size_t>(c().Planet)];
  const auto score = [&](int id) { return colonyBuildingScore(g, 0, id); };
  // The gravity generator by gravity, for a normal, a low-G and a high-G race.
  for (auto [low, high, expected] :
       {std::tuple{0, 0, std::array{3, 0, 6}}, {1, 0, {0, 3, 6}}, {0, 1, {3, 0, 0}}}) {
    p.Picks[10] = static_cast<std::int8_t>(low), p.Picks[11] = static_cast<std::int8_t>(high);
    for (int gravity = 0; gravity < 3; ++gravity) {
      planet.Gravity = static_cast<std::uint8_t>(gravity);
      EXPECT_EQ(score(25), expected[static_cast<std::size_t>(gravity)])
          << "low " << low << " high " << high << " gravity " << gravity;
    }
  }
  // The weather controller by climate, without and with pick 12.
  for (auto [climate, plain, pick12] :
       {std::tuple{1, 0, 0}, {2, 2, 2}, {3, 1, 1}, {4, 0, 1}, {5, 4, 0}, {6, 6, 0}, {7, 1, 1}}) {
    planet.Climate = static_cast<std::uint8_t>(climate);
    p.Picks[12] = 0;
    EXPECT_EQ(score(44), plain) << "climate " << climate;
    p.Picks[12] = 1;
    EXPECT_EQ(score(44), pick12) << "climate " << climate << ", pick 12";
  }
  // Objective 5 shows the picks' and the climate's extras.
  p.Objective = 5;
  p.Picks[1] = -1;
  EXPECT_EQ(score(10), 1);
  p.Picks[1] = 0;
  EXPECT_EQ(score(10), 0);
  planet.Climate = 1;
  EXPECT_EQ(score(23), 2);
  planet.Climate = 2;
  EXPECT_EQ(score(23), 0);
  // A threatened colony's missile base and dimensional portal, none when
  // the owner holds a warp interdictor at the star.
  p.Objective = 2;
  threaten();
  EXPECT_EQ(score(3), 10);
  EXPECT_EQ(score(45), 5);
  s.Stars[planet.Star].WarpInterdictor = 1 << 1;
  EXPECT_EQ(score(3), 0);
  EXPECT_EQ(score(45), 0);
  s.Stars[planet.Star].WarpInterdictor = 1 << 2;
  EXPECT_EQ(score(3), 10) << "another empire's interdictor";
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
