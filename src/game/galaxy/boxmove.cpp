/*
 * A box drag runs as a small state machine on stencilBoxID: -1 is idle, 0 to 4 is the box being
 * dragged, -2 is a box just released. The first frame of a drag draws the map once and copies it
 * to the back page; later frames draw only boxes and feed the mouse to moveMoveableBox. A release
 * leads to one full redraw and back to idle. Zoom mode is separate: enterZoomMode keeps a bright
 * capture of the map, darkens the screen and installs the frame routine that shows the capture
 * through the zoom box.
 */
#include "game/galaxy/boxmove.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/glass.h"
#include "engine/line.h"
#include "game/core/box_draw.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/hittest.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mainscreen_draw.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/panel.h"
#include "game/galaxy/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::array<std::uint8_t, 8> kZoomBoxColours{12, 12, 16, 19, 19, 16, 12, 12};

// Open means Content above the box's own off flag, not merely nonzero. saveAndRemoveBoxes closes
// boxes by writing that flag into Content.
bool boxOpen(Game& g, int box) {
  return g.state->MoveableBoxes[static_cast<std::size_t>(box)].Content >
         g.ms->boxOffFlag[static_cast<std::size_t>(box)];
}

}  // namespace

void moveMoveableBox(Game& g, int box, int buttons) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  engine::Engine& e = *g.e;
  MoveableBox& b = s.MoveableBoxes[static_cast<std::size_t>(box)];
  // The fleet box keeps its size in its own record, which comes with the
  // fleet box; until then it is the box's own.
  const bool open = boxOpen(g, box);
  const int width = open ? b.Width : b.ClosedWidth;
  int height = open ? b.Height : b.ClosedHeight;
  const engine::Point at = engine::Pointer(e);
  // A drag starts on the box's own drag field, but once Dragging is set it continues whatever
  // field the button went down on.
  if (buttons != 0 && (b.DragField == e.f.downMouseButton || b.Dragging == 1)) {
    e.f.DeactivateHelpList();
    ms.mouseButtonPressed = buttons;
    e.f.DisableMousePressedFieldUpdate();
    e.f.DisableDrawAllFields();
    ms.skipFields = true;
    // The first box to claim the drag keeps it, and the flag asks for the map to be drawn and
    // frozen once.
    if (ms.stencilBoxID == -1) {
      ms.drawMainScreenStencilled = true;
      ms.stencilBoxID = static_cast<std::int16_t>(box);
    }
    // The offset is measured from the press point, and X and Y stay untouched until release, so
    // steps do not add up errors.
    int dx = static_cast<int>(at.X - e.f.pressedX), dy = static_cast<int>(at.Y - e.f.pressedY);
    if (b.X + dx < 22) dx = 22 - b.X;
    // Width 100 at X 200 allows at most dx = 527 - 100 - 200 = 227, which puts the right side at
    // 527.
    if (b.X + dx > 526 - width) dx = 527 - width - b.X;
    if (b.Y + dy < 22) dy = 22 - b.Y;
    // Dragged with the right button, box 0 needs only its top 43 rows inside, so the rest may hang
    // below the map window.
    if (buttons == 2 && box == 0) {
      if (b.Y + dy + 43 > 420) dy = 421 - b.Y - 43;
    } else if (b.Y + dy > 420 - height) {
      dy = 421 - height - b.Y;
    }
    b.DragDX = static_cast<std::int16_t>(dx);
    b.DragDY = static_cast<std::int16_t>(dy);
    b.Dragging = 1;
    return;
  }
  ms.drawToBack = true;
  e.f.EnableDrawAllFields();
  setMainScreenHelpList(g);
  engine::ClearFields(e);
  clearMoveableBoxFields(g, box);
  ms.skipFields = true;
  // Only a box that was really dragged takes the mouse offset. The offset is unclamped here, so
  // the limits are applied again below. The -2 tells drawMainScreenWhileMovingBoxes to redraw the
  // whole screen.
  if (b.Dragging == 1) {
    b.X = static_cast<std::int16_t>(b.X + at.X - e.f.pressedX);
    b.Y = static_cast<std::int16_t>(b.Y + at.Y - e.f.pressedY);
    ms.stencilBoxID = -2;
  }
  b.X = std::max<std::int16_t>(b.X, 22);
  if (b.X > 526 - width) b.X = static_cast<std::int16_t>(527 - width);
  b.Y = std::max<std::int16_t>(b.Y, 22);
  // The buttons are already up, so the button of the last held step decides whether the 43-row
  // limit still holds.
  if (ms.mouseButtonPressed == 2 && box == 0) height = 43;
  if (b.Y > 420 - height) b.Y = static_cast<std::int16_t>(421 - height);
  b.DragDX = b.DragDY = 0;
  b.Dragging = 0;
  moveableBoxToFront(g, box);
  ms.drawToBack = true;
  setMainScreenHelpList(g);
}

