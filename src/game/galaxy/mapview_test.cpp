/*
 * Pins down the arithmetic behind the map view: angles and sines in whole degrees, steps along a
 * line, the conversion between zoom levels and scales, and the clamped origin with its parallax.
 * The tests run on the rules fixture and set the map limits and scale they need themselves. The
 * expected values are exact integers, so they also fix the direction of rounding.
 */
#include "game/galaxy/mapview.h"

#include <gtest/gtest.h>

#include "game/galaxy/angle.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/rules_fixture_test.h"

namespace starmantle::game {
namespace {

// Adds nothing to the rules fixture; it groups these tests under a name of their own.
class ViewTest : public RulesTest {};

// Angles grow from the positive x axis toward positive y. The fraction is dropped from the angle
// to the nearer axis, not from the final result: (100, 10) is 5.7 degrees and gives 5, so (10,
// 100) gives 90 - 5 = 85 and (-10, 100) gives 95.
TEST_F(ViewTest, AnglesInEveryOctant) {
  struct Case {
    int dx, dy, angle;
  };
  const Case cases[] = {
      {0, 0, 0},       {5, 0, 0},       {-5, 0, 180},    {0, 7, 90},       {0, -7, 270},
      {3, 3, 45},      {-3, 3, 135},    {-3, -3, 225},   {3, -3, 315},     {100, 10, 5},
      {10, 100, 85},   {-10, 100, 95},  {-100, 10, 175}, {-100, -10, 185}, {-10, -100, 265},
      {10, -100, 275}, {100, -10, 355}, {1000, -1, 0},  // 360 is given as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
    EXPECT_EQ(getAngle(g, c.dx, c.dy), c.angle);
  }
}

// Angles outside 0 to 359 wrap, so -30 acts as 330 and 390 as 30, and a negative radius flips the
// sign.
TEST_F(ViewTest, ScaledSine) {
  struct Case {
    int angle, r, v;
  };
  const Case cases[] = {
      {90, 1000, 1000}, {270, 1000, -1000}, {0, 1000, 0},      {30, 1000, 500},
      {150, 1000, 500}, {210, 1000, -500},  {330, 1000, -500}, {-30, 1000, -500},
      {390, 1000, 500}, {30, -1000, -500},  {270, -50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.angle << "," << c.r);
    EXPECT_EQ(sin(g, static_cast<std::int16_t>(c.angle), c.r), c.v);
  }
  // A negative radius must equal a half turn. From a = 187 on, a + 180 passes 360, so the wrap is
  // covered here too.
  for (int a = 0; a < 360; a += 17)
    EXPECT_EQ(sin(g, static_cast<std::int16_t>(a), -77),
              sin(g, static_cast<std::int16_t>(a + 180), 77));
}

TEST_F(ViewTest, InterpolationStepsAndStopsAtTheTarget) {
  std::int16_t x = 0, y = 0;
  interpolateLine(g, x, y, 100, 0, 50);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 0);
  // From 50 a step of 70 would reach 120, past the target.
  interpolateLine(g, x, y, 100, 0, 70);
  EXPECT_EQ(x, 100) << "clamped at the target";
  x = 0, y = 0;
  // The distance is 500, so a step of 50 covers a tenth of it: 30 and 40.
  interpolateLine(g, x, y, 300, 400, 50);  // halved vector, same direction
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  interpolateLine(g, x, y, 300, 400, 0);
  EXPECT_EQ(x, 30) << "no step below 1";
}

TEST_F(ViewTest, ZoomLevelsAndScales) {
  // The two limits belong together, as level 2 is scale 20.
  s.MaxZoomCount = 2;
  s.MaxMapScale = 20;
  EXPECT_EQ(zoomLevelOfScale(s, 10), 0);
  EXPECT_EQ(zoomLevelOfScale(s, 15), 1);
  EXPECT_EQ(zoomLevelOfScale(s, 30), 2) << "capped by MaxZoomCount";
  EXPECT_EQ(scaleOfZoomLevel(s, 1), 15);
  EXPECT_EQ(scaleOfZoomLevel(s, 3), 20) << "capped by MaxMapScale";
}

TEST_F(ViewTest, OriginForACentre) {
  // Exactly twice the 506 x 400 window, so at scale 20 the view fits the whole map and 0 is the
  // only possible origin. At scale 10 the origin for centre 1000 would be 747 and is held at 1012
  // - 506 = 506.
  s.MapMaxX = 1012;
  s.MapMaxY = 800;
  struct Case {
    int scale, cx, cy, x, y;
  };
  const Case cases[] = {
      {10, 500, 400, 247, 200}, {10, 10, 10, 0, 0},         {10, 1000, 790, 506, 400},
      {20, 500, 400, 0, 0},     {30, 500, 400, -506, -400},  // the window is larger than the map
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scale << ": " << c.cx << "," << c.cy);
    s.CurMapScale = static_cast<std::int16_t>(c.scale);
    const auto [x, y] =
        clampMapOrigin(g, static_cast<std::int16_t>(c.cx), static_cast<std::int16_t>(c.cy));
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST_F(ViewTest, CentringMovesTheParallaxByTheMove) {
  s.MapMaxX = 1012;
  s.MapMaxY = 800;
  s.CurMapScale = 10;
  mainScreenState& ms = *g.ms;
  // Close to the 640 wrap, so that the move of 247 carries this layer past it: 630 + 988 = 1618,
  // which leaves 338.
  ms.nearX = 630;
  centerMap(g, 500, 400);
  EXPECT_EQ(s.CurMapX, 247);
  EXPECT_EQ(s.CurMapY, 200);
  EXPECT_TRUE(ms.drawToBack);
  EXPECT_EQ(ms.farX, 247);
  EXPECT_EQ(ms.midX, 494);
  EXPECT_EQ(ms.nearX, (630 + 4 * 247) % 640);
  EXPECT_EQ(ms.farY, 200);
  EXPECT_EQ(ms.nearY, 800 % 480);
  // Moving back advances the layers by the size of the move again.
  getNewParalaxXYs(g, 347, 200, 1);
  // The view's origin is still 247, so 347 is a move of 100; the y passed in equals CurMapY, which
  // leaves the vertical offsets alone.
  EXPECT_EQ(ms.farX, 347);
  EXPECT_EQ(ms.farY, 200) << "no vertical move";
}

}  // namespace
}  // namespace starmantle::game
