#include "game/turn/empire_economy.h"

#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "game/core/saved_game.h"
#include "game/galaxy/rules_fixture_test.h"
#include "game/turn/colony_yields.h"

namespace starmantle::game {
namespace {

// Empire 0, a human, with colonies on planets of stars 0.., one each.
class EconomyTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    s.Players[0].Objective = 100;
    s.Players[1].Objective = 100;
    s.Players[0].HomePlanet = -1;
    for (auto& l : s.Leaders) l.Owner = -1;
  }
  // Colony i at star i making food and eating upkeep, with own-race and
  // other-race food demand in halves.
  save::Colony& colony(int i, int food, int upkeep, int own = 0, int other = 0) {
    star(i, 100 * i, 0);
    s.PlanetCount = static_cast<std::int16_t>(std::max<int>(s.PlanetCount, i + 1));
    s.Planets[static_cast<std::size_t>(i)].Star = static_cast<std::uint8_t>(i);
    s.Planets[static_cast<std::size_t>(i)].Colony = static_cast<std::int16_t>(i);
    s.Planets[static_cast<std::size_t>(i)].Size = 2;
    s.NumColonies = static_cast<std::int16_t>(std::max<int>(s.NumColonies, i + 1));
    save::Colony& c = s.Colonies[static_cast<std::size_t>(i)];
    c.Owner = 0;
    c.Planet = static_cast<std::int16_t>(i);
    c.Queue.fill(-1);
    c.Output[0] = static_cast<std::int16_t>(food);
    c.Upkeep[0] = static_cast<std::uint8_t>(upkeep);
    c.FoodDemand = {static_cast<std::uint8_t>(own), static_cast<std::uint8_t>(other), 0, 0};
    return c;
  }
  void people(save::Colony& c, int slot, int n, int conquered = 0) {
    for (int k = 0; k < n; ++k) {
      save::Colonist& w = c.Colonists[c.PopCount++];
      w.SetRaceSlot(slot);
      w.SetConquered(k < conquered);
    }
  }
  save::Player& p0() { return s.Players[0]; }
  // A copy of the state as `each` of empires 0..players-1 in turn leaves it.
  template <class Each>
  std::unique_ptr<State> eachInTurn(int players, Each each) {
    auto copy = std::make_unique<State>(s);
    std::swap(g.state, copy);
    for (int p = 0; p < players; ++p) each(p);
    std::swap(g.state, copy);
    return copy;
  }
  void expectSamePlayers(const State& want, int players) {
    for (int p = 0; p < players; ++p) {
      SCOPED_TRACE(p);
      const save::Player& got = s.Players[static_cast<std::size_t>(p)];
      const save::Player& w = want.Players[static_cast<std::size_t>(p)];
      EXPECT_EQ(got.Population, w.Population);
      EXPECT_EQ(got.CommandUsed, w.CommandUsed);
      EXPECT_EQ(got.TributeReceived, w.TributeReceived);
      EXPECT_EQ(got.FoodShipped, w.FoodShipped);
      EXPECT_EQ(got.FreightersFree, w.FreightersFree);
      EXPECT_TRUE(got == w);
    }
  }
};

TEST_F(EconomyTest, ShipmentsWithinReach) {
  colony(0, 10, 5);
  colony(1, 2, 5, 10);
  p0().FreightersTotal = 10;
  passOutImports(g, 0, -1);
  EXPECT_EQ(s.Colonies[0].FoodImport, -5);
  EXPECT_EQ(s.Colonies[1].FoodImport, 3);
  EXPECT_EQ(p0().FoodShipped, 3);
  EXPECT_EQ(p0().FreightersFree, 7);
  EXPECT_EQ(p0().FoodSurplus, 2);
  // Settlers in transport tie up five freighters each.
  p0().SettlersCount = 2;
  passOutImports(g, 0, -1);
  EXPECT_EQ(p0().FreightersFree, -3) << "3 short of freighters";
  EXPECT_EQ(p0().FoodShipped, 0);
}

TEST_F(EconomyTest, BlockadedColoniesShipNothing) {
  colony(0, 10, 5);
  colony(1, 2, 5, 10);
  s.Stars[1].Blockaded = 0x01;
  p0().FreightersTotal = 10;
  passOutImports(g, 0, -1);
  EXPECT_EQ(s.Colonies[1].FoodImport, 0);
  EXPECT_EQ(p0().FoodShipped, 0);
  EXPECT_EQ(p0().FoodSurplus, 5) << "the blockaded shortage does not count";
}

TEST_F(EconomyTest, ScarceFoodGoesToOwnRaceNeedFirst) {
  colony(0, 8, 5);         // 3 to spare
  colony(1, 1, 6, 2, 10);  // fed for its own race, short for the others
  colony(2, 1, 3, 6);      // short for its own race
  p0().FreightersTotal = 20;
  passOutImports(g, 0, -1);
  EXPECT_EQ(s.Colonies[2].FoodImport, 2) << "own race until 4 food";
  EXPECT_EQ(s.Colonies[1].FoodImport, 1) << "what is left, for other races";
  EXPECT_EQ(p0().FoodShipped, 3);
  EXPECT_EQ(p0().FreightersFree, 17);
}

