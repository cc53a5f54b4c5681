/*
 * Checks the production step on a small hand-made state: prices, delivery of each kind of product,
 * the store carried over, and the messages sent. The fixture sets up one colony of empire 0, and
 * each test fills its queue, sets its industry, runs one call and compares the fields it should
 * have changed. Several tests call SetUp again to start the next case from the same state. Product
 * codes are written as plain numbers, so a change to a code's value shows up here.
 */
#include "game/turn/turn_production.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/core/game.h"
#include "game/galaxy/poplimits.h"
#include "game/turn/colony_fixture_test.h"
#include "game/turn/tech_designs.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_msgs.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

// Colony 0 belongs to empire 0 and lies on planet 300 at star 0, with two colonists of race 0.
class Production : public ColonyTest {
 protected:
  void SetUp() override {
    ColonyTest::SetUp();
    planet(300, 0, 3, 4);
    colony(0, 0, 300);
    people(c(), 0, 2);
    s.Players[0].AppStatus[3] = 3;  // room for more colonists
  }
  Colony& c() { return s.Colonies[0]; }
  // Entries not given are -1, the empty code; the queue has seven places, so no more than seven
  // codes fit.
  void queue(std::initializer_list<int> codes) {
    c().Queue.fill(-1);
    std::size_t i = 0;
    for (int v : codes) c().Queue[i++] = static_cast<std::int16_t>(v);
  }
  // Industry for this turn: output above upkeep.
  void industry(int spare) {
    c().Output[1] = static_cast<std::int16_t>(spare);
    c().Upkeep[1] = 0;
  }
  // The completion message expected for planet 300. Codes are split into low and high byte, so -7
  // becomes 0xF9 and 0xFF; bytes 8 and 9 flag a refit and an automatic choice.
  MsgRecord done(int code, int next, int refit = 0, int autoBuilt = 0) {
    MsgRecord m = colonyMsg(300, 1);
    m[4] = static_cast<std::uint8_t>(code), m[5] = static_cast<std::uint8_t>(code >> 8);
    m[6] = static_cast<std::uint8_t>(next), m[7] = static_cast<std::uint8_t>(next >> 8);
    m[8] = static_cast<std::uint8_t>(refit), m[9] = static_cast<std::uint8_t>(autoBuilt);
    return m;
  }
};

TEST_F(Production, CostsByCodeAndGovernment) {
  // The colony has both 24 and 28, so the price of 23 shows whether one or both are deducted: 900
  // - 300 = 600.
  buildingCostIs(23, 900), buildingCostIs(24, 300), buildingCostIs(28, 100);
  buildingCostIs(44, 80);
  // Two steps done make code 44 cost 80 + 2 * 250 = 580.
  s.Planets[300].TerraformCount = 2;
  c().Buildings[24] = c().Buildings[28] = 1;
  // Code -52 leads to design slot 2 and -109 to ship record 9, hence their own costs under every
  // government.
  s.Players[0].Designs[2].Cost = 77;
  ship(9, 0, 0, 0).Design.Cost = 123;
  struct Case {
    int code;
    std::array<int, 3> byGovernment;  // governments 0, 1 and 2
  };
  const std::vector<Case> cases = {
      {-12, {334, 167, 500}},  {-11, {67, 34, 100}},  {-17, {67, 34, 100}}, {-15, {50, 50, 50}},
      {-7, {100, 100, 100}},   {-4, {50, 50, 50}},    {-6, {50, 50, 50}},   {-1, {0, 0, 0}},
      {-2, {0, 0, 0}},         {-3, {0, 0, 0}},       {-10, {0, 0, 0}},     {-52, {77, 77, 77}},
      {-109, {123, 123, 123}}, {23, {600, 600, 600}},  // less the flux shield only
      {44, {580, 580, 580}},                           // 250 more per step done
  };
  for (const auto& t : cases) {
    for (int gov = 0; gov < 3; ++gov) {
      s.Players[0].Picks[0] = static_cast<std::int8_t>(gov);
      EXPECT_EQ(colonyProductCost(g, c(), t.code), t.byGovernment[static_cast<std::size_t>(gov)])
          << t.code << " government " << gov;
    }
  }
}

