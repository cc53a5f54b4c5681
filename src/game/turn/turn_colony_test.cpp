#include "game/turn/turn_colony.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/colony_fixture_test.h"
#include "game/turn/services.h"
#include "game/turn/turn_colonize.h"
#include "game/turn/turn_msgs.h"
#include "save/settler.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

class ColonyPhase : public ColonyTest {
 protected:
  void SetUp() override {
    ColonyTest::SetUp();
    planet(300, 0, 3, 4);
    colony(0, 0, 300);
    s.Random.Set(99);
  }
  Colony& c() { return s.Colonies[0]; }
  std::array<int, 10> slots() {
    std::array<int, 10> n{};
    for (int i = 0; i < c().PopCount; ++i)
      ++n[static_cast<std::size_t>(c().Colonists[static_cast<std::size_t>(i)].RaceSlot())];
    return n;
  }
};

TEST_F(ColonyPhase, AnomalyAtTheStarSkipsEverything) {
  people(c(), 0, 2);
  c().PopGrowth[0] = 2000;
  c().TurnsOwned = 7, c().Occupation = 4;
  event(25, 0);
  const std::uint32_t seed = s.Random.Get();
  applyColonyChanges(g, 0);
  EXPECT_EQ(c().TurnsOwned, 7);
  EXPECT_EQ(c().Occupation, 4);
  EXPECT_EQ(c().PopCount, 2);
  EXPECT_EQ(drawsFrom(seed), 0);

  s.EventData[25][1] = 3;
  applyColonyChanges(g, 0);
  EXPECT_EQ(c().TurnsOwned, 8);
  EXPECT_EQ(c().Occupation, 3);
}

TEST_F(ColonyPhase, Starvation) {
  // The owner's race keeps one colonist whatever its growth; another race
  // starves out, and the owner hears of the shortfalls.
  people(c(), 0, 2, 0);
  people(c(), 1, 1, 1);
  c().PopGrowth[0] = -5000, c().PopGrowth[1] = -500;
  c().PopFraction[1] = 100;
  c().Upkeep[0] = 9, c().Output[0] = 4, c().FoodImport = 1;
  c().Upkeep[1] = 2, c().Output[1] = 5;
  applyColonyPopGrowth(g, 0);
  EXPECT_EQ(c().PopCount, 1);
  EXPECT_EQ(slots()[0], 1);
  EXPECT_EQ(c().PopFraction[0], 0);
  EXPECT_EQ(c().PopFraction[1], 600);
  MsgRecord starved = colonyMsg(300, 4);
  starved[4] = 4;  // food short by 9 - 4 - 1; no industry shortfall: 0
  EXPECT_EQ(msgs(0), std::vector{starved});

  // Without the owner's race the most numerous empire race is kept, the
  // highest on ties.
  SetUp();
  people(c(), 1, 1);
  people(c(), 2, 1);
  c().PopGrowth[1] = c().PopGrowth[2] = -3000;
  applyColonyPopGrowth(g, 0);
  EXPECT_EQ(c().PopCount, 1);
  EXPECT_EQ(c().Colonists[0].RaceSlot(), 2);
}

TEST_F(ColonyPhase, WorkersDieBeforeFarmers) {
  people(c(), 0, 3, 0);  // farmers
  people(c(), 0, 1, 2);  // a scientist
  people(c(), 1, 1);     // keeps the owner's race from being the last
  c().PopGrowth[0] = -1000;
  applyColonyPopGrowth(g, 0);
  int scientists = 0;
  for (int i = 0; i < c().PopCount; ++i)
    scientists += c().Colonists[static_cast<std::size_t>(i)].Job() == 2;
  EXPECT_EQ(c().PopCount, 4);
  EXPECT_EQ(scientists, 0);
}

TEST_F(ColonyPhase, BirthsUpToTheLimit) {
  people(c(), 0, 1);
  s.Players[0].AppStatus[3] = 3;  // room for five more
  const int limit = colonyRacePopLimit(g, c(), 0);
  ASSERT_GT(limit, 3);
  c().PopGrowth[0] = 2500;
  c().PopFraction[0] = 600;
  const std::uint32_t seed = s.Random.Get();
  applyColonyPopGrowth(g, 0);
  EXPECT_EQ(c().PopCount, 4);
  EXPECT_EQ(c().PopFraction[0], 100);
  // Born in place, serving the owner: job 128 + slot + owner 16 + 512.
  EXPECT_EQ(c().Colonists[3].Word & ~0x180u, 512u);
  // The other two empire races are shuffled behind the owner's (two
  // draws), and each of the three jobs is chosen by weight (nothing else
  // decides it here): one draw each.
  EXPECT_EQ(drawsFrom(seed), 5);

  // Exactly a thousand is one more colonist.
  SetUp();
  s.Players[0].AppStatus[3] = 3;
  people(c(), 0, 1);
  c().PopGrowth[0] = 400;
  c().PopFraction[0] = 600;
  applyColonyPopGrowth(g, 0);
  EXPECT_EQ(c().PopCount, 2);
  EXPECT_EQ(c().PopFraction[0], 0);

  // At the limit the growth waits at 999.
  SetUp();
  s.Players[0].AppStatus[3] = 3;
  people(c(), 0, limit);
  c().PopGrowth[0] = 5000;
  applyColonyPopGrowth(g, 0);
  EXPECT_EQ(c().PopCount, limit);
  EXPECT_EQ(c().PopFraction[0], 999);
}