TEST_F(EconomyTest, NoFreightersLeft) {
  colony(0, 10, 5);
  colony(1, 0, 5, 10);
  colony(2, 0, 3, 6);
  p0().FreightersTotal = 2;
  passOutImports(g, 0, -1);
  EXPECT_EQ(s.Colonies[1].FoodImport + s.Colonies[2].FoodImport, 2);
  EXPECT_EQ(p0().FoodShipped, 2);
  EXPECT_EQ(p0().FreightersFree, -3) << "minus the food left uncarried";
}

// The freighters' rounds one unit at a time, as the classic goes: four
// passes (own race, each further group, upkeep), each from the first short
// colony round and round until the food or the freighters run out or a
// round gives nothing. Returns the food and freighters left.
std::pair<int, int> unitRounds(std::vector<std::array<int, 6>>& shortOnes, int food, int free) {
  // Each colony: output, upkeep, three demands, import.
  const int n = static_cast<int>(shortOnes.size());
  for (int pass = 1; pass <= 4; ++pass) {
    int failures = 0;
    for (int k = 0; free > 0 && failures < n;) {
      auto& c = shortOnes[static_cast<std::size_t>(k)];
      const int got = c[0] + c[5];
      const bool needs = pass <= 3 ? c[static_cast<std::size_t>(1 + pass)] > 2 * got : c[1] > got;
      if (food > 0 && needs) {
        ++c[5], --food, --free, failures = 0;
      } else {
        ++failures;
      }
      if (++k == n) k = 0;
    }
  }
  return {food, free};
}

TEST_F(EconomyTest, ScarceShipmentsGoRoundTheShortColoniesUnitByUnit) {
  std::mt19937 rnd(7);
  const auto draw = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(rnd); };
  int scarce = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    s.NumColonies = 0;
    const int n = draw(1, 9);
    std::vector<std::array<int, 6>> shortOnes;
    std::vector<int> shortAt;
    int surplus = 0, deficit = 0;
    for (int i = 0; i < n; ++i) {
      const int food = draw(0, 12), upkeep = draw(0, 12);
      const int own = draw(0, 30), more = draw(0, 20), most = draw(0, 20);
      save::Colony& c = colony(i, food, upkeep, own, more);
      c.FoodDemand[2] = static_cast<std::uint8_t>(most);
      if (food >= upkeep) {
        surplus += food - upkeep;
        continue;
      }
      deficit += upkeep - food;
      shortOnes.push_back({food, upkeep, own, own + more, own + more + most, 0});
      shortAt.push_back(i);
    }
    const int free = draw(0, 25);
    p0().FreightersTotal = static_cast<std::int16_t>(free);
    passOutImports(g, 0, -1);
    if (deficit <= surplus && deficit <= free) continue;  // every shortage met
    ++scarce;
    const auto [foodLeft, freeLeft] = unitRounds(shortOnes, surplus, free);
    for (std::size_t k = 0; k < shortAt.size(); ++k)
      EXPECT_EQ(s.Colonies[static_cast<std::size_t>(shortAt[k])].FoodImport, shortOnes[k][5]) << k;
    const int shipped = surplus - foodLeft;
    EXPECT_EQ(p0().FoodShipped, shipped);
    EXPECT_EQ(p0().FreightersFree,
              freeLeft > 0 ? free - shipped : shipped - std::min(deficit, surplus));
  }
  EXPECT_GT(scarce, 100) << "the fixtures reach the rounds";
}

// Scarce shipments after one input of the last ones changed (or none)
// match the rounds worked out afresh; with some number of freighters each
// change moves them.
TEST_F(EconomyTest, KeptRoundsFollowEachInput) {
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"nothing", [] {}},
      {"spare food", [&] { ++s.Colonies[0].Output[0]; }},
      {"freighters", [&] { --p0().FreightersTotal; }},
      {"settlers", [&] { p0().SettlersCount = 1; }},
      {"short colony's food", [&] { ++s.Colonies[2].Output[0]; }},
      {"upkeep", [&] { s.Colonies[1].Upkeep[0] += 3; }},
      {"own race demand", [&] { s.Colonies[3].FoodDemand[0] += 4; }},
      {"further demand", [&] { s.Colonies[1].FoodDemand[1] += 4; }},
      {"last demand", [&] { s.Colonies[2].FoodDemand[2] += 6; }},
      {"short colonies", [&] { colony(4, 0, 4, 10); }},
  };
  const auto imports = [&] {
    std::vector<int> v;
    for (int i = 0; i < s.NumColonies; ++i)
      v.push_back(s.Colonies[static_cast<std::size_t>(i)].FoodImport);
    return v;
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    bool moved = false;
    for (int freighters = 6; freighters <= 16; ++freighters) {
      SCOPED_TRACE(freighters);
      s.NumColonies = 0;
      colony(0, 25, 1);
      colony(1, 1, 6, 4, 4);
      colony(2, 0, 6, 2, 2).FoodDemand[2] = 2;
      colony(3, 2, 7, 6, 2);
      p0().FreightersTotal = static_cast<std::int16_t>(freighters);
      p0().SettlersCount = 0;
      passOutImports(g, 0, -1);
      std::vector<int> before = imports();
      change();
      passOutImports(g, 0, -1);
      std::vector<std::array<int, 6>> shortOnes;
      std::vector<int> shortAt;
      int surplus = 0, deficit = 0;
      for (int i = 0; i < s.NumColonies; ++i) {
        const save::Colony& c = s.Colonies[static_cast<std::size_t>(i)];
        const int food = c.Output[0], upkeep = c.Upkeep[0];
        if (food >= upkeep) {
          surplus += food - upkeep;
          continue;
        }
        deficit += upkeep - food;
        const auto& d = c.FoodDemand;
        shortOnes.push_back({food, upkeep, d[0], d[0] + d[1], d[0] + d[1] + d[2], 0});
        shortAt.push_back(i);
      }
      const int free = p0().FreightersTotal - 5 * p0().SettlersCount;
      if (deficit <= surplus && deficit <= free) continue;  // no rounds
      before.resize(static_cast<std::size_t>(s.NumColonies));
      moved |= imports() != before;
      const auto [foodLeft, freeLeft] = unitRounds(shortOnes, surplus, free);
      for (std::size_t k = 0; k < shortAt.size(); ++k)
        EXPECT_EQ(s.Colonies[static_cast<std::size_t>(shortAt[k])].FoodImport, shortOnes[k][5])
            << k;
      const int shipped = surplus - foodLeft;
      EXPECT_EQ(p0().FoodShipped, shipped);
      EXPECT_EQ(p0().FreightersFree,
                freeLeft > 0 ? free - shipped : shipped - std::min(deficit, surplus));
    }
    EXPECT_EQ(moved, what != "nothing");
  }
}

