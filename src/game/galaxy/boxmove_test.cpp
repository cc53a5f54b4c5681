/*
 * Drives the box drag and zoom frames against a real game state with a simulated mouse. Drag tests
 * place a box, fake a press, warp the pointer and call moveMoveableBox directly, so no screen loop
 * is involved. Zoom tests run the frame routine repeatedly and read its stored position, colour
 * step and one drawn pixel.
 */
#include "game/galaxy/boxmove.h"

#include <gtest/gtest.h>

#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/map_draw_fixture_test.h"

namespace starmantle::game {
namespace {

class BoxDrag : public MapDrawTest {
 protected:
  // Content of 1 makes the box open, so Width and Height apply. The returned reference points into
  // the game state, so a test sees what the move changes.
  save::MoveableBox& box(int i, int x, int y, int w, int h) {
    save::MoveableBox& b = g->state->MoveableBoxes[static_cast<std::size_t>(i)];
    b = {};
    b.ID = static_cast<std::int16_t>(i);
    b.Content = 1;
    b.X = static_cast<std::int16_t>(x), b.Y = static_cast<std::int16_t>(y);
    b.Width = static_cast<std::int16_t>(w), b.Height = static_cast<std::int16_t>(h);
    b.DragField = 5;
    return b;
  }
  // Field 5 matches the DragField that box() sets, which is what lets a held button start the
  // drag.
  void press(int x, int y) {
    g->e->f.pressedX = x;
    g->e->f.pressedY = y;
    g->e->f.downMouseButton = 5;
  }
};

// Offsets follow from the box at (200, 200). Past the bottom with height 80 the limit is 421 - 80
// - 200 = 141; the system display counts only 43 rows, so 421 - 43 - 200 = 178.
TEST_F(BoxDrag, TheDragStaysInTheMapWindow) {
  struct Case {
    const char* name;
    int boxId, height, buttons, mouseX, mouseY, dx, dy;
  };
  const Case cases[] = {
      {"past the left", 2, 80, 1, 0, 250, -178, 0},
      {"past the right: its right side at 527", 2, 80, 1, 600, 250, 227, 0},
      {"past the top", 2, 80, 1, 250, 0, 0, -178},
      {"past the bottom", 2, 80, 1, 250, 470, 0, 141},
      {"the system display by its top 43 rows", 0, 200, 2, 250, 470, 0, 178},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    save::MoveableBox& b = box(c.boxId, 200, 200, 100, c.height);
    // Without this reset the first case's box would keep the claim and the later id checks would
    // fail.
    g->ms->stencilBoxID = -1;
    press(250, 250);
    sys.WarpMouse(c.mouseX, c.mouseY);
    moveMoveableBox(*g, c.boxId, c.buttons);
    EXPECT_EQ(b.DragDX, c.dx);
    EXPECT_EQ(b.DragDY, c.dy);
    EXPECT_EQ(b.Dragging, 1);
    EXPECT_EQ(g->ms->stencilBoxID, c.boxId);
  }
}

TEST_F(BoxDrag, ReleasingMovesTheBoxAndBringsItToTheFront) {
  State& s = *g->state;
  save::MoveableBox& b = box(2, 200, 200, 100, 80);
  s.MoveableBoxOrder = {0, 1, 2, 3, 4};
  press(250, 250);
  sys.WarpMouse(700, 260);
  // The held step only records the offset; the call without buttons applies it. X becomes 200 +
  // 450 = 650, then 527 - 100 = 427.
  moveMoveableBox(*g, 2, 1);
  moveMoveableBox(*g, 2, 0);
  EXPECT_EQ(b.X, 427) << "moved by the whole drag, then clamped";
  EXPECT_EQ(b.Y, 210);
  EXPECT_EQ(b.Dragging, 0);
  EXPECT_EQ(b.DragDX, 0);
  EXPECT_EQ(g->ms->stencilBoxID, -2);
  EXPECT_EQ(s.MoveableBoxOrder, (std::array<std::int16_t, 5>{2, 0, 1, 3, 4}));
}

class ZoomMode : public MapDrawTest {};

TEST_F(ZoomMode, TheBoxGrowsToTheCurrentLevelAndNoFurther) {
  State& s = *g->state;
  // Scale 20 is expected to be zoom level 2, so the second growth reaches the limit.
  s.MaxMapScale = s.CurMapScale = 20;
  g->ms->zoomCount = 0;
  EXPECT_TRUE(incrementZoomCountWithLimit(*g));
  EXPECT_EQ(g->ms->zoomCount, 1);
  EXPECT_FALSE(incrementZoomCountWithLimit(*g));
  EXPECT_EQ(g->ms->zoomCount, 2);
}

TEST_F(ZoomMode, TheBoxStaysInsideAndCyclesItsColours) {
  State& s = *g->state;
  s.MaxMapScale = s.CurMapScale = 20;
  g->ms->zoomCount = 0;  // the box shows what scale 10 will: 253 x 200
  s.Random.Set(4242);
  sys.WarpMouse(600, 470);
  zoomBox& z = g->ms->zoomState;
  z = {};
  // Fifteen frames pass the turn at the twelfth: steps fall on frames 3, 6, 9 and 12, then one
  // back on 15.
  for (int frame = 0; frame < 15; ++frame) ASSERT_TRUE(drawMainScreenForZooming(*g));
  EXPECT_EQ(z.zoomBoxX, 273) << "its right side at 526";
  EXPECT_EQ(z.zoomBoxY, 220) << "its lower side at 420";
  EXPECT_EQ(z.zoomBoxColorInc, 3) << "four steps forward, then one back";
  EXPECT_EQ(z.zoomBoxIncrement, -1);
  EXPECT_EQ(s.Random.Get(), 4242u);
  // The frame's outer top line starts at colour 3 of the cycle.
  EXPECT_EQ(at(273, 220), 19);
  // A pointer in the screen's corner checks the lower limit of 22 on both axes.
  sys.WarpMouse(0, 0);
  ASSERT_TRUE(drawMainScreenForZooming(*g));
  EXPECT_EQ(z.zoomBoxX, 22);
  EXPECT_EQ(z.zoomBoxY, 22);
}

}  // namespace
}  // namespace starmantle::game
