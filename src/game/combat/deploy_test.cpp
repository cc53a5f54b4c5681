/*
 * Checks placement, current speed, turn start and defensive reach on small hand-made battles. The
 * placement tests fill records, call deployShips and compare cells worked out by hand; since that
 * call sorts the records, later indices mean sorted places and not the order of creation. The
 * other tests put ships straight on the grid and call one function after changing a single value,
 * so each expectation builds on the state left by the lines before it.
 */
#include "game/combat/deploy.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/combat/battle_fixture_test.h"
#include "game/combat/ship_stats.h"

namespace starmantle::game {
namespace {

class Deployment : public BattleTest {
 protected:
  std::pair<int, int> cellOf(int i) {
    const tship t = tsp(g, i);
    return {t.u8(tsGridX), t.u8(tsGridY)};
  }
  // The defended planet record of a colony on a planet of the size.
  void colony(int size) {
    // The colony belongs to empire 2 and record 0 gets the same owner. Setting g.tc->colony is
    // what turns on the planet box in shipCanDeployAt, which otherwise accepts every cell.
    colonyAt(0, 2, 0, 0);
    s.Planets[0].Size = static_cast<std::int8_t>(size);
    g.tc->colony = 0;
    tsp(g, 0).set8(tsOwner, 2);
  }
};

TEST_F(Deployment, AttackersAlternateAroundRow34AndOpenNewColumnsAwayFromTheEnemy) {
  s.PlayerNum = 1;  // the attacker: the planet stands right, at column 65
  // Size 1 ships are 2 cells tall and step by 3 rows. One column takes eleven downward places, 34
  // to 64, and ten upward ones, 31 to 4. Ship 21 takes row 64, the next step to 67 opens a new
  // column, and ship 22 starts there at 34 - 3 = 31.
  for (int i = 1; i <= 22; ++i) ship(i, 1, 1, 0, 0);
  ship(23, 2, 0, 0, 0);  // smaller: sorted last
  deployShips(g);
  EXPECT_EQ(cellOf(0), std::pair(65, 34));
  const std::vector<std::pair<int, int>> first = {{25, 34}, {25, 31}, {25, 37}, {25, 28}, {25, 40}};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(cellOf(i), first[static_cast<std::size_t>(i - 1)]) << i;
  EXPECT_EQ(cellOf(20), std::pair(25, 4)) << "the last upward row of the column";
  EXPECT_EQ(cellOf(21), std::pair(25, 64)) << "the last downward row";
  EXPECT_EQ(cellOf(22), std::pair(22, 31)) << "a new column 3 farther left";
  EXPECT_EQ(tsp(g, 1).u8(tsFacing), 0);
  EXPECT_EQ(cellOf(23), std::pair(55, 34));
  EXPECT_EQ(tsp(g, 23).u8(tsFacing), 8);

  // Attacked by the computer the planet stands left and the sides swap.
  newTactical(g);
  // The sides matter here because deployShips compares att with PlayerNum: 1 against 2 puts the
  // planet on the left.
  g.tc->att = 1;
  g.tc->def = 2;
  s.PlayerNum = 2;
  ship(1, 1, 1, 0, 0);
  ship(2, 2, 1, 0, 0);
  deployShips(g);
  EXPECT_EQ(cellOf(0), std::pair(10, 34));
  EXPECT_EQ(cellOf(1), std::pair(55, 34));
  EXPECT_EQ(tsp(g, 1).u8(tsFacing), 8);
  EXPECT_EQ(cellOf(2), std::pair(25, 34));
}

TEST_F(Deployment, RecordsAreSortedBySizeAndTheSatelliteStandsBesideThePlanet) {
  s.PlayerNum = 2;  // planet left at 10, defenders at 25 (< 40): satellite at 21
  // A size other than 3, so that the check below shows the planet's size being replaced and not
  // merely kept.
  tsp(g, 0).set8(tsSize, 2);
  ship(1, 1, 1, 0, 0);
  ship(2, 2, 4, 0, 0).set16(tsShipIndex, -1);  // the station
  // Larger than the station's own size 4, so only the key 99 can bring the station in front of it.
  ship(3, 1, 5, 0, 0);
  ship(4, 2, 0, 0, 0);
  deployShips(g);
  EXPECT_EQ(tsp(g, 0).u8(tsSize), 3);
  ASSERT_TRUE(tsp(g, 1).satellite()) << "sorted as size 99, behind the planet";
  EXPECT_EQ(tsp(g, 1).u8(tsSize), 4) << "its own size back";
  EXPECT_EQ(cellOf(1), std::pair(21, 35));
  EXPECT_EQ(tsp(g, 2).u8(tsSize), 5);
  EXPECT_EQ(tsp(g, 3).u8(tsSize), 1);
  EXPECT_EQ(tsp(g, 4).u8(tsSize), 0);

  s.PlayerNum = 1;  // planet right at 65, defenders at 55: satellite at 61
  newTactical(g);
  g.tc->att = 1;
  g.tc->def = 2;
  ship(1, 2, 4, 0, 0).set16(tsShipIndex, -1);
  deployShips(g);
  EXPECT_EQ(cellOf(1), std::pair(61, 35));
}

TEST_F(Deployment, DefendersSkipThePlanetsBoxAttackersAreNotTested) {
  s.PlayerNum = 1;
  colony(2);            // the box reaches 6 cells from the planet's corner at (65, 34)
  ship(1, 1, 1, 0, 0);  // larger: sorted first
  // 109 ships of height 1 are enough to fill the columns at 55, 58 and 61 and go on into 64. At 61
  // a ship ends at 61 + 2 = 63, still left of the planet at 65; at 64 it would end at 66, so rows
  // 32 to 40 are closed there.
  for (int i = 2; i <= 110; ++i) ship(i, 2, 0, 0, 0);
  deployShips(g);
  int inColumn64 = 0;
  for (int i = 2; i <= 110; ++i) {
    const auto [x, y] = cellOf(i);
    if (x == 64) ++inColumn64;
    // Passing -1 tests the planet's box alone, as this battle has no satellite yet.
    EXPECT_TRUE(shipCanDeployAt(g, x, y, -1)) << i << " at " << x << "," << y;
  }
  EXPECT_GT(inColumn64, 0) << "the fourth column reaches the box";

  struct row {
    int x, y;
    bool ok;
  };
  // Pairs on both sides of each edge of the box: columns 63 to 71 and rows 32 to 40 are closed, so
  // 62, 72, 31 and 41 are the first free values.
  for (const row& r : {row{62, 34, true}, row{63, 34, false}, row{71, 40, false}, row{72, 40, true},
                       row{66, 41, true}, row{66, 31, true}, row{66, 32, false}}) {
    EXPECT_EQ(shipCanDeployAt(g, r.x, r.y, -1), r.ok) << r.x << "," << r.y;
  }
  // Beside a satellite at (61, 35) only the cells above it are free.
  ship(111, 2, 4, 61, 35);
  // The satellite closes rows 33 to 38 in columns 59 to 64, so 32 and 39 are free and 33 is not.
  // Column 58 lies just outside, which leaves row 38 free there.
  EXPECT_TRUE(shipCanDeployAt(g, 59, 32, 111));
  EXPECT_TRUE(shipCanDeployAt(g, 59, 39, 111));
  EXPECT_FALSE(shipCanDeployAt(g, 59, 33, 111));
  EXPECT_TRUE(shipCanDeployAt(g, 58, 38, 111));
}

TEST_F(Deployment, SpeedByDriveSideAndTractorBeams) {
  struct row {
    int side, size, hits, held;
    int want;
  };
  // Combat speed 8 on a drive of 10 points.
  for (const row& r : {
           row{1, 1, 5, 0, 0},                        // an empire at half drive
           row{10, 1, 5, 0, 4},                       // a monster: speed x hits / max
           row{1, 1, 10, 0, 8}, row{1, 2, 10, 3, 0},  // three tractor beams on a size-2 ship
           row{1, 2, 10, 1, 6},                       // one: 8 - 8 / 3
       }) {
    tship t = ship(1, r.side, r.size, 10, 10);
    t.set8(tsDrive, 1);
    t.set8(tsCombatSpeed, 8);
    t.set16(systemMax(sysDrive), 10);
    t.set16(systemHits(sysDrive), r.hits);
    // Set before the call so that the check below can see it cleared when the speed comes out as
    // 0.
    t.set8(tsRetreat, 1);
    tship holder = ship(2, 2, 1, 12, 10);
    // With nothing held the target is 255 and not record 1, so the holder's mount does not slow
    // the ship.
    holder.set8(tsTractorTarget, r.held > 0 ? 1 : 255);
    setWeaponMount(holder, 0, 39, 0, 1, r.held, 15);
    EXPECT_EQ(calcCurrentSpeed(g, 1), r.want) << r.side << " " << r.hits << " " << r.held;
    EXPECT_EQ(t.u8(tsRetreat), r.want == 0 ? 0 : 1) << "a ship that cannot move stays";
  }
  tsp(g, 1).set16(systemMax(sysDrive), 0);
  EXPECT_EQ(calcCurrentSpeed(g, 1), 0) << "a drive without points";
  EXPECT_EQ(count("Calc_Current_Speed_: record 1 has no drive points; speed 0"), 1);
}

TEST_F(Deployment, StartOfTurnShotsAndTheStasisMountsShare) {
  tship t = ship(1, 1, 1, 10, 10);
  setWeaponMount(t, 0, 32, 0, 1, 3, 15);
  setWeaponMount(t, 1, 32, 0, 1, 3, 15);
  // Each held ship names record 1 as its holder; initShipForStartOfTurn counts these entries anew
  // on every call.
  for (int held = 0; held < 2; ++held)
    ship(2 + held, 2, 1, 20, 10 + 3 * held).set8(tsStasisHolder, 1);
  initShipForStartOfTurn(g, 1);
  EXPECT_EQ(t.u8(tw(0) + mountShots), 3) << "two held: the first mount keeps its three shots";
  for (int held = 2; held < 4; ++held)
    ship(2 + held, 2, 1, 20, 10 + 3 * held).set8(tsStasisHolder, 1);
  // Four held against a first mount of 3: it loses its shots and leaves 4 - 3 = 1, which the
  // second mount of 3 covers.
  initShipForStartOfTurn(g, 1);
  EXPECT_EQ(t.u8(tw(0) + mountShots), 0) << "four held take all three";
  EXPECT_EQ(t.u8(tw(1) + mountShots), 3) << "the one left over spills to the next mount";

  t.set8(tsCaptured, 1);
  // Moves and shots are above zero beforehand, so the zeros below come from the captured branch.
  t.set16(tsMovesLeft, 5);
  initShipForStartOfTurn(g, 1);
  EXPECT_EQ(t.i16(tsMovesLeft), 0);
  EXPECT_EQ(t.u8(tw(0) + mountShots) + t.u8(tw(1) + mountShots), 0);
  EXPECT_EQ(t.u8(tsDeviceState), 2);
}

TEST_F(Deployment, DefensiveFireReach) {
  tship t = ship(1, 1, 0, 10, 10);
  EXPECT_EQ(maxDefensiveFireRange(g, 1), 255) << "no beam";
  setWeaponMount(t, 0, 1, 0, 1, 1, 15);
  tship e = ship(2, 2, 0, 20, 10, 8);  // ten cells away, facing the ship
  EXPECT_EQ(maxDefensiveFireRange(g, 1), 10);
  // The move cost of 10 stays the same and only the speed changes: 10 - 4 = 6, and 10 - 40 is
  // raised to 1.
  e.set16(tsSpeed, 4);
  EXPECT_EQ(maxDefensiveFireRange(g, 1), 6);
  e.set16(tsSpeed, 40);
  EXPECT_EQ(maxDefensiveFireRange(g, 1), 1);
  // Record 2 is filled again, now sixty columns away, to reach the upper limit of 24.
  ship(2, 2, 0, 70, 10, 8).set16(tsSpeed, 0);
  EXPECT_EQ(maxDefensiveFireRange(g, 1), 24);
  t.set16(tw(0) + mountMods, 2);
  EXPECT_EQ(maxDefensiveFireRange(g, 1), 255) << "a mount with bit 2 does not defend";
}

}  // namespace
}  // namespace starmantle::game