TEST_F(EconomyTest, Growth) {
  save::Colony& c = colony(0, 20, 4, 8);
  c.Climate = 9;  // limit 12 for race 0
  c.PopGrowth.fill(7);
  c.PopFraction.fill(7);
  colonyPopGrows(g, 0);
  EXPECT_EQ(c.PopGrowth, (std::array<std::int16_t, 10>{})) << "no colonists";
  EXPECT_EQ(c.PopFraction, (std::array<std::int16_t, 10>{}));
  people(c, 0, 4);
  colonyPopGrows(g, 0);
  // J = 8 × 4 × 2000 / 12 = 5333, R = 73, G = 100.
  EXPECT_EQ(c.PopGrowth[0], 73);
  // Housing adds (spare industry) × 40 / n to G.
  c.Queue[0] = -3;
  c.Output[1] = 3;
  colonyPopGrows(g, 0);
  EXPECT_EQ(c.PopGrowth[0], 94);
  c.Queue[0] = -1;
  // At the limit: no growth, but a shortage still costs.
  people(c, 0, 8);
  c.Output[0] = 3;  // 6 halves for a demand of 8
  colonyPopGrows(g, 0);
  EXPECT_EQ(c.PopGrowth[0], -50);
}

TEST_F(EconomyTest, ConqueredColonistsGrowSlower) {
  save::Colony& c = colony(0, 20, 0);
  c.Climate = 9;
  people(c, 1, 4, 2);
  p0().Objective = 1;  // a computer owner
  g.settings.Data[212] = 4;
  colonyPopGrows(g, 0);
  // G = 100 × (4 - 2) / 4 without the difficulty bonus; R = 73.
  EXPECT_EQ(c.PopGrowth[1], 36);
  c.Occupation = 1;
  colonyPopGrows(g, 0);
  EXPECT_EQ(c.PopGrowth[1], 73);
  for (auto& w : c.Colonists) w.SetConquered(false);
  colonyPopGrows(g, 0);
  EXPECT_EQ(c.PopGrowth[1], 75) << "difficulty 4 added";
  for (auto& w : c.Colonists) w.SetConquered(true);
  c.Occupation = 0;
  colonyPopGrows(g, 0);
  EXPECT_EQ(c.PopGrowth[1], 0) << "all conquered";
}

TEST_F(EconomyTest, GrowthCountsEachRaceApart) {
  save::Colony& c = colony(0, 20, 0);
  c.Climate = 9;
  people(c, 1, 4);
  people(c, 0, 4);
  c.Colonists[0].SetJob(save::Colonist::Worker);
  colonyPopGrows(g, 0);
  // 8 of 12: J = 4 × 4 × 2000 / 12 = 2666, R = 51 for each race.
  EXPECT_EQ(c.PopGrowth[0], 51);
  EXPECT_EQ(c.PopGrowth[1], 51);
  // A leader at the star adds to every race's G: 15 at level 0 for skill
  // 0x800, 10 for 0x400; none once it is under way.
  s.Stars[0].Officer[0] = 5;
  for (auto [skills, eta, want] :
       {std::tuple{0x800u, 0, 115 * 51 / 100}, {0x400u, 0, 110 * 51 / 100}, {0x800u, 2, 51}}) {
    s.Leaders[5].SpecialSkills = skills;
    s.Leaders[5].ETA = static_cast<decltype(s.Leaders[5].ETA)>(eta);
    colonyPopGrows(g, 0);
    EXPECT_EQ(c.PopGrowth[0], want) << skills << " " << eta;
    EXPECT_EQ(c.PopGrowth[1], want) << skills << " " << eta;
  }
}

