/*
 * Checks the research estimates for player 0 of the map fixture, taking expected costs from the
 * same executable data the game loads. Repeatable field costs are tested first; the chance and
 * turn estimates then run over a table of points and production built around one such cost.
 */
#include "game/galaxy/panel.h"

#include <gtest/gtest.h>

#include "game/core/exe_image.h"
#include "game/galaxy/map_fixture_test.h"

namespace starmantle::game {
namespace {

class ResearchTest : public MapTest {
 protected:
  // Cost records are 23 bytes apart, with a 32-bit cost at offset 10.
  std::int32_t tableCost(int field) { return g.exe->i32(0x17D90C + 23 * field + 10); }
  Player& me() { return s.Players[0]; }
};

TEST_F(ResearchTest, CostsWithHyperLevels) {
  EXPECT_EQ(researchCost(g, 0, 0), 0);
  EXPECT_EQ(researchCost(g, 0, 5), tableCost(5));
  me().HyperLevels[2] = 2;
  EXPECT_EQ(researchCost(g, 0, 77), tableCost(77) + 20000);
  EXPECT_EQ(researchCost(g, 0, 76), tableCost(76));
}

TEST_F(ResearchTest, BreakthroughChanceAndTurnsLeft) {
  me().ResearchField = 77;
  me().HyperLevels[2] = 1;  // a repeatable field: 10,000 over the table's cost
  const std::int32_t cost = researchCost(g, 0, 77);
  ASSERT_EQ(cost, tableCost(77) + 10000);
  struct Case {
    const char* name;
    std::int32_t points;
    int produced, chance, turns;
  };
  const Case cases[] = {
      {"short of the cost", 0, 0, 0, -1},
      {"just past the cost: 1 % a turn", cost + 1, 0, 1, 100},
      {"twice the cost", 2 * cost, 0, 100, 1},
      {"at the cost, growing by it", cost, cost, 100, 2},
      {"falling short", 0, -10, 0, -1},
      {"past the cost, falling", cost + 100, -50, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    me().ResearchPoints = c.points;
    // Production is narrowed to 16 bits, so the case that produces the whole cost needs that cost
    // to be at most 32,767.
    me().ResearchProduced = static_cast<std::int16_t>(c.produced);
    EXPECT_EQ(chanceForResearchBreakthrough(g, 0), c.chance);
    EXPECT_EQ(turnsUntilResearchComplete(g, 0), c.turns);
  }
  // The last case's falling production stays set and gave -1, so the 0 comes from the status
  // alone.
  me().FieldStatus[77] = 3;
  EXPECT_EQ(turnsUntilResearchComplete(g, 0), 0) << "already researched";
}

}  // namespace
}  // namespace starmantle::game
