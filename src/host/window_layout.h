#pragma once

#include <optional>

namespace starmantle::host {

// The window's geometry rules, kept apart from the window system so that
// they are plain arithmetic and can be checked without a display.

struct Size {
  int w = 0;
  int h = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct PointF {
  float x = 0;
  float y = 0;
};

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle of the window's output in output pixels.
struct RectF {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
};

// The first window size: 640x480 times scale when that fits the usable
// area of the display (less a margin for the title bar), else the largest
// 4:3 size that does. usable is nullopt when the display is unknown.
Size windowSize(int scale, std::optional<Size> usable);

// Where the picture goes in an output of the given size: dst is the largest
// 4:3 rectangle that fits, centred, and k the whole factor of the
// intermediate enlargement (the scale rounded up, at least 1).
struct Layout {
  RectF dst;
  int k = 1;
};
// nullopt for an output without size (a minimised window).
std::optional<Layout> layoutFor(Size output);

// Output position to screen pixel, clamped to the screen; (0, 0) when dst
// has no size.
Point screenFromOutput(const RectF& dst, PointF out);

// The output position of the centre of screen pixel p; nullopt when dst has
// no width.
std::optional<PointF> outputFromScreen(const RectF& dst, Point p);

// Window coordinates to output pixels and back: the two differ on a
// high-density display. nullopt when either size is unknown.
std::optional<PointF> outputFromWindow(Size window, Size output, PointF w);
std::optional<PointF> windowFromOutput(Size window, Size output, PointF o);

// The sound output keeps this many stereo frames (0.1 s) queued.
inline constexpr int kSpeakerFrames = 4410;

// How many frames to mix now, given the bytes still queued (4 a frame).
int speakerFramesWanted(long long queuedBytes);

}  // namespace starmantle::host
