/*
 * Drives the production popup's input rules with invented field numbers and checks the working
 * queue, selection, mode and hand-over data they leave behind. Passes within a test build on each
 * other: a selection or mode set by one pass decides what the next one does, so their order
 * matters. The remaining tests cover the helpers that space the list rows, mark queue rows, choose
 * the info panel, count turns and lay out a design's text.
 */
#include "game/colony/buildq.h"

#include <gtest/gtest.h>

#include "game/colony/buildq_draw.h"
#include "game/colony/buildq_fixture_test.h"
#include "game/colony/colony_screen_state.h"

namespace starmantle::game {
namespace {

// The popup's rows and buttons with made-up field numbers: queue rows
// 101..107, building rows 201.., military rows 301.., buttons 400...
class Popup : public BuildQueueTest {
 protected:
  // The base fixture is set up first, then the screen and colony globals are reset. Fields not
  // numbered here, such as fRefit and fCheat, keep their default of -1000 unless the base sets
  // them, so no pass in these tests picks them.
  void SetUp() override {
    BuildQueueTest::SetUp();
    *g.cscr = colonyScreenState{};
    *g.col = colonyGlobals{};
    for (int i = 0; i < kQueueSlots; ++i) bq().qF[static_cast<std::size_t>(i)] = 101 + i;
    bq().fOK = 400, bq().fCancel = 401, bq().fEsc = 402, bq().fDesign = 403;
    bq().fRepeat = 404, bq().fBuy = 405, bq().fPrev = 406, bq().fNext = 407;
    bq().fAuto = 408;
  }
  // Codes and fields run in parallel: entry i of bldg answers to field 201 + i, entry i of mil to
  // 301 + i. With lists({5, 6}, {}) field 202 therefore stands for building 6.
  void lists(std::vector<std::int16_t> bldg, std::vector<std::int16_t> mil) {
    bq().bldg = std::move(bldg);
    bq().mil = std::move(mil);
    bq().bldgF.clear(), bq().milF.clear();
    for (std::size_t i = 0; i < bq().bldg.size(); ++i)
      bq().bldgF.push_back(201 + static_cast<int>(i));
    for (std::size_t i = 0; i < bq().mil.size(); ++i)
      bq().milF.push_back(301 + static_cast<int>(i));
  }
  // One input pass choosing field f with the pointer over under.
  std::int64_t pass(std::int64_t f, std::int64_t under = 0) {
    // The rules may change f, so pass returns what is left of it; a swallowed key comes back as 0.
    EXPECT_TRUE(bqEvaluateInput(g, f, under));
    return f;
  }
};

TEST_F(Popup, SelectMoveAndDeleteQueueRows) {
  // Row 101 is slot 0, giving active 49 + 0. Choosing row 103 next takes 5 out of slot 0 and puts
  // it in slot 2, so 5 6 7 becomes 6 7 5.
  work({5, 6, 7});
  pass(101);
  EXPECT_EQ(bq().active, 49);
  pass(103);  // the selected entry moves toward the end
  EXPECT_EQ(bq().active, -1);
  EXPECT_EQ(cur(), q({6, 7, 5}));
  // Slot 1 now holds 7; the first pass selects it and the second removes it, and the 5 behind it
  // closes the gap.
  pass(102);
  pass(102);  // the selected slot again deletes it
  EXPECT_EQ(cur(), q({6, 5}));
  EXPECT_EQ(bq().active, -1);
}

TEST_F(Popup, PendingLocksTheFirstSlotAndItsMarker) {
  // With a purchase pending, both the entry in slot 0 and the -10 marker behind it refuse
  // selection with message 570.
  col().Pending = 100;
  work({5, -10, 7});
  for (int row : {101, 102}) {
    shown.clear();
    pass(row);
    EXPECT_EQ(shown, std::vector<int>{570}) << row;
    EXPECT_EQ(bq().active, -1);
  }
  // Slot 2 lies behind the locked pair and can still be selected: 49 + 2 = 51.
  pass(103);
  EXPECT_EQ(bq().active, 51);
  shown.clear();
  pass(101);  // nothing moves into slot 0
  EXPECT_EQ(shown, std::vector<int>{570});
  EXPECT_EQ(cur(), q({5, -10, 7}));
  // Building 5 is already queued, so its list row would normally take it out again.
  lists({5}, {});
  shown.clear();
  pass(201);  // nor is the bought building taken out by its list row
  EXPECT_EQ(shown, std::vector<int>{570});
  EXPECT_EQ(cur(), q({5, -10, 7}));
}

// A building row works as a switch: a code missing from the queue is appended, one already there
// is removed and the rest moves up.
TEST_F(Popup, BuildingRowsAddAndRemove) {
  lists({5, 6}, {});
  work({5});
  pass(202);
  EXPECT_EQ(cur(), q({5, 6}));
  pass(201);
  EXPECT_EQ(cur(), q({6}));
  // Field 0 means nothing was chosen. The pointer over field 202 still sets scanned, and to the
  // product code 6 rather than to the field number.
  pass(0, 202);
  EXPECT_EQ(bq().scanned, 6);
}

TEST_F(Popup, DesignModeAndRepeatMode) {
  // Design slot 2 appears in the military list as code -52, that is -50 less the slot; the
  // hand-over below turns it back into 2.
  design(2, "Lancer");
  lists({5}, {-52});
  pass(403);
  EXPECT_EQ(bq().mode, 1);
  pass(201);
  EXPECT_EQ(cur(), q({})) << "building rows do nothing in design mode";
  pass(101);
  EXPECT_EQ(bq().mode, 0) << "a queue row only ends the mode";
  EXPECT_EQ(bq().active, -1);
  // The queue row above ended design mode, so it has to be entered again before the military row
  // can hand its design over.
  pass(403);
  pass(301);
  EXPECT_EQ(bq().fromDesign, 1);
  EXPECT_EQ(g.screenData[4], 2);

  // The traces of the hand-over are wiped by hand so that the repeat-mode half starts from a
  // normal popup.
  bq().fromDesign = 0;
  g.screenData[4] = 0;
  bq().mode = 0;
  pass(404);
  EXPECT_EQ(bq().mode, 2);
  // In repeat mode a building row adds the product followed by the marker -10, and the mode ends
  // after that one choice.
  pass(201);
  EXPECT_EQ(cur(), q({5, -10}));
  EXPECT_EQ(bq().mode, 0);
}

// The cancel field 401 goes in and 0 comes back, so whoever reads the field afterwards sees no
// cancel.
TEST_F(Popup, CancelInsideAModeOnlyEndsIt) {
  bq().mode = 2;
  EXPECT_EQ(pass(401), 0);
  EXPECT_EQ(bq().mode, 0);
}

// The purchase question is answered with no, yet the working queue has already reached the colony.
// The edited flag auto_ stays behind in the popup.
TEST_F(Popup, BuyStoresTheQueueButNotAutoBuild) {
  work({5});
  bq().auto_ = 1;
  col().AutoBuild = 0;
  answers = {false};
  owner().BC = 30000;
  pass(405);
  EXPECT_EQ(col().Queue[0], 5);
  EXPECT_EQ(col().AutoBuild, 0);
}

TEST_F(Popup, TheColonyKeysStoreBothAndStep) {
  planet(1, 0);
  colony(1, 0, 1);
  work({7});
  bq().auto_ = 1;
  pass(406);
  EXPECT_EQ(col().Queue[0], 7);
  EXPECT_EQ(col().AutoBuild, 1);
  EXPECT_EQ(g.screenData[2], 1) << "fPrev searches toward higher numbers";
  // Starting from colony 1, the next key must lead back to colony 0. The previous key started from
  // colony 0 and led to 1.
  g.colonyHandle = 1;
  work({});
  pass(407);
  EXPECT_EQ(g.screenData[2], 0);
}

// A row is 19 high until the list outgrows its space: 23 rows ending at 469 keep 19, the 24th
// brings each down to 18. Forty rows ending at 308 shrink to 19 - 12 = 7, and an empty list is not
// squeezed.
TEST(PopupLists, SqueezedFrom24BuildingsAnd16MilitaryRows) {
  struct Case {
    int bottom, n, squeeze;
  };
  for (const Case k : {Case{469, 23, 0}, Case{469, 24, 1}, Case{308, 15, 0}, Case{308, 16, 1},
                       Case{469, 0, 0}, Case{308, 40, 12}}) {
    EXPECT_EQ(bqListRows(k.bottom, k.n).squeeze, k.squeeze) << k.bottom << " " << k.n;
    EXPECT_EQ(bqListRows(k.bottom, k.n).height, 19 - k.squeeze);
  }
}

// A mark needs two things at once: the slot is selected and the scanned code equals its entry. The
// -10 marker in slot 1 follows the entry before it.
TEST_F(Popup, TheSelectedEntryAndItsMarkerAreMarked) {
  work({5, -10, 7});
  bq().active = 49;
  bq().scanned = 5;
  EXPECT_TRUE(bqRowMarked(g, 0));
  EXPECT_TRUE(bqRowMarked(g, 1));
  EXPECT_FALSE(bqRowMarked(g, 2));
  bq().scanned = 7;
  EXPECT_FALSE(bqRowMarked(g, 0));
  bq().active = -1;
  bq().scanned = 5;
  EXPECT_FALSE(bqRowMarked(g, 0));
}

// While scanned is -1 the panel falls back to the first queue entry; a scanned code takes
// precedence over it.
TEST_F(Popup, ThePanelDescribesTheFirstEntryWithNothingUnderThePointer) {
  work({6});
  EXPECT_EQ(bqPanelCode(g), 6);
  bq().scanned = -52;
  EXPECT_EQ(bqPanelCode(g), -52);
}

TEST(PopupPanel, ByCode) {
  using K = bqPanel::Kind;
  using P = bqPanel::Pic;
  // Whole panels are compared, so members left at their defaults here, such as design, are checked
  // as well.
  auto product = [](int name, P pic, int n, int at, int app, int setting) {
    return bqPanel{.kind = K::product,
                   .name = name,
                   .pic = pic,
                   .picN = n,
                   .picAt = at,
                   .app = app,
                   .setting = setting};
  };
  struct Case {
    int code;
    bqPanel panel;
  };
  // The rows probe the edges of the code ranges: 48 is still a building and 49 unknown, -99 is
  // still a design and -100 a ship. Codes 0 and -1 give an empty panel.
  for (const Case k : {
           Case{1, {.kind = K::building}},
           Case{48, {.kind = K::building}},
           Case{-2, product(2, P::prod, 0, 0, -1, 12)},
           Case{-3, product(2, P::housing, 14, 1, -1, 13)},
           Case{-4, product(2, P::people, 0, 1, 6, -1)},
           Case{-5, product(2, P::people, 0, 1, 8, -1)},
           Case{-6, product(2, P::people, 0, 1, 7, -1)},
           Case{-7, product(1, P::raceIcon, 11, 2, 166, -1)},
           Case{-8, {.kind = K::refit}},
           Case{-10, {.kind = K::repeat, .name = 2}},
           Case{-11, product(1, P::ship, 47, 2, 189, -1)},
           Case{-12, product(2, P::ship, 45, 2, 41, -1)},
           Case{-13, {.kind = K::design, .design = -54}},
           Case{-15, product(1, P::ship, 48, 2, 69, -1)},
           Case{-16, {.kind = K::design, .name = 2, .design = -55}},
           Case{-17, product(2, P::ship, 46, 2, 109, -1)},
           Case{0, {}},
           Case{-1, {}},
           Case{-50, {.kind = K::design, .design = -50}},
           Case{-99, {.kind = K::design, .design = -99}},
           Case{-100, {.kind = K::ship}},
           Case{-9, {.kind = K::unknown}},
           Case{-14, {.kind = K::unknown}},
           Case{-18, {.kind = K::unknown}},
           Case{49, {.kind = K::unknown}},
       }) {
    EXPECT_EQ(bqPanelFor(k.code), k.panel) << k.code;
  }
}

TEST_F(Popup, TurnsFromScratch) {
  col().Buildings.fill(0);
  buildingCostIs(5, 200);
  struct Case {
    int industry, turns;
  };
  // A cost of 200 at 100 a turn counts as 3 turns, not 2, while output that covers the whole cost
  // at once counts as 1. No output gives 10000 instead of a division by zero.
  for (const Case k : {Case{100, 3}, Case{0, 10000}, Case{200, 1}, Case{300, 1}, Case{150, 2}}) {
    col().Output[1] = static_cast<std::int16_t>(k.industry);
    EXPECT_EQ(calculateColonyTurnCountFromScrapForProd(g, 0, 5), k.turns) << k.industry;
  }
}

TEST_F(Popup, ADesignParagraphClosesHalfFilledColumns) {
  save::Design& d = design(0, "Scout");
  auto weapon = [&](int slot, int w) {
    d.Weapons[static_cast<std::size_t>(slot)].Weapon = static_cast<std::int16_t>(w);
    d.Weapons[static_cast<std::size_t>(slot)].Count = 1;
  };
  weapon(0, 1), weapon(1, 2), weapon(2, 3);
  // The fake E-strings carry no formats: each weapon line is its bare
  // number. The fourth weapon measured is long.
  int measured = 0;
  // Width is decided by the number of the call, not by the text, so measured must go back to 0
  // before the paragraph is built a second time.
  const textWidth width = [&measured](std::string_view) { return ++measured == 4 ? 200 : 50; };
  auto text = buildShipDesignInfoFormattedParagraph(g, d, -1, width);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->ends_with("E130E87E88E87E127")) << *text;
  // The long fourth weapon does not join the third one's row: E127 closes that row first and comes
  // again after the fourth.
  weapon(3, 9);
  measured = 0;
  text = buildShipDesignInfoFormattedParagraph(g, d, -1, width);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->ends_with("E130E87E88E87E127E88E127")) << *text;
}

}  // namespace
}  // namespace starmantle::game
