/*
 * Works in whole degrees and table lookups read from the executable image. getAngle folds a vector
 * into one quadrant and sin folds an angle into a quarter wave, so each table covers only that
 * part. interpolateLine joins them: it takes the direction to the target, then adds a scaled
 * cosine to x and a scaled sine to y.
 */
#include "game/galaxy/angle.h"

#include <cstdlib>

#include "game/core/exe_image.h"
#include "game/core/game.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kArcTangent = 0x138385;  // 128 bytes, degrees of atan(i / 128)
constexpr std::uint32_t kSine = 0x138405;        // 90 u16, sin(i degrees) x 65536

int arcTangent(Game& g, unsigned i) { return g.exe->u8(kArcTangent + (i & 127)); }
std::uint32_t sine(Game& g, int i) { return g.exe->u16(kSine + 2 * static_cast<std::uint32_t>(i)); }

}  // namespace

int getAngle(Game& g, int dx, int dy) {
  if (dx == 0) return dy < 0 ? 270 : dy > 0 ? 90 : 0;
  if (dy == 0) return dx < 0 ? 180 : 0;
  // a runs along the quadrant's starting axis and b away from it: (-3, 4) gives a = 4, b = 3, base
  // 90, index 96 (about 37 degrees), so 127.
  unsigned a = 0, b = 0;
  int base = 0;
  if (dx < 0 && dy < 0) {
    a = static_cast<unsigned>(-dx), b = static_cast<unsigned>(-dy), base = 180;
  } else if (dx < 0) {
    a = static_cast<unsigned>(dy), b = static_cast<unsigned>(-dx), base = 90;
  } else if (dy < 0) {
    a = static_cast<unsigned>(-dy), b = static_cast<unsigned>(dx), base = 270;
  } else {
    a = static_cast<unsigned>(dx), b = static_cast<unsigned>(dy);
  }
  int angle = 45;
  // The smaller side is divided by the larger, so the index stays below 128. Equal sides would
  // give 128, which the mask turns into 0, hence the preset 45.
  if (b > a) {
    angle = 90 - arcTangent(g, a * 128 / b);
  } else if (b < a) {
    angle = arcTangent(g, b * 128 / a);
  }
  const int r = base + angle;
  // A nearly flat vector in the last quadrant, such as (200, -1), reaches 270 + 90.
  return r == 360 ? 0 : r;
}

int sin(Game& g, std::int16_t angle, int r) {
  if (r < 0) {
    angle = static_cast<std::int16_t>(angle + 180);
    r = -r;
  }
  int a = angle;
  while (a < 0) a += 360;
  while (a >= 360) a -= 360;
  const auto p = [&](std::uint32_t t) {
    // Adding half of 65536 rounds to nearest: 30 degrees with r = 5 gives 2.5, returned as 3.
    return static_cast<int>((t * static_cast<std::uint32_t>(r) + 32768u) >> 16);
  };
  if (a < 90) return p(sine(g, a));
  // The table ends at 89 degrees, and 65536 would not fit its 16 bits.
  if (a == 90) return r;
  if (a < 180) return p(sine(g, 180 - a));
  if (a < 270) return -p(sine(g, a - 180));
  if (a == 270) return -r;
  return -p(sine(g, 360 - a));
}

void interpolateLine(Game& g, std::int16_t& x, std::int16_t& y, std::int16_t tx, std::int16_t ty,
                     int step) {
  if (step < 1 || (x == tx && y == ty)) return;
  const auto dx = static_cast<std::int16_t>(tx - x), dy = static_cast<std::int16_t>(ty - y);
  const int angle = std::abs(dx) >= 256 || std::abs(dy) >= 256 ? getAngle(g, dx / 2, dy / 2)
                                                               : getAngle(g, dx, dy);
  // The side is noted before the step, because only a change of side shows that the target was
  // passed.
  const bool xBelow = x < tx;
  x = static_cast<std::int16_t>(x + sin(g, static_cast<std::int16_t>(angle + 90), step));
  if ((xBelow && x > tx) || (!xBelow && x < tx)) x = tx;
  const bool yBelow = y < ty;
  y = static_cast<std::int16_t>(y + sin(g, static_cast<std::int16_t>(angle), step));
  if ((yBelow && y > ty) || (!yBelow && y < ty)) y = ty;
}

}  // namespace starmantle::game
