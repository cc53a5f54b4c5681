#pragma once

// The map view: zoom levels and scales, where a map point lands on the
// screen, the origin that centres a point, and the moves of the view and
// its parallax star fields.

#include <cstdint>
#include <utility>

#include "base/error.h"

namespace starmantle::engine {
class Video;
}

namespace starmantle::game {

struct Game;
struct State;

// The main map window.
inline constexpr int kMapX1 = 22, kMapY1 = 22, kMapX2 = 527, kMapY2 = 421;

// The zoom level of a scale: 0 for 10, 1 for 15, 2 for 20, 3 for any other,
// never above MaxZoomCount.
int zoomLevelOfScale(const State& s, int scale);
// The zoom level of the current view.
int zoomLevel(const State& s);
// The scale of a zoom level: 10, 15, 20 or 30, never above MaxMapScale.
int scaleOfZoomLevel(const State& s, int level);
// The screen point of a map coordinate: 21 + (v - origin) x 10 / scale,
// the difference in 16 bits. A damaged save's scale below 1 counts as 10.
int mapScreenX(const State& s, int x);
int mapScreenY(const State& s, int y);
// The star picture's diameter for a zoom level plus the star's size.
int starDiameter(int index);

// The view origin that puts map point (cx, cy) in the middle of the map
// window as far as the map's limits allow.
std::pair<std::int16_t, std::int16_t> clampMapOrigin(Game& g, std::int16_t cx, std::int16_t cy);
// Moves the view at once to centre (cx, cy).
void centerMap(Game& g, std::int16_t cx, std::int16_t cy);
// Moves the view to centre (cx, cy), animated when the way is long.
Result<void> scrollMap(Game& g, std::int16_t cx, std::int16_t cy);
// Advances the parallax offsets for a move of the view from origin (x, y)
// (or toward it), each step divided by d.
void getNewParalaxXYs(Game& g, std::int16_t x, std::int16_t y, int d);

// Sets the clip window and clipping, and puts the earlier ones back when
// it goes.
class clipScope {
 public:
  clipScope(engine::Video& v, int x1, int y1, int x2, int y2);
  ~clipScope();
  clipScope(const clipScope&) = delete;
  clipScope& operator=(const clipScope&) = delete;

 private:
  engine::Video& v_;
  std::int64_t x1_, y1_, x2_, y2_;
  bool clipping_;
};

}  // namespace starmantle::game
