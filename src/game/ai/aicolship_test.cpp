#include <gtest/gtest.h>

#include "game/ai/fleets_fixture_test.h"
#include "game/galaxy/moveorders.h"

namespace starmantle::game {
namespace {

class ColonyShipTest : public FleetTest {
 protected:
  Ship& colonyShip(int i, int star) {
    Ship& sh = at(i, 0, star);
    sh.Design.Type = 1;
    sh.Design.Specials[1] = 8;  // the colony ship's extra range
    return sh;
  }
};

// Empire 0's view of the others' ships at or bound for a star, by the turn
// they get there: each ship counts at one star only, with the strength of
// that star's kind (nebula or not).
TEST_F(ColonyShipTest, EnemyStrengthCountsEachShipAtItsStarAndTurn) {
  analyse();
  s.Stars[3].InNebula = 1;
  const struct {
    int owner, location, status, eta;
  } ships[] = {
      {1, 3, 0, 12},     // at star 3: turn 0 whatever its ETA
      {1, 503, 1, 4},    // bound for star 3, turn 4
      {1, 1003, 2, 9},   // bound for star 3 through a stop-over, turn 9
      {1, 503, 1, 10},   // too far off
      {1, 3, 3, 0},      // not a ship in play
      {0, 3, 0, 0},      // empire 0's own
      {1, 1, 0, 0},      // at another star
      {1, 501, 1, 2},    // bound for another star
  };
  for (std::size_t i = 0; i < std::size(ships); ++i) {
    const int id = static_cast<int>(i) + 10;
    Ship& sh = at(id, ships[i].owner, 0);
    sh.Location = static_cast<std::int16_t>(ships[i].location);
    sh.Status = static_cast<std::uint8_t>(ships[i].status);
    sh.ETA = static_cast<std::uint8_t>(ships[i].eta);
    ai().setU16(aiArena::at(shipStrengths) + id * 16, 1000);
    ai().setU16(aiArena::at(shipNebulaStrengths) + id * 16, 1u << i);
  }
  aiMoveState m = move(0);
  const enemyStrength three = getEnemyStrengthOnTurn(g, m, 3);
  EXPECT_EQ(three.arriving[0], 1u);
  EXPECT_EQ(three.arriving[4], 2u);
  EXPECT_EQ(three.arriving[9], 4u);
  EXPECT_EQ(three.byTurn[3], 1u);
  EXPECT_EQ(three.byTurn[8], 3u);
  EXPECT_EQ(three.byTurn[9], 7u);
  const enemyStrength one = getEnemyStrengthOnTurn(g, m, 1);
  EXPECT_EQ(one.byTurn[1], 1000u);
  EXPECT_EQ(one.byTurn[2], 2000u);
  // The table of every star answers as the one star does.
  const enemyStrengthsByStar all(g, m);
  EXPECT_EQ(all.of(3).byTurn, three.byTurn);
  EXPECT_EQ(all.of(1).arriving, one.arriving);
}

TEST_F(ColonyShipTest, UnthreatenedTargetsOutsideTheNormalRangeWaitForAHigherDifficulty) {
  // Star 4 lies 5 parsecs from empire 0's colony: extended range only.
  // Empire 1 reaches no further than its own star.
  star(4, 0, 150);
  s.Players[1].FuelRange = 0;
  const struct {
    int difficulty, objective;
    bool sent;
  } cases[] = {{0, 2, false}, {1, 1, false}, {1, 2, true}, {2, 1, true}};
  for (const auto& c : cases) {
    g.settings.Data[212] = static_cast<std::uint8_t>(c.difficulty);
    s.Players[0].Objective = static_cast<std::uint8_t>(c.objective);
    s.Ships[0] = Ship{};
    colonyShip(0, 0);
    analyse();
    for (auto& st : s.Stars) st.AIStagePoint = 0;
    aiMoveState m = move(0);
    m.candidates = {{static_cast<std::int16_t>(20), 100}};
    freePlanet(4, 0);
    assignNewColonyShipDestinations(g, m);
    EXPECT_EQ(dest(0), c.sent ? 4 : 0) << c.difficulty << " " << c.objective;
    EXPECT_TRUE(m.candidates.empty()) << "dropped after one attempt";
  }
}

// A monster idle at the target's star makes it a threatened one, which a
// colony ship without warships at its star never goes to; one in flight or
// at another star does not.
TEST_F(ColonyShipTest, AnIdleMonsterAtTheTargetCallsForAnEscort) {
  star(4, 0, 150);
  s.Players[1].FuelRange = 0;
  const struct {
    int location, status;
    bool sent;
  } cases[] = {{4, 0, false}, {4, 1, true}, {3, 0, true}};
  for (const auto& c : cases) {
    s.Ships[0] = Ship{};
    colonyShip(0, 0);
    analyse();
    for (auto& st : s.Stars) st.AIStagePoint = 0;
    Ship& monster = ship(7, 10, 0, 150);
    monster.Location = static_cast<std::int16_t>(c.location);
    monster.Status = static_cast<std::uint8_t>(c.status);
    aiMoveState m = move(0);
    m.candidates = {{static_cast<std::int16_t>(20), 100}};
    freePlanet(4, 0);
    assignNewColonyShipDestinations(g, m);
    EXPECT_EQ(dest(0), c.sent ? 4 : 0) << c.location << " " << c.status;
  }
}

TEST_F(ColonyShipTest, WithoutTargetsColonyShipsGoToStageStars) {
  colonyShip(0, 0);
  analyse();
  for (auto& st : s.Stars) st.AIStagePoint = 0;
  s.Stars[3].AIStagePoint = 1;
  aiMoveState m = move(0);
  std::uint32_t seed = s.Random.Get();
  assignNewColonyShipDestinations(g, m);
  EXPECT_EQ(dest(0), 3);
  EXPECT_EQ(drawsSince(seed), 1) << "one shuffle of the one stage star";

  s.Ships[0].Status = 5;  // no free colony ship: no shuffle
  seed = s.Random.Get();
  assignNewColonyShipDestinations(g, m);
  EXPECT_EQ(drawsSince(seed), 0);
}

TEST_F(ColonyShipTest, AThreatenedTargetTakesAnEscortFromTheColonyShipsStar) {
  freePlanet(3, 1);
  colonyShip(0, 0);
  warship(1, 0, 0, 10, 4);
  warship(2, 0, 0, 10, 4);
  analyse();
  // A monster stands at star 3.
  ship(5, 10, 0, 60).Location = 3;
  s.Ships[5].Status = 0;
  aiMoveState m = move(0);
  m.monsterAt[3] = 10;
  std::vector<std::int16_t> free{0};
  ASSERT_TRUE(getBestEscortedColonyShip(g, m, free, 3, 32767));
  EXPECT_TRUE(free.empty());
  EXPECT_EQ(dest(0), 3);
  EXPECT_EQ(s.Ships[0].AIMission, 0) << "the colony ship itself is no escort";
  // Nothing is expected at star 3 and the limit is loose: the first group
  // holding half the strength at star 0 goes, tested once.
  EXPECT_EQ(s.Ships[1].AIMission + s.Ships[2].AIMission, 4);
  EXPECT_EQ(ai().u16(firstShipAtPos(0, 0)), 1u) << "the list moves past the escort";

  // Without warships at its star a colony ship is never escorted.
  s.Ships[0] = Ship{};
  colonyShip(0, 1);
  free = {0};
  EXPECT_FALSE(getBestEscortedColonyShip(g, m, free, 3, 32767));
}

// A group goes where it outnumbers what stands at the target on its turn
// of arrival (an escort's, two turns later) and holds against every later
// arrival: an escort at least as strong, a stack in flight stronger. A
// group at the very edge is still sent, one a point short is not.
TEST_F(ColonyShipTest, AGroupAtTheEdgeOfSafetyIsSentAndOneShortIsNot) {
  const struct {
    bool inFlight;
    int after;  // the turn of the enemy's arrival, after the group's
    int over;   // the enemy's strength less the group's
    bool sent;
  } cases[] = {
      {false, 2, -1, true}, {false, 2, 0, false},  {false, 9, 0, true},
      {false, 9, 1, false}, {true, 0, -1, true},   {true, 0, 0, false},
      {true, 9, -1, true},  {true, 9, 0, false},
  };
  freePlanet(3, 1);
  s.Players[0].AppStatus[91] = 3;  // ships under way take orders
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inFlight << " " << c.after << " " << c.over);
    for (const int i : {0, 1, 2}) s.Ships[static_cast<std::size_t>(i)] = Ship{};
    colonyShip(0, 0);
    warship(1, 0, 0, 10, 4);
    warship(2, 0, 0, 10, 4);
    if (c.inFlight) {
      for (const int i : {0, 1}) {
        Ship& sh = s.Ships[static_cast<std::size_t>(i)];
        sh.Location = 501, sh.Status = 1, sh.ETA = 1, sh.X = 30;
      }
    }
    analyse();
    aiMoveState m = move(0);
    std::uint32_t h = 0;
    for (const int i : {c.inFlight ? 0 : 1, c.inFlight ? 1 : 2})
      h += shipRoughStrengthAtStar(g, m, i, 3);
    const shipList group{0, 1, static_cast<std::int16_t>(c.inFlight ? -1 : 2), -1};
    const int t = moveShipsWithPossibleIntermediate(g, m, group, 3).turns;
    ASSERT_LT(t + 2, 9);
    const int turn = c.after == 9 ? 9 : t + c.after;
    enemyStrength en;
    en.arriving[static_cast<std::size_t>(turn)] = h + static_cast<std::uint32_t>(c.over);
    for (int k = turn; k <= 9; ++k) en.byTurn[static_cast<std::size_t>(k)] = en.arriving[static_cast<std::size_t>(turn)];
    std::vector<std::int16_t> free{0};
    EXPECT_EQ(getBestEscortedColonyShip(g, m, free, 3, 32767, en, ownShipsByNumber(s, m)),
              c.sent);
    EXPECT_EQ(dest(0), c.sent ? 3 : c.inFlight ? 1 : 0);
  }
}

