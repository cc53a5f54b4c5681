// Nebulas before the stars are placed, and black holes after: those that
// touch a nebula become ordinary stars, the others block the straight paths
// that pass near them.
#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "base/bytes.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/services.h"
#include "game/newgame/generation.h"
#include "game/turn/random_helpers.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kNebulaArchive = 0x179845;   // "starbg.lbx"
constexpr std::uint32_t kBlackHoleExtent = 0x8BB4E;  // int16 map units

}  // namespace

// The number drawn is 0..1, 1..2, 1..3 or 2..4 for sizes 0 to 3. Another size gives none and uses
// no draw.
void generateNumberOfNebulas(Game& g, int size) {
  State& s = *g.state;
  s.NumNebulas = 0;
  switch (size) {
    case 0:
      s.NumNebulas = static_cast<std::uint8_t>(genDraw(g, 2) - 1);
      break;
    case 1:
      s.NumNebulas = static_cast<std::uint8_t>(genDraw(g, 2));
      break;
    case 2:
      s.NumNebulas = static_cast<std::uint8_t>(genDraw(g, 3));
      break;
    case 3:
      s.NumNebulas = static_cast<std::uint8_t>(genDraw(g, 3) + 1);
      break;
    default:
      break;
  }
}

// The first two 16-bit words of the entry are taken as width and height. The length check keeps
// the second read, at offset 2, within the entry.
Result<std::pair<std::int16_t, std::int16_t>> nebulaPictureSize(Game& g, int entry) {
  const std::string name = archiveName(g, kNebulaArchive);
  auto a = archive(g, name);
  if (!a) return fail(a.error());
  auto e = (*a)->Entry(entry);
  if (!e) return fail(e.error());
  if (e->size() < 4)
    return failf("new game: {} entry {} holds {} bytes, too short for a picture size", name, entry,
                 e->size());
  return std::pair{static_cast<std::int16_t>(base::loadU16(e->data())),
                   static_cast<std::int16_t>(base::loadU16(e->data() + 2))};
}

