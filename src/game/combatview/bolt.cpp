// Lightning-bolt lines and the classic fixed-point rotation.
#include "game/combatview/bolt.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/line.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/angle.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kSine = 0x138405;        // sin·65536 per whole degree 0..90
constexpr std::uint32_t kWideStarts = 0x1847F0;  // 16 rows of six (x, y) int16 pairs
// Each table takes 16 * 24 = 384 bytes, so this one ends exactly where kWideStarts begins.
constexpr std::uint32_t kWideEnds = 0x184670;    // the same for the end points
// On a longer line the ramp starts over: pixel 1024 takes entry 0 again.
constexpr int kDrawnEntries = 1024;              // the line walk reads entry i mod 1024

int draw(Game& g, int n) {
  return static_cast<int>(g.state->Random.Random(static_cast<unsigned>(n)));
}

// A segment of a bolt's core: flat (a quarter from the top of the span) or
// running through the span.
void core(Game& g, int x1, int y1, int x2, int y2, int base, int span, int chance, int jitter,
          const boltOptions& o, int coreTop, int coreBase) {
  // With coreTop 12 and coreBase 4, the running core climbs 8 colours from base + 4, while the
  // flat one stays at base + 4 + 6 = base + 10 with a span of 0. For the flat core, boltSegment's
  // final cap equals that colour, so flicker can only lower it.
  int b = base + coreBase, s = coreTop - coreBase;
  if (o.fullCore == 0) {
    b += (coreTop - coreBase) * 3 / 4;
    s = 0;
  }
  boltSegment(g, x1, y1, x2, y2, b, s, chance, jitter, base, base + span - 1, o.stripes, o.phase,
              o.boost);
}

void star(engine::Video& v, int x, int y, int centre, int a, int b) {
  engine::Dot(v, x, y, static_cast<std::uint8_t>(centre));
  for (auto [dx, dy] : {std::pair{0, -1}, {-1, 0}, {1, 0}, {0, 1}})
    engine::Dot(v, x + dx, y + dy, static_cast<std::uint8_t>(a));
  for (auto [dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
    engine::Dot(v, x + dx, y + dy, static_cast<std::uint8_t>(b));
}

}  // namespace

void boltSegment(Game& g, int x1, int y1, int x2, int y2, int base, int span, int chance,
                 int jitter, int low, int high, int stripes, int phase, int boost) {
  const std::uint32_t seed = g.state->Random.Get();
  // The longer axis decides: (0, 0) to (10, 4) gives 11. A single point gives 1, so the divisions
  // by count never meet a zero.
  const int count = std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1;
  // Entries 0..count + 1 are built; a line longer than the buffer keeps to
  // its start, which is all that the walk reads.
  const int last = std::min(count + 1, kBoltBuffer - 1);
  if (count + 1 > last) logOnce(g, "Bolt_Segment_: a line past the bolt buffer is cut short");
  std::array<std::uint8_t, kBoltBuffer> buf{};
  // Gives null outside the built entries, so the loops below may run up to count + 1 even when the
  // line was cut short.
  auto at = [&](int i) -> std::uint8_t* {
    return i >= 0 && i <= last ? &buf[static_cast<std::size_t>(i)] : nullptr;
  };
  auto put = [&](int i, int v) {
    if (auto* p = at(i)) *p = static_cast<std::uint8_t>(v);
  };
  const bool down = y2 >= y1;
  // The ramp is kept in 16.16 fixed point. For span 8 and count 11, step is 47662 and w starts at
  // 2909; w >> 16 is 0 at k = 1, 1 at k = 3 and 7 at k = 11.
  const int step = span * 65536 / count;
  int w = 32000 / count;
  const int r = 2 * jitter + 1;
  int a = 0;
  for (int k = 1; k <= count + 1; ++k) {
    // The offset used here was drawn in the previous round, so the first entry has none. A line
    // going up is filled from the far end, which reverses the ramp.
    put(down ? k : count + 2 - k, base + (w >> 16) + a);
    w += step;
    a = 0;
    if (draw(g, 100) < chance) a = draw(g, r) - jitter;
  }
  put(down ? 0 : count, base);
  put(down ? count : 0, base + span - 1);
  // Every eighth entry is lifted by 3, so a rising phase moves the stripes along: phase 10 marks
  // entries 2, 10, 18. This precedes the clamp, which keeps stripes inside the row.
  if (stripes == 1)
    for (int i = phase % 8; i <= count + 1; i += 8)
      if (auto* p = at(i)) *p = static_cast<std::uint8_t>(*p + 3);
  auto clamp = [&](int lo, int hi) {
    for (int i = 0; i <= last; ++i)
      buf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
          std::clamp<int>(buf[static_cast<std::size_t>(i)], lo, std::max(lo, hi)));
  };
  clamp(low, high);
  // Lifts six entries at the high end of the ramp, by 3 for boost 1, by 1 for 2 or 3, and by
  // nothing above that. Coming after the clamp, it may pass high, up to the cap at base + span.
  if (boost != 0) {
    const int from = down ? count - 6 : 1;
    if (!down || count > 5)
      for (int i = from; i < from + 6; ++i)
        if (auto* p = at(i)) *p = static_cast<std::uint8_t>(*p + 3 / boost);
  }
  for (int i = 0; i <= last; ++i)
    buf[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(std::min<int>(buf[static_cast<std::size_t>(i)], base + span));
  if (g.e) {
    engine::Video& v = g.e->V;
    int i = 0;
    engine::line(v, static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                 static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2),
                 [&](std::int64_t offset) {
                   v.put(offset, buf[static_cast<std::size_t>(i++ % kDrawnEntries)]);
                 });
  }
  // Must follow the last draw. It also means that segments drawn in a row start from the same
  // seed, so with equal chance and jitter they flicker alike.
  g.state->Random.Set(seed);
}

