/*
 * Drives one frame's worth of main-screen input on an engine-backed game and checks what it leaves
 * in the game state. addMapFields first registers the fields and stores their handles in
 * ms.fields; the tests then pass such a handle as the input r, the way a press would arrive. The
 * zoom tests follow the view's scale, zoomCount and origin together, because one step changes all
 * three. Table rows share a single game, so each loop resets the values it checks before the next
 * call.
 */
#include "game/galaxy/mainscreen_loop.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fields.h"
#include "game/fleet/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/map_draw_fixture_test.h"
#include "game/galaxy/services.h"

namespace starmantle::game {
namespace {

// Adds the main screen's own pictures to the map drawing fixture, whose limits also count here:
// MaxZoomCount is 3 and screen point (21, 21) is the view's origin.
class MainLoop : public MapDrawTest {
 protected:
  // The base set-up comes first because it creates the game and engine that the picture loader
  // works on.
  void SetUp() override {
    MapDrawTest::SetUp();
    ASSERT_TRUE(loadMainScreenPictures(*g));
  }
};

// A step outward keeps the middle of the view in place where the limits allow it. From x 300 at
// scale 10 the middle is 300 + 253 = 553; at scale 15 half the window covers 15 x 253 / 10 = 379
// map units, so the new origin is 553 - 379 = 174. Downward it is 200 + 200 - 300 = 100.
TEST_F(MainLoop, ZoomOutOneStep) {
  State& s = *g->state;
  mainScreenState& ms = *g->ms;
  s.MaxMapScale = 30;
  s.MapMaxX = 2000;
  s.MapMaxY = 1600;
  const struct {
    int scale, zoomCount, x, y;
    int wantScale, wantCount, wantX, wantY;
  } cases[] = {
      {10, 0, 300, 200, 15, 1, 174, 100},
      {10, 0, 50, 40, 15, 1, 0, 0},    // clamped at 0
      {20, 2, 600, 500, 30, 3, 0, 0},  // the largest scale shows the whole map
      {30, 3, 0, 0, 30, 3, 0, 0},      // zoomCount stays at MaxZoomCount
  };
  for (const auto& c : cases) {
    s.CurMapScale = static_cast<std::int16_t>(c.scale);
    ms.zoomCount = static_cast<std::int16_t>(c.zoomCount);
    s.CurMapX = static_cast<std::int16_t>(c.x);
    s.CurMapY = static_cast<std::int16_t>(c.y);
    // A value other than 0, so that the parallax reset in the last row can be told from an offset
    // that was 0 all along.
    ms.farX = 7;
    zoomOut(*g, s.CurMapX, s.CurMapY);
    EXPECT_EQ(s.CurMapScale, c.wantScale) << c.scale;
    EXPECT_EQ(ms.zoomCount, c.wantCount) << c.scale;
    EXPECT_EQ(s.CurMapX, c.wantX) << c.scale;
    EXPECT_EQ(s.CurMapY, c.wantY) << c.scale;
    EXPECT_TRUE(ms.drawToBack);
    // Only the last row meets this condition: it starts at the largest scale, where no further
    // step is possible.
    if (c.wantScale == 30 && c.x == 0) EXPECT_EQ(ms.farX, 0) << "parallax reset at the limit";
  }
}

// The list depends on the game type: types 0 and 3 share 15 entries, type 1 has one more and type
// 2 two more. The first entry is the same for all four, so the differences show in the length and
// the last ID.
TEST_F(MainLoop, HelpListByGameType) {
  const struct {
    int type;
    std::size_t n;
    std::int64_t last;
  } cases[] = {{0, 15, 296}, {1, 16, 303}, {2, 17, 302}, {3, 15, 296}};
  for (const auto& c : cases) {
    g->gameType = c.type;
    setMainScreenHelpList(*g);
    const auto& list = g->e->f.HelpList();
    // The length is asserted, not just expected, since back() and front() on an empty list would
    // be undefined.
    ASSERT_EQ(list.size(), c.n) << c.type;
    EXPECT_EQ(list.back().ID, c.last) << c.type;
    EXPECT_EQ(list.front().ID, 284);
    EXPECT_TRUE(g->e->f.HelpActive());
  }
}

// The two modes register different sets of fields. The second half also proves that a rebuild
// overwrites the handles of the first: game, grid and treasury held real handles before and must
// read kNoMainField in zoom mode.
TEST_F(MainLoop, FieldsOfTheMapAndOfZoomMode) {
  mainScreenState& ms = *g->ms;
  mainScreenFields& f = ms.fields;
  ASSERT_TRUE(addMapFields(*g));
  for (std::int64_t h :
       {f.game, f.next, f.zoomIn, f.zoomOut, f.colonies, f.planets, f.fleets, f.leaders, f.races,
        f.info, f.treasury, f.commandPoints, f.food, f.freighters, f.resrch, f.exitGame, f.grid})
    EXPECT_GT(h, 0);
  EXPECT_EQ(f.debug, kNoMainField);
  EXPECT_EQ(f.grid, g->e->f.count - 1) << "the grid comes last";
  const auto rect = g->e->f.FieldRect(f.treasury);
  EXPECT_EQ(rect.X1, 545);
  EXPECT_EQ(rect.Y2, 119);

  // The engine's table is emptied before the second build, so the zoom mode's fields do not pile
  // up on those of the map.
  engine::ClearFields(*g->e);
  ms.zoomIn = true;
  ASSERT_TRUE(addMapFields(*g));
  EXPECT_GT(f.zoomIn, 0);
  EXPECT_GT(f.zoomOut, 0);
  EXPECT_GT(f.whole, 0);
  EXPECT_EQ(f.game, kNoMainField);
  EXPECT_EQ(f.grid, kNoMainField);
  EXPECT_EQ(f.treasury, kNoMainField);
}

// Each button's screen, and which of them a skipped frame still takes.
TEST_F(MainLoop, ButtonsChooseTheirScreens) {
  // Each row gives the pressed handle, whether skipFields is set, the screen expected and whether
  // the fleet fields are kept. With skipFields the game button is ignored while the freighters
  // button still opens screen 35. The food row presses a real field that changes no screen.
  mainScreenState& ms = *g->ms;
  const mainScreenFields& f = ms.fields;
  // The freighters rows are checked for a player who owns some freighters.
  g->state->Players[0].FreightersTotal = 2;
  ASSERT_TRUE(addMapFields(*g));
  const struct {
    std::int64_t handle;
    bool skip;
    int screen;  // -1: the screen stays
    bool keepsFleet;
  } cases[] = {
      {f.exitGame, false, kScreenQuit, false},
      {f.game, false, kScreenGamePopup, false},
      {f.fleets, false, 4, false},
      {f.colonies, false, 20, false},
      {f.info, false, 9, false},
      {f.races, false, 6, false},
      {f.planets, false, 32, false},
      {f.leaders, false, 29, false},
      {f.resrch, false, 36, true},
      {f.freighters, false, 35, true},
      {f.commandPoints, false, 43, true},
      {f.food, false, -1, false},
      {f.game, true, -1, false},
      {f.freighters, true, 35, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handle);
    g->currentScreen = kScreenMain;
    // Neither the main screen nor any screen in the table, so the check below shows that leaving
    // really wrote returnScreen.
    g->returnScreen = 5;
    ms.clearFleetFields = true;
    ms.skipFields = c.skip;
    // A copy, because mainScreenButtons takes r by reference and may change it; the handles in the
    // table must stay as they were built.
    std::int64_t r = c.handle;
    bool leave = false;
    ASSERT_TRUE(mainScreenButtons(*g, r, leave));
    EXPECT_EQ(leave, c.screen != -1);
    EXPECT_EQ(g->currentScreen, c.screen == -1 ? kScreenMain : c.screen);
    if (c.screen != -1) EXPECT_EQ(g->returnScreen, kScreenMain);
    EXPECT_EQ(ms.clearFleetFields, !c.keepsFleet);
  }
  // Counted over the whole loop: one row presses exitGame, and no other row may write this line.
  EXPECT_EQ(count("Leaving the game at the player's word."), 1) << "Alt+Q logs its line";
  EXPECT_EQ(g->screenData[4], starIDForOfficersScreen(*g)) << "the leaders screen on the player's star";
}

// Walks through zoom mode in one sequence, each part starting from what the last one left. The
// scale itself stays at 20 while the presses change only zoomCount; it is the click on the box
// that turns the chosen level into a new scale. Until then the moveable boxes are switched off and
// their contents wait in savedBoxes.
TEST_F(MainLoop, ZoomInTwiceThenConfirmOrLeave) {
  State& s = *g->state;
  mainScreenState& ms = *g->ms;
  const mainScreenFields& f = ms.fields;
  s.MaxMapScale = 30;
  s.CurMapScale = 20;
  ms.zoomCount = 2;
  for (int i = 0; i < 5; ++i)
    s.MoveableBoxes[static_cast<std::size_t>(i)].ID = static_cast<std::int16_t>(i);
  s.MoveableBoxes[1].Content = 1;  // the small map is open
  ASSERT_TRUE(addMapFields(*g));
  int presses = 0;
  ASSERT_TRUE(mainScreenZoom(*g, f.zoomIn, presses));
  EXPECT_TRUE(ms.zoomIn);
  EXPECT_EQ(ms.savedBoxes[1], 1);
  EXPECT_EQ(s.MoveableBoxes[1].Content, ms.boxOffFlag[1]);
  // A marker put in after the first press: if the second press saved the boxes again,
  // savedBoxes[1] would become 7 and the open small map would be lost.
  s.MoveableBoxes[1].Content = 7;
  ASSERT_TRUE(mainScreenZoom(*g, f.zoomIn, presses));
  EXPECT_EQ(presses, 2);
  // Two presses took the level from 2 to 0, which stands for scale 10.
  EXPECT_EQ(ms.zoomCount, 0);
  EXPECT_EQ(ms.savedBoxes[1], 1) << "saved once";

  // The zoom box's click: the view moves to its corner at the new scale.
  ms.zoomState.zoomBoxX = 121;
  // The box corner (121, 71) lies 100 and 50 pixels from the view's corner at (21, 21). The old
  // scale 20 turns these into 200 and 100 map units, so the origin moves from (10, 20) to (210,
  // 120).
  ms.zoomState.zoomBoxY = 71;
  s.CurMapX = 10;
  s.CurMapY = 20;
  ASSERT_TRUE(mainScreenZoom(*g, f.whole, presses));
  EXPECT_FALSE(ms.zoomIn);
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(s.CurMapScale, 10);
  EXPECT_EQ(s.CurMapX, 10 + 100 * 20 / 10);
  EXPECT_EQ(s.CurMapY, 20 + 50 * 20 / 10);
  for (std::int16_t v : {ms.farX, ms.farY, ms.midX, ms.midY, ms.nearX, ms.nearY}) EXPECT_EQ(v, 22);
  EXPECT_EQ(s.MoveableBoxes[1].Content, 1) << "the boxes are back";

  // "-" in zoom mode grows the box until the scale's own level, then leaves.
  s.CurMapScale = 20;
  // Level 2 belongs to scale 20. The "+" lowers it to 1 and the "-" brings it back to 2, where the
  // box would cover the current view again, so zoom mode ends with the scale unchanged.
  ms.zoomCount = 2;
  ASSERT_TRUE(mainScreenZoom(*g, f.zoomIn, presses));
  ASSERT_TRUE(mainScreenZoom(*g, f.zoomOut, presses));
  EXPECT_FALSE(ms.zoomIn);
  EXPECT_EQ(s.CurMapScale, 20);

  // At scale 10 "+" does nothing; at the largest scale "-" does nothing.
  s.CurMapScale = 10;
  // The count is carried by the caller, so it is cleared here before a fresh attempt to enter zoom
  // mode.
  presses = 0;
  ASSERT_TRUE(mainScreenZoom(*g, f.zoomIn, presses));
  EXPECT_FALSE(ms.zoomIn);
  s.CurMapScale = 30;
  ASSERT_TRUE(mainScreenZoom(*g, f.zoomOut, presses));
  EXPECT_EQ(s.CurMapScale, 30);
}

}  // namespace
}  // namespace starmantle::game
