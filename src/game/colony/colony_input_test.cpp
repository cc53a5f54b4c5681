/*
 * Drives the colony screen's input handlers by field number and pointer position, then checks the
 * game state, the chosen screen and the boxes asked for. Message and question hooks record their
 * texts, and questions are answered from yes. Tests about plots or satellites must call layOut
 * after setting the buildings, because presses are resolved against the laid-out surface. The
 * later tests check plans for the same screen: build box, troops, progress bar, status text,
 * militia and the transport slider.
 */
#include "game/colony/colony_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/colony/colony_bldg.h"
#include "game/colony/colony_cheats.h"
#include "game/colony/colony_draw.h"
#include "game/colony/colony_fixture_test.h"
#include "game/colony/colony_popups.h"
#include "game/colony/colony_screen.h"
#include "game/colony/colsum_state.h"
#include "game/core/text_tables.h"
#include "game/turn/turn_rebellion.h"

namespace starmantle::game {
namespace {

// Adds recorded boxes and surface helpers to the rules fixture. shown collects messages as title,
// bar and text; asked collects the questions.
class ColonyInput : public ColonyRulesTest {
 protected:
  void SetUp() override {
    ColonyRulesTest::SetUp();
    s.Stardate = 35017;
    // With main slots, plots and satellites at kNoColonyField, a press can match just the numbers
    // a test assigns to them.
    g.cscr->fields.fill(kNoColonyField);
    g.cscr->bldgF.fill(kNoColonyField);
    g.cscr->satelliteF.fill(kNoColonyField);
    g.col->hooks.message = [this](Game&, const std::string& title,
                                  const std::string& text) -> Result<void> {
      shown.push_back(title + "|" + text);
      return {};
    };
    g.col->hooks.ask = [this](Game&, const std::string& text) -> Result<bool> {
      asked.push_back(text);
      // yes is read when the question comes, so a test may change it after SetUp.
      return yes;
    };
  }
  // Builds the surface from the colony as it stands, so buildings and population must be set
  // before the call.
  void layOut() {
    loadRoadListAnims(g);
    ASSERT_TRUE(makeBldgArrayForColony(g, 0, false));
  }
  // The centre of plot (c, r)'s polygon.
  std::pair<int, int> centre(int c, int r) {
    int x = 0, y = 0;
    // The four corners are those xyInBldgPoly uses, so their average lies well within the plot.
    for (auto [dc, dr] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
      x += crToXY(g, c + dc, r + dr, 0), y += crToXY(g, c + dc, r + dr, 1);
    }
    return {x / 4, y / 4};
  }
  // Gives the first plot holding value, column by column, or (-1, -1) when there is none.
  std::pair<int, int> plotOf(int value) {
    for (int c = 0; c < 6; ++c)
      for (int r = 0; r < 6; ++r)
        if (at(c, r) == value) return {c, r};
    return {-1, -1};
  }
  // A press (right = a right-click) on the screen's background at the
  // centre of the plot holding value.
  void pressOn(int value, bool right = false) {
    const auto [c, r] = plotOf(value);
    ASSERT_NE(c, -1) << value;
    // The plot's own field stays unset, so the press arrives through the whole-screen field and
    // the polygon test has to find the plot. A negative number stands for the right button.
    g.cscr->fields[kCfWholeScreen] = 700;
    std::int64_t input = right ? -700 : 700;
    const auto [x, y] = centre(c, r);
    ASSERT_TRUE(checkBldgFieldsAt(g, input, 0, x, y));
  }

