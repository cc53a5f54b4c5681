/*
 * Checks the planet summary's rules by calling its functions directly on a small four-star galaxy
 * and reading back the planet table, the button states and the ships. A test changes stars, ships
 * or filters first, then runs enter(), which rebuilds the working record from them; a send choice
 * or a row's ship set by hand must come after it, because enter() throws the old record away. The
 * filters and sort order live in a separate record that survives enter(). Sending and undoing act
 * on the ship noted in the planet's row, and every text they raise passes through the hooks into
 * one list, so a test can check both the wording and that nothing else was said.
 */
#include "game/colony/plntsum.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "clib/qsort.h"
#include "game/colony/colonize_popups.h"
#include "game/colony/colony_fixture_test.h"
#include "game/colony/plntsum_draw.h"
#include "game/colony/plntsum_ships.h"
#include "game/colony/plntsum_state.h"
#include "game/core/cformat.h"
#include "game/core/text_tables.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/ships.h"
#include "testkit/save_records.h"

namespace starmantle::game {
namespace {

// Empire 0 (drive 1 parsec a turn, range 10) has its home colony on planet
// 0 of star 0 at (0, 0). Stars 1, 2 and 3 lie 2, 3 and 1 turns east, each
// with a free habitable planet of its number, all visited. Questions,
// messages and warnings are answered from and noted in the fixture.
class PlanetSummary : public ColonyRulesTest {
 protected:
  // Also called from within tests to start a case afresh. It drops the statics too, so filters
  // must be set after it, not before.
  void SetUp() override {
    ColonyRulesTest::SetUp();
    ASSERT_TRUE(loadHStrings(g));
    me().FuelRange = 10;
    me().FTLSpeed = 1;
    s.MaxMapScale = s.CurMapScale = 10;
    s.MapMaxX = 1000, s.MapMaxY = 800;
    s.Stars[0].Visited = 1;
    s.Stars[0].ColonyOwners = 1;
    // Thirty map units make one parsec: x = 60 is 2 turns from home at drive 1. Range 10 therefore
    // ends at 300 units, and a star moved to x = 600 is out of reach.
    for (const auto& [i, x] : {std::pair{1, 60}, {2, 90}, {3, 30}}) {
      star(i, x, 0).Visited = 1;
      planet(i, i).Minerals = 2;
    }
    for (int i = 0; i < 4; ++i)
      testkit::setText(s.Stars[static_cast<std::size_t>(i)].Name, "Star" + std::to_string(i));
    g.psStat.reset();
    g.ps.reset();
    said.clear();
    answers.clear();
    // Takes the reply from the front of the queue and answers yes once it is empty, so a test
    // queues replies only up to the last no it needs.
    g.col->hooks.ask = [this](Game&, const std::string& t) -> Result<bool> {
      said.push_back(t);
      const bool a = answers.empty() || answers.front();
      if (!answers.empty()) answers.pop_front();
      return a;
    };
    g.col->hooks.message = [this](Game&, const std::string&, const std::string& t) -> Result<void> {
      said.push_back(t);
      return {};
    };
    // The exclamation mark tells a warning from a message or question in the shared list.
    g.col->hooks.warning = [this](Game&, const std::string& t) -> Result<void> {
      said.push_back("!" + t);
      return {};
    };
  }
  save::Player& me() { return s.Players[0]; }
  planetSummaryState& ps() { return plntsumState(g); }
  // Ship i of empire 0 of the design type at the star.
  save::Ship& ship(int i, int type, int at) {
    save::Ship& sh = ColonyRulesTest::ship(i, 0, s.Stars[static_cast<std::size_t>(at)].X,
                                           s.Stars[static_cast<std::size_t>(at)].Y);
    // A plain star number here means the ship is at that star. 500 + n is in flight to star n
    // (status 1) and 1000 + n is departing for it (status 2).
    sh.Location = static_cast<std::int16_t>(at);
    sh.Status = 0;
    sh.Design.Type = static_cast<std::uint8_t>(type);
    // The first two weapon slots carry the auto-colonisation order. -1 and 0 leave the ship
    // without one; a later test writes 1 into both to mark a ship as ordered to planet 1.
    sh.Design.Weapons[0].Weapon = -1;
    sh.Design.Weapons[1].Weapon = 0;
    return sh;
  }
  // The screen's entry: the list, the thumb, the ships and the buttons.
  void enter() {
    // The order matters: the list must be filtered before the thumb is placed, since the thumb's
    // size comes from the row count, and the buttons are settled last, on the finished table.
    g.ps.reset();
    findShipStacks(g);
    allocateSpaceForSummaryScreen(g);
    setPlanetExploredFlags(g);
    filterExploredPlanets(g, ps().bar.rows);
    planetSummaryBarAtStart(g);
    determineButtonStatus(g);
  }
  std::vector<int> planets() {
    std::vector<int> out;
    for (int r = 0; r < ps().bar.rows; ++r) out.push_back(summaryPlanetIndex(g, r));
    return out;
  }
  int row(int planet) { return planetSummaryID(g, planet); }
  // Builds the expected text from the loaded message table, so the tests depend on message numbers
  // and arguments rather than on wording.
  std::string h(int n, std::initializer_list<CArg> args = {}) {
    return cSprintf(cFormat(hMessage(g, n)), args);
  }

