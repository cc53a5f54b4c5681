#include <gtest/gtest.h>

#include <bitset>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/ai/economy_fixture_test.h"
#include "game/ai/needs.h"
#include "game/ai/services.h"
#include "game/turn/empire_economy.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_production.h"

namespace starmantle::game {

// aiorders.cpp: the build orders' colony calculations of an empire.
void workOutEmpireUngrown(Game& g, int player, const std::bitset<kMaxColonies>& current);
void colonyTradingToggled(Game& g, int colony);

namespace {

constexpr std::uint32_t kColonyShipNames = 0x17CFEE, kTransportNames = 0x17D04E;

// Empire 1 (a computer empire, objective 2) with its colony 0 of eight
// colonists at star 0; the colony's Cap is set directly.
class EmpireOrdersTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    g.needs = newRecord<aiBuildNeeds>();
    colony(0, 1, 8);
    figures();
    setCap(0, 10);
    // Free ship records of empire 1.
    for (int i = 30; i < 40; ++i) s.Ships[static_cast<std::size_t>(i)].Owner = 1;
  }
  aiBuildNeeds& needs() { return *g.needs; }
  save::Player& p() { return s.Players[1]; }
  void know(int app) { p().AppStatus[static_cast<std::size_t>(app)] = 3; }
  void knowBuilding(int b) { know(buildingApp(g, b)); }
  // Cap = PopCount div 8 + industry - upkeep.
  void setCap(int c, int cap) {
    save::Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    col.Upkeep[1] = 0;
    col.Output[1] = static_cast<std::int16_t>(cap - col.PopCount / 8);
  }
  void run(std::uint32_t seed) {
    s.Random.Set(seed);
    colonyAI a;
    a.p = 1;
    assignEmpireBuilding(g, a);
  }
  // The heads colony 0 gets over a run of seeds, each from the same state.
  std::set<int> heads(int colony = 0) {
    std::set<int> out;
    const State before = s;
    const aiBuildNeeds wants = needs();
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      s = before;
      needs() = wants;
      run(seed);
      out.insert(s.Colonies[static_cast<std::size_t>(colony)].Queue[0]);
    }
    s = before;
    needs() = wants;
    return out;
  }
  // An empty planet beside colony 0 at star 0 that empire 1 values.
  int freePlanet() {
    const int planet = 1;
    s.Stars[0].Planets[1] = planet;
    save::Planet& pl = s.Planets[planet];
    pl.Star = 0, pl.Type = 3, pl.Colony = -1;
    s.PlanetCount = std::max<std::int16_t>(s.PlanetCount, 2);
    ai().setU8(aiArena::at(extendedRangeMask) + 0, 1u << 1);
    ai().contextualPlanetValues[1][planet] = 1000;
    return planet;
  }
};

TEST_F(EmpireOrdersTest, SupportShipDesigns) {
  know(20);  // drive 2
  know(15);  // armour 2
  struct Case {
    int type;
    int pick;
    int cost;
  };
  for (auto [type, pick, cost] : {Case{1, 0, 334},
                                  {1, 1, 167},
                                  {1, 2, 500},
                                  {2, 0, 67},
                                  {4, 1, 34},
                                  {4, 3, 100},
                                  {3, 2, 0}}) {
    p().Picks[0] = static_cast<std::int8_t>(pick);
    save::Design d;
    d.Weapons[0].Weapon = 5, d.Shield = 3, d.Size = 2;
    loadSupportShipDesign(g, 1, d, kTransportNames, type, 40 + type);
    EXPECT_EQ(d.Cost, cost) << type << " " << pick;
    EXPECT_EQ(d.Type, type);
    EXPECT_EQ(d.Picture, 40 + type);
    EXPECT_EQ(d.Weapons[0].Weapon, 0);
    EXPECT_EQ(d.Shield, 0);
  }
  save::Design d;
  loadSupportShipDesign(g, 1, d, kColonyShipNames, 1, 45);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.Name.data())), "Settler Ark");
  EXPECT_EQ(d.Size, 0);
  EXPECT_EQ(d.Drive, 2);
  EXPECT_EQ(d.FTLSpeed, 3) << "byte 12 of drive 2's speeds";
  EXPECT_EQ(d.CombatSpeed, 8) << "hull size 0's combat speed of drive 2";
  EXPECT_EQ(d.Armor, 1) << "one below the best armour 2";
  know(45);
  loadSupportShipDesign(g, 1, d, kColonyShipNames, 1, 45);
  EXPECT_EQ(d.Armor, 2);
  // The colony ship design puts the record's design aside for createShip.
  d.Cost = 777;
  loadColonyShipDesign(g, 1, d);
  EXPECT_TRUE(g.spare.saved);
  EXPECT_EQ(g.spare.design.Cost, 777);
  EXPECT_EQ(d.Specials[1] & 8, 8);
}