void boltLine(Game& g, int x1, int y1, int x2, int y2, int base, int span, int chance, int jitter,
              const boltOptions& o, int coreTop, int coreBase, int sideTop, int sideBase) {
  // Stars go first so that the side lines and the core are drawn over them. The start gets one
  // only with a flat core.
  if (o.stars == 1 && g.e) {
    const int a = o.boost == 1 ? std::min(span, base + 4) : base + 1;
    const int b = o.boost == 1 ? std::min(span, base + 1) : base;
    star(g.e->V, x2, y2, base + coreTop, a, b);
    if (o.fullCore == 0) star(g.e->V, x1, y1, base + coreTop, a, b);
  }
  if (o.noSides == 0) {
    // Side lines move across the shorter axis: a line from (0, 0) to (3, 10) gets neighbours at x
    // - 1 and x + 1. An exact diagonal shifts in x too.
    const bool shiftX = std::abs(y2 - y1) >= std::abs(x2 - x1);
    const int sideSpan = sideTop - sideBase + (o.boost == 1 ? 3 : 0);
    for (int d : {-1, 1}) {
      const int dx = shiftX ? d : 0, dy = shiftX ? 0 : d;
      boltSegment(g, x1 + dx, y1 + dy, x2 + dx, y2 + dy, base + sideBase, sideSpan, chance,
                  jitter / 2, base, base + span - 1, o.stripes, o.phase, 0);
    }
  }
  core(g, x1, y1, x2, y2, base, span, chance, jitter, o, coreTop, coreBase);
}