// The farmer placement's shipments, kept by each colony's change, against
// a whole pass after every change: the same shipping figures after each
// change, and the same imports and colonies once they are shipped and
// growth is redone.
TEST_F(EconomyTest, ShipmentsKeptByChangeMatchAWholePassAfterEachChange) {
  struct Change {
    int colony;
    std::int16_t food;
  };
  struct Case {
    const char* name;
    int freighters;
    std::vector<Change> changes;
  };
  const Case cases[] = {
      {"enough food and freighters", 40, {{2, 3}, {3, 4}, {2, 6}}},
      {"too few freighters", 3, {{2, 2}, {4, 3}, {2, 3}, {3, 6}}},
      {"too little food", 40, {{0, 7}, {2, 2}, {1, 4}}},
      {"a short colony comes to spare food", 6, {{2, 9}, {4, 1}, {2, 1}}},
      {"a spare colony becomes short", 6, {{0, 1}, {1, 0}, {0, 9}}},
      {"the blockaded, the outpost and the foreign colony", 6, {{5, 6}, {6, 9}, {7, 0}, {2, 4}}},
      {"nothing changes", 6, {{3, 1}, {3, 1}}},
      {"no freighters", 0, {{2, 2}, {0, 3}, {2, 9}}},
      {"settlers use more freighters than there are", -5, {{4, 2}, {1, 1}}},
      {"as many freighters as spare food", 7, {{0, 8}, {3, 0}}},
      {"no change", 6, {}},
  };
  //        food upkeep own other
  colony(0, 9, 4, 8, 0);
  colony(1, 6, 4, 6, 2);
  colony(2, 1, 5, 6, 4);
  colony(3, 1, 3, 4, 2);
  colony(4, 0, 4, 8, 0);
  colony(5, 1, 4, 8, 0);
  colony(6, 2, 5, 8, 2);
  colony(7, 1, 6, 8, 4);
  s.Stars[5].Blockaded = 0x01;
  s.Colonies[6].IsOutpost = 1;
  s.Colonies[7].Owner = 1;
  for (int i = 0; i < 8; ++i) {
    save::Colony& c = s.Colonies[static_cast<std::size_t>(i)];
    c.Climate = 9;
    people(c, 0, 3 + i % 3);
    c.Output[1] = static_cast<std::int16_t>(i);
    c.PopGrowth.fill(99);
  }
  const State start = s;
  const auto fixture = [&](int freighters) {
    s = start;
    p0().FreightersTotal = static_cast<std::int16_t>(freighters);
    passOutImports(g, 0, -1);
  };
  const auto figures = [&] {
    return std::vector<int>{p0().FoodSurplus, p0().FoodShipped, p0().FreightersFree};
  };
  // With the empire's post production first, made whole or by the
  // shipments (which leave growth to the end): the colonies neither fed
  // nor changed must grow as the post production made them.
  for (const bool post : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.name << (post ? ", after the post production" : ""));
      fixture(k.freighters);
      if (post) doPlayerColonyPostProduction(g, 0);
      const auto wholePlayers = s.Players;
      std::vector<std::vector<int>> whole;
      for (const Change& c : k.changes) {
        s.Colonies[static_cast<std::size_t>(c.colony)].Output[0] = c.food;
        passOutImports(g, 0, c.colony);
        whole.push_back(figures());
      }
      // The record after the last change, from the post production's
      // tally moved by each change.
      if (post) updatePlayerStats(g, 0);
      const Bytes wholeImage = encodeSave(g, 9);

      fixture(k.freighters);
      foodShipments kept(g, 0);
      runningStats stats;
      if (post) kept.postProduction(&stats);
      EXPECT_TRUE(s.Players == wholePlayers) << "the record after the post production";
      for (std::size_t i = 0; i < k.changes.size(); ++i) {
        const Change& c = k.changes[i];
        stats.colonyChanging(s, c.colony);
        s.Colonies[static_cast<std::size_t>(c.colony)].Output[0] = c.food;
        stats.colonyChanged(s, c.colony);
        kept.changed(c.colony);
        EXPECT_EQ(figures(), whole[i]) << "after change " << i;
      }
      kept.finish();
      if (post) stats.update(g, 0);
      EXPECT_TRUE(encodeSave(g, 9) == wholeImage) << "the colonies after growth";
    }
  }
}

TEST(EconomyRules, Specialty) {
  struct Case {
    std::int16_t food, industry, research;
    int specialty;
  };
  const Case cases[] = {
      {10, 0, 0, 0}, {5, 5, 5, 255}, {0, 0, 0, 255}, {2, 9, 3, 1},
      {1, 1, 3, 2},  {4, 4, 0, 255}, {-5, 2, 0, 1},
  };
  for (const Case& k : cases) {
    save::Colony c;
    c.Output = {k.food, k.industry, k.research, 0};
    EXPECT_EQ(colonySpecialty(c), k.specialty) << k.food << " " << k.industry << " " << k.research;
  }
}

