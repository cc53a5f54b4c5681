/*
 * Checks the window geometry and the sound queue's arithmetic on plain numbers, with no window or
 * audio device. The mapping tests take their rectangle from layoutFor, so they also cover how it
 * fits together with the conversions. Sizes of zero or less stand beside ordinary ones.
 */
#include "host/window_layout.h"

#include <gtest/gtest.h>

namespace starmantle::host {
namespace {

TEST(WindowSize, FitsTheUsableArea) {
  struct Case {
    std::optional<Size> usable;
    int scale;
    Size want;
  };
  // 2560 by 1400 leaves 2432 by 1292: scale 2 fits, while scale 3 needs 1440 rows and falls back
  // to a width of min(2432, 1722).
  const Case cases[] = {
      {Size{1920, 1040}, 0, {1266, 949}},  // maxW 1824, maxH 950
      {Size{1920, 1040}, 1, {640, 480}},  {Size{1920, 1040}, 2, {1266, 949}},  // 960 is above 950
      {Size{2560, 1400}, 2, {1280, 960}}, {Size{2560, 1400}, 3, {1722, 1291}},
      {std::nullopt, 0, {1280, 960}},     {std::nullopt, 2, {1280, 960}},
      {Size{0, 1040}, 1, {640, 480}},  // no width: as if unknown
      {Size{20, 20}, 0, {1280, 960}},  // nothing usable
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windowSize(c.scale, c.usable), c.want)
        << (c.usable ? c.usable->w : -1) << "x" << (c.usable ? c.usable->h : -1) << " scale "
        << c.scale;
  }
}

TEST(Layout, LetterboxesAndPicksTheWholeFactor) {
  // The height decides: min(1000/640, 700/480) is about 1.458, which rounds up to k = 2.
  auto l = layoutFor({1000, 700});
  ASSERT_TRUE(l);
  EXPECT_NEAR(l->dst.x, 33.333, 0.001);
  EXPECT_EQ(l->dst.y, 0);
  EXPECT_NEAR(l->dst.w, 933.333, 0.001);
  EXPECT_EQ(l->dst.h, 700);
  EXPECT_EQ(l->k, 2);

  l = layoutFor({1280, 960});
  ASSERT_TRUE(l);
  EXPECT_EQ(l->dst.x, 0);
  EXPECT_EQ(l->dst.y, 0);
  EXPECT_EQ(l->dst.w, 1280);
  EXPECT_EQ(l->k, 2);

  l = layoutFor({300, 1000});  // below 1: still at least 1, bars above and below
  ASSERT_TRUE(l);
  EXPECT_EQ(l->k, 1);
  EXPECT_EQ(l->dst.x, 0);
  // The scale is 300/640, so the picture is 225 high and (1000 - 225) / 2 is left above it.
  EXPECT_NEAR(l->dst.y, 387.5, 0.001);

  EXPECT_FALSE(layoutFor({0, 700}));
  EXPECT_FALSE(layoutFor({1000, -1}));
}

TEST(Layout, MapsBothWays) {
  auto l = layoutFor({1000, 700});
  ASSERT_TRUE(l);
  double a = 700.0 / 480;
  // The middle of pixel (10, 20) worked out independently; y needs no offset because the picture
  // fills the height.
  PointF out{float(1000 - 640 * a) / 2 + float(10.5 * a), float(20.5 * a)};
  EXPECT_EQ(screenFromOutput(l->dst, out), (Point{10, 20}));
  auto back = outputFromScreen(l->dst, {10, 20});
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->x, out.x, 0.001);
  EXPECT_NEAR(back->y, out.y, 0.001);

  // Outside the picture: clamped to the screen's edges.
  EXPECT_EQ(screenFromOutput(l->dst, {5, -3}), (Point{0, 0}));
  // x works out at about column 662 and is held at 639; y falls in row 479 by itself.
  EXPECT_EQ(screenFromOutput(l->dst, {999, 699.9f}), (Point{639, 479}));
  // No picture yet.
  EXPECT_EQ(screenFromOutput({}, {500, 300}), (Point{0, 0}));
  EXPECT_FALSE(outputFromScreen({}, {10, 20}));
}

TEST(Layout, WindowAndOutputDifferOnDenseDisplays) {
  auto o = outputFromWindow({800, 600}, {1600, 1200}, {10.5f, 20});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->x, 21);
  EXPECT_EQ(o->y, 40);
  auto w = windowFromOutput({800, 600}, {1600, 1200}, *o);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->x, 10.5f);
  EXPECT_FALSE(outputFromWindow({0, 0}, {1600, 1200}, {1, 1}));
}

TEST(Speaker, KeepsATenthOfASecondQueued) {
  EXPECT_EQ(speakerFramesWanted(0), 4410);
  // 16003 bytes hold 4000 whole frames, the three odd bytes being dropped, which leaves 410 to
  // mix.
  EXPECT_EQ(speakerFramesWanted(4 * 4000 + 3), 410);
  EXPECT_EQ(speakerFramesWanted(4 * 4410), 0);
  // A queue far over the target asks for nothing, not a negative count.
  EXPECT_EQ(speakerFramesWanted(1 << 30), 0);
}

}  // namespace
}  // namespace starmantle::host
