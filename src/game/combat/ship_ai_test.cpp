/*
 * Checks the computer player's ship turn by setting up small battles by hand, running the whole
 * turn or one step of it, and comparing the records and the random draws with what is expected. In
 * these small battles the acting ship is record 1 and the others follow it; where a move is
 * tested, the grids are assigned after the ships are placed and before the move. The last test
 * plays two fleets from a save for three turns, twice from one starting state, and wants the same
 * memory, draws and encoded save.
 */
#include "game/combat/ship_ai.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/combat/battle_fixture_test.h"
#include "game/combat/bonuses.h"
#include "game/combat/deploy.h"
#include "game/combat/geometry.h"
#include "game/combat/load.h"
#include "game/combat/mode.h"
#include "game/combat/move.h"
#include "game/combat/ship_stats.h"
#include "game/core/state.h"
#include "random/draw_log.h"
#include "testkit/game/rules_game.h"
#include "testkit/human_battles.h"

namespace starmantle::game {
namespace {

// The fake weapon table: weapon 1 a beam of 0..10, 5 a missile.
class ShipAI : public BattleTest {
 protected:
  // The current ship: record 1 of side 1 at (x, y) with two beams and the
  // given movement points.
  tship current(int x, int y, int moves, int facing = 0) {
    tship t = ship(1, 1, 0, x, y, facing);
    setWeaponMount(t, 0, 1, 0, 1, 2, 15);
    t.set16(tsMovesLeft, moves);
    t.set16(tsSpeed, moves);
    // A drive is needed because calcCurrentSpeed gives ships of sides up to 9 no drive speed
    // without one.
    t.set8(tsDrive, 1);
    g.tc->cur = 1;
    return t;
  }
  std::pair<int, int> cellOf(int i) {
    const tship t = tsp(g, i);
    return {t.u8(tsGridX), t.u8(tsGridY)};
  }
};

TEST_F(ShipAI, AShipHeldInStasisDoesNothing) {
  current(10, 10, 8).set8(tsStasisHolder, 2);
  ship(2, 2, 0, 13, 10);
  // The snapshot covers the whole battle memory, so a write to any record fails the test; the draw
  // log also catches a use of the random source that leaves no other trace.
  const std::vector<std::uint8_t> before = memory();
  random::DrawLog log;
  doAutoShipTurn(g);
  EXPECT_EQ(memory(), before);
  EXPECT_TRUE(log.draws().empty());
}

TEST_F(ShipAI, MovesToItsClassDistanceThenFacesTheTarget) {
  // Class 0 keeps 3 cells: a target 2 up and 2 right (2 + 2 div 2) is only
  // turned to.
  tship t = current(10, 10, 8);
  ship(2, 2, 0, 12, 8);
  t.set8(tsDefFireRange, 0);
  assignCombatGrids(g, 1);
  EXPECT_FALSE(autoMoveShip(g, 1, 2));
  EXPECT_EQ(cellOf(1), std::pair(10, 10));
  // Facings count in sixteenths of a circle, so a diagonal is two steps from facing 0; the test
  // expects those steps to cost 4 of the 8 points.
  EXPECT_EQ(t.u8(tsFacing), 2);
  EXPECT_EQ(t.i16(tsMovesLeft), 8 - 2 * 2) << "the turn is paid";

  // From 10 cells away it moves to one of the cells 3 away, by one draw.
  t = current(10, 10, 20);
  ship(2, 2, 0, 20, 10);
  t.set8(tsDefFireRange, 0);
  assignCombatGrids(g, 1);
  random::DrawLog log;
  EXPECT_TRUE(autoMoveShip(g, 1, 2));
  ASSERT_FALSE(log.draws().empty());
  // With the distance as longer difference plus half the shorter, rounded down, 3 is met by 4
  // cells at (3,0), 8 at (3,1) and 4 at (2,2), signs and axes swapped: 16, below the cap of 20
  // candidates.
  EXPECT_EQ(log.draws()[0].n, 16u) << "the sixteen cells 3 away";
  const auto [x, y] = cellOf(1);
  EXPECT_EQ(std::max(std::abs(x - 20), std::abs(y - 10)) +
                std::min(std::abs(x - 20), std::abs(y - 10)) / 2,
            3);
}

TEST_F(ShipAI, Side11TakesOverTheShipItHitsWhenItCarriesNoMarines) {
  g.tc->att = 11;
  g.tc->order[0] = -10;
  // With no movement points the ship must act from where it stands, two cells from its prey.
  tship crystal = current(10, 10, 0);
  crystal.set8(tsOwner, 11);
  tship prey = ship(2, 2, 0, 12, 10);
  prey.set8(tsMarines, 0);
  doAutoShipTurn(g);
  EXPECT_EQ(prey.u8(tsOwner), 11);
  EXPECT_EQ(prey.u8(tsCaptured), 0) << "it fights for side 11 at once";

  // One with marines aboard keeps its side.
  crystal = current(10, 10, 0);
  // current() rebuilds record 1 for side 1, so the owner has to be set again.
  crystal.set8(tsOwner, 11);
  prey = ship(2, 2, 0, 12, 10);
  prey.set8(tsMarines, 4);
  doAutoShipTurn(g);
  EXPECT_EQ(prey.u8(tsOwner), 2);
}

TEST(EvaluatePossibleMove, TwentyEqualCellsThenABetterOneRestarts) {
  moveCandidates xs{}, ys{};
  int count = 0, best = 10;
  // Class 0 wants 3 cells, so distance 8 is worth 8 - 3 = 5. The first cell lowers best from 10 to
  // 5, the next 19 join it as equals, and the last five find the list full.
  for (int i = 0; i < 25; ++i) best = evaluatePossibleMove(8, i, 0, 0, count, xs, ys, best);
  EXPECT_EQ(best, 5);
  EXPECT_EQ(count, 20);
  EXPECT_EQ(xs[19], 19) << "the later equal cells are ignored";
  best = evaluatePossibleMove(2, 7, 7, 0, count, xs, ys, best);
  EXPECT_EQ(best, 5) << "closer than the class's distance is never kept";
  // 7 - 3 = 4 beats 5, so the twenty older cells are dropped and the new one takes slot 0.
  best = evaluatePossibleMove(7, 30, 1, 0, count, xs, ys, best);
  EXPECT_EQ(best, 4);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(xs[0], 30);
  EXPECT_EQ(evaluatePossibleMove(40, 1, 1, 7, count, xs, ys, best), best) << "no class";
}

TEST_F(ShipAI, StandOffModesKeepShipsInPlaceButMissileShipsOnTurnOne) {
  tship t = current(10, 10, 20);
  ship(2, 2, 0, 40, 10);
  t.set8(tsDefFireRange, 1);
  g.tc->playerMode[1] = 2;
  g.tc->turn = 1;
  assignCombatGrids(g, 1);
  EXPECT_FALSE(autoMoveShip(g, 1, 2));
  // Full points show that no turn was paid for either.
  EXPECT_EQ(t.i16(tsMovesLeft), 20);
  // The missile replaces the beams in mount 0; nothing else changes, so the weapon alone accounts
  // for the different answer.
  setWeaponMount(t, 0, 5, 0, 1, 1, 15);
  EXPECT_TRUE(autoMoveShip(g, 1, 2));
  g.tc->turn = 2;
  t = current(10, 10, 20);
  setWeaponMount(t, 0, 5, 0, 1, 1, 15);
  t.set8(tsDefFireRange, 1);
  assignCombatGrids(g, 1);
  EXPECT_FALSE(autoMoveShip(g, 1, 2));
}

TEST_F(ShipAI, WithEveryEnemyInStasisTheSmallestGoesFree) {
  current(10, 10, 5);
  tship big = ship(2, 2, 3, 20, 10);
  tship small = ship(3, 2, 1, 20, 20);
  // The small ship gets shots to lose, or the check for zero shots below would prove nothing.
  setWeaponMount(small, 0, 1, 0, 1, 2, 15);
  big.set8(tsStasisHolder, 1);
  small.set8(tsStasisHolder, 1);
  // The count is taken before the release, so it is 0 although one enemy is free afterwards. The
  // second call counts that enemy and returns 1.
  EXPECT_EQ(aiStasisCheck(g, 1), 0);
  EXPECT_EQ(small.i8(tsStasisHolder), -1);
  EXPECT_EQ(small.u8(tw(0) + mountShots), 0) << "freed, it fires no more this turn";
  EXPECT_EQ(big.i8(tsStasisHolder), 1);
  EXPECT_EQ(aiStasisCheck(g, 1), 1);
  EXPECT_EQ(big.i8(tsStasisHolder), 1) << "one enemy free: nobody else is let go";
}

TEST_F(ShipAI, SelfDestructionWeighsEnemiesAlliesAndSalvosNearby) {
  struct row {
    int side, enemies, allies, speed, salvo;
    std::size_t draws;
  };
  for (const row& r : {
           row{1, 2, 0, 0, 0, 1},  // two adjacent: 2 x 2 x 20, one draw
           row{1, 1, 3, 0, 0, 0},  // 40 - 3 x 2 x 10: no draw
           row{1, 0, 0, 0, 5, 1},  // five enemy missiles within 2
           row{9, 2, 0, 0, 0, 0},  // the guardian never
       }) {
    // Each row starts from a fresh battle, so ships and salvos of the row before cannot weigh in.
    newTactical(g);
    g.tc->att = 1;
    g.tc->def = r.side == 1 ? 2 : 1;
    g.tc->ordnance.fill(100);
    tship t = current(10, 10, r.speed);
    t.set8(tsOwner, r.side);
    int rec = 2;
    for (int i = 0; i < r.enemies; ++i) ship(rec++, 5, 0, 11, 9 + i).set8(tsMarines, 0);
    for (int i = 0; i < r.allies; ++i) ship(rec++, r.side, 0, 9, 9 + i).set8(tsMarines, 0);
    if (r.salvo > 0) {
      tmissile m = msl(g, 0);
      m.set16(tmWeapon, 5);
      m.set8(tmOwner, 5);
      m.set16(tmCount, r.salvo);
      // Salvo positions are in pixels, 20 to a cell: x 230 is one and a half cells right of the
      // ship's corner at 10 x 20 = 200.
      m.set16(tmX, 230);
      m.set16(tmY, 200);
    }
    random::DrawLog log;
    const bool boom = aiSelfDestructCheck(g, 1);
    ASSERT_EQ(log.draws().size(), r.draws) << r.enemies << " " << r.allies << " " << r.salvo;
    if (r.draws > 0) {
      // Allies are missing from this sum because the only row with allies makes no draw. Two
      // enemies give a threshold of 80, five missiles one of 5.
      const int T = 40 * r.enemies + r.salvo;
      EXPECT_EQ(boom, static_cast<int>(log.draws()[0].value) < T);
    }
  }
}

// SAVE3.GAM's two fleets in one battle, deployed, then three combat turns
// of the computer player for every record in order; from one state twice:
// the same memories, states and draws.
TEST(AutoShipTurnsOnASave, ThreeTurnsTheSameFromTheSameState) {
  testkit::RulesGame rg(testkit::humanBattles(), 2);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  armHumanBattles(g);
  // The save's designs have no drive: they get one, to move by.
  for (Ship& sh : g.state->Ships) {
    if (sh.Status != 0 || sh.Design.Type != 0) continue;
    sh.Design.Drive = 1;
    sh.Design.CombatSpeed = 6;
  }
  // Copied after the designs are changed, so both runs have drives. The random source is part of
  // the state, so restoring it also replays the draws.
  const State start = *g.state;
  const auto battle = [&](std::vector<random::Draw>& draws) {
    *g.state = start;
    tactical& tc = newTactical(g);
    tc.ordnance.fill(100);
    tc.att = 0;
    tc.def = 1;
    tc.aiRetreat = 1;
    // Record 0 is the planet's place; with a state other than 0 it takes no part, and ships are
    // loaded from record 1 on.
    tsp(g, 0).set8(tsState, 5);
    tsp(g, 0).set8(tsOwner, 1);
    int rec = 1;
    for (int i = 0; i < g.state->NumShips; ++i) {
      const Ship& sh = g.state->Ships[static_cast<std::size_t>(i)];
      if (sh.Status == 0 && sh.Design.Type == 0 &&
          (sh.Location == testkit::kHumanBattleStar || sh.Location == testkit::kComputerBattleStar))
        loadCombatShip(g, i, rec++);
    }
    // One past the last loaded record, so it counts record 0 too. The loops over records below
    // depend on it.
    tc.n = static_cast<std::int16_t>(rec);
    setCombatOrdnanceValues(g);
    for (int i = 0; i < tc.n; ++i) initSpecialDevices(g, i);
    deployShips(g);
    random::DrawLog log;
    for (tc.turn = 0; tc.turn < 3; ++tc.turn) {
      // Speeds and bonuses are set for all ships before the first one acts.
      for (int i = 1; i < tc.n; ++i) {
        tship t = tsp(g, i);
        t.set16(tsSpeed, calcCurrentSpeed(g, i));
        t.set16(tsOffenseBonus, offensiveCombatBonus(g, i));
        t.set16(tsDefenseBonus, defensiveCombatBonus(g, i, 0));
        t.set16(tsMissileDefenseBonus, defensiveCombatBonus(g, i, 1));
      }
      tc.playerMode[static_cast<std::size_t>(tc.att)] = getPlayerMode(g, tc.att);
      tc.playerMode[static_cast<std::size_t>(tc.def)] = getPlayerMode(g, tc.def);
      for (int i = 1; i < tc.n; ++i) {
        if (!combatShipIsFunctional(g, i)) continue;
        initShipForStartOfTurn(g, i);
        // Asked again because the start of its turn can itself put a ship out of action.
        if (!combatShipIsFunctional(g, i)) continue;
        tc.cur = static_cast<std::int16_t>(i);
        assignCombatGrids(g, i);
        doAutoShipTurn(g);
      }
      // Refreshed once all have acted, so the next turn's movement reads the range class that the
      // ships' present condition gives.
      for (int i = 1; i < tc.n; ++i) tsp(g, i).set8(tsDefFireRange, maxDefensiveFireRange(g, i));
    }
    draws = log.draws();
    return tc.mem;
  };
  std::vector<random::Draw> draws1, draws2;
  const std::vector<std::uint8_t> first = battle(draws1);
  // Encoded before the second run overwrites the state.
  const Bytes after = encodeSave(*g.state, 2, 0, g.settings);
  ASSERT_GT(g.tc->n, 3);
  int moved = 0, hurt = 0;
  for (int i = 1; i < g.tc->n; ++i) {
    const tship t = tsp(g, i);
    if (t.u8(tsGridX) != 25 && t.u8(tsGridX) != 55) ++moved;
    if (t.i16(tsStructureDamage) > 0 || t.u8(tsState) != 0) ++hurt;
  }
  EXPECT_GT(moved, 0) << "the ships closed in";
  EXPECT_GT(hurt, 0) << "and fought";
  EXPECT_FALSE(draws1.empty());
  EXPECT_EQ(battle(draws2), first);
  EXPECT_EQ(draws2, draws1);
  EXPECT_EQ(encodeSave(*g.state, 2, 0, g.settings), after);
}

}  // namespace
}  // namespace starmantle::game