TEST_F(EmpireOrdersTest, RefitCost) {
  save::Design cur, next;
  next.Size = 3;  // hull cost 120: h = 60
  struct Case {
    int pick;
    int curCost, nextCost;
    int cost;
  };
  for (auto [pick, curCost, nextCost, cost] : {Case{2, 100, 105, 60},
                                               {0, 100, 105, 40},
                                               {1, 100, 105, 20},
                                               {2, 100, 200, 200},
                                               {1, 300, 100, 20}}) {
    p().Picks[0] = static_cast<std::int8_t>(pick);
    cur.Cost = static_cast<std::int16_t>(curCost), next.Cost = static_cast<std::int16_t>(nextCost);
    EXPECT_EQ(refitCost(g, 1, cur, next), cost) << pick << " " << nextCost;
  }
}

// Only heads -3, -2 and -1 are decided; blockaded, threatened or broke
// colonies first lose spies, androids, trade goods and made support ships.
TEST_F(EmpireOrdersTest, Gathering) {
  for (int c = 1; c <= 6; ++c) colony(c, 1, 8);
  figures();
  Ship& ark = at(20, 1, 5, 6);
  ark.Design.Type = 1;
  struct Case {
    int colony;
    std::array<std::int16_t, 2> queue;
    bool blockaded;
    int head;
  };
  const Case cases[] = {
      {0, {7, -1}, true, 7},
      {1, {-1, -1}, false, -38},
      {2, {-3, 12}, false, -38},
      {3, {-7, 12}, true, 12},
      {4, {-7, -1}, false, -7},
      {5, {-120, -1}, true, -38},
      {6, {kProdDesign0, -1}, true, kProdDesign0},
  };
  for (const Case& k : cases) {
    save::Colony& c = s.Colonies[static_cast<std::size_t>(k.colony)];
    c.Queue[0] = k.queue[0], c.Queue[1] = k.queue[1];
    if (k.blockaded) s.Stars[static_cast<std::size_t>(k.colony)].Blockaded |= 1 << 1;
  }
  run(1);
  for (const Case& k : cases)
    EXPECT_EQ(s.Colonies[static_cast<std::size_t>(k.colony)].Queue[0], k.head) << k.colony;
}

// A broke empire with a negative income turns an industrious colony to
// trade goods for BC (-37); a colony without industry left gets no order.
TEST_F(EmpireOrdersTest, BrokeEmpireSellsIndustry) {
  colony(1, 1, 8);
  figures();
  setCap(0, 10);
  s.Colonies[1].Output[1] = 0;
  p().Maintenance = 100, p().BC = 0, p().NetIncome = -5;
  run(1);
  EXPECT_EQ(s.Colonies[0].Queue[0], -37);
  EXPECT_EQ(s.Colonies[1].Queue[0], -38);
}

