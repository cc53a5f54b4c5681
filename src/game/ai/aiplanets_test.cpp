#include <gtest/gtest.h>

#include "game/ai/ai_fixture_test.h"
#include "game/ai/services.h"

namespace starmantle::game {
namespace {

// Free planets 1 at star 0 and 11 at the far star 2.
class PlanetWorthTest : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    free(1, 0, 1);
    free(11, 2, 1);
  }
  Planet& free(int planet, int st, int slot) {
    Planet& p = freePlanet(st, slot);
    EXPECT_EQ(planet, 5 * st + slot);
    p.Size = 2;
    p.Minerals = 2;
    p.FoodPerFarmer = 2;
    p.Climate = 4;
    p.Gravity = 1;
    return p;
  }
  int worth(int planet) { return uncolonizedPlanetWorthToPlayer(g, planet, 0); }
};

TEST_F(PlanetWorthTest, UncolonisedTerms) {
  Planet& p = s.Planets[1];
  const int base = worth(1);
  ASSERT_GT(base, 0);
  p.Special = 4;
  EXPECT_GT(worth(1), base) << "a special adds";
  p.Type = 2;
  EXPECT_EQ(worth(1), 0) << "a gas giant is worth nothing, specials or not";
  p.Type = 3;
  p.Special = 0;

  p.FoodPerFarmer = 4;
  EXPECT_GT(worth(1), base) << "food counts";
  s.Players[0].Picks[18] = 1;
  const int noFood = worth(1);
  p.FoodPerFarmer = 2;
  EXPECT_EQ(worth(1), noFood) << "pick 18: no food term";
  s.Players[0].Picks[18] = 0;

  s.Players[0].Picks[1] = 25;  // a population pick without weights
  const int foodOnly = worth(1);
  p.Minerals = 4;
  const int richer = worth(1);
  p.FoodPerFarmer = 0;
  EXPECT_EQ(worth(1), 0) << "only the food and special terms are left";
  EXPECT_GT(foodOnly, 0);
  EXPECT_GT(richer, foodOnly) << "minerals still scale the food term";
}

// The base values of free planets at one star, which share their limits
// by size and climate while being worked out, match each planet's worth
// asked alone: one differs from planet 1 in climate, one in size.
TEST_F(PlanetWorthTest, FreePlanetsBaseValuesMatchTheirOwnWorths) {
  free(2, 0, 2).Climate = 1;
  free(3, 0, 3).Size = 3;
  computeAIData(g);
  for (const int planet : {1, 2, 3})
    EXPECT_EQ(ai().basePlanetValues[0][static_cast<std::size_t>(planet)], worth(planet)) << planet;
  EXPECT_NE(worth(1), worth(2));
  EXPECT_NE(worth(1), worth(3));
}

TEST_F(PlanetWorthTest, OutpostsAndProximityByDifficulty) {
  s.Colonies[0].IsOutpost = 1;
  g.settings.Data[212] = 0;
  computeAIData(g);
  EXPECT_EQ(colonyWorthToPlayer(g, 0, 0), 0) << "difficulty 0: outposts are worth nothing";
  EXPECT_EQ(proximityWorthToPlayer(g, 1, 1), 0);
  g.settings.Data[212] = 1;
  EXPECT_GT(proximityWorthToPlayer(g, 0, 0), 0);
  EXPECT_EQ(colonyWorthToPlayer(g, 0, 0), proximityWorthToPlayer(g, 0, 0));
}

TEST_F(PlanetWorthTest, ContextAndRange) {
  // Planet 6 shares star 1 with two colonies of empire 1 and no free planet.
  free(6, 1, 1);
  colonyAt(2, 1, 1, 2);
  g.settings.Data[212] = 2;  // colonies weigh their nearness too
  computeAIData(g);
  const int base = ai().basePlanetValues[0][6];
  ASSERT_GT(base, 0);
  EXPECT_EQ(ai().contextualPlanetValues[0][6], base / 4);
  // Planet 1 shares star 0 with empire 0's colony on planet 0.
  const auto& worth = ai().basePlanetValues[0];
  ASSERT_GT(worth[0], 0);
  ASSERT_GT(worth[1], 0);
  EXPECT_EQ(ai().contextualPlanetValues[0][1], worth[1] * 3 / 10) << "beside an own colony";
  EXPECT_EQ(ai().contextualPlanetValues[0][0], worth[0] + worth[1] / 8)
      << "a colony gains from the free planet beside it";
  EXPECT_EQ(ai().basePlanetValues[0][11], 0) << "outside the extended range";
  EXPECT_EQ(ai().contextualPlanetValues[0][11], 0);
}

}  // namespace
}  // namespace starmantle::game