TEST_F(Production, NothingIsBankedWhileIdle) {
  for (int code : {-1, -2, -3}) {
    // A fresh state for each code, so that the store of 7 and LastBuilt are not left from the
    // round before.
    SetUp();
    queue({code, 5});
    industry(40);
    c().Production = 7;
    applyProduction(g, 0);
    EXPECT_EQ(c().Production, 7) << code;
    EXPECT_EQ(c().LastBuilt, -1) << code;
    EXPECT_TRUE(msgs(0).empty()) << code;
  }
  // Housing ends when the planet is full.
  queue({-3, 5});
  // Filling the colony to the very maximum applyProduction asks for triggers the end of housing.
  c().PopCount = static_cast<std::uint8_t>(planetMaxPopulationForPlayer(g, 300, 0));
  applyProduction(g, 0);
  EXPECT_EQ(c().LastBuilt, -3);
  EXPECT_EQ(c().Queue[0], 5);
}

TEST_F(Production, ABuildingAndTheCarryOver) {
  buildingCostIs(5, 100);
  queue({5, -7});
  industry(30);
  // 80 stored, 5 pending and 30 surplus make 115; the building takes 100 and 15 stay. LastBuilt
  // stays -1 because the spy order is waiting behind.
  c().Production = 80, c().Pending = 5;
  const std::int32_t bc = s.Players[0].BC;
  applyProduction(g, 0);
  EXPECT_EQ(c().Buildings[5], 1);
  EXPECT_EQ(c().Queue[0], -7);
  EXPECT_EQ(c().Production, 15);
  EXPECT_EQ(c().Pending, 0);
  EXPECT_EQ(c().LastBuilt, -1);
  EXPECT_EQ(s.Players[0].BC, bc + buildingUpkeep(g, 5));
  EXPECT_EQ(msgs(0), std::vector{done(5, -7)});

  // The store holds at most 32767; a colony ship delivers nothing here
  // (the screens make the ship) and leaves the queue.
  SetUp();
  queue({-12});
  // 30000 + 30000 less the ship's cost is still far above the limit, so the store ends at exactly
  // 32767. With nothing queued behind, LastBuilt names the product this time.
  industry(30000);
  c().Production = 30000;
  applyProduction(g, 0);
  EXPECT_EQ(c().Production, 32767);
  EXPECT_EQ(c().Queue[0], -1);
  EXPECT_EQ(c().LastBuilt, -12);
}

TEST_F(Production, Androids) {
  s.Players[0].AppStatus[6] = 3;
  // The limit is taken under the same AppStatus value that each case sets again after SetUp.
  const int limit = colonyRacePopLimit(g, c(), 8);
  struct Case {
    const char* name;
    // An android costs 50, so a store of 60 leaves 10 when one is added and stays 60 when it is
    // refused. A wantPop of -1 skips the fixed number, as the colony is then filled until there is
    // no room.
    int androids, others;  // colonists besides the two of the owner's race
    bool repeat;
    int wantPop, wantHead, wantMsgType;
    int wantProduction;
  };
  const std::vector<Case> cases = {
      {"room", 0, 0, false, 3, -1, 1, 10},
      {"androids at their limit, repeat", limit, 0, true, 2 + limit, -4, 10, 60},
      {"no room: a conquered colonist makes way, the repeat ends", 0, 1, true, -1, -1, 11, 10},
  };
  for (const auto& t : cases) {
    SetUp();
    s.Players[0].AppStatus[6] = 3;
    people(c(), 8, t.androids);
    if (t.others > 0) {
      while (roomForAnotherDude(g, c(), 8)) people(c(), 1, 1, 1, 1, 1);
    }
    if (t.repeat) {
      queue({-4, -10});
    } else {
      queue({-4});
    }
    // Without a surplus the store alone pays, which keeps the expected remainders exact.
    industry(0);
    c().Production = 60;
    const int before = c().PopCount;
    applyProduction(g, 0);
    if (t.wantPop >= 0) EXPECT_EQ(c().PopCount, t.wantPop) << t.name;
    EXPECT_EQ(c().Queue[0], t.wantHead) << t.name;
    EXPECT_EQ(c().Production, t.wantProduction) << t.name;
    ASSERT_FALSE(msgs(0).empty()) << t.name;
    EXPECT_EQ(msgs(0)[0][3], t.wantMsgType) << t.name;
    if (t.wantMsgType != 10) {
      // The new android is the last colonist; owner 0 and the farmer's job 0 add nothing, leaving
      // 520.
      EXPECT_EQ(c().Colonists[static_cast<std::size_t>(c().PopCount - 1)].Word, 520u) << t.name;
      EXPECT_EQ(c().Queue[1], -1) << t.name;
    }
    if (t.wantMsgType == 11) {
      // One colonist leaves and one arrives, so the count does not change.
      EXPECT_EQ(c().PopCount, before) << t.name;
      EXPECT_EQ(msgs(0)[0][4], 1) << t.name;  // the displaced colonist's race
      EXPECT_EQ(msgs(0)[1][3], 1) << t.name;  // then the android's arrival
    }
  }
}

