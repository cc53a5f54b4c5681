/*
 * Drives the tax popup with scripted clicks and also calls its input handler directly. A marker
 * value in Maintenance shows whether the colonies were recalculated, since a recalculation
 * overwrites it. The fixture's choose sets up a two-player game, runs the script and returns the
 * rate the player ends with.
 */
#include "game/galaxy/taxrate.h"

#include <gtest/gtest.h>

#include "game/core/popup_fixture_test.h"
#include "game/galaxy/popup_frame.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::pause;
using testing::PopupTest;

// Each point is a button's corner plus an offset into its face: 275 and 357 are the corners of the
// 30 and 50 percent buttons.
const auto kThirty = click(275 + 19, 198 + 11);
const auto kFifty = click(357 + 19, 198 + 11);
const auto kOk = click(237 + 35, 254 + 11);
// A recomputation of the colonies sets Maintenance anew; this value says
// none ran.
constexpr std::int32_t kUntouched = 12345;

class TaxRate : public PopupTest {
 protected:
  std::uint8_t choose(std::uint8_t before, const std::vector<testing::Step>& script,
                      std::int32_t* maintenance = nullptr) {
    // No button gives 255, so a run that never reaches the final check stands out.
    std::uint8_t after = 255;
    auto r = run(
        script,
        [&](Game& g) {
          State& s = *g.state;
          s.NumPlayers = 2;
          s.PlayerNum = 0;
          s.Players[0].TaxRate = before;
          s.Players[0].Maintenance = kUntouched;
        },
        [](Game& g) { return taxRatePopup(g); },
        [&](Game& g) {
          after = g.state->Players[0].TaxRate;
          if (maintenance) *maintenance = g.state->Players[0].Maintenance;
          // The popup must leave neither an auto function nor saved fields behind.
          EXPECT_EQ(g.mp->autofunctionCtr, 0);
          EXPECT_TRUE(g.mp->fieldSaves.empty());
        });
    EXPECT_TRUE(r) << r.error().text();
    return after;
  }
};

TEST_F(TaxRate, OkAtOnceChangesNothing) {
  std::int32_t m = 0;
  EXPECT_EQ(choose(20, {pause(), kOk}, &m), 20);
  EXPECT_EQ(m, kUntouched);
}

TEST_F(TaxRate, ARateTakesEffectAtOnceAndOkEnds) {
  std::int32_t m = 0;
  EXPECT_EQ(choose(0, {pause(), kThirty, pause(), kOk}, &m), 30);
  EXPECT_NE(m, kUntouched);  // the colonies were recomputed
  // With two choices in a row the later one counts.
  EXPECT_EQ(choose(0, {pause(), kThirty, kFifty, pause(), kOk}), 50);
}

TEST_F(TaxRate, AnyOtherInputStoresTheRateAgain) {
  auto r = run({}, nullptr, [](Game& g) -> Result<void> {
    State& s = *g.state;
    s.NumPlayers = 1;
    s.PlayerNum = 0;
    s.Players[0].TaxRate = 10;
    s.Players[0].Maintenance = kUntouched;
    // The record is filled by hand, without pictures or fields, as the handler needs only okF and
    // rate.
    g.tax = newRecord<taxPopup>();
    g.tax->okF = 5;
    g.tax->rate = 40;
    bool done = false;
    evaluateTaxRateInput(g, -1, done);  // the cancel code
    EXPECT_FALSE(done);
    EXPECT_EQ(s.Players[0].TaxRate, 40);
    EXPECT_NE(s.Players[0].Maintenance, kUntouched);
    EXPECT_TRUE(g.mp->fullDraw);
    // Changing the rate and putting the marker back shows that OK stores the rate but does not
    // recalculate.
    g.tax->rate = 0;
    s.Players[0].Maintenance = kUntouched;
    evaluateTaxRateInput(g, 5, done);
    EXPECT_TRUE(done);
    EXPECT_EQ(s.Players[0].TaxRate, 0);
    EXPECT_EQ(s.Players[0].Maintenance, kUntouched);
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
}

}  // namespace
}  // namespace starmantle::game