TEST_F(ColonyPhase, NewColonistsJob) {
  struct Case {
    const char* name;
    int foodPerFarmer, demand, food, industry, upkeep;
    int f17, f18;
    int surplus;
    int want;
  };
  const std::vector<Case> cases = {
      {"hungry", 2, 10, 4, 0, 0, 0, 0, 0, 0},
      {"balanced food without the farmer pick", 2, 8, 4, 0, 0, 0, 0, 5, 0},
      {"balanced food with it: industry short", 2, 8, 4, 1, 3, 0, 1, 5, 1},
      {"fed, the empire short of food", 2, 4, 4, 5, 3, 0, 0, -1, 0},
      {"fed, industry short", 2, 4, 4, 1, 3, 0, 0, 5, 1},
      {"no farming", 0, 10, 0, 1, 3, 0, 0, -1, 1},
      {"nothing decides: the only workers' job", 2, 4, 4, 5, 3, 0, 0, 5, 1},
  };
  for (const auto& t : cases) {
    SetUp();
    people(c(), 0, 2, 1);
    c().FoodPerFarmer = static_cast<std::uint8_t>(t.foodPerFarmer);
    c().FoodDemand = {static_cast<std::uint8_t>(t.demand), 0, 0, 0};
    c().Output[0] = static_cast<std::int16_t>(t.food),
    c().Output[1] = static_cast<std::int16_t>(t.industry);
    c().Upkeep[1] = static_cast<std::uint8_t>(t.upkeep);
    s.Players[0].Picks[17] = static_cast<std::int8_t>(t.f17),
    s.Players[0].Picks[18] = static_cast<std::int8_t>(t.f18);
    s.Players[0].FoodSurplus = static_cast<std::int16_t>(t.surplus);
    EXPECT_EQ(newPopJob(g, 0, 0, c().PopCount, s.Players[0]), t.want) << t.name;
  }
}

TEST_F(ColonyPhase, DrivingOut) {
  c().Occupation = 0;
  people(c(), 1, 1, 1, 1);  // conquered, of empire 1's race
  const std::uint32_t seed = s.Random.Get();
  c().PopGrowth[1] = 3000;
  applyColonyPopGrowth(g, 0);
  EXPECT_EQ(c().PopCount, 0);
  EXPECT_EQ(c().Occupation, 4);
  EXPECT_EQ(msgs(0), std::vector{[] {
              MsgRecord m = colonyMsg(300, 2);
              m[4] = 1;
              return m;
            }()});
  EXPECT_EQ(drawsFrom(seed), 1);  // nobody left: no births, no shuffle

  // Among several, one leaves a turn; the policy holds.
  SetUp();
  c().Occupation = 0;
  people(c(), 0, 2);
  people(c(), 9, 1);
  people(c(), 2, 2, 1, 2);
  applyColonyPopGrowth(g, 0);
  EXPECT_EQ(c().PopCount, 4);
  EXPECT_EQ(c().Occupation, 0);
  EXPECT_EQ(slots()[0], 2);
  EXPECT_TRUE(msgs(0).empty());
}

