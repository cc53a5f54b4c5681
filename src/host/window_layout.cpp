/*
 * Stateless arithmetic that sizes the window, places the 4:3 picture in its output and tops up the
 * sound queue. The rectangle layoutFor gives is the dst of both screen mappings: a pointer
 * position goes from window to output to screen pixel, and a warp takes the same path backwards.
 */
#include "host/window_layout.h"

#include <algorithm>
#include <cmath>

namespace starmantle::host {

namespace {
constexpr int kW = 640;
constexpr int kH = 480;
}  // namespace

Size windowSize(int scale, std::optional<Size> usable) {
  int maxW = 1280;
  int maxH = 960;
  if (usable && usable->w > 0 && usable->h > 0) {
    maxW = usable->w * 95 / 100;
    // Room for the title bar and frame, which the usable area still holds.
    maxH = (usable->h * 95 - 3800) / 100;
  }
  if (scale > 0 && kW * scale <= maxW && kH * scale <= maxH) return {kW * scale, kH * scale};
  // The tighter side decides: limits of 1824 by 950 give min(1824, 1266), hence 1266 by 949 with
  // both divisions rounding down.
  int w = std::min(maxW, maxH * 4 / 3);
  if (w < 4) return {1280, 960};  // a display too small to mean anything
  return {w, w * 3 / 4};
}

std::optional<Layout> layoutFor(Size output) {
  if (output.w <= 0 || output.h <= 0) return std::nullopt;
  double a = std::min(double(output.w) / kW, double(output.h) / kH);
  Layout l;
  l.dst = {float((output.w - kW * a) / 2), float((output.h - kH * a) / 2), float(kW * a),
           float(kH * a)};
  // The small allowance keeps a whole scale that rounding left a hair above 2 at k = 2 instead of
  // 3.
  l.k = std::max(1, int(std::ceil(a - 0.000001)));
  return l;
}

Point screenFromOutput(const RectF& dst, PointF out) {
  if (dst.w <= 0 || dst.h <= 0) return {0, 0};
  double x = std::floor(kW * (double(out.x) - dst.x) / dst.w);
  double y = std::floor(kH * (double(out.y) - dst.y) / dst.h);
  // Clamped while still double, so a far-off position cannot overflow the conversion to int.
  return {int(std::clamp(x, 0.0, double(kW - 1))), int(std::clamp(y, 0.0, double(kH - 1)))};
}

std::optional<PointF> outputFromScreen(const RectF& dst, Point p) {
  if (dst.w <= 0) return std::nullopt;
  // Half a pixel in from the edge, so the floor in screenFromOutput leads back to p.
  return PointF{float(dst.w * (p.x + 0.5) / kW + dst.x), float((p.y + 0.5) * dst.h / kH + dst.y)};
}

std::optional<PointF> outputFromWindow(Size window, Size output, PointF w) {
  if (window.w <= 0 || window.h <= 0 || output.w <= 0 || output.h <= 0) return std::nullopt;
  return PointF{float(double(w.x) * output.w / window.w), float(double(w.y) * output.h / window.h)};
}

std::optional<PointF> windowFromOutput(Size window, Size output, PointF o) {
  if (window.w <= 0 || window.h <= 0 || output.w <= 0 || output.h <= 0) return std::nullopt;
  return PointF{float(double(o.x) * window.w / output.w), float(double(o.y) * window.h / output.h)};
}

int speakerFramesWanted(long long queuedBytes) {
  long long q = queuedBytes / 4;
  if (q < 0 || q >= kSpeakerFrames) return 0;
  return int(kSpeakerFrames - q);
}

}  // namespace starmantle::host
