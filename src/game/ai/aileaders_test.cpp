#include <gtest/gtest.h>

#include "game/ai/economy_fixture_test.h"
#include "game/ai/services.h"
#include "game/turn/empire_economy.h"

namespace starmantle::game {
namespace {

// Empire 1 (a computer) with its home colony at star 0 and a colony at
// star 1.
class LeadersTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    colony(0, 1, 2);
    colony(1, 1, 6);
    s.Players[1].HomePlanet = s.Colonies[0].Planet;
    figures();
  }
  save::Leader& L(int i) { return s.Leaders[static_cast<std::size_t>(i)]; }
  // An unowned leader of the type that a computer empire wants.
  save::Leader& wanted(int i, int type) {
    save::Leader& l = leader(i, type, -1, -1, -1);
    l.CommonSkills = 1u << 8;
    return l;
  }
};

TEST_F(LeadersTest, HiringAtCostPlus50Or51) {
  const struct {
    int extra;
    bool wants;
    int status;
    bool paid;
  } cases[] = {{50, true, 4, false}, {51, true, 0, true}, {51, false, 4, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.extra);
    save::Leader& l = wanted(3, 0);
    if (!k.wants) l.CommonSkills = 0;
    s.Players[1].OfficerForHire = 3;
    const int cost = officerCost(g, 1, 3);
    s.Players[1].BC = cost + k.extra;
    s.Players[1].Objective = 2;
    doAILeaders(g);
    EXPECT_EQ(L(3).Owner, 1);
    EXPECT_EQ(s.Players[1].OfficerForHire, -1);
    EXPECT_EQ(s.Players[1].BC, k.paid ? k.extra : cost + k.extra);
    EXPECT_EQ(L(3).Status, k.status) << "a captain without a warship stays in the pool";
  }
}

// With four leaders of its kind, a fifth comes only by releasing the
// offered one that has waited longest.
TEST_F(LeadersTest, FourLeaderRule) {
  for (int i = 10; i < 14; ++i) leader(i, 1, 1, -1, 0);
  leader(3, 1, -1, -1, -1);
  setOfficerToPlayer(g, 3, 1, false);
  EXPECT_EQ(L(3).Owner, -1) << "nobody to release: nothing changes";
  leader(11, 1, 1, -1, 4, 3);
  leader(12, 1, 1, -1, 4, 5);
  leader(13, 1, 1, -1, 4, 5);
  setOfficerToPlayer(g, 3, 1, false);
  EXPECT_EQ(L(3).Owner, 1);
  EXPECT_EQ(L(3).Status, 4);
  EXPECT_EQ(L(12).Owner, -1) << "the first of the longest waiting";
  EXPECT_EQ(L(13).Owner, 1);
  EXPECT_EQ(L(11).Owner, 1);
}

// Posts in the end of turn: a colony leader goes where its skill yields
// most, at no cost of time at the home star from the pool; a captain
// takes the best warship, moving within its point at no cost of time.
TEST_F(LeadersTest, PostsAndTheirETAs) {
  save::Leader& governor = leader(20, 1, 1, -1, 0);
  governor.SpecialSkills = 0x30;  // counts colonists
  assignUnassignedLeaders(g, 1);
  EXPECT_EQ(governor.Location, 1) << "six colonists at star 1";
  EXPECT_EQ(governor.Status, 1);
  EXPECT_EQ(governor.ETA, 5);
  EXPECT_EQ(s.Stars[1].Officer[1], 20);

  save::Leader& home = leader(21, 1, 1, -1, 0);
  home.SpecialSkills = 0x30;
  assignUnassignedLeaders(g, 1);
  EXPECT_EQ(home.Location, 0) << "star 1 has its leader";
  EXPECT_EQ(home.ETA, 0);

  save::Ship& small = at(0, 1, 0);
  small.Design.Type = 0;
  save::Ship& big = at(1, 1, 0);
  big.Design.Type = 0, big.Design.Size = 2, big.Experience = 10;
  save::Leader& captain = leader(22, 0, 1, -1, 0);
  small.Officer = -1, big.Officer = -1;
  assignFleetOfficer(g, 1, 22);
  EXPECT_EQ(captain.Location, 1);
  EXPECT_EQ(captain.ETA, 5) << "from the pool away from any ship";
  // A better ship at the same point draws the captain over at once.
  save::Ship& better = at(2, 1, 0);
  better.Design.Type = 0, better.Design.Size = 3, better.Experience = 20;
  assignUnassignedLeaders(g, 1);
  EXPECT_EQ(captain.Location, 2);
  EXPECT_EQ(captain.ETA, 0);
  EXPECT_EQ(big.Officer, -1);
  EXPECT_EQ(better.Officer, 22);
}

