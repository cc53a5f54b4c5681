#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/ai/fleets_fixture_test.h"
#include "game/turn/turn.h"
#include "game/turn/turn_msgs.h"

namespace starmantle::game {
namespace {

class MonsterTest : public FleetTest {
 protected:
  void SetUp() override {
    FleetTest::SetUp();
    // Free records for non-players from ship 20 on.
    for (int i = 20; i < 30; ++i) s.Ships[static_cast<std::size_t>(i)].Owner = 8;
    s.NumShips = 20;
  }
  Ship& monster(int i, int owner, int star) {
    Ship& sh = at(i, owner, star);
    sh.Design.FTLSpeed = 1;
    return sh;
  }
  int messages(int kind) const {
    int n = 0;
    for (const auto& m : s.Msgs) n += m[0] == kind ? 1 : 0;
    return n;
  }
};

TEST_F(MonsterTest, OnlyTheSecondEelAtAStarMoves) {
  monster(3, 13, 0);
  monster(4, 13, 0);
  const std::uint32_t seed = s.Random.Get();
  moveNPCs(g);
  EXPECT_EQ(dest(4), 0) << "the first handled stays";
  EXPECT_EQ(dest(3), 1) << "empire 1's colony is the only choice";
  EXPECT_EQ(drawsSince(seed), 1) << "one candidate, one draw";
  EXPECT_EQ(s.Ships[3].Design.BuildDate, 1);
  EXPECT_EQ(s.Ships[4].Design.BuildDate, 1);
}

// A monster at star 2 (3000, 0); empire 1's colonies at the stars 3 + k,
// k parsecs east, and one of empire 0, which has racial pick 26, one
// parsec west at star 19. Only the first seven eligible candidates in sort
// order can be drawn, one draw each; parsecs 15 and above never count.
TEST_F(MonsterTest, OnlyTheFirstSevenCandidatesAreDrawn) {
  const struct {
    std::vector<int> parsecs;  // of empire 1's colonies
    int draws;
    std::set<int> drawable;
  } cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 7, {4, 5, 6, 7, 8, 9, 10}},
      {{9, 8, 7, 6, 5, 4, 3, 2, 1}, 7, {4, 5, 6, 7, 8, 9, 10}},
      {{8, 9, 10, 11, 12, 13}, 7, {11, 12, 13, 14, 15, 16, 19}},
      {{2, 3, 15}, 3, {5, 6, 19}},
  };
  s.Players[0].Picks[26] = 1;
  for (const auto& c : cases) {
    s.NumColonies = 2;
    s.NumStars = 4;
    for (int i = 4; i < 20; ++i) s.Stars[static_cast<std::size_t>(i)] = Star{};
    star(19, 3000 - 30, 0);
    colonyAt(2, 0, 19, 0);
    int col = 3;
    for (const int k : c.parsecs) {
      star(3 + k, 3000 + 30 * k, 0);
      colonyAt(col++, 1, 3 + k, 0);
    }
    monster(3, 9, 2);
    std::set<int> drawn;
    for (std::uint32_t seed = 1; seed <= 100; ++seed) {
      s.Random.Set(seed);
      drawn.insert(npcDest(g, 3, {}));
      ASSERT_EQ(drawsSince(seed), c.draws);
    }
    EXPECT_EQ(drawn, c.drawable) << c.parsecs.size() << " colonies";
  }
}

TEST_F(MonsterTest, AGuardianNeverMovesAndALostMonsterLeaves) {
  monster(3, 9, 0).Design.FTLSpeed = 0;
  monster(4, 10, 2);  // far from every colony
  allocateMsgSlots(g);
  moveNPCs(g);
  EXPECT_EQ(dest(3), 0);
  EXPECT_EQ(s.Ships[4].Status, 5);
  EXPECT_EQ(messages(19), 2) << "one for each empire";
}

TEST_F(MonsterTest, EelsBreedEveryThirtyTurns) {
  monster(3, 13, 0).Design.BuildDate = 29;
  allocateMsgSlots(g);
  moveNPCs(g);
  EXPECT_EQ(s.Ships[3].Design.BuildDate, 0);
  EXPECT_EQ(s.Ships[20].Owner, 13);
  EXPECT_EQ(s.Ships[20].Location, 0);
  EXPECT_EQ(s.Ships[20].Design.BuildDate, 0);
  EXPECT_EQ(messages(18), 2);
  EXPECT_FALSE(g.stale.empty()) << "the messages' unset bytes are left out of the hash";

  // With four eels a search that finds a star counts them and spawns none.
  // (At star 3 the first stays and the others move on.)
  for (int i = 5; i < 8; ++i) monster(i, 13, 3);
  s.Ships[3].Design.BuildDate = 29;
  s.Ships[20].Status = 5;
  moveNPCs(g);
  EXPECT_EQ(s.Ships[21].Owner, 8) << "no new eel";
}

}  // namespace
}  // namespace starmantle::game
