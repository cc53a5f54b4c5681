/*
 * Checks the column that recordHistory adds to each empire's four series, and the building costs
 * it draws on. The tests write scales, the next column and the empires' values straight into the
 * fixture's state, run the step and read the outcome back through small readers over VoskSavegame
 * and History. Series go by index: 0 fleet, 1 technology, 2 population, 3 buildings. A second run
 * within a test goes on from the scales and position the first one left.
 */
#include "game/turn/turn_history.h"

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "game/turn/rules_common.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_fixture_test.h"

namespace starmantle::game {
namespace {

class History : public TurnTest {
 protected:
  // The scales are not stored in series order: series 2 lies at byte 4 and series 0 at byte 8, so
  // the offset has to come from kHistoryScale.
  int scale(int series) const {
    return base::loadU16(
        &s.VoskSavegame[static_cast<std::size_t>(kHistoryScale[static_cast<std::size_t>(series)])]);
  }
  int position() const { return base::loadU16(&s.VoskSavegame[kHistoryPosition]); }
  std::uint8_t column(int player, int series, int c) const {
    return s.Players[static_cast<std::size_t>(player)]
        .History[static_cast<std::size_t>(series)][static_cast<std::size_t>(c)];
  }
};

TEST_F(History, FirstColumnOnScalesOfOne) {
  star(0, 10, 10);
  at(0, 0, 0).Design.Size = 0;     // 20
  at(1, 0, 0, 1).Design.Size = 3;  // in flight: 160
  // Counted, it would add 20 << 5 = 640; the fleet total of 820 would then raise that scale to 4
  // and fail the scale check as well.
  at(2, 0, 0, 4).Design.Size = 5;  // being refitted: not counted
  at(3, 1, 0).Design.Size = 1;     // 40
  Colony& c = colonyAt(0, 1, 0, 0, 1);
  c.Buildings[2] = 1;
  colonyAt(1, 1, 0, 1, 3).IsOutpost = 1;  // outposts do not count
  s.Players[0].KnownTechCost = 200;
  s.Players[0].Population = 30;
  s.Players[1].Population = 7;

  const auto costs = computeTotalBuildingCosts(g);
  const auto want = static_cast<std::uint32_t>(buildingCost(g, 1) + buildingCost(g, 2));
  EXPECT_EQ(costs[1], want);
  EXPECT_EQ(costs[0], 0u);
  // Column 0 is compared with the undivided cost further down, which holds only while the scale
  // stays 1.
  ASSERT_LE(want, 250u) << "the fixture's costs must fit a scale of 1";
  // A colony with every building counts each one's cost.
  Colony& all = colonyAt(2, 0, 0, 2);
  std::uint32_t every = 0;
  // Set directly, since colonyAt takes building 0 to mean none.
  for (int b = 0; b < 49; ++b) {
    all.Buildings[static_cast<std::size_t>(b)] = 1;
    every += static_cast<std::uint32_t>(buildingCost(g, b));
  }
  EXPECT_EQ(computeTotalBuildingCosts(g)[0], every);
  // Without an owner the colony drops out of the totals, so its full set of buildings cannot raise
  // the buildings scale in the run below.
  all.Owner = -1;

  recordHistory(g);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(scale(k), 1) << k;
  EXPECT_EQ(position(), 1);
  // 20 + 160 from the two ships that count, divided by a scale of 1.
  EXPECT_EQ(column(0, 0, 0), 180);
  EXPECT_EQ(column(0, 1, 0), 200);
  EXPECT_EQ(column(0, 2, 0), 30);
  EXPECT_EQ(column(1, 0, 0), 40);
  EXPECT_EQ(column(1, 2, 0), 7);
  EXPECT_EQ(column(1, 3, 0), want);
}

// A population of 251 raises the shared scale to 2: every stored
// population column of every empire halves; the other series stay.
TEST_F(History, AGrownScaleRescalesEveryEmpiresColumns) {
  for (int at : {4, 6, 8, 10}) s.VoskSavegame[static_cast<std::size_t>(at)] = 1;
  s.VoskSavegame[kHistoryPosition] = 5;
  for (int p = 0; p < 2; ++p) {
    auto& h = s.Players[static_cast<std::size_t>(p)].History;
    // An odd value shows the rounding: 101 * 1 / 2 is stored as 50.
    for (int k = 0; k < 4; ++k) h[static_cast<std::size_t>(k)][0] = 101;
  }
  // Fits a scale of 1 by itself, yet is stored as 40 / 2 = 20, because the other empire's 251
  // raises the scale both share.
  s.Players[0].Population = 40;
  s.Players[1].Population = 251;
  // The largest value that leaves a scale at 1.
  s.Players[1].KnownTechCost = 250;
  recordHistory(g);
  EXPECT_EQ(scale(2), 2);
  EXPECT_EQ(scale(1), 1);
  EXPECT_EQ(position(), 6);
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(column(p, 2, 0), 50) << p;
    EXPECT_EQ(column(p, 1, 0), 101) << p;
  }
  EXPECT_EQ(column(0, 2, 5), 20);
  EXPECT_EQ(column(1, 2, 5), 125);
  EXPECT_EQ(column(1, 1, 5), 250);
  // Scales never shrink.
  s.Players[1].Population = 3;
  // The population of 3 is stored as 3 / 2 = 1; had the scale gone back to 1, the column would
  // hold 3.
  recordHistory(g);
  EXPECT_EQ(scale(2), 2);
  EXPECT_EQ(column(1, 2, 6), 1);
}

// Every stored value 0..255 is rescaled to b * old / new, rounded down,
// from the smallest ratios to the largest.
TEST_F(History, RescaledColumnsAreTheQuotientsForEveryValue) {
  struct Case {
    std::uint32_t oldScale, newScale;
  };
  for (const Case& c : {Case{1, 2}, Case{1, 65535}, Case{2, 3}, Case{3, 7}, Case{250, 251},
                        Case{1000, 4093}, Case{40000, 65535}, Case{65534, 65535}}) {
    SCOPED_TRACE(testing::Message() << c.oldScale << " to " << c.newScale);
    // Each case starts over from scales of 1, as the case before left its grown scale behind.
    for (int at : {4, 6, 8, 10}) store16(&s.VoskSavegame[static_cast<std::size_t>(at)], 1);
    store16(&s.VoskSavegame[kHistoryScale[1]], static_cast<int>(c.oldScale));
    // The run writes its new value into column 300, so only columns 0 to 299 hold rescaled values;
    // that is still more than the 256 a byte can take.
    store16(&s.VoskSavegame[kHistoryPosition], 300);
    for (int p = 0; p < 2; ++p) {
      auto& row = s.Players[static_cast<std::size_t>(p)].History[1];
      for (std::size_t b = 0; b < row.size(); ++b)
        row[b] = static_cast<std::uint8_t>(b + static_cast<std::size_t>(p));
    }
    // Picks the new scale exactly: a value of 251 * (new - 1) gives value / 251 + 1 = new. For 1
    // to 2 that is 251, and for 65535 it still does not pass the 16-bit limit.
    s.Players[0].KnownTechCost = static_cast<std::int32_t>(251 * (c.newScale - 1));
    recordHistory(g);
    ASSERT_EQ(scale(1), static_cast<int>(c.newScale));
    for (int p = 0; p < 2; ++p) {
      for (int col = 0; col < 300; ++col) {
        // The mask repeats the wrap to a byte that filled the row: column 256 of player 0 holds 0
        // again.
        const auto b = static_cast<std::uint32_t>((col + p) & 0xFF);
        ASSERT_EQ(column(p, 1, col), b * c.oldScale / c.newScale) << p << " " << col;
      }
    }
  }
}

TEST_F(History, TheRingWrapsAfterColumn349) {
  s.VoskSavegame[kHistoryPosition] = 349 & 0xFF;
  // 349 is 256 + 93, so the low byte is 93 and the high byte 1.
  s.VoskSavegame[kHistoryPosition + 1] = 349 >> 8;
  s.Players[0].Population = 9;
  recordHistory(g);
  EXPECT_EQ(column(0, 2, 349), 9);
  EXPECT_EQ(position(), 0);
  s.Players[0].Population = 8;
  recordHistory(g);
  EXPECT_EQ(column(0, 2, 0), 8);
  EXPECT_EQ(position(), 1);
}

// A damaged save: a column past the ring and a value no 16-bit scale can
// hold are served, not looped over.
TEST_F(History, DamagedValuesAreServed) {
  s.VoskSavegame[kHistoryPosition] = 0xFF;
  s.VoskSavegame[kHistoryPosition + 1] = 0xFF;
  // Read as unsigned, -1 becomes 4294967295, which would need a scale of over 17 million; the
  // scale stops at 65535 and the quotient of 65537 is cut to 255.
  s.Players[0].Population = -1;
  recordHistory(g);
  EXPECT_EQ(scale(2), 0xFFFF);
  EXPECT_EQ(position(), 1);
  EXPECT_EQ(column(0, 2, 0), 255);
  // One message for the column past the ring and one for the scale that stopped.
  EXPECT_EQ(count("Record_History_"), 2);
}

}  // namespace
}  // namespace starmantle::game