void wideBoltLine(Game& g, int x1, int y1, int x2, int y2, int base, int span, int chance,
                  int jitter, const boltOptions& o, int coreTop, int coreBase, int innerTop,
                  int innerBase, int outerTop, int outerBase) {
  // Picks one of 16 direction rows of 22.5 degrees, numbered against the angle. The extra 11 is
  // about half a sector and centres them: angles 0 and 11 give row 0, 12 gives 359 * 2 / 45 = 15,
  // and 90 gives 12.
  const int d = std::clamp((371 - getAngle(g, x2 - x1, y2 - y1)) % 360 * 2 / 45, 0, 15);
  auto offset = [&](std::uint32_t table, int pair) {
    const std::uint32_t at =
        table + 24u * static_cast<unsigned>(d) + 4u * static_cast<unsigned>(pair);
    return std::pair<int, int>{g.exe->i16(at), g.exe->i16(at + 2)};
  };
  auto segment = [&](int pair, int top, int bottom, int boost) {
    // With plainStart the lines all leave from (x1, y1) and spread towards their end offsets.
    auto [sx, sy] = o.plainStart == 1 ? std::pair{0, 0} : offset(kWideStarts, pair);
    auto [ex, ey] = offset(kWideEnds, pair);
    boltSegment(g, x1 + sx, y1 + sy, x2 + ex, y2 + ey, base + bottom, top - bottom, chance,
                jitter / 2, base, base + span - 1, o.stripes, o.phase, boost);
  };
  // Drawn from the outside in, so where lines overlap the inner ones cover the outer and the core
  // covers both.
  for (int pair : {4, 5}) segment(pair, outerTop, outerBase, 0);
  for (int pair : {0, 1, 2, 3}) segment(pair, innerTop, innerBase, o.boost);
  core(g, x1, y1, x2, y2, base, span, chance, jitter, o, coreTop, coreBase);
}

void rotateCoordinates(Game& g, int angle, std::int32_t& x, std::int32_t& y) {
  // The remainder keeps the sign of angle, so -90 stays -90 and becomes 270 below.
  int a = angle % 360;
  if (a < 0) a += 360;
  const std::int32_t x0 = x, y0 = y;
  // Right angles are exact here and never reach the table, whose unsigned 16-bit entries couldn't
  // hold the 65536 of a full sine.
  switch (a) {
    case 0:
      return;
    case 90:
      x = -y0, y = x0;
      return;
    case 180:
      x = -x0, y = -y0;
      return;
    case 270:
      x = y0, y = -x0;
      return;
    default:
      break;
  }
  auto T = [&](int deg) {
    return static_cast<std::int32_t>(g.exe->u16(kSine + 2u * static_cast<unsigned>(deg)));
  };
  std::int32_t sin = 0, cos = 0;
  // Each quadrant is folded back to table angles from 1 to 89: 120 degrees takes sin from T(60)
  // and cos from -T(30).
  if (a < 90)
    sin = T(a), cos = T(90 - a);
  else if (a < 180)
    sin = T(180 - a), cos = -T(a - 90);
  else if (a < 270)
    sin = -T(a - 180), cos = -T(270 - a);
  else
    sin = -T(360 - a), cos = T(a - 270);
  // The classic products wrap in 32 bits.
  auto mul = [](std::int32_t p, std::int32_t q) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p) * static_cast<std::uint32_t>(q));
  };
  auto sub = [](std::int32_t p, std::int32_t q) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p) - static_cast<std::uint32_t>(q));
  };
  auto add = [](std::int32_t p, std::int32_t q) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p) + static_cast<std::uint32_t>(q));
  };
  // Rounds to the nearest whole number, halves away from zero: 98304, which is 1.5, gives 2 and
  // -98304 gives -2. The 64-bit copy keeps the added half and the negation from overflowing.
  auto R = [](std::int32_t v) {
    const std::int64_t w = v;
    return static_cast<std::int32_t>(w >= 0 ? (w + 32768) >> 16 : -((-w + 32768) >> 16));
  };
  // Both lines need the saved x0 and y0, since x is already replaced when y is computed. Turning
  // (100, 0) by 30 degrees gives (87, 50).
  x = R(sub(mul(x0, cos), mul(y0, sin)));
  y = R(add(mul(x0, sin), mul(y0, cos)));
}

}  // namespace starmantle::game