// Two targets at one threatened star, each with its own limit: the first
// is held to a rival colony ship already there and fails, which drops the
// rival, so the second has no limit and the colony ship goes. A search
// that failed must not stand for one with another limit.
TEST_F(ColonyShipTest, AFailedSearchAtAStarCountsOnlyForItsOwnLimit) {
  freePlanet(3, 1);
  freePlanet(3, 2);
  ship(5, 10, 0, 60).Location = 3;  // a monster idle at star 3
  s.Ships[5].Status = 0;
  Ship& rival = at(8, 1, 3);
  rival.Design.Type = 1;
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second);
    for (const int i : {0, 1, 2}) s.Ships[static_cast<std::size_t>(i)] = Ship{};
    colonyShip(0, 0);
    warship(1, 0, 0, 10, 4);
    warship(2, 0, 0, 10, 4);
    analyse();
    aiMoveState m = move(0);
    m.monsterAt[3] = 10;
    m.candidates = {{static_cast<std::int16_t>(17), 100}, {static_cast<std::int16_t>(16), 200}};
    if (!second) m.candidates.erase(m.candidates.begin());
    assignNewColonyShipDestinations(g, m);
    EXPECT_EQ(dest(0), second ? 3 : 0);
  }
}

// Colony ships 0 and 3 fly with warship 1 between stars 0 and 1, where
// warship 4 flies too, already bound for star 3. The first target, at star
// 3, takes the stack of colony ship 0, which then flies as warship 4 does:
// the stack of colony ship 3, sent on to star 1, takes warship 4 along.
TEST_F(ColonyShipTest, AStackInFlightIsListedAgainAfterAShipIsSent) {
  freePlanet(3, 1);
  freePlanet(1, 2);
  s.Players[0].AppStatus[91] = 3;  // ships under way take orders
  colonyShip(0, 0);
  warship(1, 0, 0, 10, 4);
  colonyShip(3, 0);
  warship(4, 0, 0, 10, 4);
  for (const int i : {0, 1, 3, 4}) {
    Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    sh.Location = i == 4 ? 503 : 501, sh.Status = 1, sh.ETA = 1, sh.X = 30;
  }
  analyse();
  ship(5, 10, 0, 60).Location = 3;  // a monster idle at star 3
  s.Ships[5].Status = 0;
  aiMoveState m = move(0);
  m.monsterAt[3] = 10;
  m.candidates = {{static_cast<std::int16_t>(7), 100}, {static_cast<std::int16_t>(16), 200}};
  assignNewColonyShipDestinations(g, m);
  EXPECT_EQ(dest(0), 1);
  EXPECT_EQ(dest(3), 1);
  EXPECT_EQ(dest(4), 1);
}

