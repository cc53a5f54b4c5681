#include "game/galaxy/poplimits.h"

#include <gtest/gtest.h>

#include "game/galaxy/rules_fixture_test.h"

namespace starmantle::game {
namespace {

// The fake tables: population base 4, 8, 12, 16, 20 by size; climate
// percentage 10 × (climate + 1).
class PopLimitTest : public RulesTest {
 protected:
  // Planet 0 of size 2, climate 3; colony 0 of player 0 on it.
  void SetUp() override {
    RulesTest::SetUp();
    star(0, 0, 0).Planets = {-1, 4, -1, -1, -1};
    s.PlanetCount = 5;
    s.Planets[4] = {};
    s.Planets[4].Size = 2;
    s.Planets[4].Climate = 3;
    s.Planets[4].Colony = -1;
    s.NumColonies = 1;
    s.Colonies[0].Owner = 0;
    s.Colonies[0].Planet = 4;
    s.Colonies[0].Climate = 7;
  }
};

TEST_F(PopLimitTest, SizeAndClimate) {
  struct Case {
    int size, climate;
    bool bonus;
    int limit;
  };
  const Case cases[] = {
      {2, 3, false, 5},  // 40 % of 12, rounded
      {2, 7, true, 12},  // 80 % + 25 stops at 100 %
      {4, 9, false, 20}, {0, 0, false, 0}, {4, 0, true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " " << c.climate << " " << c.bonus);
    EXPECT_EQ(sizeAndClimateMaxPopulation(g, c.size, c.climate, c.bonus), c.limit);
  }
  // A damaged size reads no neighbouring table.
  EXPECT_EQ(sizeAndClimateMaxPopulation(g, 7, 3, false), 0);
  EXPECT_EQ(count("Size_And_Climate_Max_Population_: index 7"), 1);
}

TEST_F(PopLimitTest, RacePicks) {
  EXPECT_EQ(sizeAndClimateRacePopLimit(g, 2, 4, 0), 6);
  s.Players[0].Picks[12] = 1;  // climate 4 counts as 8
  EXPECT_EQ(sizeAndClimateRacePopLimit(g, 2, 4, 0), 11);
  s.Players[0].Picks[13] = 1;  // + 2 × size + 2
  EXPECT_EQ(sizeAndClimateRacePopLimit(g, 2, 4, 0), 17);
  s.Players[1].Picks[23] = 1;  // the climate bonus
  EXPECT_EQ(sizeAndClimateRacePopLimit(g, 2, 4, 1), 9);
  EXPECT_EQ(sizeAndClimateRacePopLimit(g, 2, 4, 8), 9) << "androids have the bonus";
  EXPECT_EQ(sizeAndClimateRacePopLimit(g, 2, 4, 9), 6);
}

TEST_F(PopLimitTest, ColoniesFollowTheirRaces) {
  s.Planets[4].Colony = 0;
  s.Players[1].Picks[13] = 1;
  // Empty: the asking player's limit on the colony's own climate 7.
  EXPECT_EQ(planetMaxPopulationForPlayer(g, 4, 0), 10);
  EXPECT_EQ(planetMaxPopulationForPlayer(g, 4, 1), 16);
  // Populated by race 0 only: race 0's limit, whoever asks.
  s.Colonies[0].PopCount = 2;
  EXPECT_EQ(planetMaxPopulationForPlayer(g, 4, 1), 10);
  // A colonist of race 1 as well: the best of the two.
  s.Colonies[0].Colonists[1].SetRaceSlot(1);
  EXPECT_EQ(planetMaxPopulationForPlayer(g, 4, 0), 16);
  // Technology and biospheres raise the colony's limit.
  s.Players[0].AppStatus[3] = 3;
  s.Colonies[0].Buildings[15] = 1;
  EXPECT_EQ(colonyRacePopLimit(g, s.Colonies[0], 0), 17);
  // An outpost's planet takes the planet's own climate.
  s.Colonies[0].IsOutpost = 1;
  EXPECT_EQ(planetMaxPopulationForPlayer(g, 4, 0), 10);
  EXPECT_EQ(planetMaxPopulationForPlayer(g, 4, 1), 11);
}

// The limits of one pass answer as the rule itself, damaged records
// included, and read the races and technologies as they are when asked.
TEST_F(PopLimitTest, OnePassLimitsAnswerAsTheRule) {
  save::Colony& c = s.Colonies[0];
  const colonyPopLimits limits(g);
  // A damaged size is logged by the pass's limits too.
  s.Planets[4].Size = 6;
  EXPECT_EQ(limits.of(c, 0), 0);
  EXPECT_EQ(count("Size_And_Climate_Max_Population_: index 6"), 1);
  const int sizes[] = {0, 2, 4, 5};
  const int climates[] = {0, 3, 4, 5, 6, 8, 9, 10};
  const struct {
    int owner, planet;
  } homes[] = {{0, 4}, {5, 4}, {9, 4}, {-1, 4}, {0, 400}};
  for (int picks = 0; picks < 8; ++picks) {
    for (auto& p : s.Players) {
      p.Picks[12] = static_cast<std::int8_t>(picks & 1);
      p.Picks[13] = static_cast<std::int8_t>((picks >> 1) & 1);
      p.Picks[23] = static_cast<std::int8_t>((picks >> 2) & 1);
      p.AppStatus[3] = static_cast<std::uint8_t>(picks == 5 ? 3 : 0);
    }
    s.Players[5].AppStatus[3] = 3;
    c.Buildings[15] = static_cast<std::uint8_t>(picks >> 1 & 1);
    for (const auto& home : homes) {
      c.Owner = static_cast<std::int8_t>(home.owner);
      c.Planet = static_cast<std::int16_t>(home.planet);
      for (const int size : sizes) {
        s.Planets[4].Size = static_cast<std::uint8_t>(size);
        for (const int climate : climates) {
          c.Climate = static_cast<std::uint8_t>(climate);
          for (int r = 0; r < 10; ++r) {
            SCOPED_TRACE(::testing::Message() << picks << " " << home.owner << " " << home.planet
                                              << " " << size << " " << climate << " " << r);
            EXPECT_EQ(limits.of(c, r), colonyRacePopLimit(g, c, r));
          }
        }
      }
    }
  }
}

TEST_F(PopLimitTest, Queries) {
  std::copy_n("Brellis", 7, s.Stars[0].Name.begin());
  s.Stars[0].Planets = {2, -1, -1, 4, 6};
  EXPECT_EQ(planetNameNoPrime(g, 4), "Brellis II");
  EXPECT_EQ(planetNameNoPrime(g, 6), "Brellis III");
  EXPECT_EQ(planetNameNoPrime(g, 9), "Brellis IV") << "not found: after every planet";

  s.Stars[0].ColonyOwners = 0x04;
  s.Stars[0].ColonizePromptOff = 0;
  EXPECT_TRUE(playerHasColony(s, 2, 0));
  EXPECT_FALSE(playerHasColony(s, 1, 0));
  EXPECT_FALSE(playerHasColony(s, 2, 80));
  s.Stars[0].WarpInterdictor = 0x02;  // byte 57: "player" 9
  EXPECT_TRUE(playerHasColony(s, 9, 0));

  const struct {
    int type, size, status;
  } ships[] = {{0, 0, 0}, {0, 3, 1}, {0, 7, 2}, {1, 0, 0},
               {4, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 3}};
  for (int i = 0; i < 8; ++i) {
    save::Ship& sh = ship(i, 1, 50, 60);
    sh.Design.Type = static_cast<std::uint8_t>(ships[i].type);
    sh.Design.Size = static_cast<std::uint8_t>(ships[i].size);
    sh.Status = static_cast<std::uint8_t>(ships[i].status);
  }
  ship(8, 0, 50, 60);
  ship(9, 1, 51, 60);
  const std::array<std::int16_t, 10> want{7, 1, 1, 1, 1, 0, 0, 1, 0, 1};
  EXPECT_EQ(nShipsByTypeAtLocation(s, 50, 60, 1), want);
}

}  // namespace
}  // namespace starmantle::game