TEST_F(ColonyPhase, Assimilation) {
  struct Case {
    const char* name;
    int stored, government, conquered;
    int wantStored, wantConquered, wantMsgs, wantOccupation;
  };
  // The fake table gives governments 0..7 the points below.
  const std::array<std::uint8_t, 8> points = {239, 240, 30, 40, 50, 60, 70, 80};
  const std::vector<Case> cases = {
      {"239 points: stored", 0, 0, 1, 239, 1, 0, 3},
      {"480 points, one conquered", 240, 1, 1, 0, 0, 1, 4},
      {"two conquered, one assimilated", 200, 1, 2, 200, 1, 0, 3},
  };
  for (const auto& t : cases) {
    SetUp();
    auto table = g.exe->bytes(0xDD4F5, 8);
    std::copy(points.begin(), points.end(), table.begin());
    c().Occupation = 3;
    c().Assimilation = static_cast<std::uint8_t>(t.stored);
    s.Players[0].Picks[0] = static_cast<std::int8_t>(t.government);
    s.Players[1].Picks[0] = 2;
    people(c(), 0, 1);
    people(c(), 1, t.conquered, 1, t.conquered, 1);
    // A colonist serving empire 2, whose government (pick 0 of 0) lets its
    // people go over to the owner; empire 1's (pick 2) keeps its own.
    s.Players[2].Picks[0] = 0;
    people(c(), 2, 1, 1, 0, 2);
    applyAssimilation(g, 0);
    int conquered = 0;
    for (int i = 0; i < c().PopCount; ++i) {
      const save::Colonist w = c().Colonists[static_cast<std::size_t>(i)];
      conquered += w.Conquered();
      if (w.RaceSlot() == 2) EXPECT_EQ(w.Allegiance(), 0) << t.name;
      if (w.Conquered()) EXPECT_EQ(w.Allegiance(), 1) << t.name;
    }
    EXPECT_EQ(c().Assimilation, t.wantStored) << t.name;
    EXPECT_EQ(conquered, t.wantConquered) << t.name;
    EXPECT_EQ(static_cast<int>(msgs(0).size()), t.wantMsgs) << t.name;
    if (t.wantMsgs == 1) {
      MsgRecord m = colonyMsg(300, 3);
      m[4] = 1;  // the race of the last one assimilated
      EXPECT_EQ(msgs(0)[0], m) << t.name;
    }
    EXPECT_EQ(c().Occupation, t.wantOccupation) << t.name;
  }
  EXPECT_EQ(msgs(0).size(), 0u);
  // One allegiance throughout and no one conquered: all the colonists of
  // an empire whose government lets them go go over to the owner, the
  // others stay, and the points pass with no one to assimilate.
  for (const int government : {0, 2}) {
    SetUp();
    auto table = g.exe->bytes(0xDD4F5, 8);
    std::copy(points.begin(), points.end(), table.begin());
    c().Occupation = 3;
    c().Assimilation = 100;
    s.Players[0].Picks[0] = 1;  // 240 points
    s.Players[2].Picks[0] = static_cast<std::int8_t>(government);
    people(c(), 2, 3, 1, 0, 2);
    applyAssimilation(g, 0);
    for (int i = 0; i < c().PopCount; ++i)
      EXPECT_EQ(c().Colonists[static_cast<std::size_t>(i)].Allegiance(), government == 0 ? 0 : 2)
          << government << " " << i;
    EXPECT_EQ(c().Assimilation, 100) << government;
    EXPECT_EQ(c().Occupation, 3) << government;
  }
}

TEST_F(ColonyPhase, GroundTroops) {
  // Planet size 4: the fake table's 20, so 10 marines and 5 tanks at most.
  EXPECT_EQ(colonyInfantryLimit(g, c()), 10);
  EXPECT_EQ(colonyTankLimit(g, c()), 5);
  s.Players[0].Picks[30] = 1;
  EXPECT_EQ(colonyInfantryLimit(g, c()), 20);
  EXPECT_EQ(colonyTankLimit(g, c()), 10);
  s.Players[0].Picks[30] = 0;

  people(c(), 0, 6);
  c().Buildings[22] = 1, c().Buildings[2] = 1;
  c().Marines = 0, c().Armor = 12;
  for (int turn = 1; turn <= 10; ++turn) produceGroundMilitary(g, c());
  EXPECT_EQ(c().Marines, 2);  // below 6 / 2: one every fifth turn
  EXPECT_EQ(c().Armor, 5);    // above the tank limit: one a turn, down to it
  c().Marines = 14;
  produceGroundMilitary(g, c());
  EXPECT_EQ(c().Marines, 13);
}

TEST_F(ColonyPhase, GhostColony) {
  // Buildings decay a tenth a turn; the colony goes when none is left and
  // no colonist is on its way.
  c().Buildings[5] = c().Buildings[30] = 1;
  int turns = 0;
  while (c().Owner == 0 && turns < 500) {
    ghostColonyStuff(g, 0);
    ++turns;
  }
  EXPECT_EQ(c().Owner, -1);
  EXPECT_EQ(s.Planets[300].Colony, -1);
  EXPECT_GT(turns, 1);
  EXPECT_EQ(msgs(0).back()[0], 7);
  EXPECT_EQ(msgs(0).back()[4], 3);

  // One draw 1..10 per building standing.
  SetUp();
  c().Buildings[5] = c().Buildings[30] = c().Buildings[40] = 1;
  const std::uint32_t seed = s.Random.Get();
  ghostColonyStuff(g, 0);
  EXPECT_EQ(drawsFrom(seed), 3);

  // A colonist on its way to the planet keeps the colony.
  SetUp();
  s.Players[2].SettlersCount = 1;
  s.Planets[44] = s.Planets[300];
  colony(0, 0, 44);
  save::Settler w{};
  w.SetPlanet(44);
  s.Players[2].Settlers[0] = w.Word;
  ghostColonyStuff(g, 0);
  EXPECT_EQ(c().Owner, 0);
}

