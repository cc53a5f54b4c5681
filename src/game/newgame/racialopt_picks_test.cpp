/*
 * Checks the pick arithmetic and the conversions of a picks record against a made-up cost table.
 * The fixture writes that table into the game's own raceOptState, which the functions under test
 * read, so each test sets button and toggle there and then calls them. The first two tests run
 * through lists of cases and clear the leftovers of the case before. The last one carries a single
 * record through both forms, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include "game/core/fixture_test.h"
#include "game/newgame/race_select.h"
#include "game/newgame/racialopt.h"

namespace starmantle::game {
namespace {

// Attribute a's levels cost -2, 2, 4 (attribute 1: -3, 3, 6); the
// governments 0, 1, 3, 5 (government 1 is the default); abilities 2 each
// but 0 (-4), 1 (3), 8 (5), 9 (-6), 11 (4), 12 (-5).
std::array<std::int8_t, 64> costs() {
  // Entries 0 to 52 are the ones the rules read; the rest stay 0.
  std::array<std::int8_t, 64> c{};
  for (std::size_t a = 0; a < 9; ++a) c[3 * a] = -2, c[3 * a + 1] = 2, c[3 * a + 2] = 4;
  c[3] = -3, c[4] = 3, c[5] = 6;
  c[27] = 0, c[28] = 1, c[29] = 3, c[30] = 5;
  for (std::size_t k = 0; k < 22; ++k) c[31 + k] = 2;
  c[31] = -4, c[32] = 3, c[39] = 5, c[40] = -6, c[42] = 4, c[43] = -5;
  return c;
}

class RacePicks : public GameTest {
 protected:
  // Needs start() first, since it goes through g. It returns a reference, so what a test writes is
  // what the functions see.
  raceOptState& opt() {
    raceOptState& o = raceSelect(*g).opt;
    o.costs = costs();
    return o;
  }
};

TEST_F(RacePicks, PicksLeftAndDrawbacksTaken) {
  start();
  raceOptState& o = opt();
  struct Case {
    const char* what;
    std::array<std::int16_t, 10> button;
    std::vector<int> on;
    int picks, negative;
  };
  // The sums list the costs in table order. In the third case attribute 0 takes 4, attribute 1
  // gives 3, attribute 8 takes 2, government 3 takes 5, abilities 0 and 9 give 4 and 6, and
  // ability 21 takes 2, which leaves 10. The drawbacks are -3 - 4 - 6 = -13. In the last case
  // level 7 is ignored and government 2 takes 3.
  const Case cases[] = {
      {"the default selection", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {}, 10 - 1, 0},
      {"government 0 is free", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 10, 0},
      {"levels and abilities",
       {3, 1, 0, 0, 0, 0, 0, 0, 2, 3},
       {0, 9, 21},
       10 - 4 + 3 - 2 - 5 + 4 + 6 - 2,
       -13},
      {"a cost past the table's levels counts nothing", {7, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {}, 7, 0},
  };
  for (const Case& c : cases) {
    o.button = c.button;
    o.toggle.fill(0);
    for (int k : c.on) o.toggle[static_cast<std::size_t>(k)] = 1;
    calculateRacePicks(*g);
    EXPECT_EQ(o.picks, c.picks) << c.what;
    EXPECT_EQ(o.negativePicks, c.negative) << c.what;
  }
}

TEST_F(RacePicks, AnAbilitysRealCostLessWhatItSwitchesOff) {
  start();
  raceOptState& o = opt();
  struct Case {
    const char* what;
    int k;
    std::vector<int> on;
    int attribute1;
    int cost;
  };
  // Where a partner is a drawback, giving it back costs picks: ability 1 costs 3, and losing
  // ability 0 at -4 makes it 7.
  const Case cases[] = {
      {"alone", 2, {}, 0, 2},
      {"a refund when on", 2, {2}, 0, -2},
      {"a drawback", 0, {}, 0, -4},
      {"0 with its partner 1 on", 0, {1}, 0, -4 - 3},
      {"1 with its partner 0 on", 1, {0}, 0, 3 + 4},
      {"5 with 6 on", 5, {6}, 0, 2 - 2},
      {"9 alone", 9, {}, 0, -6},
      {"9 with attribute 1 at level 2", 9, {}, 2, -6 - 3},
      {"9 with ability 8 and attribute 1 at level 1", 9, {8}, 1, -6 - 5 + 3},
      {"8 with 9 on", 8, {9}, 0, 5 + 6},
      {"10 with 11 on", 10, {11}, 0, 2 - 4},
      {"12 with 13 on", 12, {13}, 0, -5 - 2},
      {"13 with 12 on", 13, {12}, 0, 2 + 5},
      {"a partner off changes nothing", 12, {}, 0, -5},
  };
  for (const Case& c : cases) {
    o.toggle.fill(0);
    for (int k : c.on) o.toggle[static_cast<std::size_t>(k)] = 1;
    o.button.fill(0);
    // Only this attribute matters here, because ability 9 is the one case that reads a level.
    o.button[1] = static_cast<std::int16_t>(c.attribute1);
    EXPECT_EQ(realAbilityCost(*g, c.k), c.cost) << c.what;
  }
}

TEST_F(RacePicks, ThePicksFormsConvertBothWays) {
  start();
  raceOptState& o = opt();
  // Level form: government code 4, attribute 0 at level 3, attribute 4 at
  // level 1, abilities 0, 6 (byte 15 = -1) and 21.
  std::array<std::int8_t, 31> levels{};
  levels[0] = 4, levels[1] = 3, levels[5] = 1, levels[10] = 1, levels[15] = -1, levels[30] = 1;
  convertPlayerToFlags(*g, levels);
  EXPECT_EQ(o.button[9], 2);
  EXPECT_EQ(o.button[0], 3);
  EXPECT_EQ(o.button[4], 1);
  EXPECT_EQ(o.toggle[0], 1);
  EXPECT_EQ(o.toggle[5], 0);
  EXPECT_EQ(o.toggle[6], 1);
  EXPECT_EQ(o.toggle[21], 1);

  std::array<std::int8_t, 31> values{};
  convertFlagsToPlayer(*g, values);
  // Only the attribute bytes differ between the two forms, so the rest of the level record must
  // come back unchanged.
  std::array<std::int8_t, 31> want = levels;
  want[1] = 100;  // fakegame's level values: attribute 0 level 3
  want[5] = -1;   // attribute 4 level 1, in halves
  EXPECT_EQ(values, want);
  levels[15] = 1;
  convertPlayerToFlags(*g, levels);
  EXPECT_EQ(o.toggle[5], 1);
  EXPECT_EQ(o.toggle[6], 0);
  convertFlagsToPlayer(*g, values);
  EXPECT_EQ(values[15], 1);

  // Back to level form; a value that is no level's becomes average.
  values[2] = 4, values[3] = 21, values[9] = -50;
  // Bytes 1 and 5 still hold 100 and -1 from the conversion above, so they must return to levels 3
  // and 1.
  convertCustomRaceFlags(*g, values);
  EXPECT_EQ(values[1], 3);
  EXPECT_EQ(values[2], 3);
  EXPECT_EQ(values[3], 0);
  EXPECT_EQ(values[5], 1);
  EXPECT_EQ(values[9], 1);
  EXPECT_EQ(values[0], 4) << "the government stays a code";
  EXPECT_EQ(values[15], 1) << "abilities stay";
}

}  // namespace
}  // namespace starmantle::game
