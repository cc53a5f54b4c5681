#include <gtest/gtest.h>

#include <functional>

#include "game/ai/fleets_fixture_test.h"
#include "testkit/game/busy_galaxy.h"

namespace starmantle::game {
namespace {

// What the step lists once for every empire's moves stays true through
// them: the attack passes search only the stars that had a fleet in the
// table of first ships at the first pass, for the moves may clear an entry
// of the table, or move it within the star's ships, but never fill one
// again; and the ships of status 2 or below at the start are the only ones
// that can be so later, for the moves make no ship and bring none back,
// and no ship's design type changes, so their colony ships stay the same;
// nor do the colonies' owners and stars.
TEST(FleetMovesInABusyGalaxy, WhatTheStepListsOnceStaysTrue) {
  const auto game = testkit::busyGalaxy(1);
  ASSERT_TRUE(game->ok()) << game->error();
  Game& g = game->game();
  computeAIData(g);
  const State& s = *g.state;
  const int ships = nShips(s);
  std::vector<bool> live(static_cast<std::size_t>(ships));
  std::vector<int> type(static_cast<std::size_t>(ships));
  for (int i = 0; i < ships; ++i) {
    live[i] = s.Ships[static_cast<std::size_t>(i)].Status <= 2;
    type[i] = s.Ships[static_cast<std::size_t>(i)].Design.Type;
  }
  const colonyListing colonies(s);
  int cleared = 0;
  for (int p = nPlayers(s) - 1; p >= 0; --p) {
    std::array<std::uint16_t, kMaxStars> before{};
    for (int st = 0; st < nStars(s); ++st) before[st] = arena(g).u16(firstShipAtPos(p, st));
    moveAIFor(g, p);
    for (int st = 0; st < nStars(s); ++st) {
      const std::uint16_t after = arena(g).u16(firstShipAtPos(p, st));
      if (before[st] == 0xFFFF) EXPECT_EQ(after, 0xFFFF) << "empire " << p << " star " << st;
      cleared += before[st] != 0xFFFF && after == 0xFFFF ? 1 : 0;
    }
  }
  ASSERT_EQ(nShips(s), ships);
  for (int i = 0; i < ships; ++i) {
    const bool now = s.Ships[static_cast<std::size_t>(i)].Status <= 2;
    EXPECT_TRUE(live[i] || !now) << "ship " << i;
    EXPECT_EQ(s.Ships[static_cast<std::size_t>(i)].Design.Type, type[i]) << "ship " << i;
  }
  EXPECT_GT(cleared, 0);
  const colonyListing after(s);
  EXPECT_EQ(after.owned, colonies.owned) << "no colony is founded or lost";
  EXPECT_EQ(after.star, colonies.star);
}

class FleetMoveTest : public FleetTest {
 protected:
  // After the analysis, stars a and b are empire 0's only stage points,
  // weighing wa and wb, and it has no staging star.
  void twoStagePoints(int a, std::uint32_t wa, int b, std::uint32_t wb) {
    analyse();
    for (auto& st : s.Stars) st.AIStagePoint = 0;
    s.Stars[static_cast<std::size_t>(a)].AIStagePoint = 1;
    s.Stars[static_cast<std::size_t>(b)].AIStagePoint = 1;
    s.Players[0].StagingStar = -1;
    ai().setU32(stageWeightAt(a, 0), wa);
    ai().setU32(stageWeightAt(b, 0), wb);
  }
};

// At difficulty 0 a free warship explores star 3; a monster far from every
// colony leaves the galaxy whoever moves.
TEST_F(FleetMoveTest, WhoseFleetsMove) {
  const struct {
    const char* name;
    std::function<void(State&)> set;
    bool moves;
  } cases[] = {
      {"a computer empire", [](State&) {}, true},
      {"a human empire", [](State& st) { st.Players[0].Objective = 100; }, false},
      {"no faster-than-light drive", [](State& st) { st.Players[0].FTLSpeed = 0; }, false},
      {"held by the flux", [](State& st) { st.EventData[9][1] = 4; }, false},
      {"the flux and pick 29",
       [](State& st) {
         st.EventData[9][1] = 4;
         st.Players[0].Picks[29] = 1;
       },
       true},
  };
  g.settings.Data[212] = 0;
  for (const auto& c : cases) {
    s.Players[0].Objective = 2;
    s.Players[0].FTLSpeed = 1;
    s.Players[0].Picks[29] = 0;
    s.EventData[9][1] = 0;
    s.Ships[0] = Ship{};
    warship(0, 0, 0, 10, 1);
    ship(9, 10, 3000, 0).Status = 0;
    s.Ships[9].Location = 2;
    s.Ships[9].Design.FTLSpeed = 1;
    c.set(s);
    analyse();
    moveAllAI(g);
    EXPECT_EQ(dest(0), c.moves ? 3 : 0) << c.name;
    EXPECT_EQ(s.Ships[0].AIMission, c.moves ? 7 : 0) << c.name;
    EXPECT_EQ(s.Ships[9].Status, 5) << c.name << ": the monster left";
  }
}

TEST_F(FleetMoveTest, SneakAttack) {
  const struct {
    const char* name;
    bool atWarWithOther;
    std::uint32_t arriving;  // table 16 at the target by turn 1
    bool sent, war;
  } cases[] = {
      {"already at war: dropped", true, 5, false, false},
      {"sent, and war when it arrives by turn 1", false, 5, true, true},
      {"sent without war", false, 0, true, false},
  };
  for (const auto& c : cases) {
    s.Players[0].TreatyStatus.fill(0);
    s.Players[1].TreatyStatus.fill(0);
    s.Players[0].Contact.fill(0);
    if (c.atWarWithOther) {
      s.NumPlayers = 3;
      s.Players[0].Contact[2] = 1;
      atWar(0, 2);
    }
    s.Ships[0] = Ship{};
    warship(0, 0, 0, 10, 1);
    analyse();
    Player& p = s.Players[0];
    p.AIWarTarget = 5;  // colony 1's planet at star 1
    p.Diplo7C9[1] = 1;
    p.StagingStar = 0;
    ai().setU32(strengthByTurnAt(arrivingStrengths, 1, 0, 1, 1), c.arriving);
    const std::uint32_t seed = s.Random.Get();
    aiMoveState m = move(0);
    launchSneakAttack(g, m);
    EXPECT_EQ(p.AIWarTarget, c.atWarWithOther ? -1 : 5) << c.name;
    EXPECT_EQ(dest(0), c.sent ? 1 : 0) << c.name;
    EXPECT_EQ(s.Ships[0].AIMission, c.sent ? 6 : 0) << c.name;
    EXPECT_EQ(ai().u16(firstShipAtPos(0, 0)), c.sent ? 0xFFFF : 0) << c.name;
    EXPECT_EQ(s.Players[1].TreatyStatus[0], c.war ? 4 : 0) << c.name;
    EXPECT_EQ(drawsSince(seed), c.war ? 1 : 0) << c.name;
    s.NumPlayers = 2;
  }
}

TEST_F(FleetMoveTest, OneStagePointTakesEveryFreeShipWithoutDraws) {
  warship(0, 0, 0, 10, 1);
  warship(1, 0, 0, 10, 1).AIMission = 1;  // on a mission: not free
  analyse();
  for (auto& st : s.Stars) st.AIStagePoint = 0;
  s.Stars[3].AIStagePoint = 1;
  const std::uint32_t seed = s.Random.Get();
  aiMoveState m = move(0);
  moveToStagePoints(g, m);
  EXPECT_EQ(drawsSince(seed), 0);
  EXPECT_EQ(s.Ships[0].AIMission, 3);
  EXPECT_EQ(dest(0), 3);
  EXPECT_EQ(dest(1), 0);

  // While the long-move event runs, a move of 2 turns is not made, but the
  // mission is set.
  s.Ships[0] = Ship{};
  warship(0, 0, 0, 10, 1);
  s.EventData[26][1] = 2;
  moveToStagePoints(g, m);
  EXPECT_EQ(s.Ships[0].AIMission, 3);
  EXPECT_EQ(dest(0), 0);
}

// Star 4 lies 5 parsecs from empire 0's colony, in reach only with the
// extra range: of ships standing or flying together toward the one stage
// point, only those with it go, whichever is asked first.
TEST_F(FleetMoveTest, OneStagePointSharesAMoveOnlyBetweenShipsOfOneRange) {
  star(4, 0, 150);
  for (const bool flying : {false, true}) {
    for (const int extra : {0, 1, 2}) {
      for (int i = 0; i < 3; ++i) {
        s.Ships[static_cast<std::size_t>(i)] = Ship{};
        Ship& sh = warship(i, 0, 0, 10, 1);
        if (flying) sh.Location = 1000 + 3, sh.Status = 2, sh.X = 0, sh.Y = 30;
        if (i == extra) sh.Design.Specials[1] |= 8;
      }
      analyse();
      for (auto& st : s.Stars) st.AIStagePoint = 0;
      s.Stars[4].AIStagePoint = 1;
      aiMoveState m = move(0);
      moveToStagePoints(g, m);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dest(i), i == extra ? 4 : flying ? 3 : 0) << flying << extra << i;
        EXPECT_EQ(s.Ships[static_cast<std::size_t>(i)].AIMission, i == extra ? 3 : 0)
            << flying << extra << i;
      }
    }
  }
}

