/*
 * Checks the explanation texts against the fixture's tables, where report string n reads "Report
 * n". The helper tests fill the terms by hand and compare exact lines, while the food, empty and
 * blocked cases go through the yield calculations and also check what is stored or logged.
 */
#include "game/colony/colony_breakdown.h"

#include <gtest/gtest.h>

#include "game/colony/colony_fixture_test.h"
#include "game/core/text_tables.h"
#include "game/turn/colony_yields.h"
#include "game/turn/turn_buildings.h"

namespace starmantle::game {
namespace {

class Breakdown : public ColonyRulesTest {
 protected:
  // Uses the same 295 offset as the code under test.
  std::string building(int n) { return *techName(g, 295 + n); }
  std::string app(int n) { return *techAppName(g, n); }
};

TEST_F(Breakdown, Quotients) {
  struct Case {
    int a, d;
    const char* want;
  };
  // Covers a zero after the point, three digits, negative values below and above one, whole
  // results, zero, and a fraction cut at five digits.
  for (const Case& c :
       {Case{1, 20, "+0.05"}, Case{5, 40, "+0.125"}, Case{-3, 2, "-1.5"}, Case{-10, 40, "-0.25"},
        Case{5, 20, "+0.25"}, Case{0, 20, "+0"}, Case{-40, 20, "-2"}, Case{1, 3, "+0.33333"}}) {
    EXPECT_EQ(formatQuotient(g, c.a, c.d), c.want) << c.a << "/" << c.d;
  }
}

TEST_F(Breakdown, LinesRunDownFromTheHighestRaceApplicationAndBuilding) {
  for (int p : {2, 5}) {
    const std::string name = "Race" + std::to_string(p);
    std::ranges::copy(name, s.Players[static_cast<std::size_t>(p)].RaceName.begin());
  }
  productionBreakdown r;
  // Odd values show how halves are treated: -3 becomes -1.5, but 3 becomes +1.
  r.race[2] = -3, r.race[5] = 3, r.race[8] = 4, r.race[9] = 2;
  r.app[7] = 2, r.app[100] = -2;
  r.building[3] = 6, r.building[40] = 1;
  explanation food(g);
  // Drops the opening markup, so that only the lines are compared.
  food.b.clear();
  food.breakdown(r, true);
  EXPECT_EQ(food.b,
            "\t+1\tRace5 Report 6\n"
            "\t-1.5\tRace2 Report 6\n"
            "\t+1\t Report 12\n"
            "\t+2\tReport 13\n"
            "\t-1\t" +
                app(100) + "\n\t+1\t" + app(7) +
                "\n"
                "\t+0\t" +
                building(40) + "\n\t+3\t" + building(3) + "\n");
  explanation plain(g);
  plain.b.clear();
  // Without food nothing is halved and entry 9 is left out, so Report 13 follows the races
  // directly.
  plain.breakdown(r, false);
  EXPECT_TRUE(plain.b.starts_with("\t+3\tRace5 Report 6\n\t-3\tRace2 Report 6\n\t+4\tReport 13\n"))
      << plain.b;
  r = productionBreakdown{};
  r.sumGravity = -10, r.sumMorale = 5, r.sumGovernment = -1, r.sumOfficer = 2;
  plain.b.clear();
  plain.percents(r, 20);
  EXPECT_EQ(plain.b,
            "\t-0.5\tReport 15\n\t+0.25\tReport 18\n\t-0.05\tReport 21\n\t+0.1\tReport 7\n");
}

TEST_F(Breakdown, MoraleOfAGovernmentPairThreeIsOneString) {
  moraleParts m;
  m.pair = 3;
  // Ignored for pair 3, but it stays set and gives the +10% line of Report 7 in the second half.
  m.leader = 2;
  EXPECT_EQ(*colonyMoraleText(g, 0, m), "Report 2");
  m.pair = 1, m.government = 3, m.noBarracks = true, m.mixedRaces = -1;
  col().Morale = -2;
  // The fake table gives government 3 a base of 2.
  EXPECT_EQ(*colonyMoraleText(g, 0, m),
            "\x1A"
            "0\t+10%\tReport 3Report 1\n\t-5%\tReport 5\n\t+10%\tReport 7\n\n\t-10%\tReport 8\n");
}

TEST_F(Breakdown, FoodBoxAddsTheReplicatedFood) {
  people(col(), 0, 4, 0);
  s.Planets[0].FoodPerFarmer = 2;
  colonyCalculation(g, 0);
  colonyFoodProductionB(g, 0, nullptr);
  const int food = col().Output[0];
  ASSERT_GT(food, 0);
  // Set after the baseline was taken, so the 3 is the whole difference between the two outputs.
  col().ReplicatedFood = 3;
  const std::string text = foodProductionText(g, 0);
  EXPECT_EQ(col().Output[0], food + 3);
  EXPECT_TRUE(text.ends_with("\t+3\t" + building(16) + "\n\n\t+" + std::to_string(food + 3) +
                             "\tReport 22\n"))
      << text;
}

TEST_F(Breakdown, EmptyAndBlockedColonies) {
  EXPECT_EQ(industryProductionText(g, 0), "");
  EXPECT_EQ(count("of an empty colony shows an unset buffer"), 1);
  // Colonists come first, because an empty colony would return before the blockade is looked at.
  people(col(), 0, 2, 1);
  event(25, 0);  // blocks the colony's star
  EXPECT_EQ(researchProductionText(g, 0), "Report 0");
  EXPECT_EQ(bcProductionText(g, 0), "Report 0");
}

}  // namespace
}  // namespace starmantle::game