TEST_F(EconomyTest, Officers) {
  save::Leader& l = s.Leaders[3];
  l.Owner = 0;
  l.Status = 1;
  l.SkillValue = 0;
  EXPECT_EQ(officerCost(g, 0, 3), 0);
  EXPECT_EQ(officerMaintenance(g, 0, 3), 1) << "a paid officer costs at least 1";
  l.SkillValue = 30;
  l.Experience = 150;  // level 2
  EXPECT_EQ(officerCost(g, 0, 3), 900);
  EXPECT_EQ(officerMaintenance(g, 0, 3), 9);
  // Skill 10 (bit 10 in the fake table: value 20, divisor 2) of another
  // leader lowers every cost: ((2 + 2) / 2) × 20 / 10 = 4.
  s.Leaders[4] = l;
  s.Leaders[4].CommonSkills = 1u << 10;
  EXPECT_EQ(bonusForFamousHeroes(g, 0), 4);
  // A number past the owner bytes owns none of them, though its low byte
  // is player 0.
  EXPECT_EQ(bonusForFamousHeroes(g, 256), 0);
  EXPECT_EQ(officerCost(g, 0, 3), 896);
  l.CommonSkills = 1u << 28;
  EXPECT_EQ(officerMaintenance(g, 0, 3), 0);
  EXPECT_EQ(officerMaintenance(g, 0, 65), 0);
}

struct Lines : maintenanceText {
  commandPointSources src;
  commandPointsUse use;
  void sources(Game&, const commandPointSources& s) override { src = s; }
  void used(Game&, const commandPointsUse& u) override { use = u; }
  std::string cpmString(Game&, int n) override { return "CP" + std::to_string(n); }
};

// An officer on duty (status 0 or 1) adds to the totals; every one below
// status 3 costs upkeep and may lead the command points; a colony leader
// at home in a star event 25 stops does neither.
TEST_F(EconomyTest, OfficersInTotalsAndMaintenanceByStatus) {
  const struct {
    int status;
    bool idle, totals, upkeep;
  } cases[] = {{0, false, true, true},   {1, false, true, true},   {2, false, false, true},
               {3, false, false, false}, {-1, false, false, true}, {1, true, false, false}};
  s.EventData[25][1] = 2;
  s.EventData[25][3] = 7;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << (c.idle ? " idle" : ""));
    save::Leader& l = s.Leaders[5];
    l = {};
    l.Owner = 0;
    l.Status = static_cast<std::int8_t>(c.status);
    l.SkillValue = 30;
    l.Experience = 150;                       // level 2
    l.CommonSkills = 0x200 | 0x2000 | 0x400;  // 15 BC, research, command
    l.Type = 1;
    l.Location = static_cast<std::int16_t>(c.idle ? 7 : 6);
    updatePlayerStats(g, 0);
    EXPECT_EQ(p0().GrossIncome, c.totals ? 15 : 0);
    EXPECT_EQ(p0().ResearchProduced, c.totals ? 22 : 0);
    EXPECT_EQ(p0().MaintenanceParts[5], c.upkeep ? 9 : 0);
    EXPECT_EQ(p0().CommandTotal, c.upkeep ? 11 : 5);
    Lines text;
    computePlayerMaintenanceText(g, 0, &text);
    EXPECT_EQ(text.src.leader, c.upkeep ? 5 : -1);
    EXPECT_EQ(p0().Maintenance, c.upkeep ? 9 : 0);
  }
}

// The officers' terms kept from the last update of an empire follow each
// thing they rest on: changed alone after an update, it gives what an
// update from nothing kept gives.
TEST_F(EconomyTest, KeptOfficerTermsFollowEachInput) {
  constexpr std::uint32_t kSkillTable = 0x17D219;  // 18-byte records
  const auto skillByte = [&](int skill, int at) -> std::uint8_t& {
    return g.exe->table(kSkillTable, 18 * 54)[static_cast<std::size_t>(18 * skill + at)];
  };
  const std::uint8_t famousHigh = skillByte(10, 6), unpaidMask = skillByte(28, 3);
  const auto base = [&] {
    for (auto& l : s.Leaders) l = {}, l.Owner = -1;
    skillByte(10, 6) = famousHigh;
    skillByte(28, 3) = unpaidMask;
    s.EventData[25][1] = 2;
    s.EventData[25][3] = 7;
    p0().Picks[30] = 1;
    // A colony leader at home under the event, idle: 15 BC when it works.
    save::Leader& idle = s.Leaders[3];
    idle.Owner = 0, idle.Status = 1, idle.Type = 1, idle.Location = 7;
    idle.CommonSkills = 0x200;
    // A famous veteran, lifted a level by the pick: research and command.
    save::Leader& vet = s.Leaders[4];
    vet.Owner = 0, vet.Experience = 1000, vet.SkillValue = 3;
    vet.CommonSkills = 0x2000 | 0x400 | 1u << 10;
    // Unpaid: skill 28.
    save::Leader& unpaid = s.Leaders[5];
    unpaid.Owner = 0, unpaid.SkillValue = 20, unpaid.CommonSkills = 1u << 28;
  };
  const auto figures = [&] {
    updatePlayerStats(g, 0);
    Lines text;
    computePlayerMaintenanceText(g, 0, &text);
    return std::make_tuple(p0().GrossIncome, p0().ResearchProduced, p0().MaintenanceParts[5],
                           p0().CommandTotal, text.src.leader);
  };
  save::Leader& idle = s.Leaders[3];
  save::Leader& vet = s.Leaders[4];
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"experience", [&] { vet.Experience = 500; }},
      {"lifting pick", [&] { p0().Picks[30] = 0; }},
      {"skill value", [&] { vet.SkillValue = 5; }},
      {"skills", [&] { vet.CommonSkills &= ~0x2000u; }},
      {"status", [&] { vet.Status = 2; }},
      {"status of the idle", [&] { idle.Status = 0; }},
      {"arrival", [&] { idle.ETA = 1; }},
      {"type", [&] { idle.Type = 0; }},
      {"location", [&] { idle.Location = 6; }},
      {"event star", [&] { s.EventData[25][3] = 6; }},
      {"famous bonus", [&] { skillByte(10, 6) = static_cast<std::uint8_t>(famousHigh + 1); }},
      {"unpaid mask", [&] { skillByte(28, 3) = 0; }},
      {"number", [&] { std::swap(s.Leaders[4], s.Leaders[65]); }},
  };
  // The figures with the terms worked out from nothing: an officer more,
  // who counts for nothing, and gone again.
  const auto fresh = [&] {
    s.Leaders[60].Owner = 0;
    s.Leaders[60].Status = 3;
    figures();
    s.Leaders[60].Owner = -1;
    return figures();
  };
  base();
  const auto before = fresh();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    base();
    fresh();
    c.change();
    const auto kept = figures();
    const auto plain = fresh();
    EXPECT_EQ(kept, plain);
    EXPECT_NE(plain, before);
  }
}