TEST_F(FleetMoveTest, SeveralStagePointsShareTheShipsByStrengthOverWeight) {
  warship(0, 0, 0, 10, 1);
  warship(1, 0, 0, 10, 1);
  twoStagePoints(0, 10, 3, 10);
  const std::uint32_t seed = s.Random.Get();
  aiMoveState m = move(0);
  moveToStagePoints(g, m);
  EXPECT_EQ(drawsSince(seed), 2) << "the free list is shuffled";
  EXPECT_EQ(s.Ships[0].AIMission, 3);
  EXPECT_EQ(s.Ships[1].AIMission, 3);
  EXPECT_EQ((dest(0) == 3) + (dest(1) == 3), 1) << "one stays at star 0, one goes to star 3";
}

// Star 4 lies 5 parsecs from empire 0's colony: of two ships at one star
// only the one with the extra range reaches it, whichever is asked first.
TEST_F(FleetMoveTest, ShipsAtOneStarShareTheWayToAStageOnlyWithTheSameRange) {
  star(4, 0, 150);
  for (const int extra : {0, 1}) {
    s.Ships[0] = Ship{};
    s.Ships[1] = Ship{};
    warship(0, 0, 0, 10, 1);
    warship(1, 0, 0, 10, 1);
    s.Ships[static_cast<std::size_t>(extra)].Design.Specials[1] |= 8;
    twoStagePoints(3, 10, 4, 20);
    s.Random.Set(1);
    aiMoveState m = move(0);
    moveToStagePoints(g, m);
    EXPECT_EQ(dest(extra), 4) << extra;
    EXPECT_EQ(dest(1 - extra), 3) << extra;
  }
}

