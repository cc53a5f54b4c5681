#include "game/turn/turn_owner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "game/turn/colony_fixture_test.h"
#include "game/turn/turn_buildings.h"

namespace starmantle::game {
namespace {

class OwnerChange : public ColonyTest {
 protected:
  void SetUp() override {
    ColonyTest::SetUp();
    planet(300, 0, 3, 4).Climate = 9;  // room for 20
    planet(301, 0, 3, 4).Climate = 9;
    colony(0, 0, 300);
    colony(1, 0, 301);
    s.Players[0].HomePlanet = 300;
    s.Random.Set(77);
  }
  Colony& c() { return s.Colonies[0]; }
  // The colony's colonist words without their order, which the population
  // limits shuffle.
  std::vector<std::uint32_t> words() {
    std::vector<std::uint32_t> w;
    for (int i = 0; i < c().PopCount; ++i)
      w.push_back(c().Colonists[static_cast<std::size_t>(i)].Word);
    std::ranges::sort(w);
    return w;
  }
  static std::uint32_t word(int race, int allegiance, bool conquered) {
    save::Colonist w;
    w.SetRaceSlot(race), w.SetAllegiance(allegiance), w.SetConquered(conquered);
    w.SetJob(save::Colonist::Worker), w.SetInPlace(true);
    return w.Word;
  }
};

TEST_F(OwnerChange, ColonistsByTheFirstRuleThatFits) {
  struct Case {
    int race, allegiance;
    bool conquered, freeingPick;
    int wantAllegiance;
    bool wantConquered;
  };
  // Empire 1 takes empire 0's colony.
  const Case cases[] = {
      {1, 0, true, false, 1, false},   // the captor's own race is freed
      {0, 1, true, false, 1, false},   // already serving the captor: freed
      {0, 0, false, false, 0, true},   // the old owner's people are conquered
      {2, 2, false, false, 2, true},   // a third race keeps its allegiance
      {8, 0, false, false, 1, false},  // androids change sides, never conquered
      {9, 0, true, false, 1, true},    // the special class keeps its mark
      {0, 0, false, true, 1, false},   // pick 25 frees everyone at once
      {8, 0, true, true, 1, true},     // ...but androids are decided first
  };
  const State start = s;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "race " << k.race << " allegiance " << k.allegiance
                                    << " pick " << k.freeingPick);
    s = start;
    s.Players[1].Picks[25] = k.freeingPick ? 1 : 0;
    c().PopCount = 1;
    c().Colonists[0].Word = word(k.race, k.allegiance, k.conquered);
    changePopOwnership(g, 0, 1);
    ASSERT_EQ(c().PopCount, 1);
    EXPECT_EQ(c().Colonists[0].Allegiance(), k.wantAllegiance);
    EXPECT_EQ(c().Colonists[0].Conquered(), k.wantConquered);
    EXPECT_EQ(c().Colonists[0].Job(), save::Colonist::Worker);  // other bits kept
  }
}

TEST_F(OwnerChange, TakingWithoutAReport) {
  people(c(), 0, 5);
  for (int b : {1, 2, 9, 11, 22, 4}) c().Buildings[static_cast<std::size_t>(b)] = 1;
  c().Marines = 3, c().Armor = 2, c().ArmorProgress = 5, c().MarineProgress = 6;
  c().AutoBuild = 1, c().Production = 40, c().Assimilation = 9, c().Occupation = 1;
  c().TurnsOwned = 30, c().LastBuilt = 7;
  c().Queue = {4, 6, -1, -1, -1, -1, -1};
  people(s.Colonies[1], 0, 7);  // the larger colony becomes the new home
  s.Players[0].WarLosses2[1] = 3;
  s.Players[1].HomePlanet = -1;
  s.Players[1].CapturedColonists = 2;
  const std::uint32_t seed = s.Random.Get();

  changeColonyOwnership(g, 0, 1, nullptr);
  EXPECT_EQ(c().Owner, 1);
  EXPECT_EQ(s.Players[0].WarLosses2[1], 3 + 10 + 5);
  EXPECT_EQ(s.Players[1].CapturedColonists, 2 + 5);
  EXPECT_EQ(s.Players[0].HomePlanet, 301);
  EXPECT_EQ(s.Players[1].HomePlanet, 300);
  for (int b : {1, 2, 9, 11, 22}) EXPECT_EQ(c().Buildings[static_cast<std::size_t>(b)], 0) << b;
  EXPECT_EQ(c().Buildings[4], 1);
  EXPECT_EQ(c().Marines + c().Armor + c().ArmorProgress + c().MarineProgress, 0);
  EXPECT_EQ(c().AutoBuild, 0);
  EXPECT_EQ(c().Production, 0);
  EXPECT_EQ(c().Assimilation, 0);
  EXPECT_EQ(c().Occupation, 4);
  EXPECT_EQ(c().TurnsOwned, 0);
  EXPECT_EQ(c().LastBuilt, -40);
  EXPECT_EQ(c().Queue[0], -1);
  EXPECT_EQ(s.Stars[0].ColonyOwners & 0b11, 0b11);
  // The population limits' shuffle is the only draw: one per colonist.
  EXPECT_EQ(drawsFrom(seed), 5);
}

