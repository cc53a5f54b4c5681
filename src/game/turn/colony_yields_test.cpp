#include "game/turn/colony_yields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "game/core/game.h"
#include "game/galaxy/rules_fixture_test.h"
#include "game/turn/rules_common.h"
#include "random/source.h"
#include "testkit/game/busy_galaxy.h"

namespace starmantle::game {
namespace {

// Colony 0 of empire 0 (a human, government 2) on planet 0 at star 0:
// minerals 2 (3 industry per worker), 2 halves of food per farmer.
class YieldsTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    star(0, 100, 100);
    s.PlanetCount = 1;
    s.Planets[0].Colony = 0;
    s.Planets[0].Size = 2;
    s.Planets[0].Gravity = 1;
    s.Planets[0].Climate = 5;
    s.Planets[0].Minerals = 2;
    s.Planets[0].FoodPerFarmer = 1;
    s.NumColonies = 1;
    c().Owner = 0;
    c().Planet = 0;
    c().Queue.fill(-1);
    s.Players[0].Objective = 100;
    s.Players[0].Picks[0] = 2;
    s.Players[0].HomePlanet = -1;
    s.Players[1].Objective = 100;
  }
  save::Colony& c() { return s.Colonies[0]; }
  // A colonist of race slot at work in job.
  save::Colonist& add(int slot, int job, bool conquered = false) {
    save::Colonist& w = c().Colonists[c().PopCount++];
    w.SetRaceSlot(slot);
    w.SetJob(job);
    w.SetInPlace(true);
    w.SetConquered(conquered);
    return w;
  }
};

TEST_F(YieldsTest, WithoutColonistsNothingIsMadeOrOwed) {
  c().Buildings[29] = c().Buildings[35] = 1;
  c().Output = {5, 5, 5, 5};
  preImportComputing(g, 0);
  EXPECT_EQ(c().Output, (std::array<std::int16_t, 4>{}));
  EXPECT_EQ(c().Upkeep[3], 0);
  EXPECT_EQ(c().BCDeficit, 0);
}

