/*
 * Checks how a computer empire spends on production: the price of finishing a product, the turns a
 * colony still needs, outright purchases, the weighted draw that refills a build queue, and the
 * free freighters. The tests write colony and player records straight into the fixture's state,
 * call one rule and read the records back. Where a rule draws, a second random source makes the
 * expected draws beside it, and equal generator states afterwards show that the rule drew as often
 * as expected. A changed number of draws therefore fails here even when the purchases come out the
 * same.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/ai/economy_fixture_test.h"
#include "game/ai/services.h"
#include "game/turn/turn_buildings.h"
#include "game/turn/turn_production.h"

namespace starmantle::game {
namespace {

class BuyingTest : public EconomyTest {
 protected:
  // The fake building 6 costs 100.
  static constexpr int kCost100 = 6;
  // The colony entries are 7 bytes long and the threat flag is byte 5, so colony 3 has its flag 3
  // * 7 + 5 = 26 bytes past colonyInfo. A change of that layout has to be followed here.
  void threaten(int colony) { ai().setU8(aiArena::at(colonyInfo) + colony * 7 + 5, 1); }
};

TEST_F(BuyingTest, PricesAtCost100) {
  save::Colony& c = colony(0, 1, 3);
  ASSERT_EQ(colonyProductCost(g, c, kCost100), 100);
  // The price falls by 10 BC a unit up to progress 10, by 5 up to 50 and by 2 up to 100, so the
  // rows sit on both sides of each bend: 400 - 9 * 10 = 310, 300 - 39 * 5 = 105. Progress past the
  // cost is free, not negative.
  const struct {
    int progress, price;
  } cases[] = {{0, 400}, {9, 310}, {10, 300}, {49, 105}, {50, 100}, {99, 2}, {100, 0}, {130, 0}};
  for (const auto& k : cases)
    EXPECT_EQ(colonyCostToBuyGivenProduct(g, c, kCost100, k.progress), k.price) << k.progress;
  // Negative ids are queue entries without a building behind them; there is nothing to finish, so
  // the price is 0.
  for (int product : {-38, -37, -3, -2, -1})
    EXPECT_EQ(colonyCostToBuyGivenProduct(g, c, product, 0), 0) << product;
}

TEST_F(BuyingTest, TurnsToProduce) {
  save::Colony& c = colony(0, 1, 3);
  c.Queue[0] = kCost100;
  // The turns are the missing production over output less upkeep, rounded up: 100 / (10 - 3) gives
  // 15, and (100 - 30) / (12 - 2) gives 7. A finished product still takes 1 turn, and a net output
  // of 0 gives -1 for an item that would not be completed.
  const struct {
    int production, output, upkeep, turns;
  } cases[] = {{100, 0, 0, 1}, {0, 3, 3, -1}, {0, 10, 3, 15}, {99, 10, 3, 1}, {30, 12, 2, 7}};
  for (const auto& k : cases) {
    c.Production = static_cast<std::int16_t>(k.production);
    c.Output[1] = static_cast<std::int16_t>(k.output);
    c.Upkeep[1] = static_cast<std::uint8_t>(k.upkeep);
    EXPECT_EQ(colonyNTurnsToProduce(g, 0), k.turns) << k.production << " " << k.output;
  }
}

// A threatened colony is bought even below the reserve; a colony that is
// not threatened only with the reserve kept. Each purchase is one draw.
TEST_F(BuyingTest, EmpireBuying) {
  for (int c = 0; c < 2; ++c) {
    save::Colony& col = colony(c, 1, 3);
    col.Queue[0] = kCost100;
    col.Production = 50;  // 100 BC to buy
  }
  threaten(1);
  // Buying leaves 160 - 100 - 10 = 50, too little for an unthreatened colony, so only the threat
  // lets this purchase through. The maintenance counts in the reserve test but is not paid here,
  // hence 60 BC afterwards and not 50.
  s.Players[1].BC = 160;
  s.Players[1].Maintenance = 10;
  // The source is copied before the call, so both start from the same state. The bound passed to
  // the copy does not matter for the comparison, only the number of draws.
  random::Source expected = s.Random;
  expected.Random(1);  // any one draw
  empireBuyOutright(g, 1);
  EXPECT_EQ(s.Players[1].BC, 60);
  // Pending receives the production that was missing, 100 - 50, not the price paid.
  EXPECT_EQ(s.Colonies[1].Pending, 50);
  EXPECT_EQ(s.Colonies[0].Pending, 0) << "60 - 100 - 10 is below the reserve of 50";
  EXPECT_EQ(s.Random.Get(), expected.Get());

  // Trade goods take the threatened colony out of the buying, so what follows depends on colony 0
  // and the reserve alone.
  s.Colonies[1].Pending = 0;
  s.Colonies[1].Queue[0] = kProdTradeGoods;
  s.Players[1].BC = 400;  // 400 - 100 - 10 < 300
  empireBuyOutright(g, 1);
  EXPECT_EQ(s.Players[1].BC, 400);
  // Three quarters of 4000 would be 3000, but the purchase leaves 3890, so this step passes by
  // either figure; the cap itself is not told apart here.
  s.Players[1].BC = 4000;  // the reserve stops at 1500
  empireBuyOutright(g, 1);
  EXPECT_EQ(s.Players[1].BC, 3900);
  EXPECT_EQ(s.Colonies[0].Pending, 50);
}

// One call buys while the reserve holds, a colony once, the threatened
// first: each purchase is a draw, and the pass that finds nothing to buy
// draws nothing.
TEST_F(BuyingTest, EmpireBuyingRun) {
  for (const int threatened : {-1, 3}) {
    again();
    for (int c = 0; c < 4; ++c) {
      save::Colony& col = colony(c, 1, 3);
      col.Queue[0] = kCost100;
      col.Production = 50;  // 100 BC to buy
    }
    // Without a threat colony 3 goes to another empire and three candidates remain; with one, all
    // four belong to empire 1. Both cases must end with two purchases.
    s.Colonies[3].Owner = threatened < 0 ? 0 : 1;
    if (threatened >= 0) threaten(threatened);
    // The reserve is set once for the call: 1000 - 110 = 890 and 900 - 110 = 790 keep 750, while
    // 800 - 110 = 690 does not. Were it taken afresh from the 800 BC left, it would be 600 and a
    // third colony would be bought.
    s.Players[1].BC = 1000;  // a reserve of 750
    s.Players[1].Maintenance = 10;
    random::Source expected = s.Random;
    expected.Random(1), expected.Random(1);
    empireBuyOutright(g, 1);
    EXPECT_EQ(s.Players[1].BC, 800) << threatened;
    int bought = 0;
    // Which unthreatened colonies are bought depends on the draws, so they are counted and not
    // named.
    for (int c = 0; c < 4; ++c) bought += s.Colonies[static_cast<std::size_t>(c)].Pending == 50;
    EXPECT_EQ(bought, 2) << threatened;
    if (threatened >= 0) EXPECT_EQ(s.Colonies[3].Pending, 50);
    EXPECT_EQ(s.Random.Get(), expected.Get()) << threatened;
  }
}

// Each considered colony draws once over its weights; the keep weight 55
// alone still draws and keeps the queue.
TEST_F(BuyingTest, QueuePass) {
  save::Colony& c = colony(0, 1, 1);
  colonyAI ai;
  ai.p = 1;
  collectAIColonies(g, ai);
  // The pass walks the collected records, so an empty list would make the checks below
  // meaningless.
  ASSERT_EQ(ai.recs.size(), 1u);
  random::Source expected = s.Random;
  expected.Random(55);
  clearBuildQueuesIfNewTech(g, ai, false);
  EXPECT_EQ(c.Queue[0], -1);
  EXPECT_EQ(s.Random.Get(), expected.Get());

  c.Queue[0] = 30;  // a building queued: not considered without new tech
  clearBuildQueuesIfNewTech(g, ai, false);
  EXPECT_EQ(s.Random.Get(), expected.Get());

  // A status of 3 makes the application count as owned, which puts its building on offer.
  s.Players[1].AppStatus[22] = 3;  // automated factory, weight 35
  std::set<int> heads;
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    // The pass may have replaced the queue for the last seed, so each seed starts from the same
    // one.
    c.Queue.fill(-1);
    c.Queue[0] = 30;
    s.Random.Set(seed);
    expected.Set(seed);
    // The bound is the sum of the weights, 55 + 35 = 90: draws up to 35 take the factory, the rest
    // keep the queue.
    const bool factory = expected.Random(90) <= 35;
    clearBuildQueuesIfNewTech(g, ai, true);
    EXPECT_EQ(c.Queue[0], factory ? 7 : 30);
    if (factory) EXPECT_EQ(c.Queue[1], -1) << "the queue emptied first";
    heads.insert(c.Queue[0]);
  }
  // Both outcomes must turn up among the seeds, or the loop would have proved only one branch.
  EXPECT_EQ(heads, (std::set<int>{7, 30}));

  s.Players[1].AppStatus[61] = 3;  // and the robotic factory, weight 30
  heads.clear();
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    c.Queue.fill(-1);
    c.Queue[0] = 30;
    s.Random.Set(seed);
    expected.Set(seed);
    // With both buildings on offer the bound is 55 + 35 + 30 = 120, and the weights are laid end
    // to end: up to 35 building 7, from 36 to 65 building 15, above that the queue stays.
    const std::uint32_t draw = expected.Random(120);
    clearBuildQueuesIfNewTech(g, ai, true);
    EXPECT_EQ(c.Queue[0], draw <= 35 ? 7 : draw <= 65 ? 15 : 30) << "draw " << draw;
    heads.insert(c.Queue[0]);
  }
  EXPECT_EQ(heads, (std::set<int>{7, 15, 30}));
}

// Each building on offer alone: its weight against the keep weight 55 by
// the colony's size, pollution, gravity and the empire's government, none
// where the colony has it or the empire lacks its application.
TEST_F(BuyingTest, QueuePassWeights) {
  save::Colony& c = colony(0, 1, 1);
  colonyAI ai;
  ai.p = 1;
  collectAIColonies(g, ai);
  ASSERT_EQ(ai.recs.size(), 1u);
  save::Player& p = s.Players[1];
  save::Planet& planet = s.Planets[static_cast<std::size_t>(c.Planet)];
  struct row {
    int id, app, pop, pollution, gravity, gov;
    bool finished, low, high, built;
    int weight;
  };
  // Rows of the same building differ in one condition at a time, so that a weight of 0 can be laid
  // to it. Building 25, for example, weighs 10 at gravity 0 and 20 at gravity 2, and drops to 0
  // when the pick for that gravity is set.
  const row rows[] = {
      {39, 164, 6, 0, 1, 2, false, false, false, false, 31},
      {39, 164, 4, 0, 1, 2, false, false, false, false, 0},
      {29, 135, 7, 0, 1, 2, false, false, false, false, 27},
      {43, 178, 1, 0, 1, 2, false, false, false, false, 20},
      {43, 178, 1, 0, 1, 2, false, false, false, true, 0},
      {21, 87, 1, 0, 1, 2, false, false, false, false, 20},
      {7, 22, 1, 0, 1, 2, false, false, false, false, 35},
      {36, 156, 1, 0, 1, 2, false, false, false, false, 20},
      {12, 49, 1, 0, 1, 2, false, false, false, false, 10},
      {34, 154, 1, 0, 1, 2, false, false, false, false, 7},
      {33, 152, 5, 0, 1, 2, false, false, false, false, 20},
      {35, 155, 5, 0, 1, 2, false, false, false, false, 20},
      {35, 155, 5, 0, 1, 2, true, false, false, false, 0},
      {30, 136, 5, 0, 1, 2, false, false, false, false, 10},
      {30, 136, 5, 0, 1, 2, true, false, false, false, 0},
      {22, 103, 1, 0, 1, 0, false, false, false, false, 37},
      {22, 103, 1, 0, 1, 2, false, false, false, false, 0},
      {2, 14, 1, 0, 1, 1, false, false, false, false, 10},
      {20, 86, 3, 0, 1, 2, false, false, false, false, 28},
      {20, 86, 3, 0, 1, 3, false, false, false, false, 0},
      {31, 141, 4, 0, 1, 2, false, false, false, false, 14},
      {15, 61, 1, 0, 1, 2, false, false, false, false, 30},
      {13, 50, 1, 16, 1, 2, false, false, false, false, 12},
      {13, 50, 1, 4, 1, 2, false, false, false, false, 0},
      {5, 19, 1, 9, 1, 2, false, false, false, false, 11},
      {32, 142, 1, 5, 1, 2, false, false, false, false, 10},
      {25, 131, 1, 0, 0, 2, false, false, false, false, 10},
      {25, 131, 1, 0, 0, 2, false, true, false, false, 0},
      {25, 131, 1, 0, 1, 2, false, true, false, false, 10},
      {25, 131, 1, 0, 1, 2, false, false, false, false, 0},
      {25, 131, 1, 0, 2, 2, false, false, false, false, 20},
      {25, 131, 1, 0, 2, 2, false, false, true, false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "building " << r.id << " weight " << r.weight);
    // Clearing the statuses first leaves one building on offer, so the draw is between it and the
    // keep weight alone.
    p.AppStatus.fill(0);
    p.AppStatus[static_cast<std::size_t>(r.app)] = 3;
    // The government is stored doubled: a row's 3 is written as 6.
    p.Picks[0] = static_cast<std::int8_t>(2 * r.gov);
    p.Picks[10] = r.low ? 1 : 0;
    p.Picks[11] = r.high ? 1 : 0;
    p.Unknown59D = r.finished ? 1 : 0;
    c.PopCount = static_cast<std::uint8_t>(r.pop);
    c.Pollution = static_cast<std::int16_t>(r.pollution);
    planet.Gravity = static_cast<std::uint8_t>(r.gravity);
    c.Buildings.fill(0);
    c.Buildings[static_cast<std::size_t>(r.id)] = r.built ? 1 : 0;
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
      c.Queue.fill(-1);
      s.Random.Set(seed);
      random::Source expected = s.Random;
      // A weight of 31 gives a bound of 86, and draws up to 31 queue the building. A weight of 0
      // still draws, with the bound 55, so the generator moves on in every row.
      const bool drawn = expected.Random(static_cast<std::uint32_t>(55 + r.weight)) <=
                         static_cast<std::uint32_t>(r.weight);
      clearBuildQueuesIfNewTech(g, ai, true);
      EXPECT_EQ(c.Queue[0], r.weight != 0 && drawn ? r.id : -1) << seed;
      EXPECT_EQ(s.Random.Get(), expected.Get());
    }
  }
}

// Free freighters: certain from a shortage of 13 at difficulty 4; with
// free freighters left over only the floor of 5 at a difficulty above 0;
// at difficulty 0 a 1 in 50 chance; nothing without a shortage.
TEST_F(BuyingTest, FreighterAdvantage) {
  const struct {
    const char* name;
    int difficulty, free, surplus, total;
    std::set<int> totals;
  } cases[] = {
      {"large shortage", 4, -13, 0, 3, {8}},
      {"food short, freighters left", 4, 2, -5, 0, {5}},
      {"food short, freighters left, some owned", 4, 2, -5, 7, {7}},
      {"difficulty 0", 0, -3, 0, 0, {0, 5}},
      {"no shortage", 3, 0, 0, 0, {0}},
  };
  for (const auto& k : cases) {
    g.settings.Data[212] = static_cast<std::uint8_t>(k.difficulty);
    std::set<int> totals;
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
      // The call changes the total, so the player's figures are written again for each seed.
      save::Player& p = s.Players[1];
      p.FreightersFree = static_cast<std::int16_t>(k.free);
      p.FoodSurplus = static_cast<std::int16_t>(k.surplus);
      p.FreightersTotal = static_cast<std::int16_t>(k.total);
      s.Random.Set(seed);
      random::Source r = s.Random;
      const bool draws = k.free < 0 || k.surplus < 0;
      // The short circuit matters: without a shortage the copy must not draw either.
      const bool one = draws && r.Random(50) == 1;
      freighterCheat(g, 1);
      if (k.difficulty == 0) EXPECT_EQ(p.FreightersTotal, one ? 5 : 0) << seed;
      // When nothing is drawn the generator still holds the seed it was given.
      EXPECT_EQ(s.Random.Get(), draws ? r.Get() : seed) << k.name;
      totals.insert(p.FreightersTotal);
    }
    // Equal sets demand that each listed total occurs and no other does; at difficulty 0 the seeds
    // must therefore include a 1 in 50 hit.
    EXPECT_EQ(totals, k.totals) << k.name;
  }
}

}  // namespace
}  // namespace starmantle::game