TEST_F(Production, TheSixtyFourthHomeSpyIsRefused) {
  // The count is the low six bits, here 62; the two top bits are set to show that they do not
  // enter into it.
  s.Players[0].Spies[0] = 0xC0 | 62;
  queue({-7, -7, 5});
  industry(500);
  s.Players[0].BC = 0;
  applyProduction(g, 0);
  EXPECT_EQ(s.Players[0].Spies[0], 63);
  EXPECT_EQ(s.Players[0].BC, 1);

  queue({-7, 5, -7});
  // The surplus of 500 still applies and pays for the second spy. At 63 the count cannot rise, so
  // BC goes from 1 to 102: 100 for the refused spy and the 1 that every finished spy brings.
  applyProduction(g, 0);
  EXPECT_EQ(s.Players[0].Spies[0], 63);
  EXPECT_EQ(s.Players[0].BC, 102);
  // The spy orders leave, and the head of the queue is cleared after them,
  // taking the order that moved up with it.
  EXPECT_EQ(c().Queue, (std::array<std::int16_t, 7>{-1, -1, -1, -1, -1, -1, -1}));
}

TEST_F(Production, ShipsOrderedAndRefitted) {
  c().Buildings[bld::kSpaceAcademy] = 1;
  s.NumShips = 0;
  // Record 4 is the ship of code -104; its cost of 10 is met exactly by the industry below.
  Ship& ordered = s.Ships[4];
  ordered.Owner = 0, ordered.Status = 6, ordered.Location = 0, ordered.Design.Cost = 10;
  ordered.Design.Type = 1;
  // Record 6 is free and comes before 7, so a search that ignored the owner would take it.
  s.Ships[6].Owner = 1, s.Ships[6].Status = 5;  // another empire's free record
  s.Ships[7].Owner = 0, s.Ships[7].Status = 5;
  s.NumShips = 8;
  queue({-104, -10});
  industry(10);
  applyProduction(g, 0);
  EXPECT_EQ(ordered.Status, 0);
  EXPECT_EQ(ordered.CrewLevel, 1);
  EXPECT_EQ(ordered.JustBuilt, 1);
  // Design type 1 sets the owner's bit, bit 0 for empire 0.
  EXPECT_EQ(s.Stars[0].ColonizePromptOff & 1, 1);
  EXPECT_EQ(c().Queue[0], -107);  // the next in the empire's own free record
  EXPECT_EQ(s.Ships[7].Status, 6);
  EXPECT_EQ(s.Ships[7].Design.Cost, 10);
  EXPECT_EQ(s.Ships[6].Owner, 1);
  EXPECT_EQ(msgs(0), std::vector{done(-104, -107)});

  // A refit: the design priced anew, no academy training; the computer
  // chooses what follows on automatic build.
  SetUp();
  c().Buildings[bld::kSpaceAcademy] = 1;
  c().AutoBuild = 1;
  Ship& refit = s.Ships[5];
  refit = Ship{};
  // Status 4 marks the refit. The old cost of 1 is what the turn charges, and the new price is
  // checked after delivery.
  refit.Owner = 0, refit.Status = 4, refit.Location = 0, refit.Design.Cost = 1;
  s.NumShips = 6;
  queue({-105});
  industry(10);
  applyProduction(g, 0);
  EXPECT_EQ(refit.Status, 0);
  EXPECT_EQ(refit.CrewLevel, 0);
  EXPECT_EQ(refit.Design.Cost, ownerCostOfDesign(g, 0, refit.Design));
  // Nothing to build there: trade goods follow.
  EXPECT_EQ(msgs(0), std::vector{done(-105, kProdTradeGoods, 1, 1)});
}