// Places the first nebula at random, collects points far enough from it and from each other, then
// draws the final positions from those points. When too few points fit, the required distance
// shrinks and the whole attempt starts again with a new first point.
Result<void> generateNebulas(Game& g) {
  State& s = *g.state;
  std::array<int, 12> W{}, H{};
  // All twelve sizes, from entries 6, 10 and so on to 50, are read before any draw, so a failed
  // read returns with the random sequence not yet advanced here.
  for (int p = 0; p < 12; ++p) {
    auto size = nebulaPictureSize(g, 6 + 4 * p);
    if (!size) return fail(size.error());
    W[static_cast<std::size_t>(p)] = size->first;
    H[static_cast<std::size_t>(p)] = size->second;
  }
  const int n = std::min<int>(s.NumNebulas, kMaxNebulas);
  std::array<std::uint8_t, kMaxNebulas> pic{};
  for (int k = 0; k < n; ++k)
    pic[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(genDraw(g, 12) - 1);
  const int scale = s.CurMapScale;
  // Positions are worked out in unscaled map points, and place() multiplies by scale / 10. At
  // scale 10 the spans are 165 and 130; a scale of 0 gives spans of 0 rather than a division by
  // zero.
  const int spanX = scale ? 1650 / scale : 0, spanY = scale ? 1300 / scale : 0;
  int extra = 20;
  auto place = [&](int k, int x, int y) {
    Nebula& nb = s.Nebulas[static_cast<std::size_t>(k)];
    nb.X = static_cast<std::int16_t>(x * scale / 10);
    nb.Y = static_cast<std::int16_t>(y * scale / 10);
    nb.Picture = pic[static_cast<std::size_t>(k)];
  };
  bool placed = false;
  for (int attempt = 1; attempt <= 100 && !placed; ++attempt) {
    // A picture as wide or tall as the map leaves no range: 1 without a draw.
    const int x0 = genDraw(g, 506 - W[0]);
    const int y0 = genDraw(g, 400 - H[0]);
    place(0, x0, y0);
    // With no nebulas slot 0 is still filled, but NumNebulas stays 0.
    if (n < 2) {
      placed = true;
      break;
    }
    // At scale 10 and the starting extra of 20, a is 205 and b is 170, so minSq is 42025 + 28900 =
    // 70925. Distances are compared squared, which needs no root.
    const std::int32_t a = spanX + 20 + extra, b = spanY + 20 + extra;
    const std::int32_t minSq = a * a + b * b;
    const std::vector<point16> L =
        buildMinPointDistances(g, x0, y0, 10, 10, 506 - spanX, 400 - spanY, minSq, 30000);
    if (static_cast<int>(L.size()) < n) {
      // Too few candidates even against the first point alone, so the distance is relaxed at once.
      // The later check on S relaxes it only on every 20th attempt, because another shuffle may
      // still succeed at the same distance.
      extra -= 10;
      continue;
    }
    // L only guarantees the distance from the first point. S takes the candidates greedily in
    // their shuffled order and keeps one only if it is also far enough from every point already
    // kept.
    std::vector<point16> S{{static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0)}};
    for (const point16& q : L) {
      if (S.size() >= 10000) break;
      bool far = true;
      for (const point16& p : S) {
        const std::int32_t dx = p.x - q.x, dy = p.y - q.y;
        if (!(p == q) && dx * dx + dy * dy < minSq) {
          far = false;
          break;
        }
      }
      if (far) S.push_back(q);
    }
    if (static_cast<int>(S.size()) < n) {
      if (attempt % 20 == 0) extra -= 10;
      continue;
    }
    // All points start equally likely, and a chosen one drops to weight 0 so that no two nebulas
    // share a position. Slot 0 is placed again here, so its first position is just one of the
    // candidates.
    std::vector<std::uint16_t> weights(S.size(), 1);
    for (int k = 0; k < n; ++k) {
      const int u = getWeightedChoiceShort(s.Random, weights);
      if (u < 0) break;
      place(k, S[static_cast<std::size_t>(u)].x, S[static_cast<std::size_t>(u)].y);
      weights[static_cast<std::size_t>(u)] = 0;
    }
    placed = true;
  }
  // After 100 failed attempts only slot 0 counts, holding the position from the last attempt.
  if (!placed) s.NumNebulas = 1;
  return loadNebulaPictures(g, s);
}

// Returns points at least the square root of minSq away from (x, y), with xmax and ymax excluded.
// Columns and rows are shuffled separately and then crossed, so the result runs through one random
// column at a time, and maxCount can cut off the later columns entirely.
std::vector<point16> buildMinPointDistances(Game& g, int x, int y, int xmin, int ymin, int xmax,
                                            int ymax, std::int32_t minSq, std::size_t maxCount) {
  // A -1 marks a coordinate outside the range. It is shuffled with the others and skipped in the
  // loops, so the lists keep their full 640 and 480 entries whatever the range.
  std::vector<std::int16_t> xs(640, -1), ys(480, -1);
  for (int v = std::max(xmin, 0); v < std::min(xmax, 640); ++v)
    xs[static_cast<std::size_t>(v)] = static_cast<std::int16_t>(v);
  for (int v = std::max(ymin, 0); v < std::min(ymax, 480); ++v)
    ys[static_cast<std::size_t>(v)] = static_cast<std::int16_t>(v);
  randomizeList(g, xs);
  randomizeList(g, ys);
  std::vector<point16> out;
  for (std::size_t j = 0; j < xs.size() && out.size() < maxCount; ++j) {
    if (xs[j] < 0) continue;
    for (std::size_t k = 0; k < ys.size() && out.size() < maxCount; ++k) {
      if (ys[k] < 0) continue;
      const std::int32_t dx = x - xs[j], dy = y - ys[k];
      if (dx * dx + dy * dy >= minSq) out.push_back({xs[j], ys[k]});
    }
  }
  return out;
}

