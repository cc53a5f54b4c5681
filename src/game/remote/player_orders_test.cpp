/*
 * Plays order batches against the fixture games g1 and g2 as empire 0 and checks both the refusals
 * that come back and the State they leave. The first test covers key parsing and sorting alone;
 * the next two check how a product code becomes a design slot and then a queue entry; the rest
 * send JSON through orders() into applyOrders. Table cases call SetUp() before each case so that
 * one case's changes don't reach the next. The references into the State are taken once and used
 * after those resets, so SetUp() must refill the same State object, not allocate another.
 */
#include <string>
#include <vector>

#include "game/colony/colony_pop.h"
#include "game/core/text_tables.h"
#include "game/remote/player_view.h"
#include "game/remote/player_view_fixture_test.h"

namespace starmantle::game {
namespace {

using Refused = std::vector<std::string>;

// Text that isn't JSON throws in parse; JSON that readOrders turns down fails the test with the
// body as its message, and the empty Orders lets the test run on. The ordered_json type keeps the
// keys as written, so an order seen in the refusals comes from sortedKeys and not from the parser.
playview::Orders orders(const char* body) {
  auto o = playview::readOrders(nlohmann::ordered_json::parse(body));
  EXPECT_TRUE(o) << body;
  return o ? *o : playview::Orders{};
}

std::array<int, 4> jobs(Game& g, int colony) { return colonyJobs(g.state->colony(colony)); }

TEST(OrderKeys, NumbersOrderFirstThenText) {
  const std::vector<std::pair<std::string, int>> entries = {
      {"10", 0}, {"9", 0}, {"x", 0}, {"-1", 0}, {"b", 0}, {"+3", 0}, {"a", 0}, {"0", 0}};
  std::vector<std::string> order;
  for (const auto* e : sortedKeys(entries)) order.push_back(e->first);
  // "a", "b" and "x" count 0, so they tie with "0" and sort by text between -1 and +3; as plain
  // text "10" would come before "9".
  EXPECT_EQ(order, (std::vector<std::string>{"-1", "0", "a", "b", "x", "+3", "9", "10"}));

  const struct {
    const char* key;
    std::optional<int> want;
  } cases[] = {{"12", 12},
               {"-2", -2},
               {"+7", 7},
               {"", std::nullopt},
               {"1x", std::nullopt},
               {" 1", std::nullopt},
               {"+-1", std::nullopt},
               {"2147483647", 2147483647},
               {"-2147483648", -2147483647 - 1},
               {"2147483648", std::nullopt},
               {"99999999999999999999999", std::nullopt}};
  // Parsing takes the whole key or nothing: one sign at most, no blank, no trailing letter. The
  // 32-bit limits themselves are accepted, one beyond is not.
  for (const auto& c : cases) EXPECT_EQ(orderKey(c.key), c.want) << c.key;
}

TEST_F(PlayerViewTest, WhatAColonyMayBeGiven) {
  State& s = *g1.state;
  Player& me = s.Players[0];
  Colony& home = s.Colonies[0];
  // Ship codes follow -1000 - 8 x type - size: -1001 is a type 0 ship of size 1, -1024 is type 3
  // with size 0.
  const struct {
    const char* name;
    std::function<void()> change;
    int code, want;
  } cases[] = {
      {"trade goods", [] {}, -2, 0},
      {"housing", [] {}, -3, 0},
      {"an outpost: nothing", [&] { home.IsOutpost = 1; }, -2, -1},
      {"the queued barracks", [] {}, 2, 0},
      {"a building it has", [] {}, 4, -1},
      {"android scientists", [] {}, -6, 0},
      {"a spy", [] {}, -7, 0},
      {"a listed code never accepted", [] {}, -8, -1},
      {"no product", [] {}, -999, -1},
      {"the small warship, slot 4; slot 5 holds no design", [] {}, -1000, 4},
      {"a design slot named as the empty one",
       [&] {
         // Slot 5 gets a usable design, and only its name marks it as empty. The name is cleared
         // first so that no letters of the old one remain behind the copied text. If slot 5
         // counted, the answer would be 5, because the higher slot wins.
         me.Designs[5] = me.Designs[4];
         me.Designs[5].Name = {};
         std::ranges::copy(eStr(g1, 12), me.Designs[5].Name.begin());
       },
       -1000, 4},
      {"warships of hull 1 in slots 2 and 4: the higher",
       [&] {
         me.Designs[4].Size = 1;
         me.Designs[2] = me.Designs[4];
       },
       -1001, 4},
      {"no warship of the hull", [] {}, -1003, -1},
      {"colony ship unknown", [] {}, -1008, -1},
      {"colony ship", [&] { me.AppStatus[41] = 3; }, -1008, 6},
      {"colony ship without fuel", [&] { me.AppStatus[41] = 3, me.FuelRange = 0; }, -1008, -1},
      {"transport without the building", [&] { me.AppStatus[189] = 3; }, -1016, -1},
      {"transport", [&] { me.AppStatus[189] = 3, home.Buildings[22] = 1; }, -1016, 6},
      {"outpost ship", [&] { me.AppStatus[109] = 3; }, -1032, 6},
      {"kind 3", [] {}, -1024, -1},
      {"far below every kind", [] {}, std::numeric_limits<int>::min(), -1},
  };
  for (const auto& c : cases) {
    SetUp();
    c.change();
    EXPECT_EQ(queueCodeSlot(g1, 0, c.code), c.want) << c.name;
  }
  // Colony 1 is not empire 0's, yet the code is accepted: queueCodeSlot doesn't look at the owner,
  // and applyOrders has to refuse foreign colonies itself.
  EXPECT_EQ(queueCodeSlot(g1, 1, -2), 0) << "any colony";
  EXPECT_EQ(queueCodeSlot(g1, s.NumColonies, -2), -1);
}

TEST_F(PlayerViewTest, AQueuedShipIsMadeAtOnceAndTheSupportSlotKept) {
  State& s = *g1.state;
  s.Players[0].AppStatus[109] = 3;
  // Copied by value before the ship is made, so that the comparison below shows whether queueEntry
  // left a changed design in the slot.
  const save::Design slot5 = s.Players[0].Designs[5];
  const int entry = queueEntry(g1, 0, -1032);
  // Must stop the test on failure: an entry above -100 would give a negative ship index below. An
  // entry of -103 stands for ship 3.
  ASSERT_LE(entry, -100);
  const Ship& sh = s.ship(-100 - entry);
  EXPECT_EQ(sh.Status, 6);
  EXPECT_EQ(sh.Owner, 0);
  EXPECT_EQ(sh.Design.Type, 4);
  EXPECT_TRUE(s.Players[0].Designs[5] == slot5);
  EXPECT_EQ(queueEntry(g1, 0, -2), -2);
  EXPECT_EQ(queueEntry(g1, 0, 4), 0) << "a building it has";
}

TEST_F(PlayerViewTest, QueueOrders) {
  State& s = *g1.state;
  auto& q = s.Colonies[0].Queue;
  // A list of codes is a list of wishes: the first one that can be built goes to the head and the
  // others are ignored. If that one is the head already, nothing moves, so in [4,2,-3] the 4 is
  // passed over, 2 matches and -3 is not reached. Wishes that can't be built cause no refusal.
  const struct {
    const char* name;
    std::array<std::int16_t, 7> before;
    const char* body;
    std::array<std::int16_t, 7> after;
  } cases[] = {
      {"onto the head",
       {2, -1, -1, -1, -1, -1, -1},
       R"({"queue":{"0":[-3,2]}})",
       {-3, 2, -1, -1, -1, -1, -1}},
      {"the head reached first",
       {2, -1, -1, -1, -1, -1, -1},
       R"({"queue":{"0":[4,2,-3]}})",
       {2, -1, -1, -1, -1, -1, -1}},
      {"nothing buildable",
       {2, -1, -1, -1, -1, -1, -1},
       R"({"queue":{"0":[4,-8,-1003]}})",
       {2, -1, -1, -1, -1, -1, -1}},
      {"a full queue drops its seventh",
       {2, 11, 12, 13, 15, 16, 17},
       R"({"queue":{"0":[-2]}})",
       {-2, 2, 11, 12, 13, 15, 16}},
  };
  for (const auto& c : cases) {
    SetUp();
    q = c.before;
    EXPECT_EQ(applyOrders(g1, 0, orders(c.body)), Refused{}) << c.name;
    EXPECT_TRUE(q == c.after) << c.name;
  }

  // The seventh a created ship: it dies with its entry; the new head is a
  // warship made at once.
  SetUp();
  q = {2, 11, 12, 13, 15, 16, -1};
  // Creates a real ship for the last place, so that pushing it out of the queue has a ship to
  // remove.
  const int last = queueEntry(g1, 0, -1000);
  q[6] = static_cast<std::int16_t>(last);
  // A handle other than colony 0, which the order works on; otherwise a handle left changed would
  // not show.
  g1.colonyHandle = 1;
  EXPECT_EQ(applyOrders(g1, 0, orders(R"({"queue":{"0":[-1000]}})")), Refused{});
  EXPECT_EQ(s.ship(-100 - last).Status, 5);
  ASSERT_LE(q[0], -100);
  EXPECT_EQ(s.ship(-100 - q[0]).Status, 6);
  EXPECT_EQ(q[1], 2);
  EXPECT_EQ(g1.colonyHandle, 1) << "the colony handle is put back";
}

TEST_F(PlayerViewTest, ColoniesThatAreNotHisAreRefusedInKeyOrder) {
  State& s = *g1.state;
  const State before = s;
  // "x" counts 0 and so comes before 1, 9 and 10. Colony -1 is last despite its lower number,
  // because keys are sorted within each part and the queue part is handled before jobs.
  EXPECT_EQ(applyOrders(g1, 0, orders(R"({"queue":{"10":[-2],"9":[-2],"x":[-2],"1":[-2]},
                                           "jobs":{"-1":[1,1]}})")),
            (Refused{"colony x: not his", "colony 1: not his", "colony 9: not his",
                     "colony 10: not his", "colony -1: not his"}));
  EXPECT_TRUE(s.Colonies == before.Colonies);
  s.Colonies[0].IsOutpost = 1;
  EXPECT_EQ(applyOrders(g1, 0, orders(R"({"jobs":{"0":[1,1]}})")), (Refused{"colony 0: not his"}));
}

TEST_F(PlayerViewTest, ResearchOnlyWhenAChoiceIsDue) {
  Player& me = g1.state->Players[0];
  EXPECT_FALSE(researchDue(me));
  // With no choice due the whole research part is skipped, so even impossible numbers bring no
  // refusal.
  EXPECT_EQ(applyOrders(g1, 0, orders(R"({"research":[999,-1]})")), Refused{});
  EXPECT_EQ(me.ResearchApp, 0);

  me.Unknown323 = 1;
  // 3 and 7 are known weapons.
  EXPECT_EQ(applyOrders(g1, 0, orders(R"({"research":[3,7]})")),
            (Refused{"research: none of [3 7]"}));
  // The first application that may be researched wins: 999 and -1 are passed over, 2 is taken and
  // 1 is not considered. The field is set along with it.
  EXPECT_EQ(applyOrders(g1, 0, orders(R"({"research":[999,-1,2,1]})")), Refused{});
  EXPECT_EQ(me.ResearchApp, 2);
  EXPECT_EQ(me.ResearchField, 2);

  // Cleared so that only the field's status 3 can make the choice due.
  me.Unknown323 = 0;
  me.ResearchField = 5;
  me.FieldStatus[5] = 3;
  EXPECT_TRUE(researchDue(me)) << "the field is done";
}

TEST_F(PlayerViewTest, JobsStopAtTheFarms) {
  Colony& home = g1.state->Colonies[0];
  ASSERT_EQ(jobs(g1, 0), (std::array<int, 4>{3, 3, 2, 0}));
  // The eight colonists stay eight: 2 farmers and 1 worker leave 5 scientists.
  EXPECT_EQ(applyOrders(g1, 0, orders(R"({"jobs":{"0":[2,1]}})")), Refused{});
  EXPECT_EQ(jobs(g1, 0), (std::array<int, 4>{2, 1, 5, 0}));

  SetUp();
  home.CanFarm = 4;
  // Only one farm place is free, so one worker moves, giving 4, 2, 2. The moves then stop, and the
  // two remaining workers stay although none were wanted.
  EXPECT_EQ(applyOrders(g1, 0, orders(R"({"jobs":{"0":[8,0]}})")), Refused{});
  EXPECT_EQ(jobs(g1, 0), (std::array<int, 4>{4, 2, 2, 0})) << "the rest stay in their jobs";

  SetUp();
  home.CanFarm = 4;
  EXPECT_TRUE(oneMoreFarmer(g1, 0, false));
  EXPECT_EQ(jobs(g1, 0), (std::array<int, 4>{4, 3, 1, 0}));
  EXPECT_FALSE(oneMoreFarmer(g1, 0, true)) << "the farms are full";
}

TEST_F(PlayerViewTest, FeedingTurnsColonistsIntoFarmersUntilThereIsFood) {
  // The human's home on farmland.
  State& s = *g1.state;
  s.Planets[0].Climate = 5;
  s.Planets[0].FoodPerFarmer = 2;
  setJobs(g1, 0, 0, 4);
  ASSERT_EQ(jobs(g1, 0), (std::array<int, 4>{0, 4, 4, 0}));
  // The shortage is needed here: without it the feeding order below would have nothing to do and
  // would prove nothing.
  ASSERT_LT(s.player(0).FoodSurplus, 0) << "no farmers, no food";
  EXPECT_EQ(applyOrders(g1, 0, orders(R"({"feed":false})")), Refused{});
  EXPECT_EQ(jobs(g1, 0), (std::array<int, 4>{0, 4, 4, 0}));
  EXPECT_EQ(applyOrders(g1, 0, orders(R"({"feed":true})")), Refused{});
  EXPECT_GE(s.player(0).FoodSurplus, 0);
  const std::array<int, 4> fed = jobs(g1, 0);
  EXPECT_GT(fed[0], 0);
  EXPECT_EQ(fed[1] + fed[2], 8 - fed[0]);
  // Starting from 4 and 4, two farmers leave 3 and 3, and three leave a 3 and a 2, so the two
  // groups never differ by more than one.
  EXPECT_LE(std::abs(fed[1] - fed[2]), 1) << "taken from the larger of workers and scientists";
}

TEST_F(PlayerViewTest, Destinations) {
  State& s = *g1.state;
  const State before = s;
  // Ship 0 waits at star 0; star 5 is beyond the fuel range.
  EXPECT_EQ(applyOrders(g1, 0, orders(R"({"dest":{"0":0,"1":-1,"4":99}})")), Refused{});
  EXPECT_TRUE(s.Ships == before.Ships) << "its own star, none, one off the galaxy: passed over";
  // Keys "0" and "x" both count 0 and go by text, so ship x is refused before ship 999.
  EXPECT_EQ(applyOrders(g1, 0, orders(R"({"dest":{"0":5,"999":1,"x":1}})")),
            (Refused{"ship 0: cannot reach star 5", "ship x: not his", "ship 999: not his"}));
  EXPECT_TRUE(s.Ships == before.Ships);
  EXPECT_EQ(applyOrders(g1, 0, orders(R"({"dest":{"0":1}})")), Refused{});
  // Ships[0] is the first ship of the player that is not gone, which here is ship 0. Use the ID
  // field where the index matters.
  EXPECT_EQ(playerView(g1, 0).Ships[0].Dest, 1);

  State& t = *g2.state;
  const State second = t;
  // Ship 0 in flight to star 2, ship 1 leaving for star 6, ship 2 empire 1's.
  EXPECT_EQ(applyOrders(g2, 0, orders(R"({"dest":{"0":3,"1":3,"2":3}})")),
            (Refused{"ship 0: cannot be ordered now", "ship 2: not his"}));
  t.Players[0].AppStatus[91] = 3;  // ships in flight take orders
  EXPECT_EQ(applyOrders(g2, 0, orders(R"({"dest":{"0":2}})")), Refused{});
  // The copy was taken before both batches, so this covers ship 1, passed over in the first
  // without a refusal, as well as ship 0 in the second.
  EXPECT_TRUE(t.Ships == second.Ships) << "leaving, or bound there already: passed over";
}

}  // namespace
}  // namespace starmantle::game