TEST_F(EconomyTest, CommandPoints) {
  colony(0, 0, 0).Buildings[40] = 1;  // a star base
  colony(1, 0, 0).Buildings[41] = 1;  // a fortress
  colony(2, 0, 0).IsOutpost = 1;
  s.Colonies[2].Buildings[40] = 1;
  p0().AppStatus[176] = 3;
  const struct {
    int size, type, status, justBuilt;
  } ships[] = {{3, 0, 0, 0}, {2, 1, 1, 0}, {5, 0, 3, 0}, {5, 0, 0, 1}, {0, 0, 2, 0}};
  for (int i = 0; i < 5; ++i) {
    save::Ship& sh = ship(i, 0, 0, 0);
    sh.Design.Size = static_cast<std::uint8_t>(ships[i].size);
    sh.Design.Type = static_cast<std::uint8_t>(ships[i].type);
    sh.Status = static_cast<std::uint8_t>(ships[i].status);
    sh.JustBuilt = static_cast<std::uint8_t>(ships[i].justBuilt);
  }
  Lines text;
  computePlayerMaintenanceText(g, 0, &text);
  // 5 + 1 + 3 + 2 × 2 bases; the off-map and new ships use nothing.
  EXPECT_EQ(p0().CommandTotal, 13);
  EXPECT_EQ(p0().CommandUsed, 8);
  EXPECT_EQ(text.src.app, 176);
  EXPECT_EQ(text.use.byHull[3], 1);
  EXPECT_EQ(text.use.others, 1);
  EXPECT_EQ(text.text, "CP58\n");
  EXPECT_EQ(p0().MaintenanceParts[2], 0);
  // Over the limit: 10 BC a point for a human, 12 - difficulty otherwise.
  p0().AppStatus[176] = 0;
  p0().Picks[0] = 3;  // government 3: half as much again
  text.text.clear();
  computePlayerMaintenanceText(g, 0, &text);
  EXPECT_EQ(p0().CommandTotal, 13);
  s.Ships[0].Design.Size = 8;
  computePlayerMaintenanceText(g, 0, &text);
  EXPECT_EQ(p0().CommandUsed, 13);
  s.Ships[2].Status = 0;
  text.text.clear();
  computePlayerMaintenanceText(g, 0, &text);
  EXPECT_EQ(p0().MaintenanceParts[2], 60);
  EXPECT_EQ(text.text, "CP58 0/13: 10 x 6 = 60\n");
  p0().Objective = 1;
  g.settings.Data[212] = 3;
  computePlayerMaintenanceText(g, 0, nullptr);
  EXPECT_EQ(p0().MaintenanceParts[2], 54);
  EXPECT_EQ(p0().Maintenance, 54);
}

