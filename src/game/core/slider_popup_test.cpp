/*
 * Tests the knob's arithmetic directly and the scrapping through scripted clicks and keys on a
 * fake popup. Each scripted run sets up one player's freighters, plays screen 35 to its end, and
 * then reads back the counts, the next screen and the last box's text. That text tells which
 * branch was taken.
 */
#include "game/core/slider_popup.h"

#include <gtest/gtest.h>

#include "game/core/popup_fixture_test.h"
#include "game/core/user_box.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::pause;
using testing::PopupTest;

// The fake popup picture is 290 x 200, centred at (175, 140).
constexpr int kSliderX = 175, kSliderY = 140;
// Each click lands a few pixels inside its button: minus is placed at +15, +154 and clicked at
// +20, +160.
const auto kMinus = click(kSliderX + 20, kSliderY + 160);
const auto kPlus = click(kSliderX + 260, kSliderY + 160);
const auto kCancel = click(kSliderX + 20, kSliderY + 180);
const auto kOk = click(kSliderX + 215, kSliderY + 180);

TEST(SliderPopup, KnobSpansTheSlider) {
  EXPECT_EQ(sliderKnob(0, 0, 5), 0);
  EXPECT_EQ(sliderKnob(5, 0, 5), 207);
  // One step of three: 1 * 207 / 3.
  EXPECT_EQ(sliderKnob(3, 2, 5), 69);
  EXPECT_EQ(sliderKnob(-1, 0, 5), -41);  // rounds toward zero
  EXPECT_EQ(sliderKnob(4, 4, 4), 0);     // no range
}

class Scrap : public PopupTest {
 protected:
  // The -1 values are never expected by a test, so a run that stops before the results are read
  // shows up.
  struct Outcome {
    std::int16_t total = -1;
    std::int16_t free = -1;
    int screen = -1;
    std::string box;  // the text of the last box shown
  };
  // The settings go in before the screen runs and the outcome is taken after it, while the game
  // still exists.
  Outcome scrap(std::int16_t total, std::int16_t free, std::int16_t settlers,
                const std::vector<testing::Step>& script) {
    Outcome out;
    auto r = run(
        script,
        [&](Game& g) {
          State& s = *g.state;
          s.NumPlayers = 2;
          s.PlayerNum = 0;
          s.Players[0].FreightersTotal = total;
          s.Players[0].FreightersFree = free;
          s.Players[0].SettlersCount = settlers;
          g.currentScreen = 35;
          g.returnScreen = kScreenMain;
        },
        [](Game& g) { return scrapFreighters(g); },
        [&](Game& g) {
          out.total = g.state->Players[0].FreightersTotal;
          out.free = g.state->Players[0].FreightersFree;
          out.screen = g.currentScreen;
          out.box = g.ub->agentText;
        });
    EXPECT_TRUE(r) << r.error().text();
    return out;
  }
};

// 10 - 5 * 2 leaves 0, so the warning comes up without a slider and Enter closes it.
TEST_F(Scrap, NothingToScrapIsWarned) {
  Outcome o = scrap(10, 10, 2, {pause(), key("enter")});
  EXPECT_EQ(o.total, 10);
  EXPECT_EQ(o.box, "There are no freighters to scrap.");
  EXPECT_EQ(o.screen, kScreenMain);
}

TEST_F(Scrap, ScrapsWhatTheSliderChose) {
  // 12 freighters, 2 colonists in transit tie up 10: up to 2 go; plus
  // three times stays at the maximum; 2 of 5 free need no confirmation.
  Outcome o =
      scrap(12, 5, 2,
            {pause(), kPlus, pause(), kPlus, pause(), kPlus, pause(), kOk, pause(), key("enter")});
  // 12 less the 2 chosen.
  EXPECT_EQ(o.total, 10);
  EXPECT_EQ(o.free, 0) << "the empire recomputed: all 10 carry colonists";
  EXPECT_EQ(o.box, "2 freighters scrapped.");
}

TEST_F(Scrap, ScrappingTheFreeOnesAsksFirst) {
  // Choosing 1 with 1 free meets the limit exactly, which is enough to be asked.
  Outcome no = scrap(12, 1, 0, {pause(), kPlus, pause(), kOk, pause(), key("n")});
  EXPECT_EQ(no.total, 12);
  EXPECT_EQ(no.box, "Only 1 freighter are free. Scrap 1 freighter?");
  // Two boxes follow each other here, the question and then the report, so the script needs both
  // "y" and Enter.
  Outcome yes =
      scrap(12, 1, 0, {pause(), kPlus, pause(), kOk, pause(), key("y"), pause(), key("enter")});
  EXPECT_EQ(yes.total, 11);
  EXPECT_EQ(yes.box, "1 freighter scrapped.");
}

TEST_F(Scrap, CancelAndZeroChangeNothing) {
  Outcome cancel = scrap(12, 5, 0, {pause(), kPlus, pause(), kCancel});
  EXPECT_EQ(cancel.total, 12);
  // No box was opened at all, neither question nor report.
  EXPECT_EQ(cancel.box, "");
  // Minus at the minimum stays there; OK at 0 with no free freighter
  // still asks, and scraps nothing.
  Outcome zero = scrap(12, 0, 0, {pause(), kMinus, pause(), kOk, pause(), key("y")});
  EXPECT_EQ(zero.total, 12);
  // The question is still the last text, because a confirmed 0 brings no report.
  EXPECT_EQ(zero.box, "Only 0 freighters are free. Scrap 0 freighters?");
}

}  // namespace
}  // namespace starmantle::game