  std::vector<std::string> said;
  std::deque<bool> answers;
};

TEST_F(PlanetSummary, WhichPlanetsAreListed) {
  const planetSummaryStatics& st = plntsumStatics(g);
  EXPECT_EQ(st.sortChoice, 0);
  // Only the range filter is on by default.
  EXPECT_EQ(st.filters, (std::array<std::int16_t, 5>{0, 0, 0, 0, 1}));
  struct Case {
    const char* what;
    std::function<void()> setup;
    // By index: 0 drops other empires' colonies, 1 gravity penalties, 2 planets without food, 3
    // poor minerals, 4 stars out of range.
    std::array<std::int16_t, 5> filters;
    bool listed;
  };
  // Each case alters star 1 or its planet 1 only. Empty filters switch all five off, including
  // range, which is why the star at x = 600 is listed in the last case and not in the one before.
  const Case cases[] = {
      {"a free visited planet", [] {}, {0, 0, 0, 0, 1}, true},
      {"not visited", [&] { s.Stars[1].Visited = 0; }, {}, false},
      {"not visited, omniscient", [&] { s.Stars[1].Visited = 0, me().Picks[27] = 1; }, {}, true},
      {"a black hole, even omniscient",
       [&] { s.Stars[1].SpectralClass = 6, me().GalacticLore = 1; },
       {},
       false},
      {"not a planet proper", [&] { s.Planets[1].Type = 2; }, {}, false},
      {"the player's own colony", [&] { colony(5, 0, 1); }, {}, false},
      {"another's outpost", [&] { colony(5, 1, 1).IsOutpost = 1; }, {}, false},
      {"another's colony", [&] { colony(5, 1, 1); }, {}, true},
      {"another's colony, enemy filter", [&] { colony(5, 1, 1); }, {1, 0, 0, 0, 0}, false},
      {"gravity penalty filter", [&] { s.Planets[1].Gravity = 0; }, {0, 1, 0, 0, 0}, false},
      {"no food, food filter", [&] { s.Planets[1].FoodPerFarmer = 0; }, {0, 0, 1, 0, 0}, false},
      {"food, food filter", [&] { s.Planets[1].FoodPerFarmer = 1; }, {0, 0, 1, 0, 0}, true},
      {"minerals 1, mineral filter", [&] { s.Planets[1].Minerals = 1; }, {0, 0, 0, 1, 0}, false},
      {"out of range", [&] { s.Stars[1].X = 600; }, {0, 0, 0, 0, 1}, false},
      {"out of range, no range filter", [&] { s.Stars[1].X = 600; }, {}, true},
  };
  for (const Case& c : cases) {
    SetUp();
    // Set before the case's own change so that the gravity case can overwrite it with 0.
    s.Planets[1].Gravity = 1;
    c.setup();
    plntsumStatics(g).filters = c.filters;
    enter();
    const std::vector<int> list = planets();
    // Only the presence of planet 1 is checked, since planets 2 and 3 can be in the list as well.
    EXPECT_EQ(std::find(list.begin(), list.end(), 1) != list.end(), c.listed) << c.what;
  }
}

TEST_F(PlanetSummary, SortsByTheLargerKeyAndKeepsAnUnchangedList) {
  for (int i = 4; i <= 8; ++i) {
    star(i, 30 * i, 30).Visited = 1;
    planet(i, i).Minerals = 2;
  }
  // Indexed by planet; entry 0 is the home planet, which is not listed. Value 3 occurs five times
  // and 5 twice, so the result also depends on how the sort orders equal keys.
  const std::array<int, 9> climate{0, 3, 5, 3, 3, 1, 3, 5, 3};
  for (int i = 1; i <= 8; ++i)
    s.Planets[static_cast<std::size_t>(i)].Climate =
        static_cast<std::uint8_t>(climate[static_cast<std::size_t>(i)]);
  plntsumStatics(g).filters = {};
  enter();
  // The classic quicksort's order of the planets by climate.
  std::vector<int> expected{1, 2, 3, 4, 5, 6, 7, 8};
  // The same quicksort is run on plain planet numbers, because a stable sort could order the ties
  // differently. Subtracting a from b puts the larger climate first.
  clib::Qsort(expected, kPsRecordSize, [&](int a, int b) {
    return climate[static_cast<std::size_t>(b)] - climate[static_cast<std::size_t>(a)];
  });
  EXPECT_EQ(planets(), expected);
  EXPECT_EQ(climate[static_cast<std::size_t>(planets().front())], 5);

  // The same count after a filter press: the table stays as it is, even
  // with another sort order chosen.
  plntsumStatics(g).sortChoice = 2;
  planetSummaryFilterPressed(g);
  EXPECT_EQ(planets(), expected);
}

TEST_F(PlanetSummary, TheWindowFollowsTheListAndTheStarDots) {
  // The thumb needs only the row count, so no table is built for this part.
  ps().bar.rows = 20;
  planetSummaryBarAtStart(g);
  // 3263 is 407 * 8 + 7, the track times the visible rows plus a small rounding amount. Twenty
  // rows give 163; five rows would give 652, which is cut to the full track of 407.
  EXPECT_EQ(ps().bar.h, 3263 / 20);
  EXPECT_EQ(ps().bar.pos, 407 - 163 / 2);
  ps().bar.rows = 5;
  planetSummaryBarAtStart(g);
  EXPECT_EQ(ps().bar.h, 407);

  // Twelve listed planets, the window at 4; a filter leaves nine.
  auto more = [this](int last, int minerals) {
    // Adds planets 4 to last, one per star, on a grid six stars wide. Those numbered above the
    // second argument get minerals 1 and fall to the mineral filter.
    for (int i = 4; i <= last; ++i) {
      star(i, 30 * (i % 6), 30 * (i / 6)).Visited = 1;
      planet(i, i).Minerals = static_cast<std::uint8_t>(i <= minerals ? 2 : 1);
    }
    plntsumStatics(g).filters = {};
    enter();
  };
  more(12, 9);
  scrollBar& bar = ps().bar;
  ASSERT_EQ(bar.rows, 12);
  bar.first = 4;
  plntsumStatics(g).filters[3] = 1;
  planetSummaryFilterPressed(g);
  EXPECT_EQ(bar.rows, 9);
  // With nine rows and eight visible, the last allowed first row is 9 - 8 = 1, so the window is
  // pulled back from 4.
  EXPECT_EQ(bar.first, 1);
  EXPECT_EQ(bar.pos, 362);

  // Twenty rows, one planet a star: the dot of row 10's star.
  SetUp();
  more(20, 20);
  ASSERT_EQ(ps().bar.rows, 20);
  // With one planet per star, the star identifies row 10 alone. Row 10 is within the last allowed
  // first row, 20 - 8 = 12, so the window can start exactly there.
  const int star = s.planet(summaryPlanetIndex(g, 10)).Star;
  ASSERT_TRUE(planetSummaryStarChosen(g, star));
  EXPECT_EQ(ps().bar.first, 10);
  EXPECT_EQ(ps().bar.pos, 197);
  EXPECT_FALSE(planetSummaryStarChosen(g, 0)) << "no planet of the home star is listed";
}

TEST_F(PlanetSummary, TheNearestShipOfEachKind) {
  ship(10, 1, 0);  // colony ships at the home, 2 turns from star 1
  ship(11, 1, 2);  // and at star 2, 1 turn back to star 1
  ship(12, 1, 3);  // and at star 3, 1 turn from star 1 too, met later
  ship(13, 4, 0);  // an outpost ship at the home
  enter();
  const int r1 = row(1);
  EXPECT_EQ(ps().rec16(r1, kPsColonyShip), 11) << "the first met of equal costs";
  EXPECT_EQ(ps().rec16(r1, kPsColonyCost), 1);
  EXPECT_EQ(ps().rec16(r1, kPsOutpostShip), 13);
  EXPECT_EQ(ps().rec16(r1, kPsOutpostCost), 2);
  EXPECT_EQ(ps().rec16(row(3), kPsColonyShip), 12) << "already there: 0 turns";
  EXPECT_EQ(ps().rec16(row(3), kPsColonyCost), 0);

  // Departing ships count 1000 more: an idle one that reaches the star wins.
  s.Ships[11].Location = 1003, s.Ships[11].Status = 2;
  // Both ships are still one turn from star 1 but now cost 1 + 1000 = 1001, so idle ship 10 wins
  // with 2.
  s.Ships[12].Location = 1001, s.Ships[12].Status = 2;
  enter();
  EXPECT_EQ(ps().rec16(r1, kPsColonyShip), 10);
  EXPECT_EQ(ps().rec16(r1, kPsColonyCost), 2);

  // A black hole across the only way: the star's first row is blocked.
  for (int i : {10, 11, 12}) s.Ships[static_cast<std::size_t>(i)].Status = 5;
  // Status 5 takes a ship out of the running, which leaves ship 14 at home as the only candidate.
  s.Ships[13].Status = 5;
  ship(14, 1, 0);
  // Bit n blocks the way from star 0 to star n.
  s.Stars[0].BlackHoleBlocked[0] = 0b1110;  // to stars 1, 2 and 3
  plntsumStatics(g).filters[4] = 0;         // which also puts them out of range
  enter();
  EXPECT_EQ(ps().rec8(row(1), kPsBlocked), 1);
  EXPECT_EQ(ps().rec16(row(1), kPsColonyShip), -1);
}

TEST_F(PlanetSummary, ButtonsAndTheDefaultChoice) {
  struct Case {
    bool colony, outpost, flux;
    std::uint8_t colonyBtn, outpostBtn;
    int choice;
  };
  // With both kinds at hand the colony ship is chosen and the outpost button stays available.
  // During the flux both buttons are off and nothing is chosen, whatever ships there are.
  for (const Case c : {Case{true, true, false, 2, 1, 0}, Case{true, false, false, 2, 0, 0},
                       Case{false, true, false, 0, 2, 1}, Case{false, false, false, 0, 0, -1},
                       Case{true, true, true, 0, 0, -1}}) {
    SetUp();
    if (c.colony) ship(10, 1, 0);
    if (c.outpost) ship(11, 4, 0);
    if (c.flux) event(9, 0);
    enter();
    EXPECT_EQ(ps().colonyBtn, c.colonyBtn) << c.colony << c.outpost << c.flux;
    EXPECT_EQ(ps().outpostBtn, c.outpostBtn) << c.colony << c.outpost << c.flux;
    EXPECT_EQ(ps().sendChoice, c.choice) << c.colony << c.outpost << c.flux;
  }
  // The outpost button chosen, then chosen again; the flux refuses.
  ASSERT_TRUE(psSendButton(g, ps().outpostBtn, ps().colonyBtn, 1));
  // The last case left the flux running, so this press only raises the warning and the choice
  // stays at none.
  EXPECT_EQ(ps().sendChoice, -1);
  EXPECT_EQ(said, std::vector<std::string>{"!" + h(319)});
  // Ends the flux. The buttons still hold 0 from the entry made under it, yet the next press takes
  // its own button to 2 and the other to 1.
  s.EventData[9][1] = 3;
  ASSERT_TRUE(psSendButton(g, ps().outpostBtn, ps().colonyBtn, 1));
  EXPECT_EQ(ps().outpostBtn, 2);
  EXPECT_EQ(ps().colonyBtn, 1);
  EXPECT_EQ(ps().sendChoice, 1);
  ASSERT_TRUE(psSendButton(g, ps().outpostBtn, ps().colonyBtn, 1));
  // Pressing a chosen button releases it: 2 goes back to 1 and the choice to -1.
  EXPECT_EQ(ps().outpostBtn, 1);
  EXPECT_EQ(ps().sendChoice, -1);
}

TEST_F(PlanetSummary, SendingTheNearestShip) {
  testkit::setText(ship(10, 1, 0).Design.Name, "Ark");
  enter();
  ASSERT_TRUE(sendNearestShip(g, 1));
  const save::Ship& sh = s.Ships[10];
  // 1001 is 1000 + star 1: the ship is departing and has not yet left home.
  EXPECT_EQ(sh.Location, 1001);
  EXPECT_EQ(sh.Status, 2);
  EXPECT_EQ(colonyShipAutoColonization(s, 10), 1);
  EXPECT_EQ(ps().lastShipMoved, 10);
  EXPECT_TRUE(ps().refields);
  EXPECT_EQ(said, std::vector<std::string>{h(318, {"Ark", "Star1", CArg{std::int64_t{2}}})});
  // Run again so that the row's turns are read with the order in place; 255 means no outpost ship
  // is on its way.
  determineButtonStatus(g);
  EXPECT_EQ(ps().rec8(row(1), kPsColonyTurns), 2) << "the ordered ship's turns";
  EXPECT_EQ(ps().rec8(row(1), kPsOutpostTurns), 255);

  // One turn away: text 317.
  said.clear();
  // Ship 10 is already under orders, so the idle ship 11 at home goes to star 3, 30 units and thus
  // one turn away.
  ship(11, 1, 0);
  enter();
  ASSERT_TRUE(sendNearestShip(g, 3));
  EXPECT_EQ(said, std::vector<std::string>{h(317, {"", "Star3", CArg{std::int64_t{1}}})});
}

TEST_F(PlanetSummary, QuestionsBeforeASend) {
  auto name = [this](int st) { return save::CString(s.Stars[static_cast<std::size_t>(st)].Name); };
  for (int i = 0; i < 4; ++i)
    testkit::setText(s.Stars[static_cast<std::size_t>(i)].Name, "Star" + std::to_string(i));
  // Under way from star 2 to star 3, redirected to star 1: the question by
  // which of the two stars were seen.
  struct Case {
    // A star that was not visited is left out of the question. An unseen present destination, star
    // 2, changes the text from 313 to 314; an unseen new one, star 1, only drops its name from the
    // arguments.
    std::uint8_t seen2, seen1;
    int text;
    std::vector<std::string> args;
  } cases[] = {
      {1, 1, 313, {"Ark", "Star2", "Star1"}},
      {0, 1, 314, {"Ark", "Star1"}},
      {1, 0, 313, {"Ark", "Star2"}},
      {0, 0, 314, {"Ark"}},
  };
  for (const Case& c : cases) {
    said.clear();
    answers = {false};
    save::Ship& sh = ship(10, 1, 3);
    testkit::setText(sh.Design.Name, "Ark");
    // In flight to star 2, at x = 45 between stars 3 and 2.
    sh.Location = 502, sh.Status = 1, sh.X = 45;
    me().AppStatus[91] = 3;  // ships in flight take orders
    // Star 1 must count as visited during enter() or its planet would not be listed; the case's
    // own value is put in afterwards.
    s.Stars[2].Visited = c.seen2, s.Stars[1].Visited = 1;
    enter();
    s.Stars[1].Visited = c.seen1;
    ps().sendChoice = 0;
    ASSERT_GE(row(1), 0);
    // Written by hand, like the choice, so that the send takes the flying ship whatever the
    // distance search put in the row.
    ps().setRec16(row(1), kPsColonyShip, 10);
    ASSERT_TRUE(sendNearestShip(g, 1));
    std::string expected;
    if (c.args.size() == 3) expected = h(c.text, {c.args[0], c.args[1], c.args[2]});
    if (c.args.size() == 2) expected = h(c.text, {c.args[0], c.args[1]});
    if (c.args.size() == 1) expected = h(c.text, {c.args[0]});
    EXPECT_EQ(said, std::vector<std::string>{expected}) << c.seen2 << c.seen1;
    EXPECT_EQ(s.Ships[10].Location, 502) << "declined";
  }
  // Under way to the star itself: a message, no question.
  said.clear();
  s.Ships[10].Location = 501;
  s.Stars[1].Visited = 1;
  enter();
  ps().sendChoice = 0;
  ps().setRec16(row(1), kPsColonyShip, 10);
  ASSERT_TRUE(sendNearestShip(g, 1));
  EXPECT_EQ(said, std::vector<std::string>{h(312, {"Ark", name(1)})});

  // A monster at the star asks 316 for a colony ship; no sends nothing.
  said.clear();
  s.Ships[10].Status = 5;
  ship(11, 1, 0);
  // The base fixture's ship() takes an owner and a position: owner 10, the monster, on star 1's
  // point (60, 0).
  save::Ship& beast = ColonyRulesTest::ship(12, 10, 60, 0);
  beast.Location = 1, beast.Status = 0;
  me().Picks[27] = 1;  // the beast is seen
  answers = {false};
  enter();
  ASSERT_TRUE(sendNearestShip(g, 1));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], h(316, {name(1), raceName(g, 10)}));
  EXPECT_EQ(s.Ships[11].Location, 0);