// Stats kept over a run of status changes match a full update after each:
// research ships, warships by hull, other ships, new ships and ships of
// other empires, going to statuses in and out of the tallies.
TEST_F(EconomyTest, SaleStatsMatchAFullUpdateAfterEachStatusChange) {
  save::Colony& c = colony(0, 5, 1);
  c.PopCount = 2;
  c.Output = {5, 40, 20, 30};
  p0().CommandTotal = 5;
  const struct {
    int owner, size, type, status, justBuilt, specials3;
  } ships[] = {{0, 3, 0, 0, 0, 0},    {0, 12, 0, 1, 0, 0x10}, {0, 2, 1, 2, 0, 0},
               {0, 5, 0, 0, 1, 0x10}, {1, 4, 0, 0, 0, 0x10},  {0, 9, 0, 2, 0, 0}};
  for (int i = 0; i < 6; ++i) {
    save::Ship& sh = ship(i, ships[i].owner, 0, 0);
    sh.Design.Size = static_cast<std::uint8_t>(ships[i].size);
    sh.Design.Type = static_cast<std::uint8_t>(ships[i].type);
    sh.Status = static_cast<std::uint8_t>(ships[i].status);
    sh.JustBuilt = static_cast<std::uint8_t>(ships[i].justBuilt);
    sh.Design.Specials[3] = static_cast<std::uint8_t>(ships[i].specials3);
  }
  runningStats kept;
  kept.update(g, 0);
  const std::pair<int, int> changes[] = {{1, 7}, {0, 7}, {4, 7}, {3, 3}, {2, 0}, {5, 7}};
  for (const auto& [ship, status] : changes) {
    SCOPED_TRACE(ship);
    kept.statusChanging(s, ship, status);
    s.Ships[static_cast<std::size_t>(ship)].Status = static_cast<std::uint8_t>(status);
    kept.update(g, 0);
    const save::Player made = p0();
    updatePlayerStats(g, 0);
    EXPECT_EQ(made.ResearchProduced, p0().ResearchProduced);
    EXPECT_EQ(made.CommandUsed, p0().CommandUsed);
    EXPECT_TRUE(made == p0());
  }
}

// A kept tally moved by single colonies' BC makes the record a fresh tally
// makes; a colony not the empire's settled one drops it.
TEST_F(EconomyTest, RunningStatsMovedByColoniesBC) {
  s.NumPlayers = 2;
  for (int i = 0; i < 4; ++i) {
    save::Colony& c = colony(i, 6 + i, 2);
    c.Owner = static_cast<std::int8_t>(i == 2 ? 1 : 0);
    c.IsOutpost = static_cast<std::uint8_t>(i == 3);
    c.PopCount = static_cast<std::uint8_t>(i + 2);
    c.Output[3] = static_cast<std::int16_t>(10 * i + 5);
    c.Upkeep[3] = 3;
  }
  ship(0, 0, 0, 0).Design.Size = 2;
  runningStats kept;
  kept.update(g, 0);
  const std::pair<int, int> changes[] = {{1, 40}, {0, -7}, {2, 30}, {1, 11}};
  for (const auto& [colony, bc] : changes) {
    SCOPED_TRACE(colony);
    save::Colony& c = s.Colonies[static_cast<std::size_t>(colony)];
    const int was = c.Output[3];
    c.Output[3] = static_cast<std::int16_t>(bc);
    kept.colonyBCChanged(s, colony, was);
    kept.update(g, 0);
    const save::Player made = p0();
    updatePlayerStats(g, 0);
    EXPECT_TRUE(made == p0());
  }
}

// Every empire's stats from one tally: each empire's colonies, ships and
// officers counted for it alone, and an empire's tribute read from the
// payer's income as its own update left it.
TEST_F(EconomyTest, AllEmpiresAtOnceMatchOneByOne) {
  s.NumPlayers = 3;
  const struct {
    int owner, food, industry, outpost;
  } colonies[] = {{0, 8, 30, 0}, {1, 4, 50, 0}, {2, 9, 10, 0}, {1, 20, 20, 1}, {-1, 5, 5, 0}};
  for (int i = 0; i < 5; ++i) {
    save::Colony& c = colony(i, colonies[i].food, 2);
    c.Owner = static_cast<std::int8_t>(colonies[i].owner);
    c.IsOutpost = static_cast<std::uint8_t>(colonies[i].outpost);
    c.PopCount = static_cast<std::uint8_t>(i + 1);
    c.Output[1] = static_cast<std::int16_t>(colonies[i].industry);
    c.Output[3] = static_cast<std::int16_t>(10 * i + 5);
  }
  s.Colonies[1].Buildings[40] = 1;  // a star base
  s.Stars[2].Blockaded = 0b100;
  for (int i = 0; i < 6; ++i) {
    save::Ship& sh = ship(i, i % 4 == 3 ? 9 : i % 3, 0, 0);  // a monster among them
    sh.Design.Size = static_cast<std::uint8_t>(i + 1);
    sh.Design.Specials[3] = i == 4 ? 0x10 : 0;
  }
  s.Leaders[3].Owner = 1;
  s.Leaders[3].Status = 0;
  s.Players[0].Tribute[1] = 4;
  s.Players[2].Tribute[0] = 2;
  const auto oneByOne = eachInTurn(3, [&](int p) { updatePlayerStats(g, p); });
  updatePlayersStats(g, 3);
  expectSamePlayers(*oneByOne, 3);
  EXPECT_GT(s.Players[1].TributeReceived, 0);
}

// Event 16 takes its target colony's research, else event 24 its target
// star's, in the tally of one empire and in the tally of all at once.
TEST_F(EconomyTest, ResearchTakenByEvents) {
  colony(0, 0, 0).Output[2] = 20;
  colony(1, 0, 0).Output[2] = 7;
  const struct {
    int status16, target16, status24, target24, research;
  } cases[] = {{0, 0, 0, 0, 27}, {2, 1, 0, 0, 20}, {4, 1, 6, 0, 7},
               {6, 0, 2, 1, 7},  {0, 0, 2, 5, 27}, {0, 0, 3, 1, 27}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message()
                 << k.status16 << " " << k.target16 << " " << k.status24 << " " << k.target24);
    s.EventData[16][1] = static_cast<std::uint8_t>(k.status16);
    s.EventData[16][3] = static_cast<std::uint8_t>(k.target16);
    s.EventData[24][1] = static_cast<std::uint8_t>(k.status24);
    s.EventData[24][3] = static_cast<std::uint8_t>(k.target24);
    updatePlayerStats(g, 0);
    EXPECT_EQ(p0().ResearchProduced, k.research);
    p0().ResearchProduced = 0;
    updatePlayersStats(g, 1);
    EXPECT_EQ(p0().ResearchProduced, k.research);
  }
}