// Through a run of colonies turned to trade goods the empire's totals are
// those a fresh tally of the empire gives.
TEST_F(EmpireOrdersTest, BrokeRunKeepsTheTotals) {
  colony(1, 1, 8, kWorker);
  colony(2, 1, 5, kWorker);
  figures();
  for (int c = 0; c < 3; ++c) setCap(c, 10 + c);
  p().Spies.fill(63);  // an upkeep no income meets
  p().BC = -1000;
  updatePlayerStats(g, 1);
  ASSERT_LT(p().NetIncome, 0);
  run(1);
  for (int c = 0; c < 3; ++c) ASSERT_EQ(s.Colonies[static_cast<std::size_t>(c)].Queue[0], -37);
  const save::Player ran = p();
  updatePlayerStats(g, 1);
  EXPECT_EQ(ran.Population, p().Population);
  EXPECT_EQ(ran.FoodProduced, p().FoodProduced);
  EXPECT_EQ(ran.IndustryProduced, p().IndustryProduced);
  EXPECT_EQ(ran.GrossIncome, p().GrossIncome);
  EXPECT_EQ(ran.Maintenance, p().Maintenance);
  EXPECT_EQ(ran.NetIncome, p().NetIncome);
}

// Colonies marked as worked out are not worked out again, except one whose
// order the gathering changed: the run ends as the unmarked one does.
TEST_F(EmpireOrdersTest, MarkedColoniesAndChangedOrders) {
  save::Colony& trader = colony(1, 1, 8, kWorker);
  colony(2, 1, 8, kWorker).Queue[0] = 12;
  // Orders that trade the colony's industry and orders that do not.
  colony(3, 1, 8, kWorker).Queue[0] = kProdHousing;
  colony(4, 1, 8, kWorker).Queue[0] = kProdNothing;
  // Settled, and stopped by the event at its star: it gives no order.
  colony(5, 1, 8, kWorker);
  s.EventData[25][1] = 4, s.EventData[25][3] = 5;
  trader.Queue[0] = kProdTradeGoods;
  figures();
  const std::int16_t idleBC = s.Colonies[4].Output[3];
  const std::int16_t tradingBC = trader.Output[3];
  const State before = s;
  const auto ran = [&](bool marked) {
    s = before;
    g.prodCaches.reset();
    s.Random.Set(1);
    colonyAI a;
    a.p = 1;
    if (marked)
      for (int c = 0; c < s.NumColonies; ++c) a.current.set(static_cast<std::size_t>(c));
    assignEmpireBuilding(g, a);
    return std::pair{s, prodCaches(g)};
  };
  const auto [whole, wholeCaches] = ran(false);
  const auto [marked, markedCaches] = ran(true);
  EXPECT_LT(whole.Colonies[1].Output[3], tradingBC);
  EXPECT_LT(whole.Colonies[4].Output[3], idleBC);
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(marked.Colonies[static_cast<std::size_t>(c)],
              whole.Colonies[static_cast<std::size_t>(c)])
        << c;
  EXPECT_EQ(marked.Players[1], whole.Players[1]);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(markedCaches.kinds[k].colony, wholeCaches.kinds[k].colony) << k;
    EXPECT_EQ(markedCaches.kinds[k].vals, wholeCaches.kinds[k].vals) << k;
  }
}

// The tally kept with the shipments of the placements before the orders
// makes the record the orders' colony calculations would make: through a
// colony's trade toggled, and dropped where a ship leaves a queue.
TEST_F(EmpireOrdersTest, ShippedTallyMakesTheRecord) {
  for (const bool queuedShip : {false, true}) {
    again();
    colony(1, 1, 8, kWorker).Queue[0] = kProdTradeGoods;
    save::Colony& guarded = colony(2, 1, 6, kWorker);
    colony(3, 1, 4, kWorker).Queue[0] = kProdHousing;
    if (queuedShip) {
      s.NumShips = std::max<std::int16_t>(s.NumShips, 40);
      save::Ship& sh = s.Ships[35];
      sh.Owner = 1, sh.Status = 0, sh.Design.Type = 1, sh.Design.Size = 2;
      guarded.Queue[0] = static_cast<std::int16_t>(kProdShip0 - 35);
      s.Stars[2].Blockaded = 1 << 1;  // colony c is at star c
    }
    figures();
    passOutImports(g, 1, -1);
    const State before = s;
    const auto ran = [&](bool kept) {
      s = before;
      g.prodCaches.reset();
      s.Random.Set(3);
      colonyAI a;
      a.p = 1;
      if (kept) {
        for (int c = 0; c < s.NumColonies; ++c) a.current.set(static_cast<std::size_t>(c));
        a.shippedStats.emplace().update(g, 1);
      } else {
        updatePlayerStats(g, 1);
      }
      assignEmpireBuilding(g, a);
      EXPECT_FALSE(a.shippedStats);
      return s;
    };
    const State whole = ran(false);
    const State kept = ran(true);
    if (queuedShip) ASSERT_EQ(whole.Ships[35].Status, 5);
    for (int c = 0; c < 4; ++c)
      EXPECT_TRUE(kept.Colonies[static_cast<std::size_t>(c)] ==
                  whole.Colonies[static_cast<std::size_t>(c)])
          << queuedShip << " colony " << c;
    EXPECT_TRUE(kept.Players[1] == whole.Players[1]) << queuedShip;
    EXPECT_TRUE(kept.Ships == whole.Ships) << queuedShip;
  }
}

