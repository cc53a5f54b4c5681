/*
 * Cuts a list of colours down to n by repeatedly splitting boxes in colour space. The colours stay
 * in place while point, a list of their indices, is reordered, and each cube owns one contiguous
 * stretch of it. Once cutting ends, the midpoint of each cube is written over the same array.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/remap.h"

namespace starmantle::engine {

namespace {

constexpr int64_t kMaxSplitLevel = 30000;

struct Cube {
  int64_t first = 0;  // positions in the point list, inclusive
  int64_t last = 0;
  int64_t level = 0;
  std::array<int, 3> lo{};
  std::array<int, 3> hi{};

  int64_t points() const { return last - first + 1; }
  int extent(int axis) const { return hi[axis] - lo[axis]; }
  int widest() const { return std::max({extent(0), extent(1), extent(2)}); }
};

}  // namespace

Result<void> reducePalette(std::span<uint8_t> colours, int64_t first, int64_t count, int64_t n) {
  if (count > kPoolColors) return fail("Too many colors to reduce from");
  if (n > 256) return fail("Too many colors to reduce to");
  if (count <= 0 || n <= 0) return {};
  // The array must cover both the colours read and the records written, which may reach further
  // than count.
  if (static_cast<int64_t>(colours.size()) < 4 * std::max(count, first + n) || first < 0) {
    return fail("reduce palette: colour list too short");
  }

  // component(p, a): red, green or blue of pooled colour p.
  auto component = [&](int64_t p, int a) { return int{colours[4 * p + 1 + a]}; };
  std::vector<int64_t> point(count);
  for (int64_t i = 0; i < count; ++i) point[i] = i;
  auto shrink = [&](Cube& c) {
    for (int a = 0; a < 3; ++a) {
      c.lo[a] = 255;
      c.hi[a] = 0;
      for (int64_t i = c.first; i <= c.last; ++i) {
        c.lo[a] = std::min(c.lo[a], component(point[i], a));
        c.hi[a] = std::max(c.hi[a], component(point[i], a));
      }
    }
  };

  std::vector<Cube> cubes;
  cubes.push_back(Cube{0, count - 1, 0, {}, {}});
  shrink(cubes[0]);
  std::vector<int64_t> weight(count);

  while (static_cast<int64_t>(cubes.size()) < n) {
    int chosen = -1;
    int widest = 0;
    for (size_t i = 0; i < cubes.size(); ++i) {
      const Cube& c = cubes[i];
      // A cube whose colours are all equal has extent 0 and is never chosen, and on a tie the
      // earlier cube wins.
      if (c.points() > 1 && c.level < kMaxSplitLevel && c.widest() > widest) {
        widest = c.widest();
        chosen = static_cast<int>(i);
      }
    }
    if (chosen < 0) break;

    Cube& c = cubes[chosen];
    int axis = 0;
    // Strict comparisons settle ties in favour of red, then green.
    if (c.extent(1) > c.extent(axis)) axis = 1;
    if (c.extent(2) > c.extent(axis)) axis = 2;

    // A stable exchange sort, as the classic does: ties keep their order.
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (int64_t i = c.first; i < c.last; ++i) {
        if (component(point[i], axis) > component(point[i + 1], axis)) {
          std::swap(point[i], point[i + 1]);
          swapped = true;
        }
      }
    }

    int64_t sum = 0;
    for (int64_t i = c.first; i <= c.last; ++i) {
      int64_t before = i > c.first ? component(point[i], axis) - component(point[i - 1], axis) : 0;
      int64_t after = i < c.last ? component(point[i + 1], axis) - component(point[i], axis) : 0;
      // Each point weighs its larger gap to a neighbour, at least 1. Reds 0, 2, 60, 62 weigh 2,
      // 58, 58, 2, a sum of 120.
      int64_t w = std::max(before, after);
      weight[i] = w == 0 ? 1 : w;
      sum += weight[i];
    }
    int64_t split = c.first;
    // Advances until half the weight is gathered: 2, then 60, so the cut falls between 2 and 60.
    // The limit of last - 1 leaves at least one point for the second cube.
    for (int64_t acc = weight[c.first]; acc < sum / 2 && split < c.last - 1;) {
      ++split;
      acc += weight[split];
    }

    Cube next{split + 1, c.last, c.level + 1, {}, {}};
    c.last = split;
    c.level += 1;
    shrink(c);
    shrink(next);
    // May reallocate the vector and invalidate c, so it follows the last use of c.
    cubes.push_back(next);
  }

  // Writing starts only now because component reads the same array the results overwrite.
  for (int64_t i = 0; i < n; ++i) {
    uint8_t* out = &colours[4 * (first + i)];
    out[0] = 1;
    if (i < static_cast<int64_t>(cubes.size())) {
      const Cube& c = cubes[i];
      for (int a = 0; a < 3; ++a) out[1 + a] = static_cast<uint8_t>((c.lo[a] + c.hi[a]) / 2);
    } else if (i > 0) {
      // Copies the previous record's three colour bytes, which start at out - 3, when there are
      // fewer cubes than n.
      std::copy(out - 3, out, out + 1);
    }
  }
  return {};
}

}  // namespace starmantle::engine
