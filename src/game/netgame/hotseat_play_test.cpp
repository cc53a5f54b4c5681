// Hot-seat play on the fake game's SAVE7.GAM (humans 0 and 1): each
// human's view of the map between his turns, who may play next, and the
// pulse of the row under the mouse.
#include <gtest/gtest.h>

#include "game/core/fixture_test.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/galaxy/main_screen_state.h"
#include "game/netgame/hotseat.h"
#include "game/netgame/services.h"

namespace starmantle::game {
namespace {

// Loads by index, counted from 0, so 6 is SAVE7.GAM. The check on the game type makes sure that
// the tests start from a hot-seat game.
class HotSeatPlay : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(start());
    auto loaded = loadGame(*g, 6);
    ASSERT_TRUE(loaded && *loaded);
    ASSERT_EQ(g->gameType, 1);
  }
};

// Saves a view for player 1, overwrites the live values as another player would, and restores. The
// rows cover the edges: the fleet box's limit of 113, a scale of 0 and the cap on the zoom count.
TEST_F(HotSeatPlay, EachHumanFindsHisViewAsHeLeftIt) {
  State& s = *g->state;
  s.MaxMapScale = 20;
  s.MaxZoomCount = 3;
  struct Case {
    const char* name;
    std::int16_t fleetY, scale, maxZoom;
    std::int16_t wantFleetY, wantScale, wantZoom;
  };
  const Case cases[] = {
      {"a fleet box at 60 comes back at 22", 60, 15, 3, 22, 15, 1},
      {"one below 113 too, and scale 10 is zoom 0", 113, 10, 3, 22, 10, 0},
      {"one lower stays", 114, 20, 3, 114, 20, 2},
      {"no scale saved opens at the largest", 200, 0, 3, 200, 20, 2},
      {"the zoom count stays within the game's", 200, 15, 0, 200, 15, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.PlayerNum = 1;
    s.MoveableBoxes[0].X = 60;
    s.MoveableBoxes[0].Y = 60;
    s.MoveableBoxes[0].Content = 4;
    // Right at the limit for X, so it comes back as 22.
    s.MoveableBoxes[2].X = 21;
    s.MoveableBoxes[2].Y = c.fleetY;
    // Content equal to the off value is a closed box, so the restore doesn't go looking for a
    // ship.
    s.MoveableBoxes[2].Content = g->ms->boxOffFlag[2];
    s.CurMapScale = c.scale;
    s.MaxZoomCount = c.maxZoom;
    saveHotseatMapInfo(*g);
    // Player 0 moves things about meanwhile.
    s.PlayerNum = 0;
    s.MoveableBoxes[0] = {};
    s.MoveableBoxes[2] = {};
    s.CurMapScale = 5;
    s.PlayerNum = 1;
    restoreHotseatMapInfo(*g);
    EXPECT_EQ(s.MoveableBoxes[0].X, 60);
    EXPECT_EQ(s.MoveableBoxes[0].Y, 60) << "a system box at 60 stays";
    EXPECT_EQ(s.MoveableBoxes[0].Content, 4);
    EXPECT_EQ(s.MoveableBoxes[2].X, 22);
    EXPECT_EQ(s.MoveableBoxes[2].Y, c.wantFleetY);
    EXPECT_EQ(s.CurMapScale, c.wantScale);
    EXPECT_EQ(g->ms->zoomCount, c.wantZoom);
  }
}

// Status 1 is within the 0 to 2 that keep the box open, and 5 is beyond it; the ship and its owner
// stay the same, so the status alone decides.
TEST_F(HotSeatPlay, AFleetBoxOnAShipNoLongerOnTheMapCloses) {
  State& s = *g->state;
  s.PlayerNum = 0;
  int ship = -1;
  for (int i = 0; i < s.NumShips && ship == -1; ++i)
    if (s.Ships[i].Owner == 0 && s.Ships[i].Status <= 2) ship = i;
  ASSERT_GE(ship, 0);
  for (std::uint8_t status : {std::uint8_t{1}, std::uint8_t{5}}) {
    s.Ships[ship].Status = status;
    // Written straight into the slot instead of through saveHotseatMapInfo, so no real fleet box
    // has to be opened.
    g->hs->fleetBox[0] = {100, 200, 1, static_cast<std::int16_t>(ship)};
    s.MoveableBoxes[2].Content = 1;
    restoreHotseatMapInfo(*g);
    const bool open = s.MoveableBoxes[2].Content > g->ms->boxOffFlag[2];
    EXPECT_EQ(open, status == 1) << int(status);
  }
}

TEST_F(HotSeatPlay, HumansInPlayAreOfferedUntilEachHasPlayed) {
  State& s = *g->state;
  mpScreen m;
  hotseatSetNextPlayerStatus(*g, m);
  EXPECT_EQ(m.status, (std::array<std::uint8_t, 8>{2, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(m.nHumans, 2);
  EXPECT_EQ(m.lastHuman, 1);
  EXPECT_FALSE(m.allDone);
  // One of two has played: the row stays, now with status 1, and the turn isn't over.
  s.Players[0].TurnDone = 1;
  hotseatSetNextPlayerStatus(*g, m);
  EXPECT_EQ(m.status[0], 1);
  EXPECT_FALSE(m.allDone);
  // The human who had not played drops out, which leaves one human who has; the turn is then done
  // without anyone playing again.
  s.Players[1].Eliminated = 1;
  hotseatSetNextPlayerStatus(*g, m);
  EXPECT_EQ(m.status[1], 0) << "an eliminated human has no row";
  EXPECT_EQ(m.nHumans, 1);
  EXPECT_EQ(m.lastHuman, 0);
  EXPECT_TRUE(m.allDone);
}

// Ten steps cover a full swing of eight and the start of the next, so both turning points are
// seen.
TEST_F(HotSeatPlay, TheRowUnderTheMousePulsesUpAndDown) {
  g->hs->mp = std::make_shared<mpScreen>();
  std::vector<int> offsets;
  for (int i = 0; i < 10; ++i) {
    // Noted before the call, so the first entry is the offset of a new record.
    offsets.push_back(g->hs->mp->cyclePos);
    hotseatCycleColors(*g, 2);
  }
  EXPECT_EQ(offsets, (std::vector<int>{0, 1, 2, 1, 0, -1, -2, -1, 0, 1}));
  // Starts at 1 because entry 0 isn't held within the range. For colour 2 the limits are 125 and
  // 129.
  for (std::size_t i = 1; i < 8; ++i) {
    EXPECT_GE(g->hs->mp->cycle[i], 2 * 6 + 113);
    EXPECT_LE(g->hs->mp->cycle[i], 2 * 6 + 117);
  }
}

class HotSeatChoice : public testing::PopupTest {};

// Runs the selection with one human left, once with reports due and once without, to see that the
// main screen is faded in just for the first.
TEST_F(HotSeatChoice, TheLastHumanWithReportsDueGetsTheMainScreenFadedIn) {
  for (const bool due : {true, false}) {
    SCOPED_TRACE(due ? "reports due" : "none due");
    auto r = run({}, nullptr, [&](Game& g) -> Result<void> {
      auto loaded = loadGame(g, 6);
      EXPECT_TRUE(loaded && *loaded);
      State& s = *g.state;
      // Human 1 is out: screen 17 makes no choice and hands the game to 0.
      s.Players[1].Eliminated = 1;
      s.Stardate = 35123;
      // Decides the case: 0 leaves the player's reports to be shown, while 0xFF marks them as
      // done.
      s.DonePlayerReports = due ? 0 : 0xFF;
      s.DisplayedGNN = 0;
      s.EventData[0][1] = 5;  // news for the galactic news
      // A value that differs from the stardate, so that an untouched field can be told from one
      // that was set.
      g.ms->stardateAtBegOfTurn = 1;
      g.ms->alreadyFaded = false;
      if (auto r = hotseatSelectPlayer(g); !r) return r;
      EXPECT_EQ(s.PlayerNum, 0);
      EXPECT_EQ(g.currentScreen, kScreenReports);
      // Set to the stardate when reports are due and otherwise still the 1 from above.
      EXPECT_EQ(g.ms->stardateAtBegOfTurn, due ? 35123u : 1u);
      EXPECT_EQ(g.ms->alreadyFaded, due) << "faded into the main screen";
      return {};
    });
    ASSERT_TRUE(r) << r.error().text();
  }
}

}  // namespace
}  // namespace starmantle::game