// The shipments of every empire from one walk over the colonies leave
// what each empire's own shipments leave in turn.
TEST_F(EconomyTest, AllEmpiresShipmentsMatchOneByOne) {
  s.NumPlayers = 3;
  const struct {
    int owner, food, upkeep, outpost;
  } colonies[] = {{0, 2, 6, 0}, {1, 9, 3, 0}, {0, 8, 1, 0},  {2, 1, 5, 0},
                  {1, 0, 4, 0}, {2, 4, 9, 1}, {-1, 0, 7, 0}, {1, 2, 8, 0}};
  for (int i = 0; i < 8; ++i) {
    save::Colony& c = colony(i, colonies[i].food, colonies[i].upkeep, 4, 2);
    c.Owner = static_cast<std::int8_t>(colonies[i].owner);
    c.IsOutpost = static_cast<std::uint8_t>(colonies[i].outpost);
    c.FoodImport = 99;
  }
  // Empires 0 and 1 have too few freighters for their shortfalls: the
  // first short colonies get the last round's units.
  s.Players[0].FreightersTotal = 3;
  s.Players[1].FreightersTotal = 5;
  s.Players[2].FreightersTotal = 20;
  s.Stars[3].Blockaded = 0b100;
  const auto oneByOne = eachInTurn(3, [&](int p) { passOutImports(g, p, -1); });
  passOutAllImports(g, 3);
  expectSamePlayers(*oneByOne, 3);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(s.Colonies[static_cast<std::size_t>(i)].FoodImport,
              oneByOne->Colonies[static_cast<std::size_t>(i)].FoodImport)
        << i;
  EXPECT_GT(s.Players[1].FoodShipped, 0);
  EXPECT_TRUE(s.Colonies == oneByOne->Colonies);
}

// An empire's colony calculations without growth, its colonies walked
// once, leave what the calculations, the shipments and the record one
// after another leave.
TEST_F(EconomyTest, UngrownCalculationsMatchTheStepsInTurn) {
  s.NumPlayers = 3;
  const struct {
    int owner, food, upkeep, outpost, pop;
  } colonies[] = {{1, 2, 6, 0, 3}, {0, 9, 3, 0, 4}, {1, 8, 1, 0, 5}, {1, 1, 5, 1, 0},
                  {2, 0, 4, 0, 2}, {1, 0, 7, 0, 2}, {-1, 4, 9, 0, 1}};
  for (int i = 0; i < 7; ++i) {
    save::Colony& c = colony(i, colonies[i].food, colonies[i].upkeep, 4, 2);
    c.Owner = static_cast<std::int8_t>(colonies[i].owner);
    c.IsOutpost = static_cast<std::uint8_t>(colonies[i].outpost);
    if (colonies[i].owner >= 0) people(c, colonies[i].owner, colonies[i].pop);
  }
  s.Players[1].FreightersTotal = 4;
  s.Stars[5].Blockaded = 0b10;
  std::bitset<kMaxColonies> current;
  current.set(2);
  const auto steps = eachInTurn(1, [&](int) {
    for (int k = 6; k >= 0; --k) {
      const save::Colony& c = g.state->Colonies[static_cast<std::size_t>(k)];
      if (c.Owner != 1 || c.IsOutpost != 0) continue;
      if (current.test(static_cast<std::size_t>(k)))
        askPreImportUnitYields(g, k);
      else
        preImportComputing(g, k);
    }
    passOutImports(g, 1, -1);
    updatePlayerStats(g, 1);
  });
  doPlayerColonyCalculationsUngrown(g, 1, current);
  expectSamePlayers(*steps, 3);
  EXPECT_GT(s.Players[1].Population, 0);
  EXPECT_TRUE(s.Colonies == steps->Colonies);
}

TEST_F(EconomyTest, TotalsSaturate) {
  save::Colony& c = colony(0, 0, 0);
  c.PopCount = 1;
  c.Output = {0, 0, 30000, 30000};
  ship(0, 0, 0, 0).Design.Specials[3] = 0x10;
  s.Ships[0].Design.Size = 12;  // 4096 research
  p0().FreightersTotal = 4;
  updatePlayerStats(g, 0);
  EXPECT_EQ(p0().ResearchProduced, 32767);
  EXPECT_EQ(p0().GrossIncome, 30000);
  p0().TradeTreaty[1] = 1;
  p0().TradeValue[1] = 5000;
  updatePlayerStats(g, 0);
  EXPECT_EQ(p0().GrossIncome, 32767);
  EXPECT_EQ(p0().MaintenanceParts[1], 2);
  EXPECT_EQ(p0().NetIncome, 32767 - p0().Maintenance);
}

}  // namespace
}  // namespace starmantle::game