// A worked out colony's BC after its order starts or stops trading, as
// the colony's BC worked out again leaves it.
TEST_F(EmpireOrdersTest, TradingToggled) {
  struct Case {
    int from, to, industry, upkeep, pick24;
  };
  const Case cases[] = {
      {kProdTradeGoods, -38, 9, 2, 0},
      {kProdTradeGoods, -38, 10, 2, 0},
      {kProdTradeGoods, -38, 9, 2, 1},
      {kProdNothing, -38, 2, 9, 0},
      {-38, -37, 13, 0, 0},
      {kProdHousing, kProdNothing, 13, 0, 1},
      {kProdTradeGoods, 12, 32000, 0, 1},
      {-37, kProdHousing, 30, 30, 0},
  };
  for (const Case& k : cases) {
    save::Colony& c = s.Colonies[0];
    c.Queue[0] = static_cast<std::int16_t>(k.from);
    c.Output[1] = static_cast<std::int16_t>(k.industry);
    c.Upkeep[1] = static_cast<std::int16_t>(k.upkeep);
    p().Picks[24] = static_cast<std::int8_t>(k.pick24);
    colonyBCProductionT(g, 0);
    colonyBCMaintenance(g, 0);
    c.Queue[0] = static_cast<std::int16_t>(k.to);
    const State before = s;
    colonyBCProductionT(g, 0);
    colonyBCMaintenance(g, 0);
    const save::Colony worked = c;
    s = before;
    colonyTradingToggled(g, 0);
    EXPECT_EQ(c, worked) << k.from << " " << k.to << " " << k.industry << " " << k.pick24;
  }
}

