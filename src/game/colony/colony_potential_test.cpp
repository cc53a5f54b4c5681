/*
 * These tests run computePotentialColonyInfo for player 0 on planet 1 and compare single slots of
 * its result. The fixture supplies the game state and fake lookup tables, so the expected numbers
 * follow from those tables. Each case writes its planet and player fields straight into the save
 * state before the call.
 */
#include <gtest/gtest.h>

#include "game/colony/colony_fixture_test.h"
#include "game/colony/services.h"

namespace starmantle::game {
namespace {

using Potential = ColonyRulesTest;

TEST_F(Potential, FoodFigure) {
  struct Case {
    int foodPerFarmer, climate, pick2, pick12;
    bool app29;
    int want;
  };
  // The fake food table by climate: 0, 1, 1, 2, 2, 3, 3, 2, 4, 5.
  for (const Case& c :
       {Case{0, 3, 1, 0, false, 0}, Case{0, 3, 1, 0, true, 3}, Case{2, 3, 0, 0, false, 4},
        Case{2, 3, -9, 0, false, 1}, Case{2, 4, 0, 1, false, 4 + 2 * (4 - 2)},
        Case{2, 5, 0, 1, false, 4 + 2 * (5 - 3)}, Case{2, 3, 0, 1, false, 4}}) {
    save::Planet& t = s.Planets[1];
    // A blank planet per case leaves the food fields set next as the planet's sole input.
    t = save::Planet{};
    t.FoodPerFarmer = static_cast<std::uint8_t>(c.foodPerFarmer);
    t.Climate = static_cast<std::uint8_t>(c.climate);
    save::Player& p = s.Players[0];
    p.Picks[2] = static_cast<std::int8_t>(c.pick2);
    p.Picks[12] = static_cast<std::int8_t>(c.pick12);
    p.AppStatus[29] = c.app29 ? 3 : 0;
    EXPECT_EQ(computePotentialColonyInfo(g, 0, 1)[4], c.want)
        << c.foodPerFarmer << " " << c.climate;
  }
}

// Gravity runs first over both picks, with 3 as the value outside the known range. The other slots
// are then checked twice, with plain values and with values that push them down.
TEST_F(Potential, GravityIndustryResearchAndGrowth) {
  struct Case {
    int gravity, pick10, pick11, gravityFigure;
  };
  for (const Case& c : {Case{0, 0, 0, -25}, Case{0, 1, 0, 0}, Case{1, 0, 0, 0}, Case{1, 1, 0, -25},
                        Case{2, 0, 0, -50}, Case{2, 0, 1, 0}, Case{3, 0, 0, 0}}) {
    s.Planets[1].Gravity = static_cast<std::uint8_t>(c.gravity);
    s.Players[0].Picks[10] = static_cast<std::int8_t>(c.pick10);
    s.Players[0].Picks[11] = static_cast<std::int8_t>(c.pick11);
    EXPECT_EQ(computePotentialColonyInfo(g, 0, 1)[3], c.gravityFigure) << c.gravity;
  }
  save::Player& p = s.Players[0];
  save::Planet& t = s.Planets[1];
  // Clears the whole pick array so that the figures below rest on Picks[1] alone.
  p.Picks = {};
  p.Picks[1] = -2;
  t.Minerals = 1;  // 2 a worker in the fake table
  t.Climate = 1;   // growth 25
  t.Special = 11;
  auto f = computePotentialColonyInfo(g, 0, 1);
  EXPECT_EQ(f[0], -2);
  EXPECT_EQ(f[1], 25);
  EXPECT_EQ(f[2], 0);
  EXPECT_EQ(f[5], 2);
  EXPECT_EQ(f[6], 3 + 5);
  // Industry is 2 + 1 - 5 = -2, raised to 1, while research may go down to -3. Picks[23] zeroes
  // the growth that climate 1 gave above.
  p.Picks[23] = 1, p.Picks[3] = -5, p.Picks[4] = -9;
  p.AppStatus[108] = p.AppStatus[84] = 3;
  t.Special = 10;
  f = computePotentialColonyInfo(g, 0, 1);
  EXPECT_EQ(f[1], 0);
  EXPECT_EQ(f[5], 1) << "at least 1";
  EXPECT_EQ(f[6], -9 + 4 + 2) << "no lower limit";
}

}  // namespace
}  // namespace starmantle::game