// Colony leaders posted in one step: the first takes the star where its
// skill yields most, the next one of the stars still without a leader.
TEST_F(LeadersTest, GovernorsOfOneStepTakeDistinctStars) {
  leader(20, 1, 1, -1, 0).SpecialSkills = 0x30;  // counts colonists
  leader(21, 1, 1, -1, 0).SpecialSkills = 0x30;
  assignUnassignedLeaders(g, 1);
  EXPECT_EQ(L(21).Location, 1) << "six colonists at star 1";
  EXPECT_EQ(L(20).Location, 0);
  EXPECT_EQ(s.Stars[1].Officer[1], 21);
  EXPECT_EQ(s.Stars[0].Officer[1], 20);
}

// Captains posted in one step: each takes a warship of its empire that no
// captain holds yet, the best first (leaders from the last).
TEST_F(LeadersTest, CaptainsOfOneStepTakeDistinctShips) {
  const auto warship = [&](int i, int owner, int size, int experience, int status = 0) -> save::Ship& {
    save::Ship& sh = at(i, owner, 0, status);
    sh.Design.Type = 0, sh.Design.Size = static_cast<std::uint8_t>(size);
    sh.Experience = static_cast<std::int16_t>(experience);
    sh.Officer = -1;
    return sh;
  };
  save::Ship& small = warship(0, 1, 0, 0);
  save::Ship& big = warship(1, 1, 2, 10);
  warship(2, 1, 5, 50).Design.Type = 1;   // a colony ship
  warship(3, 2, 5, 50);                   // another empire's
  warship(4, 1, 5, 50, 3);                // in no stack
  leader(22, 0, 1, -1, 0);
  leader(23, 0, 1, -1, 0);
  assignUnassignedLeaders(g, 1);
  EXPECT_EQ(L(23).Location, 1);
  EXPECT_EQ(L(22).Location, 0);
  EXPECT_EQ(big.Officer, 23);
  EXPECT_EQ(small.Officer, 22);
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(s.Ships[static_cast<std::size_t>(i)].Officer, -1) << i;
}

// A marooned hero found by a computer empire joins its pool with its
// gifts; with four of its kind it is released.
TEST_F(LeadersTest, MaroonedHero) {
  star(3, 200, 0).Special = 81;
  save::Leader& hero = leader(30, 0, -1, 3, 5);
  hero.Techs = {12, 0, 0};
  s.Players[1].FieldStatus[12] = 2;
  doAILeaders(g);
  EXPECT_EQ(hero.Owner, 1);
  EXPECT_EQ(s.Players[1].AppStatus[12], 3);
  EXPECT_EQ(s.Stars[3].Special, 81) << "the star keeps its special";

  for (int i = 40; i < 44; ++i) leader(i, 0, 1, -1, i == 40 ? 3 : 0);
  save::Leader& second = leader(31, 0, -1, 3, 5);
  int out = -2;
  EXPECT_FALSE(maroonedHeroAtStarCanJoin(g, 3, out, 1));
  EXPECT_EQ(out, 31);
  EXPECT_EQ(second.Owner, -1);
  EXPECT_NE(second.Status, 5);
}

}  // namespace
}  // namespace starmantle::game
