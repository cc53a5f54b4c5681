#include "game/core/main_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace starmantle::game {
namespace {

// The cheat words and the game option keys are checked through the main
// screen's input in load_save_test.cpp (KeyBoxes).

TEST(MainKeys, SeeAllSwitchesAndMarksOnlyOnce) {
  State s;
  s.NumPlayers = 2;
  EXPECT_TRUE(toggleSeeAll(s));
  EXPECT_EQ(s.Players[0].Picks[27], 1);
  EXPECT_EQ(s.Players[0].CheatFlag, 1);
  s.Players[0].Cheated = 0;
  s.Players[0].CheatFlag = 0;
  EXPECT_FALSE(toggleSeeAll(s));
  EXPECT_EQ(s.Players[0].Picks[27], 0);
  EXPECT_EQ(s.Players[0].Cheated, 0);

  cheatResearch(s);
  EXPECT_EQ(s.Players[0].ResearchPoints, 9999);
  s.Players[0].BC = 5;
  cheatMoney(s);
  EXPECT_EQ(s.Players[0].BC, 1005);
  EXPECT_EQ(s.Players[0].CheatFlag, 3);
}

TEST(MainKeys, StepsThroughThePlayersStars) {
  State s;
  s.NumStars = 72;
  s.Stars[10].ColonyOwners = 1 << 2;
  s.Stars[40].ColonyOwners = 1 << 2 | 1;
  s.Stars[50].ColonyOwners = 1;
  struct Case {
    int current;
    bool backwards;
    int want;
  };
  const std::vector<Case> cases = {
      {0, true, 40},  {0, false, 10},  {10, false, 40}, {40, false, 10},
      {40, true, 10}, {-1, false, 10}, {-1, true, 40},  {10, true, 40},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cycleStarIcons(s, c.current, 2, c.backwards), c.want)
        << c.current << (c.backwards ? " back" : " forward");
  }
  EXPECT_EQ(cycleStarIcons(s, 0, 3, false), -1);
  EXPECT_EQ(cycleStarIcons(s, 0, 8, false), -1);
}

TEST(MainKeys, StepsThroughThePlayersStacks) {
  State s;
  for (int i = 0; i < 4; ++i) s.Ships[static_cast<std::size_t>(i)].Owner = i % 2 ? 1 : 0;
  s.Ships[2].Status = 3;  // player 0's second stack is not steerable
  const std::vector<std::int16_t> stacks = {0, 1, 2, 3};
  EXPECT_EQ(cycleStacks(s, stacks, 0, 0, false), 0);
  EXPECT_EQ(cycleStacks(s, stacks, 1, 1, false), 3);
  EXPECT_EQ(cycleStacks(s, stacks, 3, 1, false), 1);
  EXPECT_EQ(cycleStacks(s, stacks, 3, 1, true), 1);
  EXPECT_EQ(cycleStacks(s, stacks, -1, 0, false), -1);
  EXPECT_EQ(cycleStacks(s, stacks, 0, 2, false), -1);
  EXPECT_EQ(cycleStacks(s, {}, 0, 0, false), -1);
}

TEST(MainKeys, AnImpossibleShipEndsTheRun) {
  State s;
  s.Ships[7].Owner = 16;
  s.Ships[8].Owner = 15;
  EXPECT_EQ(shipOwner(s, 8), 15);
  for (int i : {7, -1, 500}) {
    try {
      shipOwner(s, i);
      ADD_FAILURE() << i;
    } catch (const Fatal& f) {
      EXPECT_EQ(std::string(f.what()), "Memory Corruption: ship " + std::to_string(i));
    }
  }
}

TEST(MainKeys, AutoSelectOrbits) {
  State s;
  s.NumStars = 2;
  s.PlayerNum = 1;
  for (auto& st : s.Stars) st.Planets.fill(-1), st.LastOrbit.fill(-1);
  // Star 0: orbit 0 an empire's colony, orbit 2 the player's, orbit 3 the
  // player's outpost: orbit 2 decides.
  s.Stars[0].Planets = {4, -1, 5, 6, -1};
  s.Planets[4].Colony = 0, s.Colonies[0].Owner = 0;
  s.Planets[5].Colony = 1, s.Colonies[1].Owner = 1;
  s.Planets[6].Colony = 2, s.Colonies[2].Owner = 1, s.Colonies[2].IsOutpost = 1;
  // Star 1: the player's colony first, another empire's last: -1.
  s.Stars[1].Planets = {7, 8, -1, -1, -1};
  s.Planets[7].Colony = 3, s.Colonies[3].Owner = 1;
  s.Planets[8].Colony = 4, s.Colonies[4].Owner = 2;
  s.Stars[1].LastOrbit[1] = 8;  // planet record 8 is not the player's: recomputed
  setAllColonyAutoSelectFlags(s);
  EXPECT_EQ(s.Stars[0].LastOrbit[1], 2);
  EXPECT_EQ(s.Stars[1].LastOrbit[1], -1);
  // Kept while planet record o's colony value equals the player number.
  s.Planets[2].Colony = 1;
  s.Stars[0].LastOrbit[1] = 2;
  s.Stars[0].Planets[2] = -1;
  setAllColonyAutoSelectFlags(s);
  EXPECT_EQ(s.Stars[0].LastOrbit[1], 2);
}

}  // namespace
}  // namespace starmantle::game
