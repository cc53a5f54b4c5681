/*
 * Drives the remote control's agentAct with JSON bodies against the fixture's game and checks
 * three things: the text it answers, the status derived from that text, and what happened to the
 * ships and colonists. The table tests call SetUp again for each case, so that a move or job
 * change made by one case can't leak into the next. Moves are also read back through agentState,
 * which ties the orders given to the state reported. The last test needs no game: it checks the
 * name comparison and the conversion of classic bytes to UTF-8 directly.
 */
#include <string>
#include <vector>

#include "game/colony/colony_pop.h"
#include "game/core/user_box.h"
#include "game/remote/remote.h"
#include "game/remote/remote_fixture_test.h"
#include "game/remote/services.h"
#include "game/turn/turn_buildings.h"

namespace starmantle::game {
namespace {

// The cases pin the precedence of the checks. A body that can't be read is a 400 even on screen
// 10, so reading comes before the screen check; {} on screen 10 is a 409 and not "nothing to do",
// so the screen comes before the content.
TEST_F(RemoteTest, ActChecksInOrderAndARefusalChangesNothing) {
  struct Case {
    const char* name;
    std::string body;
    int screen;
    bool box;
    std::string want;  // the answer, or its start for "bad request: "
    int status;
  };
  const std::string move = R"j({"move":{"From":"Aldera","To":"Brellis"}})j";
  const Case cases[] = {
      {"not JSON, off the main screen", "{", 10, false, "bad request: ", 400},
      {"empty body", "", 0, false, "bad request: ", 400},
      {"not an object", "[1]", 0, false, "bad request: ", 400},
      {"move of the wrong type", R"j({"move":3})j", 0, false, "bad request: ", 400},
      {"a name of the wrong type", R"j({"move":{"From":3,"To":"Brellis"}})j", 0, false,
       "bad request: ", 400},
      {"jobs of the wrong type", R"j({"JOBS":{"Colony":["x"]}})j", 0, false, "bad request: ", 400},
      {"empty object", "{}", 0, false, "nothing to do", 400},
      {"null move, unknown keys", R"j({"move":null,"fly":{"From":"Aldera"}})j", 0, false,
       "nothing to do", 400},
      {"empty object elsewhere", "{}", 10, false, "not on the main screen", 409},
      {"a box open", move, 0, true, "not on the main screen", 409},
      {"another screen", move, 1, false, "not on the main screen", 409},
      {"view wins over jobs",
       R"j({"jobs":{"Colony":"Aldera Prime","Focus":"research"},"view":{}})j", 0, false,
       R"j({"setup":{"difficulty":)j", 200},
      {"orders win over a move", R"j({"Orders":{},"move":{"From":"Aldera","To":"Brellis"}})j", 0,
       false, R"j({"ok":true,"refused":[]})j", 200},
      {"orders of the wrong type", R"j({"orders":{"research":"7"}})j", 0, false,
       "bad request: ", 400},
      {"null orders", R"j({"orders":null})j", 0, false, "nothing to do", 400},
      {"unknown star", R"j({"move":{"From":"Aldera","To":"Nowhere"}})j", 0, false, "no such star",
       404},
      {"only ships in flight", R"j({"move":{"From":"Cantor","To":"Aldera"}})j", 0, false,
       "no such ships there", 404},
      {"no ships of the kind", R"j({"move":{"From":"Aldera","To":"Brellis","Kind":"Colony"}})j", 0,
       false, "ok: 1 ship(s) to Brellis in 1 turn(s)", 200},
      {"beyond reach", R"j({"move":{"From":"Aldera","To":"Fallow"}})j", 0, false, "out of range",
       409},
      {"no such colony", R"j({"jobs":{"Colony":"Brellis Prime","Focus":"food"}})j", 0, false,
       "no such colony", 404},
  };
  for (const Case& c : cases) {
    SetUp();
    g.currentScreen = c.screen;
    g.ub->textBoxing = c.box;
    // Copied after the screen and box are set, so later differences come from agentAct alone.
    const State before = s;
    const std::string answer = agentAct(g, c.body);
    // Two kinds of expectation are prefixes: "bad request: ", which ends in a space and so needs
    // its own test, and the view's answer, cut off after "difficulty":. The rest must match
    // exactly.
    if (c.want == "bad request: " || c.want.ends_with(":")) {
      EXPECT_TRUE(answer.starts_with(c.want)) << c.name << ": " << answer;
      EXPECT_GT(answer.size(), c.want.size()) << c.name << ": the reader's text";
    } else {
      EXPECT_EQ(answer, c.want) << c.name;
    }
    EXPECT_EQ(agentActStatus(answer), c.status) << c.name;
    // An answer starting with "{" is a view or an orders result with nothing in it, so it too must
    // leave ships and colonies alone. For "orders win over a move" this is what proves that the
    // move was not carried out. The "ok: 1 ship(s)" case is left out because its ship does move.
    if (c.status != 200 || answer.starts_with("{")) {
      EXPECT_TRUE(s.Ships == before.Ships && s.Colonies == before.Colonies) << c.name;
    }
  }
}

// Keys, star names and the kind match in any letter case. The answer repeats the star as the
// request spelled it, evRIN, while the state gives its stored name, Evrin.
TEST_F(RemoteTest, AMoveOrdersTheShipsAndTheStateShowsThemInFlight) {
  const std::string answer =
      agentAct(g, R"j({"MOVE":{"from":"ALDERA","tO":"evRIN","kind":"warships"}})j");
  EXPECT_EQ(answer, "ok: 9 ship(s) to evRIN in 4 turn(s)") << "Frigate and eight warships";
  for (int i : {1, 6, 7, 8, 9, 10, 11, 12, 13}) {
    // A ship under way holds 1000 plus its destination's index, so 1004 is star 4.
    EXPECT_EQ(s.Ships[static_cast<std::size_t>(i)].Location, 1004) << i;
    EXPECT_EQ(s.Ships[static_cast<std::size_t>(i)].ETA, 4) << i;
  }
  EXPECT_EQ(s.Ships[0].Location, 0) << "the scout stays";
  const auto fleets = agentState(g)["fleets"];
  // An assertion that stops the test, because the lines below index into the array. Groups stand
  // in the order of their first ship: ship 0 stays and opens group 0, ship 1 opens group 1 with
  // the eight others that share its status, destination and arrival.
  ASSERT_EQ(fleets.size(), 4u);
  EXPECT_EQ(fleets[1]["to"], "Evrin");
  EXPECT_EQ(fleets[1]["eta"], 4);
  EXPECT_EQ(fleets[1]["ships"].size(), 9u);
}

TEST_F(RemoteTest, KindsOfShipsAMoveTakes) {
  s.Ships[13].Design.Type = 3;  // a ship of another type goes with any kind
  // Type 3 takes ship 13 out of the warships, so it appears only in the last two lists.
  // "transports" selects no kind of its own: like an empty kind, it takes all 13 ships.
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"colony", {4}},
      {"OUTPOSTS", {14}},
      {"Scouts", {0}},
      {"wArShIpS", {1, 6, 7, 8, 9, 10, 11, 12}},
      {"transports", {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"", {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
  };
  for (const auto& [kind, want] : cases) {
    SetUp();
    // SetUp has just reloaded the ships, so the type must be set again for each kind.
    s.Ships[13].Design.Type = 3;
    const std::string body =
        std::string(R"j({"move":{"From":"Aldera","To":"Brellis","Kind":")j") + kind + "\"}}";
    EXPECT_EQ(agentAct(g, body),
              "ok: " + std::to_string(want.size()) + " ship(s) to Brellis in 1 turn(s)")
        << kind;
    std::vector<int> moved;
    for (int i = 0; i < s.NumShips; ++i) {
      // 1001 is Brellis, star 1, plus the 1000 of a ship in flight.
      if (s.Ships[static_cast<std::size_t>(i)].Location == 1001) moved.push_back(i);
    }
    EXPECT_EQ(moved, want) << kind;
  }
}

// The jobs of the human's home (8 colonists, loaded as 3 farmers, 3 workers
// and 2 scientists, the empire 4 food short) where each farmer feeds one.
TEST_F(RemoteTest, JobsMoveTowardTheFocusAsFarAsTheFoodAllows) {
  struct Case {
    const char* name;
    int foodPerFarmer;
    std::vector<int> jobs;  // the colonists' jobs; empty: as loaded
    int android;            // a colonist of the android class, -1 none
    const char* focus;
    const char* want;
  };
  // With one food per farmer, 6 farmers balance the empire and 8 give +2. Focus industry therefore
  // turns both scientists and one worker into farmers, 3 + 3 = 6, and leaves 2 workers. Starting
  // from 7 farmers, one can leave before the food runs short; the count of moved colonists is the
  // net change, so the one that leaves and returns isn't counted.
  const Case cases[] = {
      {"short of food: scientists feed first, then a worker",
       1,
       {},
       -1,
       "industry",
       "ok: 3 moved; farmers 6, workers 2, scientists 0; the empire's food +0"},
      {"short of food: workers feed first",
       1,
       {},
       -1,
       "Research",
       "ok: 3 moved; farmers 6, workers 0, scientists 2; the empire's food +0"},
      {"food",
       1,
       {},
       -1,
       "FOOD",
       "ok: 5 moved; farmers 8, workers 0, scientists 0; the empire's food +2"},
      {"another word is food",
       1,
       {},
       -1,
       "leisure",
       "ok: 5 moved; farmers 8, workers 0, scientists 0; the empire's food +2"},
      {"no farming possible: the farms are full",
       0,
       {},
       -1,
       "food",
       "ok: 0 moved; farmers 3, workers 3, scientists 2; the empire's food -8"},
      {"a farmer leaves until the food runs short, then comes back",
       1,
       {0, 0, 0, 0, 0, 0, 0, 1},
       -1,
       "industry",
       "ok: 1 moved; farmers 6, workers 2, scientists 0; the empire's food +0"},
      {"androids keep their jobs",
       1,
       {0, 0, 0, 0, 0, 0, 0, 1},
       7,
       "food",
       "ok: 0 moved; farmers 7, workers 1, scientists 0; the empire's food +2"},
  };
  for (const Case& c : cases) {
    SetUp();
    Colony& home = s.Colonies[0];
    // Job 0 is a farmer and 1 a worker. An empty list skips the loop and keeps the loaded jobs.
    for (std::size_t k = 0; k < c.jobs.size(); ++k) home.Colonists[k].SetJob(c.jobs[k]);
    if (c.android >= 0) home.Colonists[static_cast<std::size_t>(c.android)].SetRaceSlot(8);
    s.Planets[0].FoodPerFarmer = static_cast<std::uint8_t>(c.foodPerFarmer);
    // Jobs, race and food per farmer were written straight into the state, so the colony is worked
    // out again before the request relies on its figures.
    colonyCalculation(g, 0);
    EXPECT_EQ(agentAct(g, R"j({"jobs":{"colony":"aldera PRIME","focus":")j" + std::string(c.focus) +
                              "\"}}"),
              c.want)
        << c.name;
  }
}

}  // namespace
}  // namespace starmantle::game

namespace starmantle::game {
namespace {

TEST(RemoteNames, CompareUnderSimpleCaseFolding) {
  // The Kelvin sign takes three bytes and k one, so equal names can differ in length. Its literal
  // is split because a hex escape would otherwise swallow the "a" of "ap" as another digit.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"Aldera", "aLDERA", true},
      {"Ærø", "æRØ", true},
      {"\xE2\x84\xAA"
       "ap",
       "kap", true},                 // the Kelvin sign folds to k
      {"Straße", "STRASSE", false},  // only simple folding
      {"Ald", "Aldera", false},
      {"\xFF", "\xFF", true},  // a stray byte equals only itself
      {"\xFF", "\xFE", false},
      {"", "", true},
  };
  for (const auto& [a, b, want] : cases) EXPECT_EQ(sameFolded(a, b), want) << a << " " << b;
  // The single classic byte E9 becomes the two-byte UTF-8 form of é, while ASCII passes unchanged.
  EXPECT_EQ(classicUtf8("Ab\xE9"), "Ab\xC3\xA9");
}

}  // namespace
}  // namespace starmantle::game