// Star 4 lies 5 parsecs from star 0, in reach only with the extra range,
// and a monster stands there. The weak first escort has the extra range,
// so the colony ship's group reaches star 4 only while the strong plain
// warship is left out: the escort that would hold half the strength at
// star 0 cannot go, and none goes.
TEST_F(ColonyShipTest, AnEscortThatShortensTheReachFindsItsOwnWay) {
  star(4, 0, 150);
  freePlanet(4, 1);
  colonyShip(0, 0);
  warship(1, 0, 0, 10, 4);
  warship(2, 0, 0, 10, 1).Design.Specials[1] |= 8;
  analyse();
  ship(5, 10, 0, 150).Location = 4;
  s.Ships[5].Status = 0;
  aiMoveState m = move(0);
  m.monsterAt[4] = 10;
  ASSERT_LT(shipRoughStrengthAtStar(g, m, 2, 4) * 2, shipRoughStrengthAtStar(g, m, 1, 4));
  std::vector<std::int16_t> free{0};
  EXPECT_FALSE(getBestEscortedColonyShip(g, m, free, 4, 32767));
  EXPECT_EQ(dest(0), 0);

  // With the extra range on both warships the whole escort goes.
  s.Ships[1].Design.Specials[1] |= 8;
  analyse();
  EXPECT_TRUE(getBestEscortedColonyShip(g, m, free, 4, 32767));
  EXPECT_EQ(dest(0), 4);
  EXPECT_EQ(dest(1), 4);
  EXPECT_EQ(dest(2), 4);
}