TEST_F(YieldsTest, TheStarEventStopsEverything) {
  add(0, kFarmer);
  add(0, kWorker);
  add(0, kScientist);
  c().Buildings[29] = 1;
  preImportComputing(g, 0);
  ASSERT_GT(c().Output[1], 0);
  ASSERT_GT(c().Upkeep[0], 0);
  const auto demand = c().FoodDemand;
  s.EventData[25][1] = 4;
  s.EventData[25][3] = 0;  // star 0
  preImportComputing(g, 0);
  EXPECT_EQ(c().Output, (std::array<std::int16_t, 4>{}));
  EXPECT_EQ(c().Upkeep, (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(c().FoodDemand, demand);
  // Aimed elsewhere it changes nothing.
  s.EventData[25][3] = 1;
  preImportComputing(g, 0);
  EXPECT_GT(c().Output[1], 0);
}

// The buildings' upkeep counts each building the colony has, whatever its
// flag holds and wherever it lies among the flags.
TEST_F(YieldsTest, BuildingsUpkeepCountsEveryBuildingItHas) {
  add(0, kWorker);
  auto upkeepOf = [&](int b) {
    return static_cast<std::int16_t>(g.exe->u16(0x17EB43 + static_cast<std::uint32_t>(19 * b + 6)));
  };
  struct Case {
    std::vector<int> buildings;
    std::uint8_t flag;
  };
  std::vector<int> all(49);
  for (int b = 0; b < 49; ++b) all[static_cast<std::size_t>(b)] = b;
  const Case cases[] = {{{0}, 1},    {{7}, 128},         {{8}, 255},          {{48}, 1},
                        {{7, 8}, 2}, {{0, 47, 48}, 128}, {{15, 16, 40}, 127}, {all, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.buildings.size() << " buildings from "
                                    << k.buildings.front() << ", flag " << int{k.flag});
    c().Buildings.fill(0);
    std::int64_t U = 0;
    for (const int b : k.buildings) {
      c().Buildings[static_cast<std::size_t>(b)] = k.flag;
      U += upkeepOf(b);
    }
    c().ReplicatedFood = 0;
    colonyBCMaintenance(g, 0);
    const int p = g.exe->u8(0xDD4BA + c().Climate);
    EXPECT_EQ(c().Upkeep[3], static_cast<std::uint8_t>((U * (p + 100) * 100 + 5000) / 10000));
  }
}

TEST_F(YieldsTest, FoodPerFarmer) {
  s.Planets[0].FoodPerFarmer = 0;
  c().Buildings[46] = 1;  // weather controller: only on top of a yield
  EXPECT_EQ(colonyFood2PerFarmerB(s, 0, 0, nullptr), 0);
  s.Players[0].AppStatus[29] = 3;
  productionBreakdown b;
  EXPECT_EQ(colonyFood2PerFarmerB(s, 0, 0, &b), 6);
  EXPECT_EQ(b.app[29], 2);
  EXPECT_EQ(b.building[46], 4);
  EXPECT_EQ(colonyFood2PerFarmerB(s, 0, 1, nullptr), 0) << "player 1 lacks the application";
  colonyEnvironmentalStuff(s, 0);
  EXPECT_EQ(c().CanFarm, 255);
}

TEST_F(YieldsTest, EveryColonistMakesAtLeastOneUnit) {
  s.Players[0].Picks[3] = -5;  // 3 - 5 per worker
  s.Players[0].Picks[2] = -4;  // 2 - 4 halves per farmer
  add(0, kWorker);
  add(0, kFarmer);
  preImportComputing(g, 0);
  EXPECT_EQ(colonyPopBaseProd(g, 0, c().Colonists[0].Word, kWorker, nullptr), 1);
  EXPECT_EQ(colonyPopBaseProd(g, 0, c().Colonists[1].Word, kFarmer, nullptr), 1);
  s.Planets[0].FoodPerFarmer = 0;
  preImportComputing(g, 0);
  EXPECT_EQ(colonyPopBaseProd(g, 0, c().Colonists[1].Word, kFarmer, nullptr), 0);
}

TEST_F(YieldsTest, JobOutputAndRounding) {
  c().Buildings[9] = 1;  // a capitol: morale 0
  add(0, kScientist);
  preImportComputing(g, 0);
  EXPECT_EQ(c().Output[2], 3) << "60 twentieths";
  add(0, kScientist);
  preImportComputing(g, 0);
  EXPECT_EQ(c().Output[2], 6);
  // Government 0 (-10t) at morale -5: each own scientist still adds 15
  // twentieths; a conquered one of race 1 on heavy gravity sums to -30 and
  // adds nothing rather than taking from the others.
  s.Players[0].Picks[0] = 0;
  c().Morale = -5;
  s.Planets[0].Gravity = 2;
  s.Players[0].Picks[11] = 1;  // the owner's race is at home on it
  save::Colonist& bad = add(1, kScientist, true);
  productionBreakdown b;
  EXPECT_EQ(colonyJobProductionB(g, 0, kScientist, &b), 2);
  EXPECT_EQ(b.sumTotal, 30);
  EXPECT_EQ(b.sumGravity, -30);
  EXPECT_EQ(b.sumConquered, -15);
  EXPECT_EQ(b.sumBase + b.sumGravity + b.sumConquered + b.sumMorale + b.sumGovernment, 0);
  bad.SetInPlace(false);
  EXPECT_EQ(colonyJobProductionB(g, 0, kScientist, nullptr), 2);
}

TEST_F(YieldsTest, FoodRoundsToTheNearestUnit) {
  add(0, kFarmer);  // 2 halves: 40 fortieths
  preImportComputing(g, 0);
  EXPECT_EQ(c().Output[0], 1);
  s.Players[0].Picks[2] = -1;  // 1 half: 20 fortieths round up
  preImportComputing(g, 0);
  EXPECT_EQ(c().Output[0], 1);
}

TEST_F(YieldsTest, UnitYieldsAreCached) {
  add(0, kWorker);
  preImportComputing(g, 0);
  EXPECT_EQ(colonyEmpireBaseIndustryB(g, 0, 0, 0, nullptr), 3);
  s.Players[0].Picks[3] = 2;
  EXPECT_EQ(colonyEmpireBaseIndustryB(g, 0, 0, 0, nullptr), 3) << "served from the cache";
  EXPECT_EQ(colonyEmpireBaseIndustryB(g, 0, 1, 0, nullptr), 5) << "another player recomputes";
  s.Players[0].Picks[3] = 1;
  productionBreakdown b;
  EXPECT_EQ(colonyEmpireBaseIndustryB(g, 0, 1, 0, &b), 4) << "a breakdown recomputes";
  EXPECT_EQ(b.base, 3);
  EXPECT_EQ(b.race[0], 1);
}

// Asked without a breakdown, as every placement and valuation asks, a unit
// yield is the one a breakdown explains, for the owner and for another
// empire, whatever the buildings, the planet and the empires' picks and
// applications: the yields' own sum and the one through the cache alike.
TEST_F(YieldsTest, UnitYieldsWithoutABreakdownAreTheExplainedOnes) {
  random::Source r{20261218};
  auto draw = [&](int n) { return static_cast<int>(r.Random(static_cast<std::uint32_t>(n))) - 1; };
  using ask = std::int16_t (*)(Game&, int, int, int, productionBreakdown*);
  const std::array<ask, 3> byKind = {colonyEmpireBaseFood2B, colonyEmpireBaseIndustryB,
                                     colonyEmpireBaseResearchB};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    prodCaches(g) = {};
    save::Colony& col = c();
    for (auto& b : col.Buildings) b = draw(2) == 0 ? 1 : 0;
    for (std::size_t p = 0; p < 2; ++p) {
      for (int k : {2, 3, 4, 12})
        s.Players[p].Picks[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(draw(5) - 2);
      for (int app : {29, 84, 108})
        s.Players[p].AppStatus[static_cast<std::size_t>(app)] = draw(2) ? 3 : 0;
    }
    s.Planets[0].Minerals = static_cast<std::uint8_t>(draw(5));
    s.Planets[0].FoodPerFarmer = static_cast<std::uint8_t>(draw(3));
    s.Planets[0].Climate = static_cast<std::uint8_t>(draw(10));
    s.Planets[0].Special = static_cast<std::uint8_t>(draw(12));
    col.PopCount = 0;
    add(draw(10), draw(3));
    preImportComputing(g, 0);
    for (int player = 0; player < 2; ++player) {
      for (int kind = 0; kind < 3; ++kind) {
        for (int slot = 0; slot < 10; ++slot) {
          productionBreakdown b;
          const int explained = byKind[static_cast<std::size_t>(kind)](g, 0, player, slot, &b);
          prodCaches(g) = {};
          EXPECT_EQ(byKind[static_cast<std::size_t>(kind)](g, 0, player, slot, nullptr), explained)
              << "player " << player << " kind " << kind << " slot " << slot;
          EXPECT_EQ(colonyJobUnitYieldB(g, 0, player, slot, kind, nullptr), explained)
              << "player " << player << " kind " << kind << " slot " << slot << ", kept";
        }
      }
    }
  }
}

// Each colonist demands its race's halves of food and industry, counted
// as the owner's, another race's free or conquered, and the androids' or
// the special class's; races beside one another make morale fall.
TEST_F(YieldsTest, DemandsByRaceAndStanding) {
  s.Players[1].Picks[17] = 1;  // race 1: one half of food, one of industry
  s.Players[2].Picks[18] = 1;  // race 2: no food
  for (int i = 0; i < 3; ++i) add(0, kFarmer);
  add(1, kWorker), add(1, kWorker), add(1, kWorker, true);
  add(2, kScientist, true), add(2, kScientist, true);
  add(8, kWorker), add(8, kWorker);
  add(9, kFarmer);
  preImportComputing(g, 0);
  // Food: own 3x2, other 2x1, conquered 1x1 + 2x0, special 1x2.
  EXPECT_EQ(c().FoodDemand, (std::array<std::uint8_t, 4>{6, 2, 1, 2}));
  EXPECT_EQ(c().FoodByRace, (std::array<std::uint8_t, 8>{6, 3, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(c().Upkeep[0], (6 + 2 + 1 + 2 + 1) / 2);
  // Industry: own 0, androids 2x2, other 2x1, conquered 1x1.
  EXPECT_EQ(c().IndustryDem, (std::array<std::uint8_t, 4>{0, 4, 2, 1}));
  EXPECT_EQ(c().IndustryByRace, (std::array<std::uint8_t, 8>{0, 3, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(c().Upkeep[1], (0 + 4 + 2 + 1 + 1) / 2);
  EXPECT_EQ(colonyMorale(g, 0).mixedRaces, -4);
  // Androids and the special class beside one race are no mix.
  for (int i = 3; i < 8; ++i) c().Colonists[static_cast<std::size_t>(i)].SetRaceSlot(0);
  EXPECT_EQ(colonyMorale(g, 0).mixedRaces, 0);
}

TEST_F(YieldsTest, Morale) {
  add(0, kWorker);
  add(1, kWorker);
  c().Buildings[20] = 1;  // holo simulator
  // Government 2: base 0, mixed races -4, holo +4, no capitol -3, no
  // barracks.
  moraleParts m = colonyMorale(g, 0);
  EXPECT_EQ(c().Morale, -3);
  EXPECT_EQ(m.mixedRaces, -4);
  EXPECT_TRUE(m.noBarracks);
  // The home colony's capitol lifts the penalty.
  s.Players[0].HomePlanet = 0;
  c().Buildings[9] = 1;
  c().Buildings[22] = 1;  // marine barracks: +2 under government 2
  m = colonyMorale(g, 0);
  EXPECT_EQ(c().Morale, 2);
  EXPECT_EQ(m.noCapitol, 0);
  // Governments 6 and 7 take the table's base, whatever stands there.
  for (int gov : {6, 7}) {
    s.Players[0].Picks[0] = static_cast<std::int8_t>(gov);
    colonyMorale(g, 0);
    EXPECT_EQ(c().Morale, gov == 6 ? 4 : 6);
  }
}

TEST_F(YieldsTest, ReplicatorsFeedFromSpareIndustry) {
  c().Buildings[16] = 1;
  c().Output = {0, 10, 0, 0};
  c().FoodDemand = {20, 0, 0, 0};
  c().IndustryDem = {4, 0, 0, 0};
  colonyReplicators(c());
  EXPECT_EQ(c().ReplicatedFood, 4);
  EXPECT_EQ(c().Output[0], 4);
  EXPECT_EQ(c().Output[1], 2);
}

// Random colonies: the same outputs with and without a breakdown, and the
// replicators never turn industry negative.
TEST_F(YieldsTest, RandomColonies) {
  random::Source r{20261214};
  auto draw = [&](int n) { return static_cast<int>(r.Random(static_cast<std::uint32_t>(n))) - 1; };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    prodCaches(g) = {};  // a fresh game: no unit yields of the last round
    save::Colony& col = c();
    col = save::Colony{};
    col.Owner = static_cast<std::int8_t>(draw(2));
    col.Queue.fill(-1);
    for (auto& b : col.Buildings) b = draw(3) == 0 ? 1 : 0;
    for (int p = 0; p < 2; ++p) {
      for (int k : {1, 2, 3, 4, 5, 10, 11, 12, 17, 18, 23, 24})
        s.Players[static_cast<std::size_t>(p)].Picks[static_cast<std::size_t>(k)] =
            static_cast<std::int8_t>(draw(5) - 2);
      s.Players[static_cast<std::size_t>(p)].Picks[0] = static_cast<std::int8_t>(draw(8));
      s.Players[static_cast<std::size_t>(p)].Objective = draw(2) ? 100 : 1;
      s.Players[static_cast<std::size_t>(p)].TaxRate = static_cast<std::uint8_t>(draw(50));
    }
    s.Planets[0].Gravity = static_cast<std::uint8_t>(draw(3));
    s.Planets[0].Minerals = static_cast<std::uint8_t>(draw(5));
    s.Planets[0].FoodPerFarmer = static_cast<std::uint8_t>(draw(4));
    s.Planets[0].Climate = static_cast<std::uint8_t>(draw(10));
    s.Planets[0].Special = static_cast<std::uint8_t>(draw(12));
    const int n = 1 + draw(20);
    for (int i = 0; i < n; ++i) {
      save::Colonist& w = add(draw(10), draw(3), draw(4) == 0);
      w.SetInPlace(draw(8) != 0);
    }
    preImportComputing(g, 0);
    EXPECT_GE(col.Output[1], 0);

    const auto plain = col.Output;
    productionBreakdown food, industry, research;
    colonyFoodProductionB(g, 0, &food);
    colonyIndustryProductionB(g, 0, &industry);
    const researchTerms rt = colonyResearchProductionB(g, 0, &research);
    const auto broken = col.Output;
    colonyFoodProductionB(g, 0, nullptr);
    colonyIndustryProductionB(g, 0, nullptr);
    colonyResearchProductionB(g, 0, nullptr);
    EXPECT_EQ(col.Output, broken);
    EXPECT_EQ(col.Output[2], plain[2]);
    EXPECT_EQ(col.Output[2] - rt.researchLab - rt.supercomputer - rt.galacticCybernet - rt.autolab,
              (research.sumTotal + 10) / 20);
  }
}

// Workers come and go at one colony under what makes and cuts pollution:
// after every placement the colony is as a whole calculation leaves it,
// and with its money left for later it is so once settled.
TEST_F(YieldsTest, PlacementsMatchAWholeCalculationWhateverPollutesOrCleans) {
  struct Case {
    const char* name;
    std::function<void()> set;
  };
  const auto building = [this](int b) {
    return [this, b] { c().Buildings[static_cast<std::size_t>(b)] = 1; };
  };
  const auto officer = [this](std::uint32_t skills, int experience) {
    return [=, this] {
      s.Stars[0].Officer[0] = 3;
      s.Leaders[3].Owner = 0;
      s.Leaders[3].SpecialSkills = skills;
      s.Leaders[3].Experience = static_cast<std::int16_t>(experience);
    };
  };
  const Case cases[] = {
      {"plain", [] {}},
      {"robotic factory", building(34)},
      {"factories and mines",
       [this] {
         for (int b : {7, 12, 36}) c().Buildings[static_cast<std::size_t>(b)] = 1;
       }},
      {"pollution processor", building(32)},
      {"atmosphere renewer", building(5)},
      {"processor and renewer", [this] { c().Buildings[32] = c().Buildings[5] = 1; }},
      {"core waste dump", building(13)},
      {"tolerance doubled", [this] { s.Players[0].AppStatus[113] = 3; }},
      {"recyclotron", building(33)},
      {"farms, laboratories and replicators",
       [this] {
         for (int b : {21, 43, 35, 30, 19, 6, 16}) c().Buildings[static_cast<std::size_t>(b)] = 1;
       }},
      {"computer owner",
       [this] {
         s.Players[0].Objective = 2;
         g.settings.Data[212] = 3;
       }},
      {"computer owner with recyclotron",
       [this] {
         s.Players[0].Objective = 2;
         g.settings.Data[212] = 4;
         c().Buildings[33] = 1;
       }},
      {"environmental officer", officer(0x1, 200)},
      {"better environmental officer", officer(0x2, 600)},
      {"officer on the way",
       [&, this] {
         officer(0x2, 600)();
         s.Leaders[3].ETA = 2;
       }},
      {"androids pollute nothing",
       [this] {
         for (int i = 0; i < 5; ++i) add(8, kWorker).SetInPlace(i % 2 == 0);
       }},
      {"a clean race among others",
       [this] {
         s.Players[1].Picks[23] = 1;
         for (int i = 0; i < 3; ++i) add(1, kWorker, i == 0);
       }},
      {"the owner's race is clean", [this] { s.Players[0].Picks[23] = 1; }},
      {"blockaded", [this] { s.Stars[0].Blockaded = 1; }},
      {"star event",
       [this] {
         s.EventData[25][1] = 4;
         s.EventData[25][3] = 0;
       }},
  };
  const auto start = std::make_unique<State>(s);
  const auto settings = g.settings;
  bool polluted = false, cleaned = false;
  for (const bool moneyLater : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.name << (moneyLater ? ", money later" : ""));
      s = *start;
      g.settings = settings;
      prodCaches(g) = {};
      s.Planets[0].Size = 0;
      s.Planets[0].Minerals = 4;
      for (int i = 0; i < 14; ++i) add(0, i % 3).SetInPlace(i % 4 != 0);
      k.set();
      preImportComputing(g, 0);
      const int n = colonistCount(c());
      colonyJobRecalc recalc(moneyLater);
      recalc.placed(g, 0, -1, {});
      // Everyone out of place to work first, then every other one to
      // research, then the odd ones back to farming.
      int step = 0;
      for (int pass = 0; pass < 3; ++pass) {
        for (int i = pass == 0 ? 0 : pass - 1; i < n; i += pass == 0 ? 1 : 2) {
          save::Colonist& w = c().Colonists[static_cast<std::size_t>(i)];
          const save::Colonist before = w;
          w.SetJob(pass == 0 ? kWorker : pass == 1 ? kScientist : kFarmer);
          w.SetInPlace(true);
          recalc.placed(g, 0, i, before);
          ++step;
          polluted |= c().Pollution > 0;
          if (moneyLater) continue;
          const save::Colony fast = c();
          preImportComputing(g, 0);
          ASSERT_TRUE(fast == c()) << "step " << step << ", colonist " << i;
        }
      }
      recalc.settle(g);
      const save::Colony fast = c();
      preImportComputing(g, 0);
      ASSERT_TRUE(fast == c()) << "after " << step << " steps";
      // Everyone at work, with the colony's own races and then all of the
      // owner's race.
      for (int i = 0; i < n; ++i) {
        c().Colonists[static_cast<std::size_t>(i)].SetJob(kWorker);
        c().Colonists[static_cast<std::size_t>(i)].SetInPlace(true);
      }
      preImportComputing(g, 0);
      const int withClean = c().Pollution;
      for (int i = 0; i < n; ++i) c().Colonists[static_cast<std::size_t>(i)].SetRaceSlot(0);
      preImportComputing(g, 0);
      cleaned |= c().Pollution > withClean;
    }
  }
  EXPECT_TRUE(polluted) << "no case made pollution";
  EXPECT_TRUE(cleaned) << "no case had clean colonists cut the pollution";
}

// One recalculation goes from a colony whose star has a skilled officer
// and a blockade to one whose star has neither: there it works with that
// colony's own.
TEST_F(YieldsTest, ARecalculationMovedOnReadsTheNextColonysStar) {
  star(1, 200, 200);
  s.PlanetCount = 2;
  s.Planets[1] = s.Planets[0];
  s.Planets[1].Star = 1;
  s.Planets[1].Colony = 1;
  s.NumColonies = 2;
  s.Stars[0].Officer[0] = 3;
  s.Leaders[3].Owner = 0;
  s.Leaders[3].SpecialSkills = 0x8 | 0x200 | 0x2000;  // every job's better skill
  s.Leaders[3].Experience = 600;
  s.Stars[0].Blockaded = 1;
  for (int i = 0; i < 9; ++i) add(0, i % 3);
  s.Colonies[1] = [&] {
    save::Colony other = c();
    other.Planet = 1;
    return other;
  }();
  for (const int colony : {0, 1}) preImportComputing(g, colony);
  ASSERT_NE(s.Colonies[0].Output, s.Colonies[1].Output) << "the stars make no difference";
  colonyJobRecalc recalc;
  for (const int colony : {0, 1}) {
    SCOPED_TRACE(colony);
    save::Colony& col = s.Colonies[static_cast<std::size_t>(colony)];
    recalc.placed(g, colony, -1, {});
    const save::Colonist before = col.Colonists[0];
    col.Colonists[0].SetJob(kScientist);
    recalc.placed(g, colony, 0, before);
    const save::Colony fast = col;
    preImportComputing(g, colony);
    EXPECT_TRUE(fast == col);
  }
}

// The kind of unit yields that two games' caches hold differently, or -1
// where all three agree; with counts, their clear counts must agree too.
int differingUnitYields(Game& g, Game& h, bool counts = false) {
  for (std::size_t k = 0; k < 3; ++k) {
    const colonyProdCache& a = prodCaches(g).kinds[k];
    const colonyProdCache& b = prodCaches(h).kinds[k];
    if (a.colony != b.colony || a.player != b.player || a.vals != b.vals ||
        (counts && a.clears != b.clears))
      return static_cast<int>(k);
  }
  return -1;
}

// The colony worked out whole, nothing kept from an earlier calculation
// but the unit yields' cache: the plain game that the kept one must match.
void workOutWhole(Game& h, int colony) {
  colonyProdCaches& caches = prodCaches(h);
  caches.figures.clear();
  caches.settings.clear();
  caches.upkeep.clear();
  preImportComputing(h, colony);
}

// Two copies of busy galaxy 1: one places colonists the fast way, the
// other works its colony out whole after each. Colony 3's planet gives no
// food, so its farmers' yield is never asked for.
struct twinGalaxies {
  std::unique_ptr<testkit::RulesGame> fast = testkit::busyGalaxy(1);
  std::unique_ptr<testkit::RulesGame> whole = testkit::busyGalaxy(1);
  bool ready() {
    if (!fast->ok() || !whole->ok()) return false;
    State& s = *fast->game().state;
    s.Planets[static_cast<std::size_t>(s.Colonies[3].Planet)].FoodPerFarmer = 0;
    *whole->game().state = s;
    return true;
  }
};

// A third of the colony's colonists out of place, as the computer's jobs
// begin, and the colony worked out in both games.
void beginJobs(Game& g, Game& h, int colony) {
  for (Game* x : {&g, &h}) {
    save::Colony& k = x->state->Colonies[static_cast<std::size_t>(colony)];
    for (int i = 0; i < colonistCount(k); i += 3)
      k.Colonists[static_cast<std::size_t>(i)].SetInPlace(false);
    preImportComputing(*x, colony);
  }
}

// Colonists of busy colonies take new jobs one at a time, in place or from
// out of place, at colonies that farm and at one that cannot: after every
// placement the colony, and the unit yields' cache, are as a whole
// calculation leaves them. Between placements the cache is now and then
// turned to another colony or cleared by a breakdown of the same one, so
// that a recalculation must ask its yields again.
TEST(JobRecalc, EveryPlacementMatchesAWholeCalculation) {
  twinGalaxies twin;
  ASSERT_TRUE(twin.ready());
  Game& g = twin.fast->game();
  Game& h = twin.whole->game();
  State& s = *g.state;
  random::Source pick{7};
  for (const int colony : {0, 3, 17, 40}) {
    SCOPED_TRACE(testing::Message() << "colony " << colony);
    const int n = colonistCount(s.Colonies[static_cast<std::size_t>(colony)]);
    ASSERT_GT(n, 10);
    beginJobs(g, h, colony);
    colonyJobRecalc recalc;
    for (int step = 0; step < 60; ++step) {
      const int i = static_cast<int>(pick.Random(static_cast<std::uint16_t>(n))) - 1;
      const int job = static_cast<int>(pick.Random(3)) - 1;
      save::Colonist& w =
          s.Colonies[static_cast<std::size_t>(colony)].Colonists[static_cast<std::size_t>(i)];
      const save::Colonist before = w;
      for (Game* x : {&g, &h}) {
        save::Colonist& v = x->state->Colonies[static_cast<std::size_t>(colony)]
                                .Colonists[static_cast<std::size_t>(i)];
        v.SetJob(job);
        v.SetInPlace(true);
      }
      // Every fourth step asks another colony's yield, every fourth after
      // a breakdown of this one's, of one kind in turn.
      if (step % 4 == 1 || step % 4 == 3) {
        const int kind = step / 4 % 3;
        productionBreakdown b;
        for (Game* x : {&g, &h}) {
          const save::Colony& k = x->state->Colonies[static_cast<std::size_t>(colony)];
          if (step % 4 == 1)
            colonyJobUnitYieldB(*x, colony == 0 ? 1 : 0, k.Owner, 0, kind, nullptr);
          else
            colonyJobUnitYieldB(*x, colony, k.Owner, k.Colonists[0].RaceSlot(), kind, &b);
        }
      }
      recalc.placed(g, colony, i, before);
      workOutWhole(h, colony);
      ASSERT_TRUE(s.Colonies[static_cast<std::size_t>(colony)] ==
                  h.state->Colonies[static_cast<std::size_t>(colony)])
          << "step " << step << ": colonist " << i << " to job " << job;
      ASSERT_EQ(differingUnitYields(g, h), -1) << "step " << step;
    }
  }
}

// Runs of placements at busy colonies, each after the first leaving the
// colony's figures for later, the run ended by a placement of none: at
// every run's end the colony and the unit yields' cache are as a whole
// calculation after every placement leaves them. Between runs the cache is
// now and then turned to another colony.
TEST(JobRecalc, ARunOfPlacementsEndsAsOneAtATime) {
  twinGalaxies twin;
  ASSERT_TRUE(twin.ready());
  Game& g = twin.fast->game();
  Game& h = twin.whole->game();
  State& s = *g.state;
  random::Source pick{11};
  for (const int colony : {0, 3, 17, 40}) {
    SCOPED_TRACE(testing::Message() << "colony " << colony);
    const auto at = static_cast<std::size_t>(colony);
    const int n = colonistCount(s.Colonies[at]);
    ASSERT_GT(n, 10);
    beginJobs(g, h, colony);
    colonyJobRecalc recalc;
    int moved = 0;
    for (int run = 0; run < 16; ++run) {
      const int length = static_cast<int>(pick.Random(5));
      for (int k = 0; k < length; ++k) {
        const int i = static_cast<int>(pick.Random(static_cast<std::uint16_t>(n))) - 1;
        const int job = static_cast<int>(pick.Random(3)) - 1;
        const save::Colonist before = s.Colonies[at].Colonists[static_cast<std::size_t>(i)];
        for (Game* x : {&g, &h}) {
          save::Colonist& v = x->state->Colonies[at].Colonists[static_cast<std::size_t>(i)];
          v.SetJob(job);
          v.SetInPlace(true);
        }
        recalc.placed(g, colony, k == 0 ? i : i + kFiguresLater, before);
        workOutWhole(h, colony);
        ++moved;
      }
      recalc.placed(g, colony, -1, {});
      ASSERT_TRUE(s.Colonies[at] == h.state->Colonies[at])
          << "run " << run << ", " << moved << " placements";
      ASSERT_EQ(differingUnitYields(g, h), -1) << "run " << run;
      if (run % 3 == 2) {
        for (Game* x : {&g, &h})
          colonyJobUnitYieldB(*x, colony == 0 ? 1 : 0, s.Colonies[at].Owner, 0, run / 3 % 3,
                              nullptr);
      }
    }
  }
}

// The upkeep of a colony's buildings is kept with the buildings it was
// worked out for: busy colonies whose buildings are built, torn down or
// reflagged between calculations come out as in a game that keeps none.
TEST(BuildingUpkeep, KeptUpkeepFollowsTheBuildings) {
  auto kept = testkit::busyGalaxy(1);
  auto plain = testkit::busyGalaxy(1);
  ASSERT_TRUE(kept->ok() && plain->ok());
  Game& g = kept->game();
  Game& h = plain->game();
  const int colonies = std::min<int>(g.state->NumColonies, 60);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    for (Game* x : {&g, &h}) {
      for (int c = 0; c < colonies; c += 1 + round % 2) {
        save::Colony& k = x->state->Colonies[static_cast<std::size_t>(c)];
        const auto b = static_cast<std::size_t>((7 * round + c) % 49);
        // Built, torn down, or set with another flag.
        k.Buildings[b] = k.Buildings[b] == 0 ? 1 : round % 3 == 0 ? 0 : 128;
      }
    }
    for (int c = 0; c < colonies; ++c) {
      if (g.state->Colonies[static_cast<std::size_t>(c)].Owner < 0) continue;
      preImportComputing(g, c);
      workOutWhole(h, c);
      const save::Colony &a = g.state->Colonies[static_cast<std::size_t>(c)],
                         &b = h.state->Colonies[static_cast<std::size_t>(c)];
      ASSERT_TRUE(a == b) << "colony " << c << ": upkeep " << int{a.Upkeep[3]} << " for "
                          << int{b.Upkeep[3]};
    }
  }
}

// A calculation that reads what the colony's last one read leaves the
// colony's figures as that one left them. Busy colonies whose jobs,
// buildings, planet, empires, leader, blockade, event or difficulty change
// between calculations, and whose figures are written over, come out as in
// a game that keeps no figures, and so does the unit yields' cache.
TEST(ColonyFigures, KeptFiguresFollowEverythingACalculationReads) {
  auto kept = testkit::busyGalaxy(1);
  auto plain = testkit::busyGalaxy(1);
  ASSERT_TRUE(kept->ok() && plain->ok());
  Game& g = kept->game();
  Game& h = plain->game();
  // Every empire a computer's, so that the difficulty counts.
  for (Game* x : {&g, &h})
    for (save::Player& p : x->state->Players) p.Objective = 1;
  auto colonyOf = [](Game& x, int k) -> save::Colony& {
    return x.state->Colonies[static_cast<std::size_t>(k)];
  };
  auto ownerOf = [&](Game& x, int k) -> save::Player& {
    return x.state->Players[static_cast<std::size_t>(colonyOf(x, k).Owner)];
  };
  auto starOf = [&](Game& x, int k) {
    return static_cast<int>(x.state->planet(colonyOf(x, k).Planet).Star);
  };
  struct change {
    const char* what;
    std::function<void(Game&, int)> apply;
    bool read = true;  // a read of the calculation, which must show
  };
  const std::vector<change> changes = {
      // Nothing the calculation reads: the figures come back as they were.
      {"nothing but the figures", [](Game&, int) {}, false},
      {"the colony's growth and imports",
       [&](Game& x, int k) {
         save::Colony& col = colonyOf(x, k);
         col.PopFraction[0] = static_cast<std::int16_t>(col.PopFraction[0] + 7);
         col.FoodImport = static_cast<std::int16_t>(col.FoodImport + 3);
       },
       false},
      {"another build order, trading as the last did or not",
       [&](Game& x, int k) {
         std::int16_t& q = colonyOf(x, k).Queue[0];
         const bool trades = q == -1 || q == -2 || q == -37;
         q = static_cast<std::int16_t>(trades ? (q == -1 ? -2 : -1) : (q == 5 ? 6 : 5));
       },
       false},
      {"a build order that trades or stops trading",
       [&](Game& x, int k) {
         std::int16_t& q = colonyOf(x, k).Queue[0];
         q = static_cast<std::int16_t>(q == -1 || q == -2 || q == -37 ? 5 : -2);
       }},
      {"a colonist's job",
       [&](Game& x, int k) {
         save::Colonist& w = colonyOf(x, k).Colonists[0];
         w.SetJob((w.Job() + 1) % 3);
         w.SetInPlace(true);
       }},
      {"a colonist's race, the jobs as they were",
       [&](Game& x, int k) {
         save::Colonist& w = colonyOf(x, k).Colonists[1];
         w.SetRaceSlot(w.RaceSlot() == 8 ? 0 : 8);
       }},
      {"a colonist's standing",
       [&](Game& x, int k) {
         save::Colonist& w = colonyOf(x, k).Colonists[2];
         w.SetConquered(!w.Conquered());
       }},
      {"a building", [&](Game& x, int k) { colonyOf(x, k).Buildings[7] ^= 1; }},
      {"the planet",
       [&](Game& x, int k) {
         save::Planet& p = x.state->Planets[static_cast<std::size_t>(colonyOf(x, k).Planet)];
         p.Minerals = static_cast<std::uint8_t>((p.Minerals + 1) % 5);
       }},
      {"the picks of the first colonist's race",
       [&](Game& x, int k) {
         save::Player& p =
             x.state->Players[static_cast<std::size_t>(colonyOf(x, k).Colonists[0].RaceSlot())];
         for (const std::size_t pick : {2, 3, 4}) ++p.Picks[pick];
       }},
      {"the owner's government",
       [&](Game& x, int k) {
         save::Player& p = ownerOf(x, k);
         p.Picks[0] = static_cast<std::int8_t>((p.Picks[0] + 1) % 6);
       }},
      {"an application the owner knows",
       [&](Game& x, int k) { ownerOf(x, k).AppStatus[108] ^= 3; }},
      {"the owner's tax rate",
       [&](Game& x, int k) {
         save::Player& p = ownerOf(x, k);
         p.TaxRate = static_cast<std::uint8_t>((p.TaxRate + 10) % 50);
       }},
      {"the capitol at the owner's home",
       [&](Game& x, int k) {
         const save::Player& p = ownerOf(x, k);
         if (p.HomePlanet < 0) return;
         const int home = x.state->planet(p.HomePlanet).Colony;
         if (home >= 0) colonyOf(x, home).Buildings[9] ^= 1;
       }},
      {"the difficulty",
       [](Game& x, int) {
         x.settings.Data[212] = static_cast<std::uint8_t>((x.settings.Data[212] + 1) % 5);
       }},
      {"the blockade",
       [&](Game& x, int k) {
         x.state->Stars[static_cast<std::size_t>(starOf(x, k))].Blockaded ^=
             static_cast<std::uint8_t>(1u << colonyOf(x, k).Owner);
       }},
      {"a leader posted at the star",
       [&](Game& x, int k) {
         save::Leader& l = x.state->Leaders[0];
         l.Owner = colonyOf(x, k).Owner;
         l.ETA = 0;
         l.Experience = 0;
         l.SpecialSkills = 0x2 | 0x20 | 0x200 | 0x8000;
         x.state->Stars[static_cast<std::size_t>(starOf(x, k))]
             .Officer[static_cast<std::size_t>(l.Owner)] = 0;
       }},
      {"the leader's level", [](Game& x, int) { x.state->Leaders[0].Experience += 300; }},
      {"the leader's skills", [](Game& x, int) { x.state->Leaders[0].SpecialSkills ^= 0x200; }},
      {"the event at the star",
       [&](Game& x, int k) {
         auto& e = x.state->EventData[25];
         e[1] = 2;
         e[3] = static_cast<std::uint8_t>(starOf(x, k));
         e[4] = 0;
       }},
  };
  std::vector<bool> showed(changes.size());
  // The kept game's calculation after the change is the sequence's, the
  // sequence's with a unit yield of the colony in the cache, then a job
  // recalculation's first placement.
  enum { kSequence, kYieldHeld, kRecalculation };
  for (const int way : {kSequence, kYieldHeld, kRecalculation}) {
    for (const int colony : {0, 3, 17, 40}) {
      SCOPED_TRACE(testing::Message() << "colony " << colony << ", way " << way);
      ASSERT_GE(colonyOf(g, colony).Owner, 0);
      const int other = colony == 0 ? 1 : 0;
      for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(changes[i].what);
        // Worked out twice, so that the kept game keeps its figures; then
        // the unit yields' cache turns to another colony.
        for (const int k : {colony, colony, other}) {
          preImportComputing(g, k);
          workOutWhole(h, k);
        }
        const save::Colony before = colonyOf(h, colony);
        for (Game* x : {&g, &h}) {
          changes[i].apply(*x, colony);
          // Every figure the calculation makes, written over.
          save::Colony& k = colonyOf(*x, colony);
          k.Upkeep = {1, 2, 3, 4};
          k.FoodPerFarmer = k.IndustryPer = k.ResearchPer = k.Climate = k.CanFarm = 7;
          k.Morale = 9;
          k.IndustryDem = k.FoodDemand = {5, 6, 7, 8};
          k.IndustryByRace.fill(3);
          k.FoodByRace.fill(4);
          k.Recyclotron = k.ReplicatedFood = 11;
          k.Pollution = k.IndustryPaid = k.IndustryTaxed = k.BCDeficit = 13;
          k.Output = {21, 22, 23, 24};
        }
        if (way == kYieldHeld) {
          for (Game* x : {&g, &h})
            colonyJobUnitYieldB(*x, colony, colonyOf(*x, colony).Owner, 0, kWorker, nullptr);
        }
        if (way == kRecalculation) {
          colonyJobRecalc r;
          r.placed(g, colony, -1, {});
        } else {
          preImportComputing(g, colony);
        }
        workOutWhole(h, colony);
        ASSERT_TRUE(colonyOf(g, colony) == colonyOf(h, colony));
        ASSERT_EQ(differingUnitYields(g, h, true), -1);
        if (!(colonyOf(h, colony) == before)) showed[i] = true;
      }
      for (Game* x : {&g, &h}) x->state->EventData[25][1] = 0;
    }
  }
  // Each change makes a difference somewhere, or it tests nothing.
  for (std::size_t i = 0; i < changes.size(); ++i)
    EXPECT_TRUE(showed[i] || !changes[i].read) << changes[i].what << " changed no colony's figures";
}

// A job recalculation's first placement at a colony whose setting is kept
// makes of it what it made the last time while the colonists in place,
// their unit yields and the trading are as then. Busy colonies where one
// of those changes between first placements, or where a calculation keeps
// the setting afresh, come out as in a game that keeps nothing, and so
// does the unit yields' cache.
TEST(ColonyFigures, KeptJobsFollowWhatTheyRestOn) {
  auto kept = testkit::busyGalaxy(1);
  auto plain = testkit::busyGalaxy(1);
  ASSERT_TRUE(kept->ok() && plain->ok());
  Game& g = kept->game();
  Game& h = plain->game();
  auto colonyOf = [](Game& x, int k) -> save::Colony& {
    return x.state->Colonies[static_cast<std::size_t>(k)];
  };
  struct change {
    const char* what;
    std::function<void(Game&, int)> apply;
  };
  const std::vector<change> changes = {
      {"nothing", [](Game&, int) {}},
      {"a colonist's job",
       [&](Game& x, int k) {
         save::Colonist& w = colonyOf(x, k).Colonists[0];
         w.SetJob((w.Job() + 1) % 3);
         w.SetInPlace(true);
       }},
      {"the last colonist's job",
       [&](Game& x, int k) {
         save::Colony& col = colonyOf(x, k);
         save::Colonist& w = col.Colonists[static_cast<std::size_t>(col.PopCount - 1)];
         const bool working = w.Job() == kWorker && w.InPlace();
         w.SetJob(kWorker);
         w.SetInPlace(!working);
       }},
      {"a colonist conquered",
       [&](Game& x, int k) { colonyOf(x, k).Colonists[0].SetConquered(true); }},
      {"one colonist fewer",
       [&](Game& x, int k) {
         save::Colony& col = colonyOf(x, k);
         col.PopCount = static_cast<std::uint8_t>(col.PopCount - 1);
       }},
      {"a colonist out of place",
       [&](Game& x, int k) { colonyOf(x, k).Colonists[1].SetInPlace(false); }},
      {"a colonist back in place",
       [&](Game& x, int k) { colonyOf(x, k).Colonists[1].SetInPlace(true); }},
      {"a build order that trades or stops trading",
       [&](Game& x, int k) {
         std::int16_t& q = colonyOf(x, k).Queue[0];
         q = static_cast<std::int16_t>(q == -1 || q == -2 || q == -37 ? 5 : -2);
       }},
      {"unit yields held from other figures",
       [&](Game& x, int k) {
         save::Colony& col = colonyOf(x, k);
         for (int kind = 0; kind < 3; ++kind)
           colonyJobUnitYieldB(x, k == 0 ? 1 : 0, col.Owner, 0, kind, nullptr);
         col.FoodPerFarmer = static_cast<std::uint8_t>(col.FoodPerFarmer + 3);
         col.IndustryPer = static_cast<std::uint8_t>(col.IndustryPer + 3);
         col.ResearchPer = static_cast<std::uint8_t>(col.ResearchPer + 3);
         for (int kind = 0; kind < 3; ++kind)
           for (int slot = 0; slot < 10; ++slot)
             colonyJobUnitYieldB(x, k, col.Owner, slot, kind, nullptr);
       }},
      {"the setting kept afresh by a calculation between",
       [&](Game& x, int k) {
         save::Player& p = x.state->Players[static_cast<std::size_t>(colonyOf(x, k).Owner)];
         p.TaxRate = static_cast<std::uint8_t>((p.TaxRate + 20) % 60);
         preImportComputing(x, k);
       }},
  };
  std::vector<bool> showed(changes.size());
  const auto firstPlacement = [&](int colony) {
    colonyJobRecalc r;
    r.placed(g, colony, -1, {});
    workOutWhole(h, colony);
  };
  for (const int colony : {0, 3, 17, 40}) {
    SCOPED_TRACE(testing::Message() << "colony " << colony);
    ASSERT_GE(colonyOf(g, colony).Owner, 0);
    for (std::size_t i = 0; i < changes.size(); ++i) {
      SCOPED_TRACE(changes[i].what);
      // The setting kept, then what the jobs make of it.
      firstPlacement(colony);
      firstPlacement(colony);
      ASSERT_TRUE(prodCaches(g).settings[static_cast<std::size_t>(colony)].jobs.known);
      const save::Colony before = colonyOf(h, colony);
      for (Game* x : {&g, &h}) changes[i].apply(*x, colony);
      firstPlacement(colony);
      ASSERT_TRUE(colonyOf(g, colony) == colonyOf(h, colony));
      ASSERT_EQ(differingUnitYields(g, h, true), -1);
      if (!(colonyOf(h, colony) == before)) showed[i] = true;
    }
  }
  for (std::size_t i = 1; i < changes.size(); ++i)
    EXPECT_TRUE(showed[i]) << changes[i].what << " changed no colony's figures";
}

}  // namespace
}  // namespace starmantle::game
