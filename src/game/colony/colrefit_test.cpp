/*
 * Tests the refit popups by handing field numbers straight to their input functions, without
 * adding fields or running the loop. The fixture places ships, fills the record with made-up field
 * numbers and records messages and questions through the colony hooks. Each test then presses
 * fields and checks the window, the returned code and the changes to ships and design slots.
 */
#include "game/colony/colrefit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/colony/buildq_fixture_test.h"
#include "game/colony/colony_screen_state.h"
#include "game/colony/services.h"

namespace starmantle::game {
namespace {

// Empire 0's colony 0 at star 0; its combat ships at the star are the
// first n records; grid cells have fields 101..115, the arrows 201 (down)
// and 202 (up), cancel 203.
class Refit : public BuildQueueTest {
 protected:
  void SetUp() override {
    BuildQueueTest::SetUp();
    g.rf.reset();
    *g.col = colonyGlobals{};
    g.screenData = {0, 0, 0, 0, 0};
    canFly();
    g.col->hooks.message = [this](Game&, const std::string& title,
                                  const std::string& text) -> Result<void> {
      // Title and text are joined by a bar, so a message without a title starts with one.
      told.push_back(title + "|" + text);
      return {};
    };
    g.col->hooks.ask = [this](Game&, const std::string& text) -> Result<bool> {
      asked.emplace_back(0, text);
      return yes;
    };
  }
  void ships(int n) {
    // Status 5 fails the list's test for a status below 3, so just the first n ships can enter the
    // grid.
    for (auto& sh : s.Ships) sh.Status = 5;
    for (int i = 0; i < n; ++i) {
      save::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
      sh.Status = 0, sh.Location = 0, sh.Owner = 0, sh.Officer = -1;
      sh.Design = save::Design{};
      sh.Design.Builder = 0;
    }
    buildShipList(g);
    refitState& rf = refitRec(g);
    for (int i = 0; i < 15; ++i) rf.shipF[static_cast<std::size_t>(i)] = 101 + i;
    rf.fDown = 201, rf.fUp = 202, rf.fCancel = 203, rf.fWhole = 204, rf.fNew = 205;
    rf.first = 0;
    rf.slider = static_cast<std::int16_t>(refitRange(rf.n) - 15);
  }
  // Hovering is passed as 0, which matches no field here, so a press tests the click alone.
  int press(std::int64_t f) { return refitEvaluateInput(g, f, 0).value(); }
  refitState& rf() { return refitRec(g); }

  std::vector<std::string> told;
  bool yes = true;
};

TEST_F(Refit, TheGridScrollsByRowsAndItsIndicator) {
  struct Case {
    int n, range;
    std::vector<int> firstAfterDowns;  // first after each press on down
  };
  // Down needs a ship below the window. With 15 ships entry 15 is empty and nothing moves; with 16
  // the first press goes to 5, and the second finds entry 20 empty and stays.
  for (const Case& k : {Case{9, 10, {0, 0}}, Case{15, 20, {0}}, Case{16, 20, {5, 5}}}) {
    ships(k.n);
    EXPECT_EQ(refitRange(k.n), k.range);
    for (int want : k.firstAfterDowns) {
      press(201);
      EXPECT_EQ(rf().first, want) << k.n;
    }
    if (k.n < 10) EXPECT_EQ(rf().slider, -1);
  }
  ships(9);
  EXPECT_FALSE(refitBarIndicator(g).drawn);
  ships(17);
  press(201);
  ASSERT_EQ(rf().first, 5);
  // 69 + 5 x 335 / 17 = 167 for the top; the bottom reaches the track's end at 404 because the
  // window covers the last row.
  EXPECT_EQ(refitBarIndicator(g), (refitThumb{true, 167, 404}));
  press(202);
  EXPECT_EQ(rf().first, 0);
  EXPECT_EQ(rf().slider, 5);
  // Slider 0 with a range of 20 gives first = 20 - 0 - 15 = 5.
  rf().slider = 0;  // the scroll field dragged to its end
  refitBarIndicator(g);
  EXPECT_EQ(rf().first, 5);
}

TEST_F(Refit, LabelsAndRefusals) {
  ships(4);
  s.Ships[1].Design.Builder = 1;
  s.Ships[2].Design.Size = 2;  // the colony has no star base
  // Ship 2 has two reasons against it; the build check is expected to win over the foreign builder
  // in both functions.
  s.Ships[2].Design.Builder = 1;
  s.Ships[3].Design.Picture = 44;
  struct Case {
    int ship, label, refusal;
  };
  for (const Case k : {Case{0, 0, 0}, Case{1, 216, 573}, Case{2, 395, 574}, Case{3, 362, 575}}) {
    EXPECT_EQ(refitShipLabel(g, 0, k.ship), k.label) << k.ship;
    EXPECT_EQ(refitShipRefusal(g, 0, k.ship), k.refusal) << k.ship;
  }
  // Field 102 is cell 1, so ship 1, which empire 1 built. The refusal leaves the popup open.
  EXPECT_EQ(press(102), -1);
  EXPECT_EQ(told, std::vector<std::string>{"|E573"});
  EXPECT_FALSE(rf().esc);
}

TEST_F(Refit, AnOfficerAboardIsAskedAboutEitherWay) {
  ships(2);
  s.Leaders[3].Owner = 0;
  for (bool answer : {false, true}) {
    s.Ships[1].Officer = 3;
    yes = answer;
    asked.clear();
    rf().esc = false;
    // The ship is returned for both answers; only yes takes the officer off it.
    EXPECT_EQ(press(102), 1);
    EXPECT_TRUE(rf().esc);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, "E530");
    EXPECT_EQ(s.Ships[1].Officer, answer ? -1 : 3);
  }
}

TEST_F(Refit, TheDesignPopup) {
  ships(1);
  s.Ships[0].Design.Size = 2;
  for (int i = 0; i < 6; ++i) owner().Designs[static_cast<std::size_t>(i)].Size = 1;
  // Every slot has size 1 and the ship size 2, so the call returns before it opens anything.
  EXPECT_EQ(colonyRefit2Popup(g, 0).value(), -2) << "no design of its hull";

  design(2, "Lancer", 2);
  design(5, "Spare", 2);
  design(4, "Small", 1);
  refitState& r = rf();
  r.ship = 0;
  for (int i = 0; i < 6; ++i) r.designF[static_cast<std::size_t>(i)] = 301 + i;
  auto choose = [&](int f) { return refitEvaluate2Input(g, f, 0).value(); };
  // Field 305 is slot 4, whose size 1 does not fit the ship: a message, and no choice.
  EXPECT_EQ(choose(305), -1);
  EXPECT_EQ(told, std::vector<std::string>{"|E803"});
  EXPECT_FALSE(r.esc);

  // Slot 5 itself: the spare keeps it before it is overwritten.
  EXPECT_EQ(choose(306), -3);
  EXPECT_TRUE(g.spare.saved);
  EXPECT_EQ(save::CString(g.spare.design.Name), "Spare");
  EXPECT_EQ(g.screenData[4], 5);
  EXPECT_TRUE(r.esc);
  // The input function leaves esc true after a choice, so it is reset by hand before the next one.
  r.esc = false;
  EXPECT_EQ(choose(303), -3);
  // Slot 2 was chosen, and its design now stands in slot 5.
  EXPECT_EQ(save::CString(owner().Designs[5].Name), "Lancer");
  EXPECT_EQ(choose(r.fNew), -2);
}

}  // namespace
}  // namespace starmantle::game