TEST_F(ColonyPhase, LosingAColony) {
  planet(301, 0);
  colony(1, 1, 301);
  s.Stars[0].ColonyOwners = 3;
  s.Stars[0].Officer[0] = 6;
  s.Leaders[6].Type = 1, s.Leaders[6].Owner = 0, s.Leaders[6].Location = 0;
  s.Players[0].HomePlanet = 300;
  event(16, 0), event(25, 0), event(2, 1);
  c().Queue = {-103, -10, 5, -1, -1, -1, -1};
  ship(3, 0, 0, 0).Status = 6;
  destroyColony(g, 0, 9);
  EXPECT_EQ(s.Leaders[6].Status, -2);
  EXPECT_EQ(s.Stars[0].Officer[0], -1);
  EXPECT_EQ(s.EventData[16][1], 3);
  EXPECT_EQ(s.EventData[16][0], 255);
  EXPECT_EQ(s.EventData[25][1], 2);  // two empires still at the star
  EXPECT_EQ(s.EventData[2][1], 2);   // aimed at the other colony
  EXPECT_EQ(s.Ships[3].Status, 5);
  EXPECT_EQ(s.Players[0].HomePlanet, -1);
  EXPECT_EQ(c().Owner, -1);
  EXPECT_EQ(c().Planet, -1);
  EXPECT_EQ(s.Planets[300].Colony, -1);
  EXPECT_EQ(s.Stars[0].ColonyOwners, 2);
  // Kind 7: planet, reason, the leader who died, the outpost flag.
  EXPECT_EQ(msgs(0), std::vector{record({7, 0, 44, 1, 9, 0, 6, 0, 0})});

  // Reason -1 sends nothing; a travelling leader goes back to the pool.
  SetUp();
  s.Stars[0].Officer[0] = 6;
  s.Leaders[6].Type = 1, s.Leaders[6].Owner = 0, s.Leaders[6].Location = 0;
  s.Leaders[6].Status = 1, s.Leaders[6].ETA = 2;
  destroyColony(g, 0, -1);
  EXPECT_EQ(s.Leaders[6].Status, 0);
  EXPECT_EQ(s.Stars[0].Officer[0], -1);
  EXPECT_TRUE(msgs(0).empty());
  EXPECT_EQ(c().Owner, -1);
}

TEST_F(ColonyPhase, TwoRunsGiveTheSameState) {
  c().Occupation = 0;
  people(c(), 0, 5, 0);
  people(c(), 1, 3, 1, 3);
  people(c(), 9, 1);
  c().PopGrowth = {900, 1200, 0, 0, 0, 0, 0, 0, 0, -200};
  c().Buildings[22] = 1;
  const State start = s;
  applyAllColonyChanges(g);
  const State once = s;
  s = start;
  applyAllColonyChanges(g);
  EXPECT_EQ(encodeSave(once, 0, 0, g.settings), encodeSave(s, 0, 0, g.settings));
  EXPECT_NE(once.Random.Get(), start.Random.Get());
}

}  // namespace
}  // namespace starmantle::game

namespace starmantle::game {
namespace {

// The fakegame's SAVE1.GAM continued for a few turns of the colony phase
// and the colonisation slots, twice from the same loaded game: the same
// saved bytes and the same random state; a classic read that the fake
// executable lacked would end the run.
TEST(ColonyPhaseOnASave, TwoRunsAgree) {
  std::vector<std::string> lines;
  base::setLogWriter([&](std::string_view line) { lines.emplace_back(line); });
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  State& s = *g.state;
  const State loaded = s;
  auto run = [&] {
    s = loaded;
    for (int turn = 0; turn < 6; ++turn) {
      for (int p = 0; p < s.NumPlayers; ++p) doPlayerColonyCalculations(g, p);
      applyAllColonyChanges(g);
      allocateNewColonySlots(g);
      ++s.Stardate;
    }
    return std::pair{encodeSave(s, 0, 0, g.settings), s.Random.Get()};
  };
  const auto first = run();
  const auto second = run();
  base::setLogWriter(nullptr);
  EXPECT_EQ(first.first, second.first);
  EXPECT_EQ(first.second, second.second);
  EXPECT_NE(first.second, loaded.Random.Get());
  // No index of the save fell outside its table.
  for (const auto& l : lines) EXPECT_EQ(l.find("outside"), std::string::npos) << l;
}

}  // namespace
}  // namespace starmantle::game