void moveableBoxToFront(Game& g, int box) {
  auto& order = g.state->MoveableBoxOrder;
  const auto found = std::find(order.begin(), order.end(), box);
  if (found == order.end()) {
    // An order without the box (a game begun without its boxes set up)
    // would never draw it: the order is made anew, the box in front.
    logOnce(g, "moveable box order lacks a box; made anew");
    order[0] = static_cast<std::int16_t>(box);
    // The other boxes follow in rising order and the box itself is passed over: box 2 gives 2, 0,
    // 1, 3, 4.
    for (std::size_t i = 1, b = 0; i < order.size(); ++i, ++b) {
      if (static_cast<int>(b) == box) ++b;
      order[i] = static_cast<std::int16_t>(b);
    }
    return;
  }
  // Entries ahead of the box shift one place back over its old slot, and those behind it stay: 0,
  // 1, 2, 3, 4 with box 2 becomes 2, 0, 1, 3, 4.
  std::move_backward(order.begin(), found, found + 1);
  order[0] = static_cast<std::int16_t>(box);
}

Result<void> drawMainScreenBeforeStencil(Game& g) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  engine::Engine& e = *g.e;
  e.V.SetWindow(kMapX1, kMapY1, kMapX2, kMapY2);
  e.V.ClipOn();
  if (auto r = drawMainMainScreen(g); !r) return r;
  // The copy must come before any box is drawn, or the boxes would be frozen into the background
  // of the drag.
  e.V.CopyOffToBack();
  const int buttons = static_cast<int>(engine::MouseButton(e));
  // Position 0 is the front, so drawing runs from the last position down. The dragged box is left
  // out and drawn at the very end, above the others.
  for (int pos = 4; pos >= 0; --pos) {
    const int box = s.MoveableBoxOrder[static_cast<std::size_t>(pos)];
    if (box < 0 || box > 4 || box == ms.stencilBoxID || !boxOpen(g, box)) continue;
    moveMoveableBox(g, box, buttons);
    if (auto r = drawMoveableBox(g, box); !r) return r;
  }
  for (auto [pic, x, y] :
       {std::tuple{ms.nextButton, 544, 441}, std::tuple{ms.gameButton, 249, 5}}) {
    if (!pic) continue;
    pic->CurrentFrame = 0;
    if (auto r = engine::Draw(e, x, y, *pic); !r) return r;
  }
  return drawMoveableBox(g, ms.stencilBoxID);
}