// With every colony worked out, the calculations ask only the unit yields
// of the last colony asking each kind; the caches end as every colony's
// asks in turn leave them, from caches that held one of the colonies with a
// yield it does not ask, and the shipments and record are the same.
TEST_F(EmpireOrdersTest, WorkedOutEmpireAsksLastYields) {
  // Colonies are asked from the last: 1 asks last for workers and
  // scientists, 0 for food; 3 farms without a yield, 4 is stopped by an
  // event and 5 has no colonist in place.
  colony(0, 1, 6, kFarmer);
  save::Colony& mixed = colony(1, 1, 4, kWorker);
  add(mixed, 2, kWorker);
  add(mixed, 3, kScientist);
  add(mixed, 1, kFarmer).SetInPlace(false);
  colony(2, 1, 5, kWorker, 2);
  save::Colony& foodless = colony(3, 1, 3, kFarmer);
  add(foodless, 4, kWorker);
  colony(4, 1, 3, kScientist);
  colony(5, 1, 3, kWorker).Colonists[0].SetInPlace(false);
  for (int i = 0; i < 3; ++i)
    s.Colonies[5].Colonists[static_cast<std::size_t>(i)].SetInPlace(false);
  colony(6, 0, 4, kScientist);
  figures();
  s.Colonies[3].FoodPerFarmer = 0;
  s.EventData[25][1] = 2;
  s.EventData[25][3] = 4;  // the event's star
  ASSERT_TRUE(colonyBlocked(s, 4));
  std::bitset<kMaxColonies> worked;
  for (int c = 0; c < s.NumColonies; ++c) worked.set(static_cast<std::size_t>(c));
  struct Case {
    int kind, held;  // the cache of the kind holds this colony (-1: none) before
  };
  const Case cases[] = {{-1, -1}, {1, 1}, {1, 2}, {2, 1}, {0, 0}, {0, 3}, {2, 4}};
  const State before = s;
  for (const Case& k : cases) {
    const auto ran = [&](bool fast) {
      s = before;
      g.prodCaches.reset();
      colonyProdCaches& caches = prodCaches(g);
      if (k.kind >= 0) {
        colonyProdCache& held = caches.kinds[static_cast<std::size_t>(k.kind)];
        held.turnTo(k.held, 1);
        held.vals[7] = 5;  // a slot no colony asks
      }
      std::array<std::uint32_t, 3> clears{};
      for (std::size_t i = 0; i < 3; ++i) clears[i] = caches.kinds[i].clears;
      if (fast) {
        workOutEmpireUngrown(g, 1, worked);
      } else {
        for (int c = s.NumColonies - 1; c >= 0; --c)
          if (s.Colonies[static_cast<std::size_t>(c)].Owner == 1) askPreImportUnitYields(g, c);
        passOutImports(g, 1, -1);
        updatePlayerStats(g, 1);
      }
      std::array<bool, 3> cleared{};
      for (std::size_t i = 0; i < 3; ++i) cleared[i] = caches.kinds[i].clears != clears[i];
      return std::tuple{s, caches.kinds, cleared};
    };
    const auto [plain, plainCaches, plainCleared] = ran(false);
    const auto [fast, fastCaches, fastCleared] = ran(true);
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string what =
          std::to_string(k.kind) + "/" + std::to_string(k.held) + " kind " + std::to_string(i);
      EXPECT_EQ(fastCaches[i].colony, plainCaches[i].colony) << what;
      EXPECT_EQ(fastCaches[i].player, plainCaches[i].player) << what;
      EXPECT_EQ(fastCaches[i].vals, plainCaches[i].vals) << what;
      EXPECT_EQ(fastCleared[i], plainCleared[i]) << what;
    }
    EXPECT_EQ(fast.Colonies, plain.Colonies);
    EXPECT_EQ(fast.Players, plain.Players);
  }
}

// Defence goes to the first buildable of 26, 27, 40, 8, 41, 28, 24, 23 where
// a war colonist lives or (at war) a human's ships come within 9 turns.
TEST_F(EmpireOrdersTest, Defence) {
  knowBuilding(40), knowBuilding(8);
  EXPECT_EQ(heads(), std::set<int>{-38}) << "no reason for defence";
  add(s.Colonies[0], 0, kWorker);
  s.Players[0].TreatyStatus[1] = 5;
  EXPECT_EQ(heads(), std::set<int>{40});
  s.Colonies[0].Buildings[40] = 1;
  EXPECT_EQ(heads(), std::set<int>{8});
  s.Players[0].Eliminated = 1;
  EXPECT_EQ(heads(), std::set<int>{-38}) << "the colonist's empire is gone";
  ai().setU8(aiArena::at(humanArriving) + 9, 1);
  EXPECT_EQ(heads(), std::set<int>{-38}) << "a human's ships at peace";
  p().Diplo816 = 1;  // war level 1
  EXPECT_EQ(heads(), std::set<int>{8});
}

// The six option weights: warship, freighters, refit (never), spy,
// transport, nothing.
TEST_F(EmpireOrdersTest, OptionWeights) {
  know(69), know(189);
  needs().strengthVsShips[3] = 300, needs().strengthVsShips[5] = 100;
  needs().freightersWanted[1] = 2;
  needs().spies[3] = 1;
  needs().transports[3] = 1;
  using W = std::array<std::uint32_t, 6>;
  EXPECT_EQ(empireOrderWeights(g, 1, 0, 0, false, 0), (W{250, 700, 0, 1100, 600, 333}));
  EXPECT_EQ(empireOrderWeights(g, 1, 0, 1, false, 0), (W{500, 700, 0, 1100, 900, 250}));
  EXPECT_EQ(empireOrderWeights(g, 1, 0, 3, false, 0), (W{500, 77, 0, 122, 900, 50}));
  EXPECT_EQ(empireOrderWeights(g, 1, 0, 0, false, 1), (W{250, 500, 0, 1100, 600, 333}));
  EXPECT_EQ(empireOrderWeights(g, 1, 0, 0, false, 2), (W{250, 0, 0, 1100, 600, 333}));
  EXPECT_EQ(empireOrderWeights(g, 1, 0, 0, true, 0), (W{0, 700, 0, 1100, 0, 333}));
  ai().setU8(aiArena::at(colonyInfo) + 5, 1);
  EXPECT_EQ(empireOrderWeights(g, 1, 0, 0, false, 0), (W{250, 0, 0, 0, 0, 333}));
}