  // A ship ordered here already: 308 first.
  said.clear();
  s.Ships[12].Status = 5;
  // Gives ship 11 the order for planet 1, although it departs for star 2.
  s.Ships[11].Design.Weapons[1].Weapon = 1, s.Ships[11].Design.Weapons[0].Weapon = 1;
  s.Ships[11].Location = 1002, s.Ships[11].Status = 2;  // departing to star 2
  ship(13, 1, 0);
  answers = {false};
  enter();
  // Makes sure the row knows of the ordered ship, since that is what the question is about. Ship
  // 13 is the idle one that would be sent.
  ASSERT_GT(ps().rec8(row(1), kPsColonyTurns), 0);
  ASSERT_TRUE(sendNearestShip(g, 1));
  EXPECT_EQ(said, std::vector<std::string>{h(308, {name(1)})});
  EXPECT_EQ(s.Ships[13].Location, 0);
}

TEST_F(PlanetSummary, TakingAShipBack) {
  ship(10, 1, 0);
  enter();
  ASSERT_TRUE(sendNearestShip(g, 1));
  // The undo works on the ship in the row, so the distances are rebuilt after the send and the
  // ordered ship stands there again.
  determineButtonStatus(g);
  resetShipToStarDistances(g);
  ASSERT_EQ(ps().rec16(row(1), kPsColonyShip), 10) << "the departing ship, offered again";
  said.clear();
  ASSERT_TRUE(undoSendOrder(g, 1, 1));
  EXPECT_EQ(said.size(), 1u);
  EXPECT_EQ(s.Ships[10].Location, 0) << "back at the star it stands at";
  EXPECT_EQ(colonyShipAutoColonization(s, 10), -1);

  // No outpost ship for the row: warning 330.
  said.clear();
  // Kind 4 looks for an outpost ship, and this player has none.
  ASSERT_TRUE(undoSendOrder(g, 1, 4));
  EXPECT_EQ(said, std::vector<std::string>{"!" + h(330, {planetNameNoPrime(g, 1)})});

  // A ship between stars goes to the nearest own colony star.
  save::Ship& sh = s.Ships[10];
  sh.X = 75, sh.Location = 501, sh.Status = 1;
  me().AppStatus[91] = 3;
  enter();
  ps().sendChoice = 0;
  ps().setRec16(row(1), kPsColonyShip, 10);
  said.clear();
  ASSERT_TRUE(undoSendOrder(g, 1, 1));
  // Status stays 1: a flying ship is turned round at once instead of departing from a star.
  EXPECT_EQ(sh.Location, 500) << "in flight to star 0";
  EXPECT_EQ(sh.Status, 1);

  // In flight without the means to turn: warning 329. With the means but no
  // own colony and no home planet: nothing is sent.
  for (const bool turns : {false, true}) {
    // The undo above turned the ship towards star 0, so each pass first puts it back on course for
    // star 1.
    sh.Location = 501;
    me().AppStatus[91] = static_cast<std::uint8_t>(turns ? 3 : 0);
    s.Colonies[0].Owner = static_cast<std::int8_t>(turns ? 1 : 0);
    // The owners are a mask with one bit per empire: 1 is empire 0, 2 is empire 1. It changes
    // together with the colony's owner, so star 0 stops being an own colony star.
    s.Stars[0].ColonyOwners = static_cast<std::uint8_t>(turns ? 2 : 1);
    said.clear();
    ps().refields = false;
    ASSERT_TRUE(undoSendOrder(g, 1, 1));
    EXPECT_EQ(said, turns ? std::vector<std::string>{}
                          : std::vector<std::string>{"!" + h(329, {planetNameNoPrime(g, 1)})});
    EXPECT_EQ(sh.Location, 501);
    // The fields are rebuilt once the ship may turn, even though no star is found for it; a
    // refusal with a warning leaves them alone.
    EXPECT_EQ(ps().refields, turns);
  }
}

