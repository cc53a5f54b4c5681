/*
 * Converts between map units and screen pixels and moves the view within the map. The origin
 * CurMapX and CurMapY is the map point at the window's corner, and CurMapScale / 10 is the number
 * of map units per pixel. Both ways of moving the view first ask clampMapOrigin for the target;
 * centerMap then jumps, while scrollMap draws the frames between. Each move also advances three
 * pairs of parallax offsets in mainScreenState, so that the star layers drift at different speeds.
 */
#include "game/galaxy/mapview.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "engine/engine.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/angle.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mainscreen_draw.h"

namespace starmantle::game {
namespace {

// The result is a divisor in the two conversions below, so it must not be 0.
int viewScale(const State& s) { return s.CurMapScale > 0 ? s.CurMapScale : 10; }

}  // namespace

// Levels 0, 1 and 2 need an exact match: scale 25 counts as level 3, or as MaxZoomCount if that is
// lower.
int zoomLevelOfScale(const State& s, int scale) {
  const int z = scale == 10 ? 0 : scale == 15 ? 1 : scale == 20 ? 2 : 3;
  return std::min<int>(z, s.MaxZoomCount);
}

int zoomLevel(const State& s) { return zoomLevelOfScale(s, s.CurMapScale); }

int scaleOfZoomLevel(const State& s, int level) {
  const int scale = level <= 0 ? 10 : level == 1 ? 15 : level == 2 ? 20 : 30;
  return std::min<int>(scale, s.MaxMapScale);
}

int mapScreenX(const State& s, int x) {
  // The cast covers only the difference; the product is computed in int. Division drops the
  // fraction: at scale 15 a point 100 units from the origin gives 1000 / 15 = 66 and lands on
  // pixel 87.
  return 21 + static_cast<std::int16_t>(x - s.CurMapX) * 10 / viewScale(s);
}
int mapScreenY(const State& s, int y) {
  return 21 + static_cast<std::int16_t>(y - s.CurMapY) * 10 / viewScale(s);
}

int starDiameter(int index) {
  static constexpr std::array<int, 6> kDiameter{33, 29, 25, 23, 21, 17};
  // Sizes past the table take its last entry.
  return kDiameter[static_cast<std::size_t>(std::clamp(index, 0, 5))];
}

std::pair<std::int16_t, std::int16_t> clampMapOrigin(Game& g, std::int16_t cx, std::int16_t cy) {
  const State& s = *g.state;
  const std::int16_t scale = s.CurMapScale;
  // 253 and 200 are half of the 506 x 400 pixel window. At scale 10, centre 500 gives 500 - 253 =
  // 247.
  auto x = static_cast<std::int16_t>(cx - scale * 253 / 10);
  x = std::max<std::int16_t>(x, 0);
  const auto maxX = static_cast<std::int16_t>(s.MapMaxX - scale * 506 / 10);
  // The upper limit is applied after the lower one and so wins when the view is wider than the
  // map: at scale 30 on a map 1012 wide it is 1012 - 1518 = -506, and the origin becomes negative.
  if (x > maxX) x = maxX;
  auto y = static_cast<std::int16_t>(cy - scale * 200 / 10);
  y = std::max<std::int16_t>(y, 0);
  const auto maxY = static_cast<std::int16_t>(s.MapMaxY - scale * 400 / 10);
  if (y > maxY) y = maxY;
  return {x, y};
}

void getNewParalaxXYs(Game& g, std::int16_t x, std::int16_t y, int d) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  // Guards the two divisions below.
  if (d == 0) d = 1;
  // Only the size of the move counts, so the layers advance the same way for a move left or right,
  // and either end of the move may be passed in.
  const int dx = std::abs(static_cast<std::int16_t>(x - s.CurMapX) / d);
  const int dy = std::abs(static_cast<std::int16_t>(y - s.CurMapY) / d);
  if (x != s.CurMapX) {
    // The layers move in the ratio 1 : 2 : 4. A move of 247 takes nearX from 630 to 1618, which
    // wraps to 338 on the 640 pixel width.
    ms.farX = static_cast<std::int16_t>(ms.farX + dx);
    ms.midX = static_cast<std::int16_t>(ms.midX + 2 * dx);
    ms.nearX = static_cast<std::int16_t>(ms.nearX + 4 * dx);
  }
  if (y != s.CurMapY) {
    ms.farY = static_cast<std::int16_t>(ms.farY + dy);
    ms.midY = static_cast<std::int16_t>(ms.midY + 2 * dy);
    ms.nearY = static_cast<std::int16_t>(ms.nearY + 4 * dy);
  }
  for (std::int16_t* v : {&ms.farX, &ms.midX, &ms.nearX}) {
    // The remainder of a negative number is negative in C++, so the width is added first.
    if (*v < 0) *v = static_cast<std::int16_t>(*v + 640);
    *v = static_cast<std::int16_t>(*v % 640);
  }
  for (std::int16_t* v : {&ms.farY, &ms.midY, &ms.nearY}) {
    if (*v < 0) *v = static_cast<std::int16_t>(*v + 480);
    *v = static_cast<std::int16_t>(*v % 480);
  }
}