TEST_F(FleetMoveTest, ExplorersGoOnlyWhereNoEnemyIsExpected) {
  const struct {
    const char* name;
    int difficulty;
    bool enemyAt3, visited3;
    int want;
  } cases[] = {
      {"the empty star", 0, false, false, 3},
      {"an enemy at the star", 0, true, false, 0},
      {"difficulty 0 keeps away from colonies", 0, false, true, 0},
      {"a colony star above difficulty 0", 2, false, true, 1},
  };
  for (const auto& c : cases) {
    g.settings.Data[212] = static_cast<std::uint8_t>(c.difficulty);
    s.Ships[0] = Ship{};
    s.Ships[1] = Ship{};
    s.Ships[1].Status = 5;
    warship(0, 0, 0, 10, 1);
    if (c.enemyAt3) warship(1, 1, 3, 10, 1);
    s.Stars[3].Visited = c.visited3 ? 1 : 0;
    analyse();
    aiMoveState m = move(0);
    moveToUnexploredStars(g, m);
    EXPECT_EQ(dest(0), c.want) << c.name;
    EXPECT_EQ(s.Ships[0].AIMission, c.want == 0 ? 0 : 7) << c.name;
  }
}

TEST_F(FleetMoveTest, GatheringLeavesOutInterceptorsExceptAtTheStagingStar) {
  warship(0, 0, 0, 10, 1);
  warship(1, 0, 0, 10, 1).AIMission = 5;
  warship(2, 0, 0, 10, 1);
  analyse();
  s.Players[0].StagingStar = 3;
  EXPECT_EQ(gatherPlayerShipsAtStar(g, 0, 0).size(), 3u);
  s.Players[0].StagingStar = 0;
  EXPECT_EQ(gatherPlayerShipsAtStar(g, 0, 0).size(), 4u);
}

}  // namespace
}  // namespace starmantle::game
