#include <gtest/gtest.h>

#include "game/ai/ai_fixture_test.h"
#include "game/ai/services.h"

namespace starmantle::game {
namespace {

class ShipTablesTest : public AnalysisTest {
 protected:
  int turns(int a, int b, int p) { return ai().u8(aiArena::at(starTurns) + a * 576 + b * 8 + p); }
};

TEST_F(ShipTablesTest, RangesAndTurns) {
  s.Players[1].FuelRange = 0;
  computeAIData(g);
  EXPECT_EQ(ai().u8(aiArena::at(extendedRangeMask) + 1), 0b11) << "range 0: its own star only";
  EXPECT_EQ(ai().u8(aiArena::at(rangeMask) + 0), 0b01);
  EXPECT_EQ(ai().u8(aiArena::at(extendedRangeMask) + 2), 0);
  EXPECT_EQ(turns(0, 0, 0), 0);
  EXPECT_EQ(turns(0, 1, 0), 2);
  EXPECT_EQ(turns(0, 2, 0), 255) << "outside the extended range";

  s.Stars[1].BlackHoleBlocked[0] = 0b10;  // its own bit
  computeAIData(g);
  EXPECT_EQ(ai().u8(aiArena::at(extendedRangeMask) + 1), 0b01);
}

TEST_F(ShipTablesTest, ShipListsAndRefits) {
  warship(0, 1, 1, 10, 1);
  Ship& away = warship(1, 0, 1, 10, 1);
  away.Status = 1, away.Location = 500 + 0, away.ETA = 4, away.X = 30;
  warship(2, 0, 1, 10, 1);
  warship(3, 0, 0, 10, 1).AIMission = 4;  // escorting: in no list
  Ship& captured = warship(4, 0, 0, 10, 1);
  captured.Design.Builder = 1;
  Ship& big = warship(5, 0, 0, 10, 1);
  big.Design.Size = 5;
  big.Design.Builder = 0;
  s.Players[0].Designs[5] = big.Design;
  // Application 31 gives shield class 2 and missile 15 (value 12 against
  // the fitted missile 10's 8): every design lags by 10 x 2 + 6 x 4.
  s.Players[0].AppStatus[31] = 3;
  computeAIData(g);

  const auto list = [&](int k) { return ai().u16(aiArena::at(allShips) + 2 * k); };
  ASSERT_EQ(ai().nAllShips, 5);
  // Empire 0 at star 0, at star 1, then away; empire 1 last.
  EXPECT_EQ(list(2), 2);
  EXPECT_EQ(list(3), 1);
  EXPECT_EQ(list(4), 0);
  EXPECT_EQ(ai().u16(aiArena::at(firstShipAt) + 0 * 146 + 1 * 2), 2);
  EXPECT_EQ(ai().u16(aiArena::at(firstShipAt) + 0 * 146 + 3 * 2), 3) << "away: place NumStars";
  EXPECT_EQ(ai().u16(aiArena::at(firstShipAt) + 1 * 146 + 0 * 2), 0xFFFF);
  EXPECT_EQ(sortShips(s, 4, 5), 0) << "two ships at one star";

  EXPECT_EQ(refitDesirability(g, 4), 0u) << "built by another empire";
  EXPECT_EQ(refitDesirability(g, 5), 44u) << "size 5 is scored even as the current design";
  EXPECT_EQ(ai().u32(aiArena::at(refitValues) + 4 * 4), 0u);
  EXPECT_EQ(ai().u16(aiArena::at(refitCandidates)), 2) << "empire 0: all but the captured ship";
  EXPECT_EQ(ai().u8(aiArena::at(shipStarTurns) + 1 * 72 + 0), 4) << "in flight: its ETA";
  EXPECT_EQ(ai().u8(aiArena::at(shipStarTurns) + 2 * 72 + 0), 255) << "at a star: no row";
}

}  // namespace
}  // namespace starmantle::game