// Needs the nebulas in place, and must run before initializeBlackHoleBlocks, which would otherwise
// count a converted star as a hole.
void blackHoleFix(Game& g, int galaxyAge) {
  State& s = *g.state;
  const int m = g.exe->i16(kBlackHoleExtent), h = m / 2;
  for (int i = 0; i < s.NumStars && i < kMaxStars; ++i) {
    Star& st = s.Stars[static_cast<std::size_t>(i)];
    if (st.SpectralClass != 6) continue;
    const int X = st.X, Y = st.Y;
    // The corners and edge midpoints of a square of side m whose first corner is the star's
    // position. One of them inside a nebula is enough.
    const std::array<std::pair<int, int>, 8> points{{{X, Y},
                                                     {X + m, Y},
                                                     {X, Y + m},
                                                     {X + m, Y + m},
                                                     {X + h, Y},
                                                     {X + m, Y + h},
                                                     {X + h, Y + m},
                                                     {X, Y + h}}};
    bool inside = false;
    for (auto [px, py] : points) {
      if (pointIsInSomeNebula(g, px, py)) {
        inside = true;
        break;
      }
    }
    if (!inside) continue;
    int cls = 6;
    for (int drawn = 1; cls > 5; ++drawn) {
      // The classic loop is unbounded; its 202nd draw becomes class 4.
      cls = drawn == 202 ? 4 : generateSpectralClass(g, galaxyAge);
    }
    st.SpectralClass = static_cast<std::uint8_t>(cls);
    planetGeneration(g, i);
    st.Visited = 0;
  }
}

// Marks each pair of ordinary stars whose connecting segment passes within d of a black hole. Each
// star holds one bit per other star, and both sides are set so that either star can be asked.
void initializeBlackHoleBlocks(Game& g, int d) {
  State& s = *g.state;
  const int n = std::min<int>(s.NumStars, kMaxStars);
  std::vector<int> holes;
  for (int i = 0; i < n; ++i)
    if (s.Stars[static_cast<std::size_t>(i)].SpectralClass == 6) holes.push_back(i);
  // Bits are only ever set below, so old ones must be cleared first, in unused star slots too.
  for (Star& st : s.Stars) st.BlackHoleBlocked.fill(0);
  for (int k = 0; k < n; ++k) {
    Star& a = s.Stars[static_cast<std::size_t>(k)];
    if (a.SpectralClass == 6) continue;
    for (int l = 0; l < k; ++l) {
      Star& b = s.Stars[static_cast<std::size_t>(l)];
      if (b.SpectralClass == 6) continue;
      for (int hole : holes) {
        const Star& bh = s.Stars[static_cast<std::size_t>(hole)];
        if (pointWithinDOfSeg(bh.X, bh.Y, d, a.X, a.Y, b.X, b.Y)) {
          // For k = 10 and l = 3, star 10 gets bit 3 of byte 0 and star 3 gets bit 2 of byte 1.
          a.BlackHoleBlocked[static_cast<std::size_t>(l / 8)] |=
              static_cast<std::uint8_t>(1 << (l % 8));
          b.BlackHoleBlocked[static_cast<std::size_t>(k / 8)] |=
              static_cast<std::uint8_t>(1 << (k % 8));
          // One hole blocks the path; further holes would set the same bits.
          break;
        }
      }
    }
  }
}

// Tests only the star's own position, unlike the eight points of blackHoleFix. It must run again
// if stars or nebulas move.
void initializeStarInNebulaInfo(Game& g) {
  State& s = *g.state;
  for (int i = std::min<int>(s.NumStars, kMaxStars) - 1; i >= 0; --i) {
    Star& st = s.Stars[static_cast<std::size_t>(i)];
    st.InNebula = pointIsInSomeNebula(g, st.X, st.Y) ? 1 : 0;
  }
}

}  // namespace starmantle::game