void centerMap(Game& g, std::int16_t cx, std::int16_t cy) {
  State& s = *g.state;
  const std::int16_t oldX = s.CurMapX, oldY = s.CurMapY;
  const auto [x, y] = clampMapOrigin(g, cx, cy);
  s.CurMapX = x;
  s.CurMapY = y;
  // The view has already moved, so the earlier origin is handed over; the distance is the same
  // from either end.
  if (x != oldX || y != oldY) getNewParalaxXYs(g, oldX, oldY, 1);
  g.ms->drawToBack = true;
}

Result<void> scrollMap(Game& g, std::int16_t cx, std::int16_t cy) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  const auto [tx, ty] = clampMapOrigin(g, cx, cy);
  const int ax = std::abs(tx - s.CurMapX), ay = std::abs(ty - s.CurMapY);
  // Estimates the distance without a square root, as the longer side plus half the shorter: 300
  // across and 100 down give 350, hence 7 steps. Up to 50 the view jumps at once.
  const int d = ay < ax ? ax + ay / 2 : ay + ax / 2;
  if (d <= 50 || (s.CurMapX == tx && s.CurMapY == ty)) {
    ms.animatedStar = -1;
    ms.drawToBack = true;
    s.CurMapX = tx;
    s.CurMapY = ty;
    return {};
  }
  engine::Engine& e = *g.e;
  e.V.SetRefreshFull();
  const int n = d / 50;
  for (int i = 0; i < n; ++i) {
    // Comes before the step, since it measures what is left between the current origin and the
    // target; interpolateLine then changes CurMapX and CurMapY in place by up to 50 units.
    getNewParalaxXYs(g, tx, ty, n);
    interpolateLine(g, s.CurMapX, s.CurMapY, tx, ty, 50);
    ms.animatedStar = -1;
    // Selected again in each pass, because the frame is built on the off page and TogglePages then
    // shows it.
    e.V.SetPageOff();
    if (auto r = drawMainScreenFilled(g, false); !r) return r;
    if (auto r = drawMainScreen(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
  }
  ms.animatedStar = -1;
  e.V.SetPageOff();
  if (auto r = drawMainScreenFilled(g, true); !r) return r;
  e.V.SetRefreshStencil();
  return {};
}

// The old window is copied in the initialiser list, before the body changes it. The scope holds a
// reference, so the Video must outlive it.
clipScope::clipScope(engine::Video& v, int x1, int y1, int x2, int y2)
    : v_(v), x1_(v.WinX1), y1_(v.WinY1), x2_(v.WinX2), y2_(v.WinY2), clipping_(v.Clipping) {
  v.SetWindow(x1, y1, x2, y2);
  v.ClipOn();
}

// The flag is put back directly and not through ClipOn, because clipping may have been off before.
// Nested scopes unwind in reverse order, also on an early return.
clipScope::~clipScope() {
  v_.SetWindow(x1_, y1_, x2_, y2_);
  v_.Clipping = clipping_;
}

}  // namespace starmantle::game
