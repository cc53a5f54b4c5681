// Screen 40, the turn summary popup.
#include "game/report/turn_summary.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "game/core/popup_fixture_test.h"
#include "game/report/reports.h"
#include "game/report/services.h"

namespace starmantle::game {
namespace {

class TurnSummaryTest : public testing::PopupTest {
 protected:
  // n messages of the player that print one line each.
  static void messages(Game& g, int n) {
    State& s = *g.state;
    s.NumPlayers = 1;
    s.PlayerNum = 0;
    s.FirstMsg[0] = 0;
    // The count is stored in a byte, so n must stay at or below 255; 40 and 3 are used here.
    s.NMsgs[0] = static_cast<std::uint8_t>(n);
    for (int i = 0; i < n; ++i) s.Msgs[static_cast<std::size_t>(i)] = {8};
    // Leaving the popup is expected to make this the current screen, which is how both tests tell
    // that it closed.
    g.returnScreen = 39;
  }
};

TEST_F(TurnSummaryTest, ArrowsFollowThePageAndEscapeLeavesForTheReports) {
  // look receives only the host system, so the setup step stores the game here before the first
  // look dereferences it.
  Game* game = nullptr;
  std::vector<std::pair<bool, bool>> arrows;  // (up, down) enabled, per look
  const auto look = [&](host::System&) {
    const engine::FieldState& f = game->e->f;
    arrows.emplace_back(f.slot(1)->Type >= 0, f.slot(2)->Type >= 0);  // negative: disabled
  };
  ASSERT_TRUE(run(
      {look, testing::click(449, 361), testing::pause(), look, testing::key("esc")},
      [&](Game& g) {
        game = &g;
        // Forty one-line messages are more than one page holds and make two pages, so the down
        // arrow has somewhere to go.
        messages(g, 40);
      },
      [](Game& g) { return turnSummaryPopup(g); },
      [](Game& g) {
        EXPECT_EQ(g.currentScreen, 39);
        EXPECT_FALSE(turnSummaryShowing(g));
        EXPECT_EQ(turnSummaryRec(g).header.pages, 2);
        EXPECT_EQ(turnSummaryRec(g).header.cur, 2);
      }));
  // Stops the test here if a look did not run, since the next lines index both entries.
  ASSERT_EQ(arrows.size(), 2u);
  EXPECT_EQ(arrows[0], std::make_pair(false, true));
  // The click moved the list from page 1 to page 2 of 2, so up is enabled and down disabled.
  EXPECT_EQ(arrows[1], std::make_pair(true, false));
}

TEST_F(TurnSummaryTest, AClickOutsideThePopupLeavesIt) {
  ASSERT_TRUE(run(
      {testing::click(20, 20)}, [](Game& g) { messages(g, 3); },
      [](Game& g) { return turnSummaryPopup(g); },
      [](Game& g) { EXPECT_EQ(g.currentScreen, 39); }));
}

}  // namespace
}  // namespace starmantle::game
