/*
 * Checks the founding of colonies and the computer empires' choice of where to found them. The
 * fixture offers one free planet and one reserved colony record, and the tests add ships, bases or
 * further planets before running the whole step for all empires. The results are read from the
 * planet's colony index, the building flags, the treasury and the ships' status.
 */
#include <gtest/gtest.h>

#include "game/ai/analysis.h"
#include "game/ai/fleets_fixture_test.h"

namespace starmantle::game {
namespace {

// Star 3's planet 15 is free; colony record 7 is reserved for empire 0.
class ColonizeTest : public FleetTest {
 protected:
  void SetUp() override {
    FleetTest::SetUp();
    s.Stars[3].Planets[0] = 15;
    Planet& p = s.Planets[15];
    p.Star = 3;
    p.Type = 3;
    p.Size = 2;
    p.Colony = -1;
    p.FoodPerFarmer = 2;
    s.PlanetCount = 16;
    // Reservations are cleared first, so that record 7 is the only one a founding can take and a
    // second founding must fail.
    for (auto& c : s.Colonies) c.ReservedFor = -1;
    s.Colonies[7].ReservedFor = 0;
  }
};

TEST_F(ColonizeTest, FoundingTakesTheReservedRecord) {
  s.Planets[15].Special = 6;  // natives
  ASSERT_EQ(makeNewColonyOrOutpost(g, 15, 0, false), 7);
  const Colony& c = s.Colonies[7];
  EXPECT_EQ(s.Planets[15].Colony, 7);
  EXPECT_EQ(s.NumColonies, 8);
  EXPECT_EQ(c.Owner, 0);
  EXPECT_EQ(c.ReservedFor, -1);
  EXPECT_EQ(c.PopCount, 4) << "one colonist and three natives";
  EXPECT_EQ(c.Colonists[0].Job(), save::Colonist::Farmer);
  EXPECT_EQ(c.Colonists[1].RaceSlot(), save::Colonist::SpecialClass);
  EXPECT_TRUE(c.Colonists[3].InPlace());
  EXPECT_EQ(s.Planets[15].Special, 0);
  EXPECT_EQ(c.LastBuilt, -39);
  EXPECT_EQ(s.Stars[3].Visited & 1, 1) << "founded without exploring";
  EXPECT_EQ(s.Stars[3].ColonyOwners & 1, 1);

  // No record left for the empire: nothing is founded.
  s.Planets[16] = s.Planets[15];
  // The copied planet already names colony 7, so it is made free again; the failure then comes
  // from the missing record alone.
  s.Planets[16].Colony = -1;
  EXPECT_EQ(makeNewColonyOrOutpost(g, 16, 0, true), -1);
  EXPECT_EQ(s.Planets[16].Colony, -1);
  EXPECT_EQ(count("no colony record is reserved for empire 0"), 1);
}

TEST_F(ColonizeTest, AColonyShipFoundsAndItsEscortIsFreed) {
  analyse();
  Ship& cs = at(4, 0, 3);
  cs.Design.Type = 1;
  warship(5, 0, 3, 10, 1).AIMission = 4;
  s.Stars[3].ColonizePlayer = 0;
  allAIColonize(g);
  EXPECT_EQ(s.Planets[15].Colony, 7);
  EXPECT_EQ(s.Ships[4].Status, 5) << "the colony ship is used up";
  EXPECT_EQ(s.Ships[5].AIMission, 0) << "its escort is free";
}

// Among the free planets of the star the worthiest is settled; of two
// equally worthy ones, the one in the outer slot.
TEST_F(ColonizeTest, TheWorthiestFreePlanetOuterFirstOnATie) {
  // Food alone sets the four planets apart, which puts the best two in slots 1 and 2 with equal
  // worth.
  const int food[] = {2, 3, 3, 1};  // planets 15..18 in slots 0..3
  for (int k = 0; k < 4; ++k) {
    Planet& p = s.Planets[static_cast<std::size_t>(15 + k)];
    p = s.Planets[15];
    p.FoodPerFarmer = static_cast<std::uint8_t>(food[k]);
    s.Stars[3].Planets[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(15 + k);
  }
  s.PlanetCount = 19;
  analyse();
  const auto worth = [&](int pl) { return uncolonizedPlanetWorthToPlayer(g, pl, 0); };
  // These checks make sure the tie exists and that it is for the highest worth, without which the
  // result below would not show the slot order.
  ASSERT_EQ(worth(16), worth(17));
  ASSERT_GT(worth(16), worth(15));
  ASSERT_GT(worth(15), worth(18));
  at(4, 0, 3).Design.Type = 1;
  s.Stars[3].ColonizePlayer = 0;
  allAIColonize(g);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(s.Planets[static_cast<std::size_t>(15 + k)].Colony, k == 2 ? 7 : -1) << k;
}

// With one free planet, the first pass spends the base and the second finds nothing left to
// settle, so the ship keeps status 0.
TEST_F(ColonizeTest, ColonyBasesGoBeforeColonyShips) {
  colonyAt(8, 0, 3, 1, 11);
  at(4, 0, 3).Design.Type = 1;
  s.Stars[3].ColonizePlayer = 0;
  analyse();
  allAIColonize(g);
  EXPECT_EQ(s.Planets[15].Colony, 7);
  EXPECT_EQ(s.Colonies[8].Buildings[11], 0) << "the base is used up";
  EXPECT_EQ(s.Ships[4].Status, 0) << "the colony ship waits";
}

TEST_F(ColonizeTest, ABaseWithNothingWorthSettlingIsRefundedAtHalfItsCost) {
  // Colony 0 at star 0 holds a colony base; star 0 has no free planet.
  s.Colonies[0].Buildings[11] = 1;
  s.Stars[0].ColonizePlayer = 0;
  s.Players[0].BC = 100;
  analyse();
  allAIColonize(g);
  EXPECT_EQ(s.Colonies[0].Buildings[11], 0);
  // The expected refund is read from the same cost figure that the rule uses, so the check holds
  // whatever the building costs.
  EXPECT_EQ(s.Players[0].BC, 100 + g.exe->i32(0x17EC16) / 2);
}

TEST_F(ColonizeTest, HumansDoNotColonizeHere) {
  // This objective value makes the player count as human, and the step passes over such players
  // although ship and planet are ready.
  s.Players[0].Objective = 100;
  at(4, 0, 3).Design.Type = 1;
  s.Stars[3].ColonizePlayer = 0;
  analyse();
  allAIColonize(g);
  EXPECT_EQ(s.Planets[15].Colony, -1);
  EXPECT_EQ(s.Ships[4].Status, 0);
}

}  // namespace
}  // namespace starmantle::game