TEST_F(OwnerChange, AGovernmentWithoutLeisureSellsItsPleasures) {
  c().Buildings[20] = 1, c().Buildings[31] = 1;
  buildingCostIs(20, 101);
  buildingCostIs(31, 60);
  s.Players[1].Picks[0] = 7;  // halved: 3
  s.Players[1].BC = 10;
  changePopOwnership(g, 0, 1);
  EXPECT_EQ(c().Buildings[20], 0);
  EXPECT_EQ(c().Buildings[31], 0);
  EXPECT_EQ(s.Players[1].BC, 10 + 50 + 30);

  c().Owner = 0;
  c().Buildings[20] = 1;
  s.Players[1].Picks[0] = 5;  // halved: 2
  changePopOwnership(g, 0, 1);
  EXPECT_EQ(c().Buildings[20], 1);
}

TEST_F(OwnerChange, CaptureLearnsAtMostFourApplications) {
  // Every building whose application the captor may get, an old owner who
  // knows a hundred more, and 42 colonists' worth of tries.
  for (int b = 1; b <= 48; ++b) c().Buildings[static_cast<std::size_t>(b)] = 1;
  for (int app = 100; app < 200; ++app) s.Players[0].AppStatus[static_cast<std::size_t>(app)] = 3;
  const State start = s;
  int reachedFour = 0;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    s = start;
    people(c(), 0, 42);
    s.Random.Set(seed);
    captureReport r;
    r.apps.fill(-7);
    r.invaded = true;
    changeColonyOwnership(g, 0, 1, &r);
    ASSERT_GE(r.n, 0);
    ASSERT_LE(r.n, 4);
    reachedFour += r.n == 4;
    EXPECT_TRUE(r.captured);
    EXPECT_TRUE(r.invaded);
    EXPECT_EQ(r.planet, 300);
    std::set<int> learned;
    for (int k = 0; k < r.n; ++k) {
      const int app = r.apps[static_cast<std::size_t>(k)];
      EXPECT_EQ(s.Players[1].AppStatus[static_cast<std::size_t>(app)], 3) << app;
      learned.insert(app);
    }
    EXPECT_EQ(static_cast<int>(learned.size()), r.n) << "no application twice";
    for (int k = r.n; k < 4; ++k) EXPECT_EQ(r.apps[static_cast<std::size_t>(k)], -7);
  }
  EXPECT_GT(reachedFour, 0);
}

TEST_F(OwnerChange, AnOwnerWhoKnowsNothingYieldsNothing) {
  // No building, nothing known: each seed draws the shuffle, then one draw
  // per try until a success finds no candidate.
  const State start = s;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    s = start;
    people(c(), 0, 6);
    s.Random.Set(seed);
    captureReport r;
    changeColonyOwnership(g, 0, 1, &r);
    EXPECT_EQ(r.n, 0);
    EXPECT_TRUE(r.captured);
    const int draws = drawsFrom(seed);
    EXPECT_GE(draws, 6 + 1);
    EXPECT_LE(draws, 6 + 6);
  }
}

TEST_F(OwnerChange, OutOfRangeOwnerChangesNothing) {
  people(c(), 0, 2);
  const State before = s;
  changeColonyOwnership(g, 0, 8, nullptr);
  changePopOwnership(g, 0, -1);
  EXPECT_EQ(s.Colonies[0], before.Colonies[0]);
  EXPECT_EQ(count("out of range"), 2);
}

}  // namespace
}  // namespace starmantle::game