TEST_F(Production, CreateShipTakesOnlyTheEmpiresRecords) {
  s.NumShips = 3;
  for (int i = 0; i < 3; ++i) s.Ships[static_cast<std::size_t>(i)].Owner = 1;
  s.Ships[1].Status = 5;
  // Every record past NumShips belongs to empire 2 and the free one to empire 1, so empire 0 finds
  // none. The saved design must return to slot 5 even though the call fails.
  for (int i = 3; i < kMaxShips; ++i) s.Ships[static_cast<std::size_t>(i)].Owner = 2;
  g.spare.saved = true;
  g.spare.design.Cost = 55;
  EXPECT_EQ(createShip(g, 0, 0, 0), -1);
  EXPECT_FALSE(g.spare.saved);
  EXPECT_EQ(s.Players[0].Designs[5].Cost, 55);

  // A record past NumShips is usable without being marked free, and NumShips then grows to take it
  // in: 400 + 1.
  s.Ships[400].Owner = 0;
  s.Players[0].Designs[1].Cost = 66;
  EXPECT_EQ(createShip(g, 0, 1, 0), 400);
  EXPECT_EQ(s.NumShips, 401);
  EXPECT_EQ(s.Ships[400].Design.Cost, 66);
  EXPECT_EQ(s.Ships[400].Design.Builder, 0);
  EXPECT_EQ(s.Ships[400].Officer, -1);
  EXPECT_EQ(s.Ships[400].Location, 0);
}

TEST_F(Production, ShipNamesNumbered) {
  // Without the E strings the name stays, and the log says why.
  save::Design d;
  d.Name[0] = 'X';
  // The fixture's own Game has no E strings, so this call takes the error path.
  numberShipName(g, s.Players[0], d);
  EXPECT_EQ(save::CString(d.Name), "X");
  EXPECT_EQ(count("ship name: "), 1);

  testkit::RulesGame rg;  // the fakegame's E strings 42 "%s %d" and 72 "%s%d"
  ASSERT_TRUE(rg.ok()) << rg.error();
  struct Case {
    const char* name;
    int counter;
    const char* want;
  };
  // At most 14 characters fit. "Longbow Mk 1234" has 15 and loses its space; "Longbow Mark" with
  // 12345 has 17 even without one. The counter rises in all three cases.
  const std::vector<Case> cases = {
      {"Hawk", 3, "Hawk 3"},
      {"Longbow Mk", 1234, "Longbow Mk1234"},   // "%s %d" too long
      {"Longbow Mark", 12345, "Longbow Mark"},  // both too long
  };
  save::Player& p = rg.game().state->Players[0];
  for (const auto& t : cases) {
    d = save::Design{};
    std::copy_n(t.name, std::strlen(t.name), d.Name.begin());
    d.Size = 2;
    p.HullCounters[2] = static_cast<std::int16_t>(t.counter);
    numberShipName(rg.game(), p, d);
    EXPECT_EQ(save::CString(d.Name), t.want) << t.name;
    EXPECT_EQ(p.HullCounters[2], t.counter + 1) << t.name;
  }
}

TEST_F(Production, ArtificialPlanetsLeaveQueuesWhenNothingIsLeftToTurn) {
  // All three planets are at star 0, and the gas giant has no colony; its type alone keeps the
  // orders of the other two.
  planet(301, 0, 2);  // a gas giant
  planet(302, 0);
  colony(1, 1, 302).Queue = {48, 5, -1, -1, -1, -1, -1};
  queue({48, 48, -1});
  deleteObsoleteArtificialPlanetsUnderConstruction(g, 0);
  EXPECT_EQ(s.Colonies[1].Queue[0], 48);
  // With the type changed nothing is left to turn, so code 48 leaves both queues, including both
  // of the orders in colony 0.
  s.Planets[301].Type = 3;
  deleteObsoleteArtificialPlanetsUnderConstruction(g, 0);
  EXPECT_EQ(s.Colonies[1].Queue[0], 5);
  EXPECT_EQ(c().Queue[0], -1);
}

TEST_F(Production, FixingTheQueue) {
  struct Case {
    std::array<std::int16_t, 7> in, want;
  };
  // The third case keeps the repeat marker, since it follows a product once the gap closes; the
  // others lose the markers that reach the head.
  const std::vector<Case> cases = {
      {{-1, -1, 7, -1, -1, -1, -1}, {7, -1, -1, -1, -1, -1, -1}},
      {{-10, -10, 7, -1, -1, -1, -1}, {7, -1, -1, -1, -1, -1, -1}},
      {{5, -1, -10, 6, -1, -1, 9}, {5, -10, 6, 9, -1, -1, -1}},
      {{-10, -10, -10, -10, -10, -10, -10}, {-1, -1, -1, -1, -1, -1, -1}},
  };
  for (const auto& t : cases) {
    c().Queue = t.in;
    fixColonyQueue(s, 0);
    EXPECT_EQ(c().Queue, t.want);
  }
}

}  // namespace
}  // namespace starmantle::game