// Freighters need Cap 12, transports 14, spies 15; one order each.
TEST_F(EmpireOrdersTest, Caps) {
  know(69), know(189);
  struct Case {
    int option;
    int cap;
    std::set<int> heads;
  };
  const Case cases[] = {
      {1, 11, {-38}}, {1, 12, {kProdFreighters, -38}}, {4, 13, {-38}}, {4, 14, {22, -38}},
      {3, 14, {-38}}, {3, 15, {kProdSpy, -38}},
  };
  for (const Case& k : cases) {
    needs() = aiBuildNeeds{};
    (k.option == 1   ? needs().freightersWanted[1]
     : k.option == 3 ? needs().spies[3]
                     : needs().transports[3]) = 1;
    setCap(0, k.cap);
    EXPECT_EQ(heads(), k.heads) << k.option << " at Cap " << k.cap;
  }
  // An order spends the need.
  needs().spies[3] = 1;
  setCap(0, 15);
  for (std::uint32_t seed = 1; seed <= 40 && s.Colonies[0].Queue[0] != kProdSpy; ++seed) {
    s.Colonies[0].Queue[0] = -1;
    run(seed);
  }
  ASSERT_EQ(s.Colonies[0].Queue[0], kProdSpy);
  EXPECT_EQ(needs().spies[3], 0);
}

// A transport borrows design slot 5: createShip puts the design back.
TEST_F(EmpireOrdersTest, TransportBorrowsSlot5) {
  know(189);
  s.Colonies[0].Buildings[22] = 1;
  setCap(0, 14);
  needs().transports[3] = 2;
  p().Designs[5].Cost = 4321;
  p().Designs[5].Type = 0;
  for (std::uint32_t seed = 1; seed <= 40 && s.Colonies[0].Queue[0] > kProdShip0; ++seed) {
    s.Colonies[0].Queue[0] = -1;
    run(seed);
  }
  ASSERT_LE(s.Colonies[0].Queue[0], kProdShip0);
  const int ship = kProdShip0 - s.Colonies[0].Queue[0];
  EXPECT_EQ(s.Ships[static_cast<std::size_t>(ship)].Status, 6);
  EXPECT_EQ(s.Ships[static_cast<std::size_t>(ship)].Design.Type, 2);
  EXPECT_EQ(p().Designs[5].Cost, 4321);
  EXPECT_FALSE(g.spare.saved);
  EXPECT_EQ(needs().transports[3], 1);
}

