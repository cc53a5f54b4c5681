#include "game/turn/turn_players.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bytes.h"
#include "game/core/exe_image.h"
#include "game/turn/empire_economy.h"
#include "game/turn/tech.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_fixture_test.h"

namespace starmantle::game {
namespace {

// Empire 0 (human) has a colony at star 0; star 1 has none. Empire 1 is a
// computer empire at difficulty 3. Each empire has a share of 50 message
// slots.
class Players : public TurnTest {
 protected:
  void SetUp() override {
    TurnTest::SetUp();
    s.Random.Set(5);
    g.settings.Data[212] = 3;
    star(0, 100, 100);
    star(1, 400, 100);
    colonyAt(0, 0, 0, 0);
    p(0).Objective = 100;
    p(0).Contact = {1, 1};
    p(1).Contact = {1, 1};
    for (int i = 0; i < 2; ++i) {
      s.FirstMsg[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(50 * i);
      s.MaxMsgs[static_cast<std::size_t>(i)] = 50;
    }
  }
  Player& p(int i) { return s.Players[static_cast<std::size_t>(i)]; }
  Ship& ship(int i, int owner, int star, int type, int cost, int mission = 0) {
    Ship& sh = at(i, owner, star);
    sh.Design.Type = static_cast<std::uint8_t>(type);
    sh.Design.Cost = static_cast<std::int16_t>(cost);
    sh.AIMission = static_cast<std::uint8_t>(mission);
    return sh;
  }
  // The empire's messages in order, each as "type:number": the ship (6),
  // the building (0) or the leader (22) sold.
  std::vector<std::string> sales(int player) const {
    std::vector<std::string> out;
    const int first = s.FirstMsg[static_cast<std::size_t>(player)];
    for (int i = 0; i < s.NMsgs[static_cast<std::size_t>(player)]; ++i) {
      const auto& m = s.Msgs[static_cast<std::size_t>(first + i)];
      const int n = m[0] == 6 ? base::loadU16(&m[6]) : m[0] == 0 ? base::loadU16(&m[4]) : m[2];
      out.push_back(std::to_string(m[0]) + ":" + std::to_string(n));
    }
    return out;
  }
  void deepBroke(int player) {
    p(player).BC = -1000000;
    p(player).NetIncome = 0;
  }
  void patch16(std::uint32_t address, int v) {
    auto b = g.exe->bytes(address, 2);
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
  }
};

// The ship lists: outpost ships, transports and warships at colonies and
// away, spare and busy, then colony ships, then the busy warships. An
// empire over a third past its command points starts with list A.
TEST_F(Players, ShipSaleOrder) {
  struct Case {
    const char* name;
    int commandUsed;
    std::vector<std::string> order;
  } const cases[] = {
      {"list B first", 6, {"6:6", "6:8", "6:7", "6:4", "6:0", "6:5", "6:1", "6:2", "6:3", "6:9"}},
      {"list A first", 7, {"6:6", "6:8", "6:4", "6:0", "6:7", "6:5", "6:1", "6:2", "6:3", "6:9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.NMsgs = {};
    ship(0, 0, 0, 0, 40);
    ship(1, 0, 1, 0, 40);
    ship(2, 0, 0, 1, 40);
    ship(3, 0, 1, 1, 40);
    ship(4, 0, 0, 2, 40);
    ship(5, 0, 1, 2, 40);
    ship(6, 0, 0, 4, 40);
    ship(7, 0, 1, 4, 40);
    ship(8, 0, 0, 4, 40, 1);
    ship(9, 0, 0, 0, 40, 2);
    p(0).CommandTotal = 5;
    p(0).CommandUsed = static_cast<std::int16_t>(c.commandUsed);
    deepBroke(0);
    playerMaintenance(g, 0);
    EXPECT_EQ(sales(0), c.order);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.Ships[static_cast<std::size_t>(i)].Status, 7);
  }
}

// Worths compare by their low 16 bits: 32768 reads as negative and goes
// first; 32767 never goes. The message carries the place and the refund, a
// quarter of the cost at a colony, and the captain goes to the pool.
TEST_F(Players, ShipWorthsAndRefunds) {
  ship(0, 0, 1, 0, 100);
  ship(1, 0, 1, 0, 100);
  ship(2, 0, 1, 0, 100);
  ship(3, 0, 0, 0, 200).Officer = 7;
  leader(7, 0, 0, 3, 1);
  const std::vector<std::int32_t> worth = {100, 32768, 32767, 200, 0};
  deepBroke(0);
  killShips(g, 0, false, true, 0, worth);
  EXPECT_EQ(sales(0), (std::vector<std::string>{"6:1", "6:0", "6:3"}));
  EXPECT_EQ(s.Ships[2].Status, 0);
  const auto& m = s.Msgs[2];
  EXPECT_EQ(base::loadU16(&m[2]), 0);   // the star
  EXPECT_EQ(base::loadU16(&m[4]), 50);  // 200 / 4
  EXPECT_EQ(p(0).BC, -1000000 + 50);
  EXPECT_EQ(s.Ships[3].Officer, -1);
  EXPECT_EQ(s.Leaders[7].Status, 0);
  EXPECT_EQ(s.Leaders[7].Location, -1);
}

// A computer empire gains the difficulty for every sale, even with no
// refund; the sale stops once the treasury can pay.
TEST_F(Players, ComputerEmpiresGainTheDifficultyPerSale) {
  ship(0, 1, 1, 0, 100);
  ship(1, 1, 1, 0, 100);
  updatePlayerStats(g, 1);
  p(1).BC = -p(1).NetIncome - 2;
  playerMaintenance(g, 1);
  EXPECT_EQ(p(1).BC, -p(1).NetIncome - 2 + 3);
  EXPECT_EQ(s.Ships[1].Status, 7);
  EXPECT_EQ(s.Ships[0].Status, 0);
}

// Buildings, spies and leaders in their phases: phase 1 spares building 9
// and buildings of flagged applications, phase 2 takes any with upkeep,
// phase 3 the rest but building 9; ships and leaders between.
TEST_F(Players, SalePhases) {
  Colony& c = s.Colonies[0];
  for (const int b : {4, 5, 6, 9}) c.Buildings[static_cast<std::size_t>(b)] = 1;
  patch16(kBuildingTable + 19 * 6 + 6, 0);                             // building 6: no upkeep
  g.exe->bytes(kTechAppTable + 13 * buildingApp(g, 5) + 3, 1)[0] = 3;  // building 5: flagged
  ship(0, 0, 0, 4, 40);
  leader(2, 1, 0, -1, 0);
  deepBroke(0);
  playerMaintenance(g, 0);
  EXPECT_EQ(sales(0), (std::vector<std::string>{"0:4", "6:0", "0:5", "0:9", "22:2", "0:6"}));
  EXPECT_EQ(s.Leaders[2].Owner, -1);
  const auto& m = s.Msgs[0];
  EXPECT_EQ(m[2], s.Colonies[0].Planet);
  EXPECT_EQ(m[3], 0);
  EXPECT_EQ(base::loadU16(&m[6]), buildingCost(g, 4) / 2);
}

// Equal worths: each equal candidate draws 1..k, the pick on a 1.
TEST_F(Players, EqualWorthsArePickedByDraw) {
  colonyAt(1, 0, 1, 0);
  s.Colonies[0].Buildings[4] = 1;
  s.Colonies[1].Buildings[4] = 1;
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    s.Colonies[0].Buildings[4] = s.Colonies[1].Buildings[4] = 1;
    s.NMsgs = {};
    s.Random.Set(seed);
    random::Source probe{seed};
    probe.Random(1);
    const int sold = probe.Random(2) == 1 ? 0 : 1;  // colony 1 is seen first
    updatePlayerStats(g, 0);
    p(0).BC = -p(0).NetIncome - 1;
    playerMaintenance(g, 0);
    EXPECT_EQ(s.Colonies[static_cast<std::size_t>(sold)].Buildings[4], 0);
    EXPECT_EQ(s.Colonies[static_cast<std::size_t>(1 - sold)].Buildings[4], 1);
    EXPECT_EQ(s.Random.Seed, probe.Seed);
  }
}

// Spies come home one per BC short, from the lowest empire up, keeping
// their flag bits; nothing is refunded.
TEST_F(Players, SpiesOnePerBCShort) {
  s.NumPlayers = 3;
  p(0).Spies = {2, 0x40 | 3, 0x80 | 4};
  updatePlayerStats(g, 0);
  const int bc = -p(0).NetIncome - 5;
  p(0).BC = bc;
  playerMaintenance(g, 0);
  EXPECT_EQ(p(0).Spies[0], 2);
  EXPECT_EQ(p(0).Spies[1], 0x40);
  EXPECT_EQ(p(0).Spies[2], 0x80 | 2);
  EXPECT_EQ(p(0).BC, bc);
}

// Research buildings go whenever research has moved on, broke or not; a
// queue headed by one turns to trade goods, in a colony without any too.
TEST_F(Players, ResearchBuildingsWhenResearchMovedOn) {
  const int b = g.exe->u8(kResearchBuildings + 2);
  const int other = g.exe->u8(kResearchBuildings + 1);
  Colony& c = s.Colonies[0];
  c.Buildings[static_cast<std::size_t>(b)] = 1;
  c.Queue[0] = static_cast<std::int16_t>(other);
  Colony& queued = colonyAt(1, 0, 1, 0);
  queued.Queue[0] = static_cast<std::int16_t>(b);
  p(0).BC = 1000;
  p(0).Unknown59D = 1;
  playerMaintenance(g, 0);
  EXPECT_EQ(c.Buildings[static_cast<std::size_t>(b)], 0);
  EXPECT_EQ(c.Queue[0], kProdTradeGoods);
  EXPECT_EQ(queued.Queue[0], kProdTradeGoods);
  EXPECT_EQ(p(0).BC, 1000 + buildingCost(g, b) / 2);
  EXPECT_EQ(s.NMsgs[0], 0);
}

// The breakthrough: research added, then one draw against the chance; a
// breakthrough zeroes the points after adding and grants the field with
// the chosen application.
TEST_F(Players, ResearchBreakthrough) {
  struct Case {
    const char* name;
    int points, produced;
    bool breakthrough;
    int draw = 0;  // the roll forced by the seed; 0: the seed as it is
  } const cases[] = {
      {"sure", 200, 200, true},
      {"no chance", 0, 10, false},
      {"half the cost over: a chance of 50, drawn 50", 40, 20, true, 50},
      {"a chance of 50, drawn 51", 40, 20, false, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t seed = 1; c.draw != 0; ++seed) {
      random::Source r;
      r.Set(seed);
      if (static_cast<int>(r.Random(100)) != c.draw) continue;
      s.Random.Set(seed);
      break;
    }
    Player& pl = p(0);
    pl = Player{};
    pl.Objective = 100;    // a computer's new designs would draw too
    pl.ResearchField = 1;  // costs 40
    pl.ResearchApp = static_cast<std::uint8_t>(techFieldApp(g, 1, 0));
    pl.AppStatus[pl.ResearchApp] = 1;
    pl.ResearchPoints = c.points;
    pl.ResearchProduced = static_cast<std::int16_t>(c.produced);
    pl.BreakthroughPending = 1;
    random::Source probe = s.Random;
    probe.Random(100);
    checkForResearchBreakthrough(g, 0);
    EXPECT_EQ(s.Random.Seed, probe.Seed);
    EXPECT_EQ(pl.BreakthroughPending, c.breakthrough ? 1 : 0);
    EXPECT_EQ(pl.ResearchPoints, c.breakthrough ? 0 : c.points + c.produced);
    EXPECT_EQ(pl.FieldStatus[1], c.breakthrough ? 3 : 0);
    EXPECT_EQ(pl.AppStatus[pl.ResearchApp], c.breakthrough ? 3 : 1);
  }
  // No field under research: nothing, no draw.
  p(0).ResearchField = 0;
  const std::uint32_t seed = s.Random.Seed;
  checkForResearchBreakthrough(g, 0);
  EXPECT_EQ(s.Random.Seed, seed);
}

// A field grants the chosen application, or every open one of the field
// with the flag, the whole-fields pick or a field that comes whole; a
// hyper-advanced field gains a level.
TEST_F(Players, GivePlayerField) {
  struct Case {
    const char* name;
    int field;
    bool all;
    int pick22;
    bool whole;
  } const cases[] = {
      {"the chosen application", 3, false, 0, false},
      {"all by the flag", 3, true, 0, false},
      {"all by the pick", 3, false, 1, true},
      {"a whole field", 23, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player& pl = p(0);
    pl = Player{};
    pl.Picks[22] = static_cast<std::int8_t>(c.pick22);
    const int chosen = techFieldApp(g, c.field, 1);
    pl.ResearchApp = static_cast<std::uint8_t>(chosen);
    for (int k = 0; k < 4; ++k) {
      const int app = techFieldApp(g, c.field, k);
      if (app > 0) pl.AppStatus[static_cast<std::size_t>(app)] = 1;
    }
    givePlayerField(g, 0, c.field, c.all);
    EXPECT_EQ(pl.FieldStatus[static_cast<std::size_t>(c.field)], 3);
    for (int k = 0; k < 4; ++k) {
      const int app = techFieldApp(g, c.field, k);
      if (app <= 0) continue;
      const bool granted = c.all || c.whole || app == chosen;
      EXPECT_EQ(pl.AppStatus[static_cast<std::size_t>(app)], granted ? 3 : 1) << app;
    }
  }
  p(0) = Player{};
  givePlayerField(g, 0, 76, false);
  EXPECT_EQ(p(0).HyperLevels[1], 1);
  EXPECT_EQ(p(0).FieldStatus[76], 0);
}

// Known technology: each field's cost shared among the field and its
// applications, counting what is known; each hyper level 10000 more.
TEST_F(Players, KnownTechCost) {
  Player& pl = p(0);
  int apps = 0;
  for (int k = 0; k < 4; ++k) apps += techFieldApp(g, 2, k) > 0 ? 1 : 0;
  ASSERT_GE(apps, 2);
  pl.FieldStatus[2] = 3;
  pl.AppStatus[static_cast<std::size_t>(techFieldApp(g, 2, 0))] = 3;
  pl.FieldStatus[3] = 2;  // being researched: not counted
  pl.HyperLevels[0] = 2;
  computePlayerTotalKnownTechCost(g, 0);
  // Field 2 costs 80; hyper field 75 costs 5000.
  EXPECT_EQ(pl.KnownTechCost, 80 * 2 / (apps + 1) + 2 * 10000 + 5000 - 10000);
}

TEST_F(Players, ShipIsAtColony) {
  struct Case {
    const char* name;
    int status, location, x, y;
    bool at;
  } const cases[] = {
      {"at its colony's star", 0, 0, 0, 0, true},
      {"status 4 at the star", 4, 0, 0, 0, true},
      {"at a star without a colony", 0, 1, 0, 0, false},
      {"departing from the colony's star", 2, 600, 100, 100, true},
      {"departing from elsewhere", 2, 600, 400, 100, false},
      {"in flight", 1, 500, 100, 100, false},
      {"at a star outside the table", 0, 80, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ship& sh = at(0, 0, 0, c.status);
    sh.Location = static_cast<std::int16_t>(c.location);
    sh.X = static_cast<std::int16_t>(c.x);
    sh.Y = static_cast<std::int16_t>(c.y);
    EXPECT_EQ(shipIsAtColony(g, 0), c.at);
  }
}

TEST_F(Players, BuildingWorth) {
  struct Case {
    const char* name;
    int building, government, also;
    int factor;
  } const cases[] = {
      {"armor barracks alone", 2, 0, 0, 8},
      {"armor barracks with marine barracks", 2, 0, 22, 1},
      {"marine barracks, government 4", 22, 4, 0, 1},
      {"building 7", 7, 0, 0, 8},
      {"holo simulator", 20, 0, 0, 7},
      {"holo simulator, government 6", 20, 6, 0, 1},
      {"building 12", 12, 0, 0, 7},
      {"building 21", 21, 0, 0, 6},
      {"gravity generator", 25, 0, 0, 4},
      {"another", 30, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Colony& col = s.Colonies[0];
    col.Buildings = {};
    if (c.also != 0) col.Buildings[static_cast<std::size_t>(c.also)] = 1;
    p(0).Picks[0] = static_cast<std::int8_t>(c.government);
    EXPECT_EQ(buildingWorth(g, 0, c.building), c.factor * buildingCost(g, c.building));
  }
}

// The step: the treasury, the warning, the news flag; computer empires'
// ships lose their just-built mark, the human's keep it.
TEST_F(Players, TheStep) {
  ship(0, 0, 0, 0, 10).JustBuilt = 1;
  ship(1, 1, 0, 0, 10).JustBuilt = 1;
  ship(2, -1, 0, 0, 10).JustBuilt = 1;
  ship(3, 9, 0, 0, 10).JustBuilt = 1;
  p(1).Eliminated = 1;
  p(1).BC = -5;
  p(0).Spies[1] = 30;  // upkeep: income below 0
  updatePlayerStats(g, 0);
  ASSERT_LT(p(0).NetIncome, 0);
  const int bc = 40 - p(0).NetIncome / 2;  // pays, but ends below 50
  p(0).BC = bc;
  applyAllPlayerChanges(g);
  EXPECT_EQ(p(0).BC, bc + p(0).NetIncome);
  ASSERT_EQ(s.NMsgs[0], 1);
  EXPECT_EQ(s.Msgs[0][0], 4);
  EXPECT_EQ(static_cast<std::int16_t>(base::loadU16(&s.Msgs[0][2])), p(0).BC);
  EXPECT_EQ(static_cast<std::int16_t>(base::loadU16(&s.Msgs[0][4])), p(0).NetIncome);
  EXPECT_EQ(p(1).BC, -5);  // eliminated: untouched
  EXPECT_EQ(s.Ships[0].JustBuilt, 1);
  EXPECT_EQ(s.Ships[1].JustBuilt, 0);
  EXPECT_EQ(s.Ships[2].JustBuilt, 0);
  EXPECT_EQ(s.Ships[3].JustBuilt, 1);
}

}  // namespace
}  // namespace starmantle::game
