#include "engine/line.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace starmantle::engine {

namespace {

int16_t s16(int64_t v) { return static_cast<int16_t>(v); }

// The run-slice walk: the line is drawn as runs along its major axis, one run
// per step of the minor axis, with the classic split of the first and last
// runs so that the line is symmetric about its middle.
template <class Plot>
void walk(Video& v, int16_t x1, int16_t y1, int16_t x2, int16_t y2, Plot&& plot) {
  if (v.Clipping && !clipLine(v, x1, y1, x2, y2)) return;
  if (y2 < y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  int64_t offset = int64_t{y1} * kPageWidth + x1;
  int64_t dx = int64_t{x2} - x1;
  int64_t step = dx < 0 ? -1 : 1;
  int64_t n = std::abs(dx);
  int64_t m = int64_t{y2} - y1;
  bool mark = v.marking();

  if (n == 0) {
    for (int64_t i = 0; i <= m; ++i, offset += kPageWidth) {
      plot(offset);
      if (mark) v.AddDot(x1, y1 + i);
    }
    return;
  }
  if (m == 0) {
    for (int64_t i = 0; i <= n; ++i, offset += step) plot(offset);
    if (mark) v.AddSquare(std::min(x1, x2), y1, std::max(x1, x2), y1);
    return;
  }
  if (n == m) {
    for (int64_t i = 0; i <= n; ++i, offset += kPageWidth + step) {
      plot(offset);
      if (mark) v.AddDot(x1 + i * step, y1 + i);
    }
    return;
  }

  bool xMajor = n > m;
  int64_t major = std::max(n, m), minor = std::min(n, m);
  int64_t whole = major / minor, rem = major % minor;
  int64_t adjUp = 2 * rem, adjDown = 2 * minor;
  int64_t error = rem - 2 * minor;
  if (whole & 1) error += minor;
  int64_t first = whole / 2 + 1;
  int64_t last = whole / 2 + 1;
  if (rem == 0 && (whole & 1) == 0) --first;

  int64_t col = x1, row = y1;
  auto run = [&](int64_t len) {
    if (xMajor) {
      for (int64_t i = 0; i < len; ++i, offset += step) plot(offset);
      offset += kPageWidth;
      if (mark) {
        // Marked in page order, whichever way the run goes: a span whose
        // start lies right of its end would copy only 4 pixels.
        int64_t past = col + len * step;
        v.AddSquare(std::min(col, past), row, std::max(col, past), row);
      }
      col += len * step;
      row += 1;
    } else {
      for (int64_t i = 0; i < len; ++i, offset += kPageWidth) {
        plot(offset);
        if (mark) v.AddDot(col, row + i);
      }
      offset += step;
      row += len;
      col += step;
    }
  };

  run(first);
  for (int64_t i = 0; i < minor - 1; ++i) {
    int64_t len = whole;
    if (s16(error + adjUp) > 0) {
      ++len;
      error += adjUp - adjDown;
    } else {
      error += adjUp;
    }
    run(len);
  }
  run(last);
}

// Orders two end points by one coordinate and clips them to [lo, hi] on it,
// moving the other coordinate along the line. a is the clipped coordinate.
bool clipAxis(int16_t& a1, int16_t& b1, int16_t& a2, int16_t& b2, int64_t lo, int64_t hi) {
  if (a1 > a2) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  int64_t da = int64_t{a2} - a1, db = int64_t{b2} - b1;
  if (a1 < lo) {
    b1 = s16(b1 + (lo - a1) * db / da);
    a1 = s16(lo);
  }
  if (a2 < a1) return false;
  if (a2 > hi) {
    b2 = s16(b1 + db * (hi - a1) / da);
    a2 = s16(hi);
  }
  return a2 >= a1;
}

// A line that is constant in one coordinate c (between clo and chi) runs
// from o1 to o2 in the other, clamped to [olo, ohi].
bool clipFlat(int16_t c, int64_t clo, int64_t chi, int16_t& o1, int16_t& o2, int64_t olo,
              int64_t ohi) {
  if (c < clo || c > chi) return false;
  if (o1 > o2) std::swap(o1, o2);
  if (o2 < olo || o1 > ohi) return false;
  o1 = s16(std::clamp<int64_t>(o1, olo, ohi));
  o2 = s16(std::clamp<int64_t>(o2, olo, ohi));
  return true;
}

}  // namespace

bool clipLine(const Video& v, int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
  if (x1 == x2) {
    if (!clipFlat(x1, v.WinX1, v.WinX2, y1, y2, v.WinY1, v.WinY2)) return false;
  } else if (!clipAxis(x1, y1, x2, y2, v.WinX1, v.WinX2)) {
    return false;
  }
  if (y1 != y2) return clipAxis(y1, x1, y2, x2, v.WinY1, v.WinY2);
  return clipFlat(y1, v.WinY1, v.WinY2, x1, x2, v.WinX1, v.WinX2);
}

void line(Video& v, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
          const std::function<void(int64_t offset)>& plot) {
  walk(v, x1, y1, x2, y2, plot);
}

void Line(Video& v, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  walk(v, x1, y1, x2, y2, [&](int64_t off) { v.put(off, colour); });
}

void MultiColoredLine(Video& v, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                      const std::array<uint8_t, 8>& colours, int64_t& counter) {
  walk(v, x1, y1, x2, y2, [&](int64_t off) {
    v.put(off, colours[counter & 7]);
    ++counter;
  });
}

void DirectionalMultiColoredLine(Video& v, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                 int64_t phase, const std::array<uint8_t, 8>& colours) {
  // The walk always goes down the page (and rightward along a row), so a
  // line pointing the other way takes its pattern reversed.
  bool forward = y2 > y1 || (y2 == y1 && x2 > x1);
  std::array<uint8_t, 8> pattern = colours;
  int64_t counter;
  if (forward) {
    counter = phase >= 7 ? 0 : 7 - phase;
  } else {
    for (int i = 0; i < 8; ++i) pattern[i] = colours[7 - i];
    counter = phase;
  }
  MultiColoredLine(v, x1, y1, x2, y2, pattern, counter);
}

void PlasmaLine(Video& v, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                std::span<const uint8_t> table, int64_t& counter) {
  walk(v, x1, y1, x2, y2, [&](int64_t off) {
    size_t i = static_cast<size_t>(s16(counter) & 1023);
    if (i < table.size()) v.put(off, table[i]);
    ++counter;
  });
}

void Dot(Video& v, int64_t x, int64_t y, uint8_t colour) {
  if (v.Clipping && (x < v.WinX1 || x > v.WinX2 || y < v.WinY1 || y > v.WinY2)) return;
  if (v.marking()) v.AddDot(x, y);
  v.put(x + y * kPageWidth, colour);
}

void Box(Video& v, int64_t x, int64_t y, int64_t w, int64_t h, int64_t thickness, uint8_t colour) {
  for (int64_t i = 0; i < thickness; ++i) {
    int16_t left = s16(x + i), top = s16(y + i);
    int16_t right = s16(x + w - 1 - i), bottom = s16(y + h - 1 - i);
    Line(v, left, top, right, top, colour);
    Line(v, left, top, left, bottom, colour);
    Line(v, right, top, right, bottom, colour);
    Line(v, left, bottom, right, bottom, colour);
  }
}

}  // namespace starmantle::engine
