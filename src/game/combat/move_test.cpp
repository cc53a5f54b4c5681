/*
 * Drives the movement functions through battle records that the BattleTest fixture lays out, then
 * reads the result back from the same records and the grid. Most tests place the current ship,
 * call one function and compare facing, position, points or cost; an ordinary move needs the grid
 * built first, since a cell that is not marked is refused. Two tests also log the random draws,
 * because how many are made, and from what range, counts as behaviour of its own.
 */
#include "game/combat/move.h"

#include <gtest/gtest.h>

#include "game/combat/battle_fixture_test.h"
#include "random/draw_log.h"

namespace starmantle::game {
namespace {

class TacticalMove : public BattleTest {
 protected:
  // The current ship: record 1 of side 1, hull size `size`, at (x, y).
  tship current(int size, int x, int y, int facing, int moves) {
    // Points left and speed start equal, as for a ship that has spent nothing. Record 1 is also
    // made the current one, because only the current ship gets legal cells when the grid is built.
    tship t = ship(1, 1, size, x, y, facing);
    t.set16(tsMovesLeft, moves);
    t.set16(tsSpeed, moves);
    t.set8(tsTurnFlags, 0);
    g.tc->cur = 1;
    return t;
  }
  int legalCells() {
    int n = 0;
    for (const auto& column : g.tc->grid)
      for (const std::int16_t c : column) n += c == kGridMove ? 1 : 0;
    return n;
  }
};

TEST_F(TacticalMove, CostIsDistancePlusTheTurn) {
  current(0, 10, 10, 0, 20);
  EXPECT_EQ(moveCost(g, 1, 10, 10), 0);
  // The offset (3, -4) is a distance of 5, and two steps at 2 points add 4. With special 18 the
  // steps cost 1 each (5 + 2 = 7), with special 17 nothing (5).
  EXPECT_EQ(moveCost(g, 1, 13, 6), 9) << "5 cells and 2 facing steps at 2 points";
  fit(tsp(g, 1), 18);
  EXPECT_EQ(moveCost(g, 1, 13, 6), 7);
  // Special 18 has to go first: the multiplier asks for it before 17, so with both fitted the turn
  // would still cost 1 point a step.
  tsp(g, 1).setBit(tsSpecials, 18, false);
  fit(tsp(g, 1), 17);
  EXPECT_EQ(moveCost(g, 1, 13, 6), 5);
}

TEST_F(TacticalMove, TurnsGoTheShortWayAndStopWhenThePointsRunOut) {
  struct row {
    int facing, x, y, points;
    int wantFacing, wantPoints;
  };
  // From (20, 20): (15, 25) lies at facing 10, (25, 15) at 2, (20, 25) at 12
  // and (20, 15) at 4.
  for (const row& r : {
           // A step costs 2 points here, but a last single point still buys one: in the fourth row
           // 3 points pay 2 for the first step and 1 for the second, ending at 0. The last row
           // pays 8 steps, 16 of its 20 points, and keeps 4.
           row{2, 15, 25, 2, 3, 0},    // 8 steps either way: upward
           row{10, 25, 15, 2, 9, 0},   // 8 steps: downward
           row{1, 20, 25, 2, 0, 0},    // 5 steps down through 0
           row{0, 20, 15, 3, 2, 0},    // 4 steps, 3 points: 2 steps
           row{2, 15, 25, 20, 10, 4},  // the whole turn paid
       }) {
    current(0, 20, 20, r.facing, r.points);
    turnToFace(g, 1, r.x, r.y);
    EXPECT_EQ(tsp(g, 1).u8(tsFacing), r.wantFacing) << "from " << r.facing;
    EXPECT_EQ(tsp(g, 1).i16(tsMovesLeft), r.wantPoints) << "from " << r.facing;
  }
}

TEST_F(TacticalMove, AShipsOwnCellsDoNotBlockItsNewFootprint) {
  current(1, 10, 10, 0, 3);  // 2 x 2
  ship(2, 2, 1, 14, 10);     // covers 14..15
  assignCombatGrids(g, 1);
  // The ship covers columns 10 and 11, so a move to column 11 overlaps its own old cells. From
  // column 13 it would cover 13 and 14, and 14 is taken.
  EXPECT_EQ(g.tc->grid[11][10], kGridMove);
  EXPECT_EQ(g.tc->grid[13][10], kGridFree) << "its footprint would reach the other ship";
  EXPECT_EQ(g.tc->grid[14][10], 2);
  EXPECT_EQ(moveShip(g, 1, 11, 10), 1);
  EXPECT_EQ(tsp(g, 1).u8(tsGridX), 11);

  // A cell not marked is refused and clears the shields display.
  g.tc->shieldsFlag = 1;
  EXPECT_EQ(moveShip(g, 1, 40, 40), 0);
  EXPECT_EQ(tsp(g, 1).u8(tsGridX), 11);
  EXPECT_EQ(g.tc->shieldsFlag, 0);
}

TEST_F(TacticalMove, AShipDestroyedOnTheWayStillEndsAtItsDestination) {
  tship t = current(0, 10, 10, 0, 5);
  // Structure is low so that the salvo is sure to matter, yet the move must report its full cost
  // of 5 cells and set the final cell for a ship that is no longer active.
  t.set16(tsStructure, 5);
  // A salvo of ten missiles waits on the path, aimed at the ship.
  tmissile m = msl(g, 0);
  m.set16(tmWeapon, 5);
  m.set8(tmOwner, 2);
  m.set16(tmShooter, 0);
  m.set16(tmTarget, 1);
  m.set16(tmX, 270);
  m.set16(tmY, 210);
  m.set16(tmCount, 10);
  m.set8(tmSpeed, 10);
  m.set16(tmMovePixels, 200);
  m.set8(tmActive, 1);
  assignCombatGrids(g, 1);
  EXPECT_EQ(moveShip(g, 1, 15, 10), 5);
  EXPECT_NE(t.u8(tsState), 0) << "the salvo struck on the way";
  EXPECT_EQ(t.u8(tsGridX), 15);
  EXPECT_EQ(t.u8(tsGridY), 10);
}

TEST_F(TacticalMove, TeleportersJumpFree) {
  tship t = current(0, 30, 30, 0, 0);
  fit(t, 33);
  t.set8(tsSpecialOn, 1);  // special 33 is the first fitted
  assignCombatGrids(g, 1);
  EXPECT_GT(legalCells(), 0) << "switched on: cells within 20 without points";
  // Column 30 + 20 = 50 is the last one in reach, so the limit itself is included.
  EXPECT_EQ(g.tc->grid[50][30], kGridMove);
  EXPECT_EQ(g.tc->grid[51][30], kGridFree);
  t.set8(tsSpecialOn, 0);
  assignCombatGrids(g, 1);
  EXPECT_EQ(legalCells(), 0) << "switched off: nothing without points";

  // Special 22: the first move of the turn is a jump for nothing.
  t = current(0, 30, 30, 0, 5);
  fit(t, 22);
  EXPECT_EQ(moveShip(g, 1, 33, 30), 0);
  EXPECT_EQ(t.u8(tsGridX), 33);
  EXPECT_TRUE(usedTeleporter(g, 1));
  // The jump is used up, so the next move is a paid one and needs cells marked around the new
  // position.
  assignCombatGrids(g, 1);
  EXPECT_EQ(moveShip(g, 1, 34, 30), 1) << "then the ship moves as any other";
}

TEST_F(TacticalMove, ATeleportDrawsForEachDissolveFrame) {
  // Each draw moves the random sequence on, so the display speed changes how far a jump advances
  // it: 18 draws normally, 8 with speedx2, none with superFast.
  for (const auto& [fast, superFast, draws] : {std::tuple{0, 0, 18}, {1, 0, 8}, {0, 1, 0}}) {
    g.tc->speedx2 = static_cast<std::int16_t>(fast);
    g.tc->superFast = static_cast<std::int16_t>(superFast);
    tship t = current(0, 30, 30, 0, 0);
    fit(t, 22);
    random::DrawLog log;
    moveShip(g, 1, 35, 30);
    EXPECT_EQ(log.ranges(), std::vector<std::uint32_t>(static_cast<std::size_t>(draws), 500u))
        << "fast " << fast << " superFast " << superFast;
  }
}

TEST(DefensiveFireChance, ByRangeAndReach) {
  struct row {
    int range, reach, want;
  };
  // The rows fit a base divided by the range and cut toward zero: 800 / 8 = 100, 100 / 8 = 12, -10
  // / 8 = -1.
  for (const row& r : {row{1, 24, 800}, row{8, 24, 100}, row{1, 1, 100}, row{8, 1, 12},
                       row{1, 255, -10}, row{8, 255, -1}}) {
    EXPECT_EQ(defensiveFireChance(r.range, r.reach), r.want) << r.range << " " << r.reach;
  }
  EXPECT_FALSE(defensiveFireChance(1, 25).has_value());
}

TEST_F(TacticalMove, DefensiveFireDrawsEvenWithoutAChance) {
  current(0, 10, 10, 0, 5);
  tship e = ship(2, 2, 0, 12, 10, 8);
  setWeaponMount(e, 0, 1, 0, 1, 1, 15);
  e.set8(tsDefFireRange, 255);
  {
    random::DrawLog log;
    defensiveFireCheck(g, 1, 200, 200, 200, 200);
    EXPECT_EQ(log.ranges(), std::vector<std::uint32_t>{100}) << "a negative chance still draws";
  }
  EXPECT_EQ(e.u8(tw(0) + mountShots), 1) << "and never fires";

  e.set8(tsDefFireRange, 24);
  defensiveFireCheck(g, 1, 200, 200, 200, 200);
  EXPECT_EQ(e.u8(tw(0) + mountShots), 0) << "chance 800 always fires";
  EXPECT_EQ(e.i8(tw(0) + mountOn), 1) << "the switches are put back";

  // A ship closing in is not fired at.
  setWeaponMount(e, 0, 1, 0, 1, 1, 15);
  // The mount was loaded again just before, so the empty log comes from the course and not from a
  // spent weapon. The ship goes from x 80 to 160, toward the enemy at column 12.
  random::DrawLog log;
  defensiveFireCheck(g, 1, 80, 200, 160, 200);
  EXPECT_TRUE(log.draws().empty());
}

}  // namespace
}  // namespace starmantle::game