TEST_F(PlanetSummary, MarkerPulse) {
  auto run = [](int value, int step) {
    std::vector<int> out;
    for (int i = 0; i < 6; ++i) {
      // Value and direction are both fed back. The value moves by 2 and turns at the ends: -1
      // falls to -3, climbs to 3 and comes down again, while 0 swings between 0 and 4.
      std::tie(value, step) = nextMarkerPulse(value, step);
      out.push_back(value);
    }
    return out;
  };
  EXPECT_EQ(run(-1, -1), (std::vector<int>{-3, -1, 1, 3, 1, -1}));
  EXPECT_EQ(run(0, 1), (std::vector<int>{2, 4, 2, 0, 2, 4}));
}

TEST_F(PlanetSummary, RowColoursAndStatusLines) {
  ship(10, 1, 0);
  enter();
  // Row 1 is the hovered row.
  ps().boxScanned = 1;
  struct Kind {
    int choice, reach, row, kind;
  };
  // Kind 0 is a row not hovered and 1 a hovered one. Kind 2 needs a ship choice that cannot reach
  // the hovered row; with no choice, reach is ignored.
  for (const Kind k : {Kind{-1, 0, 1, 1}, Kind{-1, 0, 0, 0}, Kind{0, 1, 1, 1}, Kind{0, 0, 1, 2},
                       Kind{1, 0, 0, 0}}) {
    ps().sendChoice = static_cast<std::int16_t>(k.choice);
    ps().canReachScanned = static_cast<std::uint8_t>(k.reach);
    EXPECT_EQ(planetSummaryRowKind(g, k.row), k.kind) << k.choice << k.reach << k.row;
  }
  // Colour sets: owner colour 1 (c = 6), kind 2; and no owner, kind 1.
  s.Players[1].Color = 1;
  EXPECT_EQ(playerColors(g, 1, 2),
            (std::array<std::uint8_t, 8>{213, 216, 214, 216, 216, 216, 216, 216}));
  EXPECT_EQ(playerColors(g, -1, 1),
            (std::array<std::uint8_t, 8>{64, 255, 66, 255, 255, 255, 255, 255}));

  // Fields 1001 and 1 both concern star 1, but the turns differ in source: 1001 gives the 2 turns
  // of the row's ship, while 1 gives those of moveInfo, set to 1 below.
  auto status = [&](int scanned, int choice) {
    g.ms->scannedField = static_cast<std::int16_t>(scanned);
    ps().sendChoice = static_cast<std::int16_t>(choice);
    return planetSummaryStatusLine(g);
  };
  const std::string name1 = save::CString(s.Stars[1].Name);
  using S = planetSummaryStatus;
  EXPECT_EQ(status(1001, -1), (S{name1, 0}));
  // The second member is 0 for a plain name, 2 when the ship can go and 1 when it cannot.
  EXPECT_EQ(status(1001, 0), (S{h(337, {CArg{std::int64_t{2}}}) + name1, 2}));
  s.Stars[1].Visited = 0;
  EXPECT_EQ(status(1001, -1), (S{h(148), 0}));
  EXPECT_EQ(status(1001, 0), (S{h(332, {CArg{std::int64_t{2}}}), 2}));
  g.fb->moveInfo = shipMoveInfo{};
  g.fb->moveInfo.canMove = 1, g.fb->moveInfo.turns = 1;
  EXPECT_EQ(status(1, 0), (S{h(332, {CArg{std::int64_t{1}}}), 2})) << "unseen: 332 even for 1";
  s.Stars[1].Visited = 1;
  EXPECT_EQ(status(1, 0), (S{h(105, {CArg{std::int64_t{1}}, name1}), 2}));
  g.fb->moveInfo.canMove = 0;
  EXPECT_EQ(status(1, 0), (S{h(328), 1}));
  // The blocked flag takes precedence over the plain refusal just seen, and sets the third member
  // too.
  ps().setRec8(row(1), kPsBlocked, 1);
  EXPECT_EQ(status(1, 0), (S{h(324, {name1}), 1, true}));
  s.Stars[2].SpectralClass = 6;
  EXPECT_EQ(status(1002, 0), (S{h(325), 1}));
}

