/*
 * Checks the colony layout through its public functions, on a fixture with made-up game tables.
 * Most tests set the buildings and population of colony 0, run the fixture's layOut and then
 * inspect the plots, satellites, roads and vegetation left in the surface. Others fill the surface
 * by hand to test one function alone. Several compare the random state before and after, since the
 * number of draws is part of the behaviour.
 */
#include "game/colony/colony_bldg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/colony/colony_fixture_test.h"

namespace starmantle::game {
namespace {

// In the fake building table the orbital buildings are 3, 8, 14, 40 and 41.
bool orbital(int b) { return b == 3 || b == 8 || b == 14 || b == 40 || b == 41; }
bool housing(std::int32_t v) { return v == 3 || v == 14 || v == 40 || v == 41; }

class Surface : public ColonyRulesTest {
 protected:
  void has(std::initializer_list<int> buildings) {
    for (int b : buildings) col().Buildings[static_cast<std::size_t>(b)] = 1;
  }
  // The first n ground buildings.
  void ground(int n) {
    // Takes the lowest ids first and skips the orbital ones, so ground(25) sets ids up to 28. Of
    // ids 1..48, 43 are available.
    for (int b = 1; b < 49 && n > 0; ++b) {
      if (!orbital(b)) col().Buildings[static_cast<std::size_t>(b)] = 1, --n;
    }
  }
  void layOut(bool groundCombat = false) {
    // Clears the road flags first; otherwise segments from an earlier layout would remain on. A
    // failed assertion here ends this helper but not the calling test.
    loadRoadListAnims(g);
    ASSERT_TRUE(makeBldgArrayForColony(g, 0, groundCombat));
  }
  int housingPlots() { return static_cast<int>(std::ranges::count_if(surf().bldgs, housing)); }
  int filled() {
    return static_cast<int>(std::ranges::count_if(surf().bldgs, [](auto v) { return v != 0; }));
  }
  std::vector<int> satellites() {
    std::vector<int> v;
    for (auto id : surf().satellites)
      if (id != -1) v.push_back(id);
    return v;
  }
};

TEST_F(Surface, SameColonySameLookAndRandomUntouched) {
  has({1, 4, 9, 20, 8});
  col().PopCount = 7;
  s.Planets[0].Climate = 5;  // its vegetation type draws
  s.Random.Set(777);
  layOut();
  const colonySurface first = surf();
  EXPECT_EQ(s.Random.Get(), 777u);
  EXPECT_EQ(filled(), 4 + 3) << "four ground buildings and 7 div 3 + 1 housing plots";
  EXPECT_EQ(satellites(), std::vector<int>{8});
  EXPECT_TRUE(
      std::ranges::any_of(first.veggies, [](const veggieCell& v) { return v.on[0] || v.on[1]; }));
  EXPECT_TRUE(std::ranges::any_of(first.roads, [](const auto& col) {
    return std::ranges::any_of(col, [](const roadNode& n) { return n.on[0] || n.on[1]; });
  }));
  // The second run starts from a filled surface, so equality also shows that nothing is left over
  // from the first.
  layOut();
  EXPECT_EQ(surf(), first);
  EXPECT_EQ(s.Random.Get(), 777u);
}

TEST_F(Surface, HousingPlotsByPopulationAndRoom) {
  struct Case {
    int pop, groundBuildings, housing;
  };
  // Populations 2 and 3 sit on either side of the step in the division by three. A population of
  // 30 asks for 11 dwellings, but 35 buildings leave room for one and 36 for none.
  for (const Case c :
       {Case{0, 0, 1}, Case{2, 0, 1}, Case{3, 0, 2}, Case{30, 35, 1}, Case{30, 36, 0}}) {
    col().Buildings.fill(0);
    col().PopCount = static_cast<std::uint8_t>(c.pop);
    ground(c.groundBuildings);
    layOut();
    EXPECT_EQ(housingPlots(), c.housing) << c.pop << " " << c.groundBuildings;
    EXPECT_EQ(filled(), c.groundBuildings + c.housing);
  }
}

TEST_F(Surface, ABuildingBeyondTheGridOverwritesTheCheapest) {
  // A full grid of ground buildings, plot p holding ids[p].
  std::vector<int> ids;
  for (int b = 1; b < 49; ++b)
    if (!orbital(b)) ids.push_back(b);
  auto id = [&ids](int c, int r) { return ids[static_cast<std::size_t>(c * 6 + r)]; };
  struct Case {
    std::vector<std::pair<int, int>> cheap;  // plots (c, r) whose building costs 500
    int c, r;
  };
  // With two plots at 500, (2, 3) wins because the column-major scan meets it before (4, 1). With
  // every cost at 1000 nothing falls below the starting limit, so the default (0, 0) is used.
  for (const Case& k : {Case{{{4, 1}, {2, 3}}, 2, 3}, Case{{}, 0, 0}}) {
    for (int p = 0; p < 36; ++p)
      surf().bldgs[static_cast<std::size_t>(p)] = ids[static_cast<std::size_t>(p)];
    for (int b = 1; b < 49; ++b) buildingCostIs(b, 1000);
    for (auto [c, r] : k.cheap) buildingCostIs(id(c, r), 500);
    insertBldgIntoArray(g, 0, 48, 36, false);
    EXPECT_EQ(at(k.c, k.r), 48) << k.c << " " << k.r;
    // The 36 ids placed above end at 39, so a count of one proves that 48 replaced a single plot.
    EXPECT_EQ(std::ranges::count(surf().bldgs, 48), 1);
  }
  // Housing beyond the grid is not placed.
  insertBldgIntoArray(g, 0, kHousingCode, 36, false);
  EXPECT_EQ(housingPlots(), 0);
}

TEST_F(Surface, GroundCombatFillsTheFirstEighteenCellsOnly) {
  // The 18th of these ground buildings has id 21, where the scan stops. Satellite 3 is therefore
  // recorded and 41 is not reached.
  ground(25);
  has({3, 41});  // 3 comes before the 18th value, 41 after it
  col().PopCount = 9;
  s.Random.Set(5);
  layOut(true);
  EXPECT_EQ(filled(), 18);
  for (std::uint32_t k = 0; k < 36; ++k) {
    const int c = g.exe->u8(0xBA7CC + 2 * k), r = g.exe->u8(0xBA7CD + 2 * k);
    // Sorting swaps occupied plots with each other, so the set of filled cells must still be the
    // first 18 of the order table.
    EXPECT_EQ(at(c, r) != 0, k < 18) << k;
  }
  EXPECT_EQ(satellites(), std::vector<int>{3});
  EXPECT_TRUE(
      std::ranges::none_of(surf().veggies, [](const veggieCell& v) { return v.on[0] || v.on[1]; }));
  EXPECT_EQ(s.Random.Get(), 5u);
}

TEST_F(Surface, OnlyTheHighestStationShows) {
  struct Case {
    std::vector<int> has, shown;
  };
  for (const Case& c : {Case{{8, 40, 41}, {41}}, Case{{8, 40}, {8}}, Case{{40}, {40}},
                        Case{{3, 14, 40}, {3, 14, 40}}}) {
    col().Buildings.fill(0);
    for (int b : c.has) col().Buildings[static_cast<std::size_t>(b)] = 1;
    layOut();
    EXPECT_EQ(satellites(), c.shown) << c.has.size();
  }
}

TEST_F(Surface, TheCapitolMovesOnlyOntoAnOccupiedPlotOneOne) {
  has({9, 1, 4});
  col().PopCount = 1;
  s.NumColonies = 24;
  int moved = 0, stayed = 0;
  for (int colony = 0; colony < 24; ++colony) {
    // The other colonies are copies of the first, so only the index, and with it the seed, differs
    // between layouts.
    colony == 0 ? void() : void(s.Colonies[static_cast<std::size_t>(colony)] = col());
    loadRoadListAnims(g);
    ASSERT_TRUE(makeBldgArrayForColony(g, colony, false));
    if (at(1, 1) == 9) {
      ++moved;
    } else {
      // If building 9 is elsewhere, (1, 1) must be empty, since any other occupant would have been
      // swapped with it.
      EXPECT_EQ(at(1, 1), 0) << colony;
      ++stayed;
    }
  }
  EXPECT_GT(moved, 0);
  EXPECT_GT(stayed, 0);
}

TEST_F(Surface, FindingAPlotDrawsOncePerEmptyPlotPassed) {
  surf().bldgs.fill(0);
  surf().bldgs[2] = 7;   // (0, 2)
  surf().bldgs[13] = 5;  // (2, 1)
  s.Random.Set(99);
  EXPECT_FALSE(getBldgCR(g, 11).found);
  // With 36 plots and two of them filled, a failed search passes 34 empty ones.
  EXPECT_EQ(drawsFrom(99), 34);
  s.Random.Set(99);
  const plotCR p = getBldgCR(g, 5);
  EXPECT_TRUE(p.found);
  EXPECT_EQ(p.c, 2);
  EXPECT_EQ(p.r, 1);
  EXPECT_EQ(drawsFrom(99), 12) << "the empty plots before (2, 1)";
}

TEST_F(Surface, RoadSegmentsNumbersAndNeighbours) {
  loadRoadListAnims(g);
  const auto& n = surf().roads;
  EXPECT_EQ(n[0][5].pic[0], 5);
  EXPECT_EQ(n[0][6].pic[0], -1);
  EXPECT_EQ(n[5][6].pic[1], 83);
  EXPECT_EQ(n[6][0].pic[1], -1);
  EXPECT_EQ(n[6][5].pic[0], 41);
  // The fake neighbour table names a plot's own four edges.
  surf().roads[2][3].on = {1, 1};
  surf().roads[3][3].on[0] = 1;
  surf().roads[2][4].on[1] = 1;
  EXPECT_EQ(nRoadsAroundCR(g, 2, 3), 4);
  // Plot (2, 2) shares one edge with (2, 3): the kind 1 segment at corner (2, 3), switched on
  // above.
  EXPECT_EQ(nRoadsAroundCR(g, 2, 2), 1);
  EXPECT_EQ(nRoadsAroundCR(g, 5, 5), 0);
}

TEST_F(Surface, PlotCoordinatesAndBuildingPictures) {
  EXPECT_EQ(crToXY(g, 2, 1, 0), 336);
  EXPECT_EQ(crToXY(g, 2, 1, 1), 401);
  EXPECT_EQ(bldgCoordsToCenteredScreenCoord(g, 0, 0, 0), 310);
  EXPECT_EQ(bldgCoordsToCenteredScreenCoord(g, 0, 0, 1), 427);
  // Building 23 on plot (2, 3), an odd row: CBLDG2.LBX, 36 x 2 + 6 x 3 + 5 - 2.
  auto pic = cacheLoadBldg(g, 2, 3, 23);
  ASSERT_TRUE(pic) << pic.error().text();
  auto want = cached(g, "CBLDG2.LBX", 93);
  ASSERT_TRUE(want);
  // Comparing pointers shows that both calls reached the same cached picture, not just equal ones.
  EXPECT_EQ(pic->get(), want->get());
}

}  // namespace
}  // namespace starmantle::game