  std::vector<std::string> shown, asked;
  bool yes = true;
};

TEST_F(ColonyInput, SteppingWrapsAndSkipsOutpostsAndOthersColonies) {
  planet(1, 0), planet(2, 0), planet(3, 0);
  // Between the player's colonies 0 and 3 lie an outpost and another owner's colony. Forward from
  // 0 must pass both and reach 3, and forward from 3 must wrap to 0.
  colony(1, 0, 1).IsOutpost = 1;
  colony(2, 1, 2);
  colony(3, 0, 3);
  struct Case {
    int from;
    bool forward;
    int to;
  };
  for (const Case c : {Case{0, true, 3}, Case{3, true, 0}, Case{0, false, 3}, Case{3, false, 0}})
    EXPECT_EQ(nextOwnColony(g, c.from, c.forward), c.to) << c.from << " " << c.forward;

  g.colonyHandle = 3;
  auto r = stepColony(g, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 0);
  EXPECT_EQ(g.screenData[2], 0);
  // The viewing player's last orbit at the star must follow the step to colony 0.
  EXPECT_EQ(s.Stars[0].LastOrbit[0], s.Planets[0].Orbit);
}

TEST_F(ColonyInput, SteppingWithOneOwnColonyStays) {
  planet(1, 0);
  colony(1, 0, 1).IsOutpost = 1;
  // The sevens are markers: a step that stays must leave screenData untouched.
  g.screenData = {7, 7, 7, 7, 7};
  auto r = stepColony(g, true);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 1);
  EXPECT_EQ(g.screenData[2], 7);
}

TEST_F(ColonyInput, ASaleRefundsHalfTheCostOncePerStardate) {
  struct Case {
    std::int32_t cost, refund;
  };
  for (const Case k : {Case{1000, 500}, Case{2500, 1250}}) {
    col().Buildings.fill(0);
    col().Buildings[5] = 1;
    // The sale stamps the stardate, so without this reset the second case would be refused.
    col().SoldStardate = 0;
    s.Players[0].BC = 10;
    buildingCostIs(5, k.cost);
    layOut();
    asked.clear();
    ASSERT_TRUE(sellBuilding(g, 5, "Mill", true));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Sell Mill for " + std::to_string(k.refund) + " BC?");
    EXPECT_EQ(s.Players[0].BC, 10 + k.refund);
    EXPECT_EQ(col().Buildings[5], 0);
    EXPECT_EQ(col().SoldStardate, 35017);
    EXPECT_NE(plotOf(8).first, -1) << "the marker stands where the building stood";
  }
  // The loop's last sale has stamped this stardate. The second building must therefore be refused
  // with a message, before any question is asked.
  col().Buildings[6] = 1;
  asked.clear();
  ASSERT_TRUE(sellBuilding(g, 6, "Farm", true));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(col().Buildings[6], 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "|Nothing to sell.");
}

TEST_F(ColonyInput, NoMeansNoSale) {
  col().Buildings[5] = 1;
  layOut();
  yes = false;
  ASSERT_TRUE(sellBuilding(g, 5, "Mill", true));
  EXPECT_EQ(col().Buildings[5], 1);
  // The stamp is still 0, so refusing does not use up the sale for this stardate.
  EXPECT_EQ(col().SoldStardate, 0);
}

TEST_F(ColonyInput, ASatelliteSaleLaysTheSurfaceOutAgain) {
  col().Buildings[8] = 1;
  col().Buildings[5] = 1;
  layOut();
  ASSERT_EQ(surf().satellites[0], 8);
  g.cscr->satelliteF[0] = 42;
  std::int64_t input = 42;
  ASSERT_TRUE(checkSatelliteFields(g, input, 0));
  EXPECT_EQ(col().Buildings[8], 0);
  EXPECT_EQ(surf().satellites[0], -1);
  // Value 8 on a plot is the sold marker, and it must be absent here although the satellite's own
  // id is also 8.
  EXPECT_EQ(plotOf(8).first, -1) << "no marker for a satellite";
  EXPECT_NE(plotOf(5).first, -1);
}

TEST_F(ColonyInput, PlotsOnTheBackground) {
  col().Buildings[9] = 1;
  col().Buildings[5] = 1;
  // One colonist is enough to put a housing picture on some plot, which is looked for below.
  col().PopCount = 1;
  layOut();
  pressOn(9);
  EXPECT_TRUE(asked.empty()) << "building 9 is not for sale";
  pressOn(9, true);
  ASSERT_EQ(shown.size(), 1u);
  // The title is technology text 304, that is 295 + 9.
  EXPECT_EQ(shown[0], techName(g, 304).value() + "|The " + techName(g, 304).value() + " is a building.");
  // The housing value depends on the layout, so each of the four is tried until one is found on a
  // plot.
  const auto [hc, hr] = plotOf(3) != std::pair{-1, -1}    ? plotOf(3)
                        : plotOf(14) != std::pair{-1, -1} ? plotOf(14)
                        : plotOf(40) != std::pair{-1, -1} ? plotOf(40)
                                                          : plotOf(41);
  ASSERT_NE(hc, -1);
  pressOn(at(hc, hr), true);
  EXPECT_EQ(shown.size(), 1u) << "housing has no description";
  pressOn(5);
  EXPECT_EQ(asked.size(), 1u) << "a press inside the polygon sells";
  EXPECT_EQ(col().Buildings[5], 0);
}

TEST_F(ColonyInput, APointOnAPlotsEdgeIsOutside) {
  const auto [x, y] = centre(2, 3);
  EXPECT_TRUE(xyInBldgPoly(g, x, y, 2, 3));
  // A corner makes the cross product zero for an edge that meets there, and zero counts as
  // outside.
  EXPECT_FALSE(xyInBldgPoly(g, crToXY(g, 2, 3, 0), crToXY(g, 2, 3, 1), 2, 3));
  const int mx = (crToXY(g, 3, 3, 0) + crToXY(g, 3, 4, 0)) / 2;
  const int my = (crToXY(g, 3, 3, 1) + crToXY(g, 3, 4, 1)) / 2;
  // The midpoint lies exactly on the edge only if both coordinate sums are even. Otherwise the
  // halving moves it off the line and the check would prove nothing.
  if ((crToXY(g, 3, 3, 0) + crToXY(g, 3, 4, 0)) % 2 == 0 &&
      (crToXY(g, 3, 3, 1) + crToXY(g, 3, 4, 1)) % 2 == 0)
    EXPECT_FALSE(xyInBldgPoly(g, mx, my, 2, 3)) << "the midpoint of the right edge";
}

TEST_F(ColonyInput, TheCheatWordTwiceLeavesTheModeButMarksTheCheater) {
  toggleColonyCheats(g);
  EXPECT_EQ(g.cscr->cheats, 1);
  toggleColonyCheats(g);
  EXPECT_EQ(g.cscr->cheats, 0);
  // Leaving the mode does not take the mark away.
  EXPECT_EQ(s.Players[0].Cheated, 1);
  EXPECT_EQ(s.Players[0].CheatFlag, 6);
}

TEST_F(ColonyInput, CheatKeys) {
  struct Case {
    char key;
    int production, freighters, bc;
    bool recalculated;
  };
  // The fake E-strings: 407 "p", 434 "m", 214 "n", 288 "f", 192 "b".
  for (const Case k :
       {Case{'p', 100, 0, 0, true}, Case{'M', 10000, 0, 0, false}, Case{'n', 0, 0, 0, false},
        Case{'f', 0, 5, 0, false}, Case{'B', 0, 0, 100, false}, Case{'z', 0, 0, 0, true}}) {
    col().Production = 0;
    // 77 is a marker: a changed value afterwards shows that the colony was recalculated.
    col().Morale = 77;  // the colony's calculation sets it again
    s.Players[0].FreightersTotal = 0;
    s.Players[0].BC = 0;
    // Capital M and B must act like the fixture's small letters. z matches no cheat, yet the
    // colony is recalculated.
    applyColonyCheatKey(g, static_cast<std::uint8_t>(k.key));
    EXPECT_EQ(col().Production, k.production) << k.key;
    EXPECT_EQ(s.Players[0].FreightersTotal, k.freighters) << k.key;
    EXPECT_EQ(s.Players[0].BC, k.bc) << k.key;
    EXPECT_EQ(col().Morale != 77, k.recalculated) << k.key;
  }
}

// One pass's field groups in their order: the pane before the main slots,
// a planet description asked for ends the pass, and the job rows, troops,
// satellites and plots follow whatever the main slots answered, seeing the
// input as the slots left it. Field 500 is pressed; the satellite's field
// is sat.
TEST_F(ColonyInput, TheDispatchOrder) {
  planet(1, 0);  // the star's second orbit row
  colony(1, 0, 1);
  col().Buildings[8] = 1;
  layOut();
  auto& cs = *g.cscr;
  // Without valid the pass would stop after the main slots, and no sale could be offered.
  cs.valid = true;
  cs.militaryF.fill(kNoColonyField);
  cs.jobF.fill(kNoColonyField);
  yes = false;  // the satellite stays for the next case
  struct Case {
    const char* what;
    int planetRow, summaryRow, returnKey, sat;
    bool result;
    int screen, switched;
    bool offered;  // the satellite's sale was asked
  };
  for (const Case k : {
           Case{"a switch of colony ends the pass", 1, -1, 0, 500, false, 0, 1, false},
           Case{"a planet description ends it", -1, 0, 0, 500, true, 0, -1, false},
           Case{"the groups follow a slot that leaves", -1, -1, 0, 500, false, 25, -1, true},
           Case{"slot 2 hands slot 1's field on", -1, -1, 1, 600, true, 0, -1, true},
       }) {
    cs.fields.fill(kNoColonyField);
    cs.sysPlanetF.fill(kNoColonyField);
    cs.sysSummF.fill(kNoColonyField);
    cs.display = 0;
    if (k.planetRow >= 0) cs.sysPlanetF[static_cast<std::size_t>(k.planetRow)] = 500;
    if (k.summaryRow >= 0) cs.sysSummF[static_cast<std::size_t>(k.summaryRow)] = 500;
    if (k.returnKey != 0) {
      cs.fields[kCfReturnKey] = 500;
      cs.fields[kCfReturn] = 600;
    } else {
      // Production shares field 500 with the pane. If the pane failed to end the pass,
      // currentScreen would become 25, which the first two cases would notice.
      cs.fields[kCfProduction] = 500;
    }
    cs.satelliteF[0] = k.sat;
    g.currentScreen = 0;
    // -1 stands for no switch, so the expected 1 can come only from the pane's hand-over.
    g.screenData[2] = -1;
    asked.clear();
    std::int64_t input = 500;
    // The press is meant for the fields alone, so the pointer is placed off the screen, away from
    // the plots.
    auto r = colonyEvaluateInputAt(g, input, kNoColonyField, -100, -100);
    ASSERT_TRUE(r) << k.what;
    EXPECT_EQ(*r, k.result) << k.what;
    EXPECT_EQ(g.currentScreen, k.screen) << k.what;
    EXPECT_EQ(g.screenData[2], k.switched) << k.what;
    EXPECT_EQ(!asked.empty(), k.offered) << k.what;
  }
}

// The build box's picture by the head of the queue.
TEST_F(ColonyInput, TheBuildBoxByCode) {
  using K = buildBoxArt::Kind;
  struct Case {
    int code;
    buildBoxArt art;
  };
  // Codes from -100 down name a ship record, counted as -100 - code, so -137 is record 37. The
  // codes paired with an empty value show no picture.
  for (const Case k :
       {Case{-15, {K::shipPicture, 48, 578, 77}}, Case{-12, {K::shipPicture, 45, 578, 57}},
        Case{-11, {K::shipPicture, 47, 578, 57}}, Case{-7, {K::raceIcon, 11, 578, 77}},
        Case{-6, {K::android, 0, 578, 77}}, Case{-4, {K::android, 0, 578, 77}},
        Case{-3, {K::building, -3, 578, 148}}, Case{1, {K::building, 1, 578, 148}},
        Case{48, {K::building, 48, 578, 148}}, Case{-100, {K::shipRecord, 0, 578, 77}},
        Case{-137, {K::shipRecord, 37, 578, 77}}, Case{0, {}}, Case{-1, {}}, Case{-2, {}},
        Case{-8, {}}}) {
    EXPECT_EQ(colonyBuildBoxArt(g, k.code), k.art) << k.code;
  }
  EXPECT_EQ(count("E247"), 0);
  // 49 lies just past the last building tested above and appears twice, so a repeated failure is
  // covered as well.
  for (int code : {49, -9, -50, 49}) EXPECT_EQ(colonyBuildBoxArt(g, code), buildBoxArt{}) << code;
  // The fake E-string 247 carries no number: one text, logged once.
  EXPECT_EQ(count("E247"), 1);
}

// A place holds the kind, first slot, number of slots and whether a count is shown. Eight troops
// fit one per slot. Five and four make nine, so both kinds shrink to three slots and the second
// starts at slot 3. A kind with no troops takes no slot.
TEST(ColonyDraw, TroopsTakeASlotEachOrThreeWithTheirCount) {
  using P = std::vector<troopPlace>;
  EXPECT_EQ(colonyTroopPlaces(8, 0), (P{{0, 0, 8, false}}));
  EXPECT_EQ(colonyTroopPlaces(9, 0), (P{{0, 0, 3, true}}));
  EXPECT_EQ(colonyTroopPlaces(5, 4), (P{{0, 0, 3, true}, {1, 3, 3, true}}));
  EXPECT_EQ(colonyTroopPlaces(0, 2), (P{{1, 0, 2, false}}));
}

// Costs below 1000 are measured against 1000. With cost 500 and progress 250, frame35 is 250 * 50
// / 1000 = 12, and the 250 still missing take 12 from 50, leaving 38 for frame34. Progress beyond
// the cost stops at 50.
TEST(ColonyDraw, TheBarScalesToAThousandBelowThatCost) {
  struct Case {
    std::int32_t cost, progress;
    int frame35, frame34;
  };
  for (const Case k : {Case{500, 250, 12, 38}, Case{500, 500, 25, 50}, Case{2000, 1000, 25, 25},
                       Case{2000, 3000, 50, 50}, Case{0, 0, 0, 50}}) {
    const pcBar b = colonyPCBar(k.cost, k.progress, 99, 99);
    EXPECT_EQ(b.frame35, k.frame35) << k.cost << " " << k.progress;
    EXPECT_EQ(b.frame34, k.frame34) << k.cost << " " << k.progress;
  }
  // The last two arguments cap the frames: 25 is held to 20 and 50 to 30, while y34 keeps its
  // uncapped value.
  EXPECT_EQ(colonyPCBar(500, 500, 20, 30), (pcBar{20, 30, colonyPCBar(500, 500, 99, 99).y34}));
}

// Each condition is added on top of the earlier ones, so every change of text shows which takes
// precedence: event 16 over event 17, and the blockade over both. Of the texts checked for
// blinking, the blockade's does and event 17's does not.
TEST_F(ColonyInput, TheBlockadeTitleComesBeforeTheEvents) {
  EXPECT_EQ(colonyStatusText(g, 0).estring, 0);
  event(17, 0);
  EXPECT_EQ(colonyStatusText(g, 0).estring, 426);
  EXPECT_FALSE(colonyStatusText(g, 0).blinks);
  event(16, 0);
  EXPECT_EQ(colonyStatusText(g, 0).estring, 415);
  s.Stars[0].Blockaded = 1;
  EXPECT_EQ(colonyStatusText(g, 0).estring, 202);
  EXPECT_TRUE(colonyStatusText(g, 0).blinks);
}

// The nine own people give 9 / 5 = 1 militia. Counting the three androids would make 12 / 5 = 2,
// and counting the four conquered 13 / 5 = 2, so either mistake shows.
TEST_F(ColonyInput, MilitiaAreTheColonysOwnPeopleDivFive) {
  people(col(), 0, 9);
  people(col(), 8, 3);        // androids
  people(col(), 1, 4, 1, 4);  // conquered
  col().Marines = 2, col().Armor = 1;
  groundForce f;
  computeColonyGroundCombatInfo(g, 0, f);
  EXPECT_EQ(f.count[kArmour], 1);
  EXPECT_EQ(f.count[kMarines], 2);
  EXPECT_EQ(f.count[kMilitia], 1);
}

TEST_F(ColonyInput, TheTransportSliderFromSixColonies) {
  for (int i = 1; i <= 5; ++i) planet(i, i % 3), colony(i, 0, i);
  // With colony 4 an outpost the list has five entries, and the bar is a plain track without a
  // thumb.
  colony(4, 0, 4).IsOutpost = 1;
  EXPECT_EQ(xportListLength(g), 5);
  EXPECT_TRUE(xportBarIndicator(g).track);
  EXPECT_EQ(colsumStatics(g).slider, -1);
  // Setting colony 4 up again as an ordinary colony brings the sixth entry, and the bar now has a
  // thumb from 75 to 239.
  colony(4, 0, 4);
  const xportThumb t = xportBarIndicator(g);
  EXPECT_FALSE(t.track);
  EXPECT_EQ(t.y1, 75);
  EXPECT_EQ(t.y2, 239);
}

}  // namespace
}  // namespace starmantle::game