TEST_F(ColonyShipTest, TheDetourThroughAColonyStarPutsTheShipsBack) {
  // The way from star 0 to star 6 is blocked by a black hole; empire 0's
  // colony at star 5 is a stop-over.
  star(5, 0, -60);
  star(6, 0, -120);
  colonyAt(2, 0, 5, 0);
  s.Stars[0].BlackHoleBlocked[0] = 1 << 6;
  s.Stars[6].BlackHoleBlocked[0] = 1 << 0;
  warship(0, 0, 0, 10, 1);
  warship(1, 0, 0, 10, 1);
  analyse();
  aiMoveState m = move(0);
  const Ship before0 = s.Ships[0], before1 = s.Ships[1];
  const shipList ships{0, 1, -1};
  const firstHop h = moveShipsWithPossibleIntermediate(g, m, ships, 6);
  EXPECT_EQ(h.hop, 5);
  EXPECT_EQ(h.turns, 4);
  EXPECT_EQ(s.Ships[0], before0);
  EXPECT_EQ(s.Ships[1], before1);
}

// A group that cannot reach its target for range finds no detour either;
// the search leaves in rangeResidue what the plain one, every leg checked
// in full, leaves: empire 1 is an ally, so a test of a star beyond reach
// ends on its colonies, one of the empire's own colony stars on its own.
TEST_F(ColonyShipTest, AHopelessDetourLeavesThePlainSearchsRangeTrace) {
  s.Players[0].TreatyStatus[1] = 2;
  star(4, 90, 0);
  star(5, -60, 0);
  colonyAt(2, 0, 3, 0);
  colonyAt(3, 0, 4, 0);
  colonyAt(4, 0, 5, 0);
  s.Stars[0].BlackHoleBlocked[0] = 1 << 4;  // no first leg to star 4 from star 0
  warship(0, 0, 0, 10, 1);
  warship(1, 0, 0, 10, 1);
  ship(2, 0, 30, 30).Location = 501;
  s.Ships[2].Status = 1;
  aiMoveState m = move(0);
  // The search as written out: both legs checked in full at every stop-over.
  const auto plain = [&](std::span<const std::int16_t> ships, int target) {
    firstHop out;
    const shipMoveInfo direct = shipsTryToMoveTo(g, ships, target);
    if (direct.canMove) return firstHop{target, direct.turns};
    const int from = s.ship(ships[0]).Location;
    std::array<bool, kMaxStars> tried{};
    for (int c = s.NumColonies - 1; c >= 0; --c) {
      const Colony& col = s.Colonies[static_cast<std::size_t>(c)];
      const int cs = s.planet(col.Planet).Star;
      if (col.Owner != 0 || cs == from || cs == target || tried[static_cast<std::size_t>(cs)])
        continue;
      tried[static_cast<std::size_t>(cs)] = true;
      if (!shipsTryToMoveTo(g, ships, cs).canMove) continue;
      const std::array<Ship, 3> before{s.Ships[0], s.Ships[1], s.Ships[2]};
      for (const std::int16_t id : ships) {
        if (id < 0) break;
        Ship& sh = s.Ships[static_cast<std::size_t>(id)];
        sh.Location = static_cast<std::int16_t>(cs);
        sh.X = s.Stars[static_cast<std::size_t>(cs)].X;
        sh.Y = s.Stars[static_cast<std::size_t>(cs)].Y;
      }
      EXPECT_FALSE(shipsTryToMoveTo(g, ships, target).canMove) << "a second leg beyond reach";
      std::copy(before.begin(), before.end(), s.Ships.begin());
    }
    return out;
  };
  const shipList atStar{0, 1, -1}, underWay{2, -1};
  for (const shipList* ships : {&atStar, &underWay}) {
    s.rangeResidue = RangeResidue{7, 7, 7, 7};
    const firstHop want = plain(*ships, 2);
    const RangeResidue wantLeft = s.rangeResidue;
    ASSERT_EQ(wantLeft.player, 1);  // the target's test, not star 3's
    s.rangeResidue = RangeResidue{7, 7, 7, 7};
    const firstHop h = moveShipsWithPossibleIntermediate(g, m, *ships, 2);
    EXPECT_EQ(h.hop, want.hop);
    EXPECT_EQ(h.turns, want.turns);
    EXPECT_EQ(s.rangeResidue.player, wantLeft.player);
    EXPECT_EQ(s.rangeResidue.rng, wantLeft.rng);
    EXPECT_EQ(s.rangeResidue.aux1Ret, wantLeft.aux1Ret);
    EXPECT_EQ(s.rangeResidue.aux1ECX, wantLeft.aux1ECX);
  }
}

TEST_F(ColonyShipTest, RoughStrengthWithoutNeighboursIsTheHullSizePlusOne) {
  // Empire 1's star lies beyond empire 0's reach, and empire 1 reaches no
  // further than its own star.
  s.Players[0].FuelRange = 1;
  s.Players[1].FuelRange = 0;
  warship(0, 0, 0, 10, 1).Design.Size = 3;
  analyse();
  aiMoveState m = move(0);
  EXPECT_EQ(shipRoughStrengthAtStar(g, m, 0, 3), 4);
}

}  // namespace
}  // namespace starmantle::game