Result<void> drawMainScreenWhileMovingBoxes(Game& g) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  engine::Engine& e = *g.e;
  // The first frame of a drag does the full preparation and ends there; clearing the flag sends
  // later frames down the cheaper path.
  if (ms.drawMainScreenStencilled) {
    auto r = drawMainScreenBeforeStencil(g);
    ms.drawMainScreenStencilled = false;
    return r;
  }
  e.V.SetWindow(kMapX1, kMapY1, kMapX2, kMapY2);
  e.V.ClipOn();
  for (int pos = 4; pos >= 0; --pos) {
    const int box = s.MoveableBoxOrder[static_cast<std::size_t>(pos)];
    if (box < 0 || box > 4 || box == ms.stencilBoxID || !boxOpen(g, box)) continue;
    if (auto r = drawMoveableBox(g, box); !r) return r;
  }
  if (ms.stencilBoxID >= 0 && ms.stencilBoxID <= 4) {
    moveMoveableBox(g, ms.stencilBoxID, static_cast<int>(engine::MouseButton(e)));
    // The call above may have released the box and set -2, which is no box index, so the range is
    // tested again.
    if (ms.stencilBoxID >= 0 && ms.stencilBoxID <= 4) {
      if (auto r = drawMoveableBox(g, ms.stencilBoxID); !r) return r;
    }
  }
  e.V.ResetWindow();
  e.V.ClipOff();
  if (auto r = printMainScreenData(g); !r) return r;
  // After a release the frozen map no longer serves: the whole screen is drawn and the drag state
  // returns to idle.
  if (ms.stencilBoxID == -2) {
    e.V.SetPageOff();
    if (auto r = drawMainScreen(g); !r) return r;
    ms.stencilBoxID = -1;
  }
  return {};
}

void saveAndRemoveBoxes(Game& g) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  // Content and the open state must be saved before the last loop overwrites Content. The open
  // tests on boxes 0 and 2 depend on the same order.
  for (std::size_t i = 0; i < 5; ++i) {
    ms.savedBoxes[i] = s.MoveableBoxes[i].Content;
    ms.savedBoxWasOpen[i] = boxOpen(g, static_cast<int>(i));
  }
  if (boxOpen(g, 0)) {
    closeSystemDisplayFields(g);
    s.MoveableBoxes[0].DragField = -1000;
    s.MoveableBoxes[0].Field2 = -1000;
  }
  if (boxOpen(g, 2)) vanishFleetMovementBox(g);
  g.mm->starClick = -1;
  for (MoveableBox& b : s.MoveableBoxes) {
    // The double remainder keeps the index within 0 to 4 even for a negative ID: -1 becomes 4.
    const int id = ((b.ID % 5) + 5) % 5;
    b.Content = ms.boxOffFlag[static_cast<std::size_t>(id)];
  }
}

Result<void> enterZoomMode(Game& g) {
  engine::Engine& e = *g.e;
  mainScreenState& ms = *g.ms;
  e.f.DeactivateHelpList();
  ms.zoomIn = true;
  e.V.SetPaletteChanges(0, 255);
  engine::UpdateGlassRemapColors(e);
  e.V.SetRefreshFull();
  e.V.SetPageOff();
  if (auto r = drawMiniMainScreen(g); !r) return r;
  // The capture has to precede the darkening, since the zoom box shows this bright copy against
  // the dark map.
  ms.zoomState.tempBitmap = std::make_shared<gfx::Picture>(
      engine::ScreenBitmapCapture(e, kMapX1, kMapY1, kMapX2, kMapY2));
  darkenFill(e, kMapX1, kMapY1, kMapX2, kMapY2);
  e.V.CopyOffToBack();
  e.V.SetRefreshStencil();
  // The function holds g by reference, so g must outlive its use.
  e.f.AssignAutoFunction([&g] { return drawMainScreenForZooming(g); }, 1);
  return {};
}

bool incrementZoomCountWithLimit(Game& g) {
  const State& s = *g.state;
  mainScreenState& ms = *g.ms;
  // The count is capped by MaxZoomCount and then by the current zoom level. At level 2, a count of
  // 0 becomes 1 and returns true; the next call stores 2 and returns false.
  const int c = std::min<int>(ms.zoomCount + 1, s.MaxZoomCount);
  const int level = zoomLevel(s);
  if (c < level) {
    ms.zoomCount = static_cast<std::int16_t>(c);
    return true;
  }
  ms.zoomCount = static_cast<std::int16_t>(level);
  return false;
}