TEST_F(PlanetSummary, TheLineFromTheNearestShip) {
  // Star 1 moves to (600, 400), about 721 units or 24 parsecs away, so the range must grow from 10
  // for its planet to stay listed.
  me().FuelRange = 30;
  s.Stars[1].X = 600, s.Stars[1].Y = 400;
  s.Stars[3].X = 10;
  ship(10, 1, 0);
  enter();
  g.ms->scannedField = 1001;
  const auto line = nearestShipDirectionalLine(g, 1);
  ASSERT_TRUE(line);
  // The row holds the summary entry of the ship that lowered its cost; that entry's marker is
  // where the line starts, shifted 7 right and 2 down.
  const auto from = colonyOutpostMarkerXY(g, ps().rec16(planetSummaryID(g, 1), kPsLowered));
  ASSERT_TRUE(from);
  EXPECT_EQ(line->x0, from->first + 7);
  EXPECT_EQ(line->y0, from->second + 2);
  // Star 3 lies next to the home, too near on the pane for a line.
  EXPECT_FALSE(nearestShipDirectionalLine(g, 3));
  // A ship in flight draws no line.
  s.Ships[10].Status = 1;
  EXPECT_FALSE(nearestShipDirectionalLine(g, 1));
}

}  // namespace
}  // namespace starmantle::game