// Colony bases and colony ships toward the best free planet.
TEST_F(EmpireOrdersTest, ColonyBaseAndShip) {
  freePlanet();
  know(41);
  setCap(0, 20);
  p().Designs[5].Cost = 4321;
  // On some seeds a colony ship: Status 6, slot 5 back as it was.
  for (std::uint32_t seed = 1; seed <= 40 && s.Colonies[0].Queue[0] > kProdShip0; ++seed) {
    s.Colonies[0].Queue[0] = -1;
    run(seed);
  }
  ASSERT_LE(s.Colonies[0].Queue[0], kProdShip0);
  const Ship& ark = s.Ships[static_cast<std::size_t>(kProdShip0 - s.Colonies[0].Queue[0])];
  EXPECT_EQ(ark.Status, 6);
  EXPECT_EQ(ark.Design.Type, 1);
  EXPECT_EQ(ark.Design.Specials[1] & 8, 8);
  EXPECT_EQ(p().Designs[5].Cost, 4321);
  s.Colonies[0].Queue[0] = -1;

  struct Case {
    int cap;
    int deficit;
    int colonyShips;
    bool base;
    bool hasBase;
    std::set<int> heads;
  };
  const Case cases[] = {
      {19, 0, 0, false, false, {-38}},   // a colony ship needs Cap 20
      {20, 50, 0, false, false, {-38}},  // never with a deficit of 50
      {20, 0, 2, false, false, {-38}},   // colony ships enough
      {13, 0, 0, true, false, {11}},     // the colony base at the target's star
      {12, 0, 0, true, false, {-38}},    // it needs Cap above 12
      {20, 0, 0, true, true, {-38}},     // a base already there: neither
  };
  for (const Case& k : cases) {
    setCap(0, k.cap);
    ai().setU16(aiArena::at(playerInfo) + 58 + 2, static_cast<std::uint32_t>(k.deficit));
    needs().colonyShips[3] = static_cast<std::uint8_t>(k.colonyShips);
    p().AppStatus[40] = k.base ? 3 : 0;
    s.Colonies[0].Buildings[11] = k.hasBase ? 1 : 0;
    EXPECT_EQ(heads(), k.heads) << k.cap << " " << k.deficit << " " << k.base;
  }
}

// A colony base ordered at a star with no free planet left stops, with or
// without the empire's colony ships, and whatever colony orders it.
TEST_F(EmpireOrdersTest, ColonyBaseWithoutPlanetStops) {
  s.Colonies[0].Queue[0] = kProdNothing;
  const State start = s;
  struct Case {
    bool ships;
    bool outpost;
    bool freePlanet;
    int head;
  };
  const Case cases[] = {
      {true, false, false, kProdTradeGoods},
      {false, false, false, kProdTradeGoods},
      {false, true, false, kProdTradeGoods},
      {false, false, true, bld::kColonyBase},
  };
  for (const Case& k : cases) {
    s = start;
    save::Colony& builder = colony(1, 1, 8);
    builder.Queue[0] = bld::kColonyBase;
    builder.IsOutpost = k.outpost ? 1 : 0;
    if (k.ships) know(41);
    if (k.freePlanet) {
      const int planet = 9;
      s.Stars[1].Planets[1] = planet;
      save::Planet& pl = s.Planets[planet];
      pl.Star = 1, pl.Type = 3, pl.Colony = -1;
      s.PlanetCount = std::max<std::int16_t>(s.PlanetCount, planet + 1);
      ai().setU8(aiArena::at(extendedRangeMask) + 1, 1u << 1);
    }
    run(1);
    EXPECT_EQ(s.Colonies[1].Queue[0], k.head) << k.ships << k.outpost << k.freePlanet;
  }
}

// The warship choice: ships of the designs the colony affords, or bases
// that lower the strength wanted by the neighbours at the star.
TEST_F(EmpireOrdersTest, WarshipsAndBases) {
  know(168), know(27), know(169);
  for (int d = 0; d < 5; ++d) p().Designs[static_cast<std::size_t>(d)].Cost = 10;
  setCap(0, 200);
  needs().strengthVsShips[5] = 100;
  needs().shipSizes[14 + 9] = 1;
  const auto star = aiArena::at(starInfo) + 0 * 49 + 1 + 6 * 1;
  ai().setU8(star, 1), ai().setU8(star + 1, 2), ai().setU8(star + 2, 3);  // peace, none, war
  const std::map<int, int> fall = {{40, 1 + 2 + 6}, {8, 1 + 4 + 9}, {41, 1 + 8 + 18}};
  std::set<int> seen;
  const State before = s;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    s = before;
    needs().strengthVsShips[5] = 100;
    run(seed);
    const int q = s.Colonies[0].Queue[0];
    seen.insert(q <= kProdShip0 ? -100 : q);
    if (auto it = fall.find(q); it != fall.end())
      EXPECT_EQ(needs().strengthVsShips[5], 100 - it->second) << q;
  }
  EXPECT_EQ(seen, (std::set<int>{-100, -38, 8, 40, 41}));
  // A colony that cannot afford the smallest design orders nothing.
  s = before;
  p().Designs[0].Cost = 30000;
  setCap(0, 1);
  EXPECT_EQ(heads(), std::set<int>{-38});
}