Result<void> drawMainScreenForZooming(Game& g) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  zoomBox& z = ms.zoomState;
  engine::Engine& e = *g.e;
  // Drawing may use random numbers, so the generator is put back at the end. Failures are carried
  // in r rather than returned early, so the restore is reached then too.
  const random::Source kept = s.Random;
  const engine::Point at = engine::Pointer(e);
  int x = std::max<int>(static_cast<int>(at.X), 22), y = std::max<int>(static_cast<int>(at.Y), 22);
  const int scale = scaleOfZoomLevel(s, ms.zoomCount);
  // A scale of zero or less would break the division below, so 10 takes its place.
  const int cur = s.CurMapScale > 0 ? s.CurMapScale : 10;
  // The box covers the part of the map window that the smaller scale would show: scale 10 within
  // 20 gives 253 x 200.
  const int w = scale * 506 / cur, h = scale * 400 / cur;
  if (x + w >= 536) x = 526 - w;
  if (y + h >= 420) y = 420 - h;
  z.zoomBoxX = static_cast<std::int16_t>(x);
  z.zoomBoxY = static_cast<std::int16_t>(y);
  Result<void> r;
  {
    // Clipping to the box lets the full-size capture be drawn at its usual place while only the
    // part inside the box appears.
    clipScope clip(e.V, std::max(x, 0), std::max(y, 0), std::min(x + w, 639), std::min(y + h, 479));
    if (z.tempBitmap) {
      z.tempBitmap->CurrentFrame = 0;
      r = engine::Draw(e, kMapX1, kMapY1, *z.tempBitmap);
    }
    if (r) drawMultiColoredBox(g, x, y, x + w, y + h, z.zoomBoxColorInc, kZoomBoxColours);
  }
  if (r) {
    ++z.zoomBoxCounter;
    // Colours move on every third frame. The twelfth frame still steps the old way, then sets the
    // increment to -1, so from 0 with an increment of 1, fifteen frames end at 4 - 1 = 3.
    if (z.zoomBoxCounter % 3 == 0)
      z.zoomBoxColorInc = static_cast<std::uint8_t>(z.zoomBoxColorInc + z.zoomBoxIncrement);
    if (z.zoomBoxCounter % 12 == 0) {
      z.zoomBoxCounter = 0;
      z.zoomBoxIncrement = -1;
    }
  }
  e.V.ResetWindow();
  e.V.ClipOff();
  s.Random = kept;
  return r;
}

void drawMultiColoredBox(Game& g, int x1, int y1, int x2, int y2, int start,
                         const std::array<std::uint8_t, 8>& colours) {
  engine::Video& v = g.e->V;
  std::array<std::uint8_t, 8> reversed = colours;
  std::reverse(reversed.begin(), reversed.end());
  // The middle of the three rings starts at the mirrored position, so start 3 gives 4; from 7
  // upward it starts at 0.
  const int m = start < 7 ? 7 - start : 0;
  const auto side = [&](int ax, int ay, int bx, int by, int from,
                        const std::array<std::uint8_t, 8>& set) {
    // Each side gets its own counter, so it begins at from whatever the line routine does to k.
    std::int64_t k = from;
    engine::MultiColoredLine(v, static_cast<std::int16_t>(ax), static_cast<std::int16_t>(ay),
                             static_cast<std::int16_t>(bx), static_cast<std::int16_t>(by), set, k);
  };
  for (int i = 0; i < 3; ++i) {
    const int from = i == 1 ? m : start;
    side(x1 + i, y1 + i, x2 - i, y1 + i, from, colours);
    side(x2 - i, y1 + i, x2 - i, y2 - i, from, colours);
    // The lower and left sides take the reversed colours, so the cycle runs against that of the
    // upper and right sides.
    side(x1 + i, y2 - i, x2 - i, y2 - i, from, reversed);
    side(x1 + i, y1 + i, x1 + i, y2 - i, from, reversed);
  }
}

}  // namespace starmantle::game