// With a base at the colony and hull size 5 allowed, the doom star is made
// on first need and built from design slot 5, which keeps it.
TEST_F(EmpireOrdersTest, DoomStarFromSlot5) {
  know(55), know(186);
  for (int d = 0; d < 5; ++d) p().Designs[static_cast<std::size_t>(d)].Cost = 10;
  s.Colonies[0].Buildings[40] = 1;
  setCap(0, 2000);
  needs().strengthVsShips[5] = 100;
  needs().shipSizes[14 + 9] = 5;
  const State before = s;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    s = before;
    run(seed);
    const int q = s.Colonies[0].Queue[0];
    if (q > kProdShip0) continue;
    const save::Design& d = s.Ships[static_cast<std::size_t>(kProdShip0 - q)].Design;
    if (d.Size != 5) continue;
    EXPECT_GT(d.Cost, 0);
    EXPECT_EQ(p().Designs[5].Size, 5);
    EXPECT_EQ(p().Designs[5].Cost, d.Cost);
    EXPECT_EQ(p().Designs[5].Name, d.Name);
    return;
  }
  FAIL() << "no doom star over 40 seeds";
}

// The refit order (never drawn by the orders): the most desirable ship at
// the colony's star that the colony affords; hulls above 1 need a base.
TEST_F(EmpireOrdersTest, RefitAtColony) {
  p().Designs[1].Cost = 100, p().Designs[1].Size = 1;
  p().Designs[2].Cost = 100, p().Designs[2].Size = 2;
  Ship &big = at(31, 1, 0), &small = at(32, 1, 0);
  big.Design.Size = 2, big.Design.Cost = 50;
  small.Design.Size = 1, small.Design.Cost = 50;
  leader(3, 0, 1, 32, 1);
  small.Officer = 3;
  const auto list = aiArena::at(refitCandidates) + 1 * 3002;
  ai().setU16(list, 2);
  ai().setU16(list + 2, 32), ai().setU16(list + 8, 31);  // the big one most desirable
  colonyAI a;
  a.p = 1;
  std::vector<std::uint8_t> colonies = {0};
  setCap(0, 9);
  EXPECT_FALSE(aiRefitAtColony(g, a, colonies, 0, 0, 0)) << "cost 2 x 50 above 10 x Cap 9";
  setCap(0, 10);
  ASSERT_TRUE(aiRefitAtColony(g, a, colonies, 0, 0, 0));
  EXPECT_TRUE(colonies.empty());
  EXPECT_EQ(s.Colonies[0].Queue[0], kProdShip0 - 32);
  EXPECT_EQ(small.Status, 4);
  EXPECT_EQ(small.Design.Cost, 100);
  EXPECT_EQ(small.Officer, -1);
  EXPECT_EQ(s.Leaders[3].Status, 0) << "back in the pool";
  EXPECT_EQ(ai().u16(list), 1);
  EXPECT_EQ(ai().u16(list + 2), 31);
}

// Same seed and state, same orders, byte for byte.
TEST_F(EmpireOrdersTest, SameSeedSameOrders) {
  freePlanet();
  know(41), know(69), know(189), know(168);
  for (int c = 1; c <= 4; ++c) colony(c, 1, 8 * c);
  figures();
  for (int c = 0; c <= 4; ++c) setCap(c, 6 * c);
  needs().strengthVsShips[5] = 100;
  needs().freightersWanted[1] = 3, needs().spies[3] = 2, needs().transports[3] = 2;
  const State before = s;
  const aiBuildNeeds wants = needs();
  const auto once = [&] {
    s = before;
    needs() = wants;
    run(77);
    return std::pair{encodeSave(s, 2, 0, g.settings), needs().strengthVsShips[5]};
  };
  const auto first = once();
  EXPECT_EQ(once(), first);
}

}  // namespace
}  // namespace starmantle::game
