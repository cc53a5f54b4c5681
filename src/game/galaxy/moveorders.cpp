#include "game/galaxy/moveorders.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>

#include "base/log.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/colony_star_index.h"
#include "lbx/archive.h"
#include "save/pack.h"

namespace starmantle::game {
namespace {

constexpr int kEventFlux = 9;

// 32-bit products and sums with the classic wrap-around.
std::int32_t wrap(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}
std::int32_t mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

std::uint32_t squaredDistance(int x1, int y1, int x2, int y2) {
  const auto dx = static_cast<std::uint32_t>(x1 - x2);
  const auto dy = static_cast<std::uint32_t>(y1 - y2);
  return dx * dx + dy * dy;
}

// The star record the rules read for index d: the table's for 0..71 (the
// spare record past the last star included), an empty star otherwise.
const save::Star& starOrEmpty(const State& s, int d) {
  static const save::Star empty{};
  return d >= 0 && d < kMaxStars ? s.Stars[static_cast<std::size_t>(d)] : empty;
}

bool moveordersOwnerBit(std::uint8_t mask, int p) {
  return p >= 0 && p < 8 && ((mask >> p) & 1) != 0;
}

int numStars(const State& s) { return std::clamp<int>(s.NumStars, 0, kMaxStars); }
int numPlayers(const State& s) { return std::clamp<int>(s.NumPlayers, 0, kMaxPlayers); }

bool eventRunning(const State& s, int kind) {
  const std::uint8_t status = s.EventData[static_cast<std::size_t>(kind)][1];
  return status == 2 || status == 4 || status == 6;
}

}  // namespace

std::uint32_t bisectSqrt(std::uint32_t v) {
  if (v >= 65535u * 65535u) return 65535;
  // The classic bisection ends on the floor of the root; the double's root
  // is at most one off, so it is put right instead of searched for.
  auto r = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(v)));
  while (std::uint64_t{r} * r > v) --r;
  while (std::uint64_t{r + 1} * (r + 1) <= v) ++r;
  return r;
}

int parsecsBetweenPoints(int x1, int y1, int x2, int y2) {
  const std::uint32_t e = squaredDistance(x1, y1, x2, y2);
  std::uint64_t n = bisectSqrt(e / 900);
  while (900 * n * n < e) ++n;
  return static_cast<int>(n);
}

int parsecsBetweenStars(Game& g, int a, int b) {
  const State& s = *g.state;
  const save::Star& sa = starOrEmpty(s, a);
  const save::Star& sb = starOrEmpty(s, b);
  return parsecsBetweenPoints(sa.X, sa.Y, sb.X, sb.Y);
}

std::uint8_t starByte(const save::Star& star, int n) {
  if (n < 0 || n >= static_cast<int>(save::packedSize<save::Star>())) return 0;
  return save::encodePacked(star)[static_cast<std::size_t>(n)];
}

bool blackHoleBit(const save::Star& star, int j) {
  if (j < 0) return false;
  const std::uint8_t byte = j < kMaxStars ? star.BlackHoleBlocked[static_cast<std::size_t>(j / 8)]
                                          : starByte(star, j / 8 + 31);
  return ((byte >> (j % 8)) & 1) != 0;
}

bool pointWithinDOfSeg(int px, int py, int D, int x1, int y1, int x2, int y2) {
  for (;;) {
    if (D == 0) {
      base::logOnce("Point_Within_D_Of_Seg_: distance 0");
      return false;
    }
    const std::int32_t A = y1 - y2;
    const std::int32_t B = x2 - x1;
    const auto L = static_cast<std::uint32_t>(wrap(std::int64_t{mul(A, A)} + mul(B, B)));
    const std::int32_t c = wrap(std::int64_t{wrap(std::int64_t{mul(px, A)} + mul(py, B))} -
                                wrap(std::int64_t{mul(x2, A)} + mul(y2, B)));
    const std::uint32_t u =
        c < 0 ? 0u - static_cast<std::uint32_t>(c) : static_cast<std::uint32_t>(c);
    const auto m = static_cast<std::uint32_t>(mul(D, D));
    if (0xFFFFFFFFu / m >= L) {
      if (u > 65535 || u * u > m * L) return false;
    } else if (u > 65535) {
      const std::int64_t sq = bisectSqrt(L);
      if (static_cast<std::int64_t>(u) > sq * D) {
        if (static_cast<std::int64_t>(u) > (sq + 1) * D) return false;
        px /= 2, py /= 2, D /= 2, x1 /= 2, y1 /= 2, x2 /= 2, y2 /= 2;
        continue;
      }
    }
    if (c == 0) {
      if (x1 != x2) return px >= std::min(x1, x2) && px <= std::max(x1, x2);
      return py >= std::min(y1, y2) && py <= std::max(y1, y2);
    }
    // A normal just longer than D. The bound only stops a wrapped square
    // from looping; real coordinates end at k = 1 or soon after.
    std::int32_t k = 1;
    const auto mSigned = static_cast<std::int32_t>(m);
    while (k < 65536 &&
           wrap(std::int64_t{mul(mul(k, A), mul(k, A))} + mul(mul(k, B), mul(k, B))) <= mSigned)
      ++k;
    const std::int32_t nx = mul(k, A);
    const std::int32_t ny = mul(k, B);
    const std::int32_t sn = wrap(std::int64_t{mul(B, wrap(std::int64_t{py} + ny - y1))} -
                                 mul(y2 - y1, wrap(std::int64_t{px} + nx - x1)));
    bool minus = false;
    if (sn != 0) {
      const std::int32_t sp = wrap(std::int64_t{mul(B, py - y1)} - mul(px - x1, y2 - y1));
      const std::int32_t e = sn > 0 ? sp : wrap(-std::int64_t{sp});
      minus = e > 0;
    }
    const std::int32_t qx = minus ? wrap(std::int64_t{px} - nx) : wrap(std::int64_t{px} + nx);
    const std::int32_t qy = minus ? wrap(std::int64_t{py} - ny) : wrap(std::int64_t{py} + ny);
    const std::int32_t s1 =
        wrap(std::int64_t{mul(wrap(std::int64_t{y1} - qy), wrap(std::int64_t{px} - qx))} -
             mul(wrap(std::int64_t{x1} - qx), wrap(std::int64_t{py} - qy)));
    if (s1 == 0) return true;
    const std::int32_t s2 =
        wrap(std::int64_t{mul(wrap(std::int64_t{y2} - qy), wrap(std::int64_t{px} - qx))} -
             mul(wrap(std::int64_t{x2} - qx), wrap(std::int64_t{py} - qy)));
    return s1 > 0 ? s2 <= 0 : s2 >= 0;
  }
}

bool blackHoleBlocksPoints(const State& s, int x1, int y1, int x2, int y2) {
  if (x1 == x2 && y1 == y2) return false;
  const auto stars = std::span(s.Stars).first(static_cast<std::size_t>(numStars(s)));
  return std::ranges::any_of(stars, [&](const save::Star& st) {
    return st.SpectralClass == 6 && pointWithinDOfSeg(st.X, st.Y, 45, x1, y1, x2, y2);
  });
}

int listBlackHoles(const State& s, std::array<std::uint8_t, 72>& out) {
  int n = 0;
  for (int i = 0, stars = numStars(s); i < stars; ++i) {
    if (s.Stars[static_cast<std::size_t>(i)].SpectralClass == 6)
      out[static_cast<std::size_t>(n++)] = static_cast<std::uint8_t>(i);
  }
  return n;
}

std::optional<ByteSpan> nebulaBitmap(Game& g, int n) {
  if (n < 0 || n >= kMaxNebulas) return std::nullopt;
  const int picture = g.state->Nebulas[static_cast<std::size_t>(n)].Picture;
  if (picture > 11) {
    logOnce(g, "Point_Is_In_Nebula_N_: nebula type out of range");
    return std::nullopt;
  }
  auto a = archive(g, "STARBG.LBX");
  if (!a) {
    logOnce(g, "Point_Is_In_Nebula_N_: " + a.error().text());
    return std::nullopt;
  }
  auto entry = (*a)->Entry(4 * picture + 9);
  if (!entry || entry->size() < 16) {
    logOnce(g, "Point_Is_In_Nebula_N_: bad STARBG.LBX entry");
    return std::nullopt;
  }
  return *entry;
}

static_assert(nebulaMaps::kNebulas == kMaxNebulas);

bool nebulaMaps::inNebula(int x, int y, int n) {
  if (n < 0 || n >= kMaxNebulas) return false;
  const save::Nebula& nb = g_.state->Nebulas[static_cast<std::size_t>(n)];
  const int dx = (x - nb.X) / 3;
  const int dy = (y - nb.Y) / 3;
  if (dx < 0 || dy < 0) return false;
  const auto k = static_cast<std::size_t>(n);
  if (!fetched_[k]) {
    bitmaps_[k] = nebulaBitmap(g_, n);
    fetched_[k] = true;
  }
  const std::optional<ByteSpan>& bitmap = bitmaps_[k];
  if (!bitmap) return false;
  const int width = static_cast<std::int16_t>(base::loadU16(bitmap->data()));
  const int height = static_cast<std::int16_t>(base::loadU16(bitmap->data() + 2));
  if (dx >= width || dy >= height) return false;
  const std::int64_t at = 16 + dx + std::int64_t{dy} * width;
  return at < static_cast<std::int64_t>(bitmap->size()) &&
         (*bitmap)[static_cast<std::size_t>(at)] > 5;
}

nebulaMaps::box nebulaMaps::reach(int n) {
  box b;
  if (n < 0 || n >= kMaxNebulas) return b;
  const auto k = static_cast<std::size_t>(n);
  if (!fetched_[k]) {
    bitmaps_[k] = nebulaBitmap(g_, n);
    fetched_[k] = true;
  }
  if (!bitmaps_[k]) return b;
  const int width = static_cast<std::int16_t>(base::loadU16(bitmaps_[k]->data()));
  const int height = static_cast<std::int16_t>(base::loadU16(bitmaps_[k]->data() + 2));
  if (width <= 0 || height <= 0) return b;
  // (x - X) / 3 rounds toward zero: two units before the corner still
  // read the first cell.
  const save::Nebula& nb = g_.state->Nebulas[k];
  return {nb.X - 2, nb.Y - 2, nb.X + 3 * width - 1, nb.Y + 3 * height - 1};
}

bool nebulaMaps::inSome(int x, int y) {
  const int n = std::min<int>(g_.state->NumNebulas, kMaxNebulas);
  for (int i = 0; i < n; ++i) {
    if (inNebula(x, y, i)) return true;
  }
  return false;
}

bool pointIsInNebulaN(Game& g, int x, int y, int n) { return nebulaMaps(g).inNebula(x, y, n); }

bool pointIsInSomeNebula(Game& g, int x, int y) { return nebulaMaps(g).inSome(x, y); }

// The nebulas' reaches and the box around them all.
struct nebulaReachBoxes {
  std::array<nebulaMaps::box, kMaxNebulas> each{};
  nebulaMaps::box all;
};

// The kept flights of a Game and the nebulas they were flown past.
struct flightMemo {
  std::array<save::Nebula, kMaxNebulas> nebulas{};
  std::uint8_t numNebulas = 0;
  // A flight: from point, to point, speed and the two stops (never 0, as
  // the speed is at least 1), and its moves; how 0 marks a free place.
  struct flight {
    std::uint64_t ends = 0;
    std::uint32_t how = 0;
    std::int32_t moves = 0;
  };
  // Only flights that a nebula or an interdictor may stop are kept (the
  // others are flown again). Flights of ships under way start anywhere,
  // and most are never asked again: the memo keeps a fixed number of them,
  // in sets of four that share a cache line, the most recently asked first
  // in its set.
  static constexpr int kWays = 4;
  static constexpr int kSetBits = 10;
  struct alignas(64) set {
    std::array<flight, kWays> ways;
  };
  static_assert(sizeof(set) == 64);
  std::array<set, std::size_t{1} << kSetBits> sets{};
  // The nebulas' reaches, worked out at the first flight flown past them.
  std::optional<nebulaReachBoxes> reaches;

  set& setOf(std::uint64_t ends, std::uint32_t how) {
    const std::uint64_t h = (ends ^ (std::uint64_t{how} << 40 | how)) * 0x9E3779B97F4A7C15ull;
    return sets[static_cast<std::size_t>(h >> (64 - kSetBits))];
  }
  void clear() { sets.fill(set{}); }
};

namespace {

// Whether a nebula may stop the flight: a flight whose box (every point
// of it lies between its start and the star) meets none of the nebulas'
// reaches flies as if no nebula could stop it.
[[gnu::always_inline]] inline bool nebulaOnTheWay(const nebulaReachBoxes& reaches, int n, int x0,
                                                  int y0, int x1, int y1) {
  const nebulaMaps::box flight{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1),
                               std::max(y0, y1)};
  if (!reaches.all.meets(flight)) return false;
  return std::any_of(reaches.each.begin(), reaches.each.begin() + std::clamp(n, 0, kMaxNebulas),
                     [&](const nebulaMaps::box& b) { return b.meets(flight); });
}

// The Game's kept flights, emptied when the nebulas are no longer those
// they were flown past.
flightMemo& keptFlights(Game& g) {
  const State& s = *g.state;
  if (!g.flights) g.flights = newRecord<flightMemo>();
  flightMemo& memo = *g.flights;
  // The nebulas are kept and compared as bytes: a change in a record's
  // padding alone only empties the memo once more.
  static_assert(std::is_trivially_copyable_v<decltype(memo.nebulas)>);
  if (memo.numNebulas != s.NumNebulas ||
      std::memcmp(&memo.nebulas, &s.Nebulas, sizeof memo.nebulas) != 0) {
    memo.clear();
    memo.reaches.reset();
    memo.numNebulas = s.NumNebulas;
    std::memcpy(&memo.nebulas, &s.Nebulas, sizeof memo.nebulas);
  }
  return memo;
}

// Worked out once per nebulas: a flight's ask stays a test of the memo.
[[gnu::noinline]] void fillNebulaReaches(Game& g, flightMemo& memo) {
  nebulaMaps maps(g);
  nebulaReachBoxes& r = memo.reaches.emplace();
  for (int n = 0; n < std::min<int>(g.state->NumNebulas, kMaxNebulas); ++n) {
    const nebulaMaps::box b = r.each[static_cast<std::size_t>(n)] = maps.reach(n);
    if (b.x0 > b.x1 || b.y0 > b.y1) continue;
    r.all = r.all.x0 > r.all.x1
                ? b
                : nebulaMaps::box{std::min(r.all.x0, b.x0), std::min(r.all.y0, b.y0),
                                  std::max(r.all.x1, b.x1), std::max(r.all.y1, b.y1)};
  }
}

const nebulaReachBoxes& nebulaReaches(Game& g, flightMemo& memo) {
  if (!memo.reaches) fillNebulaReaches(g, memo);
  return *memo.reaches;
}

// Where `moves` moves of 30 units bring a ship from (x0, y0) toward the
// star: the star itself once it lies within that reach (gq: the squared
// distance), else each coordinate's share of the way rounded up (root: the
// distance's root, rounded up). Tells whether the ship arrived.
bool pointAfter(std::int64_t moves, int x0, int y0, const save::Star& st, std::uint32_t gq,
                std::int64_t root, std::int16_t& x, std::int16_t& y) {
  if (900 * moves * moves >= gq) {
    x = st.X;
    y = st.Y;
    return true;
  }
  const int dX = st.X - x0;
  const int dY = st.Y - y0;
  const std::int64_t ax = (30 * moves * std::abs(dX) + root - 1) / root;
  const std::int64_t ay = (30 * moves * std::abs(dY) + root - 1) / root;
  x = static_cast<std::int16_t>(dX >= 0 ? x0 + ax : x0 - ax);
  y = static_cast<std::int16_t>(dY >= 0 ? y0 + ay : y0 - ay);
  return false;
}

// Within 90 units of a star another empire's interdictor stops a move.
constexpr std::uint32_t kInterdictedSquare = 8100;

// The step at which a move of speed steps (1 and up) that only an
// interdictor may stop ends, its point in (x, y). Between 16-bit points
// less than 2^15 apart on each axis, no step passes the star on either
// axis (30 i <= root while 900 i^2 < gq), so the distance left falls from
// step to step: the move ends on its last step, or on the first within
// reach of the interdictor, found by halving. False for other moves.
bool interdictedMove(int x0, int y0, const save::Star& st, std::uint32_t gq, std::int64_t root,
                     std::int64_t speed, std::int16_t& x, std::int16_t& y) {
  if (speed < 1 || x0 != static_cast<std::int16_t>(x0) || y0 != static_cast<std::int16_t>(y0) ||
      std::abs(st.X - x0) > 0x7FFF || std::abs(st.Y - y0) > 0x7FFF)
    return false;
  const auto near = [&](std::int64_t i) {
    pointAfter(i, x0, y0, st, gq, root, x, y);
    return squaredDistance(x, y, st.X, st.Y) <= kInterdictedSquare;
  };
  if (!near(speed)) return true;
  std::int64_t lo = 1, hi = speed;
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (near(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  near(lo);
  return true;
}

}  // namespace

void movePlayer1TurnToStar(Game& g, int p, int x0, int y0, int star, int speed, std::int16_t& outX,
                           std::int16_t& outY, bool* nebula, bool& interdicted) {
  nebulaMaps maps(g);
  movePlayer1TurnToStar(g, maps, p, x0, y0, star, speed, outX, outY, nebula, interdicted);
}

void movePlayer1TurnToStar(Game& g, nebulaMaps& maps, int p, int x0, int y0, int star, int speed,
                           std::int16_t& outX, std::int16_t& outY, bool* nebula,
                           bool& interdicted) {
  const save::Star& st = starOrEmpty(*g.state, star);
  if (speed == 0) speed = 1;
  interdicted = false;
  const std::uint32_t gq = squaredDistance(st.X, st.Y, x0, y0);
  const std::int64_t s = bisectSqrt(gq);
  std::uint8_t others = st.WarpInterdictor;
  if (p >= 0 && p < 8) others = static_cast<std::uint8_t>(others & ~(1u << p));
  // Every step's point lies between the start and the star: no nebula
  // whose reach misses that box can stop the move.
  const bool nebulas =
      nebula != nullptr && g.state->NumNebulas > 0 &&
      (x0 != static_cast<std::int16_t>(x0) || y0 != static_cast<std::int16_t>(y0) ||
       nebulaOnTheWay(nebulaReaches(g, keptFlights(g)), g.state->NumNebulas, x0, y0, st.X, st.Y));
  if (others != 0 && !nebulas && interdictedMove(x0, y0, st, gq, s, speed, outX, outY)) {
    interdicted = squaredDistance(outX, outY, st.X, st.Y) <= kInterdictedSquare;
    return;
  }
  // With nothing to stop at on the way, only the last step's point counts.
  const bool stops = others != 0 || nebulas;
  for (std::int64_t i = stops || speed < 1 ? 1 : speed; i <= speed; ++i) {
    const bool arrived = pointAfter(i, x0, y0, st, gq, s, outX, outY);
    if (nebulas && maps.inSome(outX, outY)) {
      *nebula = true;
      return;
    }
    if (others != 0 && squaredDistance(outX, outY, st.X, st.Y) <= kInterdictedSquare) {
      interdicted = true;
      return;
    }
    if (arrived) return;
  }
}

namespace {

int flyMoves(Game& g, int p, int x0, int y0, int star, int speed, bool nebulaStops) {
  const save::Star& st = starOrEmpty(*g.state, star);
  nebulaMaps maps(g);
  std::int16_t x = static_cast<std::int16_t>(x0);
  std::int16_t y = static_cast<std::int16_t>(y0);
  int moves = 0;
  do {
    bool nebula = false;
    bool interdicted = false;
    movePlayer1TurnToStar(g, maps, p, x, y, star, speed, x, y, nebulaStops ? &nebula : nullptr,
                          interdicted);
    ++moves;
  } while ((x != st.X || y != st.Y) && moves < kMaxFlightMoves);
  return moves;
}

// The moves of a flight nothing stops, counted from its length alone when
// the length settles it; 0 when the moves must be flown.
//
// With V = 30 * speed, a move that does not arrive starts more than V from
// the star, at R = sqrt(g) with g the squared distance, and takes each axis
// ceil(V * d / s) nearer, d that axis's distance and s = floor(R) >= V. No
// axis passes the star (V * d / s <= d), and the move is at least V long
// (each axis moves at least V * d / R) and less than V + 5/2 long: the two
// roundings up add less than sqrt(2), and V * R / s < V + V / s <= V + 1.
// So after j moves that do not arrive the star lies in (R - j (V + 5/2),
// R - j V]. Let k be the least count with k V >= R. When
// R >= (k - 1)(V + 5/2), the first k - 2 moves leave the star more than
// V + 5/2 away, so none arrives and none lands on it; the (k - 1)th leaves
// it more than 0 and at most V away, and the kth arrives: k moves. Near
// that bound (a few in a hundred flights) the moves are flown.
int countedMoves(int x0, int y0, int x1, int y1, int speed) {
  const std::uint64_t dx = static_cast<std::uint64_t>(std::abs(x1 - x0));
  const std::uint64_t dy = static_cast<std::uint64_t>(std::abs(y1 - y0));
  // Past 15 bits a coordinate's square wraps in the classic arithmetic.
  if (dx > 0x7FFF || dy > 0x7FFF || speed < 1) return 0;
  const std::uint64_t g = dx * dx + dy * dy;
  const std::uint64_t v = 30 * static_cast<std::uint64_t>(speed);
  if (g <= v * v) return 1;
  std::uint64_t r = bisectSqrt(static_cast<std::uint32_t>(g));
  if (r * r < g) ++r;
  const std::uint64_t k = (r + v - 1) / v;
  const std::uint64_t reach = (k - 1) * (2 * v + 5);
  return 4 * g >= reach * reach ? static_cast<int>(k) : 0;
}

// flyMoves where nothing stops a move on the way (no nebula in reach, no
// interdictor of another empire at the star), speed 1 and up: each move
// lands on its last step's point, worked out as movePlayer1TurnToStar does.
int straightMoves(int x0, int y0, int x1, int y1, int speed) {
  if (const int counted = countedMoves(x0, y0, x1, y1, speed); counted > 0) return counted;
  const std::int64_t v = speed;
  auto x = static_cast<std::int16_t>(x0);
  auto y = static_cast<std::int16_t>(y0);
  int moves = 0;
  do {
    ++moves;
    const std::uint32_t gq = squaredDistance(x1, y1, x, y);
    if (900 * v * v >= gq) break;
    const std::int64_t s = bisectSqrt(gq);
    const int dX = x1 - x;
    const int dY = y1 - y;
    const std::int64_t ax = (30 * v * std::abs(dX) + s - 1) / s;
    const std::int64_t ay = (30 * v * std::abs(dY) + s - 1) / s;
    x = static_cast<std::int16_t>(dX >= 0 ? x + ax : x - ax);
    y = static_cast<std::int16_t>(dY >= 0 ? y + ay : y - ay);
  } while ((x != x1 || y != y1) && moves < kMaxFlightMoves);
  return moves;
}

// flyMoves for a flight between 16-bit points at a speed of 1 and up
// that a nebula may stop: a step's point is looked for in the nebulas
// whose reach holds it, as only there can it lie in one.
int flyMovesPastNebulas(Game& g, const nebulaReachBoxes& reaches, int p, int x0, int y0, int star,
                        int speed) {
  const State& s = *g.state;
  const save::Star& st = starOrEmpty(s, star);
  nebulaMaps maps(g);
  const int nebulaCount = std::min<int>(s.NumNebulas, kMaxNebulas);
  const auto inSome = [&](int x, int y) {
    for (int n = 0; n < nebulaCount; ++n) {
      const nebulaMaps::box& b = reaches.each[static_cast<std::size_t>(n)];
      if (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1 && maps.inNebula(x, y, n)) return true;
    }
    return false;
  };
  std::uint8_t others = st.WarpInterdictor;
  if (p >= 0 && p < 8) others = static_cast<std::uint8_t>(others & ~(1u << p));
  std::int16_t x = static_cast<std::int16_t>(x0);
  std::int16_t y = static_cast<std::int16_t>(y0);
  int moves = 0;
  do {
    // One turn's move, as movePlayer1TurnToStar makes it.
    const std::uint32_t gq = squaredDistance(st.X, st.Y, x, y);
    const std::int64_t root = bisectSqrt(gq);
    const bool nebulas =
        s.NumNebulas > 0 && nebulaOnTheWay(reaches, s.NumNebulas, x, y, st.X, st.Y);
    const bool stops = others != 0 || nebulas;
    const int x1 = x, y1 = y;
    if (others == 0 || nebulas || !interdictedMove(x1, y1, st, gq, root, speed, x, y)) {
      for (std::int64_t i = stops ? 1 : speed; i <= speed; ++i) {
        const bool arrived = pointAfter(i, x1, y1, st, gq, root, x, y);
        if (nebulas && inSome(x, y)) break;
        if (others != 0 && squaredDistance(x, y, st.X, st.Y) <= kInterdictedSquare) break;
        if (arrived) break;
      }
    }
    ++moves;
  } while ((x != st.X || y != st.Y) && moves < kMaxFlightMoves);
  return moves;
}

}  // namespace

int flightMoves(Game& g, int p, int x0, int y0, int star, int speed, bool nebulaStops) {
  return flightMoves(g, nullptr, p, x0, y0, star, speed, nebulaStops);
}

int flightMoves(Game& g, flightMemo** kept, int p, int x0, int y0, int star, int speed,
                bool nebulaStops) {
  const State& s = *g.state;
  const save::Star& st = starOrEmpty(s, star);
  if (speed == 0) speed = 1;
  std::uint8_t others = st.WarpInterdictor;
  if (p >= 0 && p < 8) others = static_cast<std::uint8_t>(others & ~(1u << p));
  const bool nebulas = nebulaStops && s.NumNebulas > 0;
  const auto u16 = [](int v) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(v)); };
  if (speed < 0 || speed > 0xFFFF || x0 != static_cast<std::int16_t>(x0) ||
      y0 != static_cast<std::int16_t>(y0))
    return flyMoves(g, p, x0, y0, star, speed, nebulaStops);
  flightMemo& memo = kept != nullptr && *kept != nullptr ? **kept : keptFlights(g);
  if (kept != nullptr) *kept = &memo;
  const bool inNebula =
      nebulas && nebulaOnTheWay(nebulaReaches(g, memo), s.NumNebulas, x0, y0, st.X, st.Y);
  // A flight nothing can stop is flown again rather than looked up: a
  // lookup far in memory costs more than the few moves.
  if (others == 0 && !inNebula) return straightMoves(x0, y0, st.X, st.Y, speed);
  const std::uint64_t ends = u16(x0) | u16(y0) << 16 | u16(st.X) << 32 | u16(st.Y) << 48;
  const std::uint32_t how = static_cast<std::uint32_t>(speed) | (others != 0 ? 1u << 16 : 0u) |
                            (inNebula ? 1u << 17 : 0u);
  auto& ways = memo.setOf(ends, how).ways;
  for (std::size_t w = 0; w < ways.size(); ++w) {
    if (ways[w].ends != ends || ways[w].how != how) continue;
    const flightMemo::flight hit = ways[w];
    std::copy_backward(ways.begin(), ways.begin() + static_cast<std::ptrdiff_t>(w),
                       ways.begin() + static_cast<std::ptrdiff_t>(w) + 1);
    ways[0] = hit;
    return hit.moves;
  }
  const int moves = inNebula
                        ? flyMovesPastNebulas(g, nebulaReaches(g, memo), p, x0, y0, star, speed)
                        : flyMoves(g, p, x0, y0, star, speed, false);
  std::copy_backward(ways.begin(), ways.end() - 1, ways.end());
  ways[0] = {ends, how, moves};
  return moves;
}

bool starInRangeOfPlayerAux1(const State& s, int star, int p, int range) {
  if (p < 0 || p >= 8) return false;
  const save::Star& target = starOrEmpty(s, star);
  const int tx = target.X, ty = target.Y;
  const std::int64_t limit = 900 * std::int64_t{range} * range;
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << p);
  // Most stars hold none of p's colonies: the walk over them tests an
  // owner byte a star.
  const save::Star* const first = s.Stars.data();
  for (const save::Star* from = first + numStars(s); from != first;) {
    --from;
    if ((from->ColonyOwners & bit) == 0) continue;
    if (squaredDistance(from->X, from->Y, tx, ty) <= limit && !blackHoleBit(*from, star))
      return true;
  }
  return false;
}

namespace {

// starInRangeOfPlayerAux2 with the Aux1 test given: aux1(star, empire).
template <class Aux1>
bool inRangeAux2(State& s, int star, int p, int range, Aux1&& aux1) {
  RangeResidue& r = s.rangeResidue;
  r.player = static_cast<std::int16_t>(p);
  const save::Star& target = starOrEmpty(s, star);
  if (moveordersOwnerBit(target.ColonyOwners, p)) return true;
  r.rng = static_cast<std::int16_t>(range);
  r.aux1Ret = 0xFF5C5;
  r.aux1ECX = static_cast<std::uint8_t>(p);
  if (aux1(star, p)) return true;
  const int partner = target.WormholeTo;
  if (partner != -1 && moveordersOwnerBit(starOrEmpty(s, partner).Visited, p)) {
    r.aux1Ret = 0xFF5F2;
    return aux1(partner, p);
  }
  return false;
}

template <class Aux1>
bool inRange(State& s, int star, int p, int range, Aux1&& aux1) {
  if (inRangeAux2(s, star, p, range, aux1)) return true;
  const save::Player& owner = s.player(p);
  for (int i = numPlayers(s) - 1; i >= 0; --i) {
    if (i != p && owner.TreatyStatus[static_cast<std::size_t>(i)] == 2 &&
        inRangeAux2(s, star, i, range, aux1))
      return true;
  }
  return false;
}

}  // namespace

bool starInRangeOfPlayerAux2(State& s, int star, int p, int range, rangeMemo* kept) {
  return inRangeAux2(s, star, p, range, [&](int at, int q) {
    return kept != nullptr ? kept->aux1(s, at, q, range) : starInRangeOfPlayerAux1(s, at, q, range);
  });
}

bool starInRangeOfPlayer(State& s, int star, int p, int range, rangeMemo* kept) {
  return inRange(s, star, p, range, [&](int at, int q) {
    return kept != nullptr ? kept->aux1(s, at, q, range) : starInRangeOfPlayerAux1(s, at, q, range);
  });
}

colonyStarIndex::colonyStarIndex(const State& s) {
  for (int i = numStars(s) - 1; i >= 0; --i) {
    const save::Star& st = s.Stars[static_cast<std::size_t>(i)];
    for (std::size_t p = 0; p < stars_.size(); ++p) {
      if (((st.ColonyOwners >> p) & 1) == 0) continue;
      places_[p][count_[p]] = {st.X, st.Y};
      stars_[p][count_[p]++] = static_cast<std::uint8_t>(i);
    }
  }
}

bool colonyStarIndex::aux1(const State& s, int star, int p, int range) const {
  if (p < 0 || p >= kMaxPlayers) return false;
  const save::Star& target = starOrEmpty(s, star);
  const std::int64_t limit = 900 * std::int64_t{range} * range;
  const auto k = static_cast<std::size_t>(p);
  // Near enough and not cut off by a black hole, tested in the cheaper order.
  for (std::size_t n = 0; n < count_[k]; ++n) {
    const place& from = places_[k][n];
    if (squaredDistance(from.x, from.y, target.X, target.Y) <= limit &&
        !blackHoleBit(s.Stars[stars_[k][n]], star))
      return true;
  }
  return false;
}

bool starInRangeOfPlayer(State& s, int star, int p, int range, const colonyStarIndex& index) {
  return inRange(s, star, p, range, [&](int at, int q) { return index.aux1(s, at, q, range); });
}

bool rangeMemo::inRange(State& s, int star, int p, int range) {
  static_assert(std::tuple_size_v<decltype(answers_)> == kMaxPlayers);
  static_assert(std::tuple_size_v<decltype(answers_)::value_type> == kMaxStars);
  if (p < 0 || p >= kMaxPlayers || star < 0 || star >= kMaxStars)
    return starInRangeOfPlayer(s, star, p, range);
  const auto pk = static_cast<std::size_t>(p);
  const auto sk = static_cast<std::size_t>(star);
  auto& slots = answers_[pk][sk];
  std::uint8_t& known = answered_[pk][sk];
  answer* a = nullptr;
  bool fresh = false;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    if (k >= known || slots[k].range == range) {
      a = &slots[k];
      fresh = k >= known;
      break;
    }
  }
  if (a == nullptr) return starInRangeOfPlayer(s, star, p, range);
  RangeResidue& r = s.rangeResidue;
  if (fresh) {
    // A return address that no test writes tells whether this one reached
    // the fields after the player.
    const RangeResidue before = r;
    r.aux1Ret = 0xFFFFFFFFu;
    a->result = starInRangeOfPlayer(s, star, p, range, this);
    ++known;
    a->range = range;
    a->aux1 = r.aux1Ret != 0xFFFFFFFFu;
    a->player = r.player, a->rng = r.rng, a->aux1Ret = r.aux1Ret, a->aux1ECX = r.aux1ECX;
    r = before;
  }
  r.player = a->player;
  if (a->aux1) r.rng = a->rng, r.aux1Ret = a->aux1Ret, r.aux1ECX = a->aux1ECX;
  return a->result;
}

bool rangeMemo::aux1(const State& s, int star, int p, int range) {
  if (p < 0 || p >= kMaxPlayers || star < 0 || star >= kMaxStars)
    return starInRangeOfPlayerAux1(s, star, p, range);
  if (!colonies_) colonies_.emplace(s);
  const auto pk = static_cast<std::size_t>(p);
  const auto sk = static_cast<std::size_t>(star);
  auto& slots = aux1_[pk][sk];
  std::uint8_t& known = nearKnown_[pk][sk];
  for (std::size_t k = 0; k < slots.size(); ++k) {
    near& x = slots[k];
    if (k < known && x.range == range) return x.result;
    if (k >= known) {
      x.range = range;
      x.result = colonies_->aux1(s, star, p, range);
      ++known;
      return x.result;
    }
  }
  return colonies_->aux1(s, star, p, range);
}

const rangeMemo::starPlaces& rangeMemo::places(const State& s) {
  if (places_) return *places_;
  starPlaces& p = places_.emplace();
  p.stars = numStars(s);
  for (int i = 0; i < p.stars; ++i) {
    const save::Star& st = s.Stars[static_cast<std::size_t>(i)];
    const auto k = static_cast<std::size_t>(i);
    p.x[k] = st.X;
    p.y[k] = st.Y;
  }
  p.nBlackHoles = listBlackHoles(s, p.blackHoles);
  return p;
}

int closestOtherColonyStar(const State& s, int p, int star) {
  const save::Star& target = starOrEmpty(s, star);
  int best = -1;
  std::uint32_t bestDistance = 0xFFFFFFFFu;
  for (int c = std::clamp<int>(s.NumColonies, 0, kMaxColonies) - 1; c >= 0; --c) {
    const save::Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    if (col.Owner != p) continue;
    const int at = s.planet(col.Planet).Star;
    if (at == star || at == best || blackHoleBit(target, at)) continue;
    const save::Star& from = starOrEmpty(s, at);
    const std::uint32_t d = squaredDistance(from.X, from.Y, target.X, target.Y);
    if (d < bestDistance) {
      best = at;
      bestDistance = d;
    }
  }
  return best;
}

int ownedOfficerLevel(const State& s, int leader) {
  const save::Leader& l = s.leader(leader);
  if (l.Experience < 60) return 0;
  if (l.Experience < 150) return 1;
  if (l.Experience < 300) return 2;
  if (l.Experience < 500) return 3;
  if (l.Experience >= 1000 && leader != 66 && l.Owner >= 0 && l.Owner < 8 &&
      s.Players[static_cast<std::size_t>(l.Owner)].Picks[30] != 0)
    return 5;
  return 4;
}

shipMoveCheck::group shipMoveCheck::groupOf(const State& s, std::span<const std::int16_t> ships) {
  group k;
  if (ships.empty() || ships[0] == -1) return k;
  const save::Ship& first = s.ship(ships[0]);
  k.owner = first.Owner;
  k.range = 30000;
  for (const std::int16_t i : ships) {
    if (i == -1) break;
    const save::Ship& sh = s.ship(i);
    int fuel = 255;
    if (sh.Owner < 8) {
      fuel = s.player(sh.Owner).FuelRange;
      if ((sh.Design.Specials[1] & 0x08) != 0) fuel = (3 * fuel + 1) / 2;
    }
    k.range = std::min(k.range, fuel);
    int bonus = 0;
    if (sh.Officer != -1 && s.leader(sh.Officer).ETA == 0) {
      const save::Leader& l = s.leader(sh.Officer);
      if ((l.SpecialSkills & 0x200) != 0) {
        bonus = ownedOfficerLevel(s, sh.Officer) / 3 + 1;
      } else if ((l.SpecialSkills & 0x100) != 0) {
        bonus = ownedOfficerLevel(s, sh.Officer) / 4 + 1;
      }
    }
    k.navigator = std::max(k.navigator, bonus);
  }
  k.x = first.X;
  k.y = first.Y;
  return k;
}

shipMoveCheck::shipMoveCheck(Game& g, std::span<const std::int16_t> ships, rangeMemo* kept)
    : g_(g), kept_(kept) {
  if (ships.empty() || ships[0] == -1) return;
  const group k = groupOf(*g.state, ships);
  some_ = true;
  o_ = k.owner;
  F_ = o_ < 8 ? g.state->player(o_).FTLSpeed : 1;
  range_ = k.range;
  N_ = k.navigator;
  x0_ = k.x;
  y0_ = k.y;
  place(kept, g.state->ship(ships[0]).Location);
}

shipMoveCheck::shipMoveCheck(Game& g, const group& k, rangeMemo* kept)
    : g_(g),
      kept_(kept),
      some_(true),
      o_(k.owner),
      F_(o_ < 8 ? g.state->player(o_).FTLSpeed : 1),
      range_(k.range),
      N_(k.navigator),
      x0_(k.x),
      y0_(k.y) {
  place(kept);
}

namespace {

// A star's place as one word, X then Y (the two fields are read at once).
static_assert(offsetof(save::Star, Y) == offsetof(save::Star, X) + sizeof(std::int16_t));
std::uint32_t starPlaceWord(const save::Star& st) {
  std::uint32_t w;
  std::memcpy(&w, &st.X, sizeof w);
  return w;
}
std::uint32_t placeWord(int x, int y) {
  const std::array<std::int16_t, 2> at{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  std::uint32_t w;
  std::memcpy(&w, at.data(), sizeof w);
  return w;
}

}  // namespace

void shipMoveCheck::place(rangeMemo* kept, int hint) {
  const State& s = *g_.state;
  if (kept != nullptr) {
    const rangeMemo::starPlaces& at = kept->places(s);
    for (int i = 0; i < at.stars; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (at.x[k] == x0_ && at.y[k] == y0_) {
        j_ = i;
        return;
      }
    }
    nBlackHoles_ = at.nBlackHoles;
    blackHoles_ = at.blackHoles;
    return;
  }
  // The first star at the starting point: a ship's own star is tried
  // first, and then only the stars before it.
  const int stars = numStars(s);
  const bool exact = x0_ == static_cast<std::int16_t>(x0_) && y0_ == static_cast<std::int16_t>(y0_);
  const std::uint32_t here = placeWord(x0_, y0_);
  if (exact && hint >= 0 && hint < stars &&
      starPlaceWord(s.Stars[static_cast<std::size_t>(hint)]) == here) {
    j_ = hint;
    // Stars rarely share a point: four are passed over on one test.
    const auto at = [&](int i) {
      return starPlaceWord(s.Stars[static_cast<std::size_t>(i)]) == here ? 1u : 0u;
    };
    int i = 0;
    for (; i + 4 <= hint; i += 4) {
      if ((at(i) | at(i + 1) | at(i + 2) | at(i + 3)) != 0) break;
    }
    for (; i < hint; ++i) {
      if (at(i) != 0) {
        j_ = i;
        break;
      }
    }
    return;
  }
  // Away from a star the path is tested against each black hole in turn:
  // they are listed, lowest first, on the way.
  int n = 0;
  for (int i = 0; i < stars; ++i) {
    const save::Star& st = s.Stars[static_cast<std::size_t>(i)];
    if (exact && starPlaceWord(st) == here) {
      j_ = i;
      return;
    }
    if (st.SpectralClass == 6)
      blackHoles_[static_cast<std::size_t>(n++)] = static_cast<std::uint8_t>(i);
  }
  nBlackHoles_ = n;
}

bool shipMoveCheck::blackHoleOnPath(int x, int y) const {
  if (x0_ == x && y0_ == y) return false;
  const State& s = *g_.state;
  constexpr int kReach = 45;
  // On a path short enough that the nearness test takes neither of its
  // long-path turns, between points whose products cannot wrap, the test
  // holds only for a point within kReach of the path itself, so within
  // kReach of the path's box: black holes farther out are not tested.
  const auto mapSized = [](int v) { return v >= -8192 && v < 8192; };
  const std::int64_t dx = x - x0_, dy = y - y0_;
  const bool boxed = dx * dx + dy * dy <= 0xFFFFFFFFu / (kReach * kReach) && mapSized(x0_) &&
                     mapSized(y0_) && mapSized(x) && mapSized(y);
  const int left = std::min(x0_, x) - kReach, right = std::max(x0_, x) + kReach;
  const int top = std::min(y0_, y) - kReach, bottom = std::max(y0_, y) + kReach;
  for (int k = 0; k < nBlackHoles_; ++k) {
    const save::Star& st = s.Stars[blackHoles_[static_cast<std::size_t>(k)]];
    if (boxed && mapSized(st.X) && mapSized(st.Y) &&
        (st.X < left || st.X > right || st.Y < top || st.Y > bottom))
      continue;
    if (pointWithinDOfSeg(st.X, st.Y, kReach, x0_, y0_, x, y)) return true;
  }
  return false;
}

[[gnu::always_inline]] inline std::optional<shipMoveInfo> shipMoveCheck::early(int d) const {
  const State& s = *g_.state;
  shipMoveInfo info;
  if (d != s.NumStars && o_ < 8 && s.player(o_).Picks[29] == 0 && eventRunning(s, kEventFlux)) {
    info.flux = 1;
    return info;
  }
  if (d == s.NumStars && j_ != -1 && moveordersOwnerBit(starOrEmpty(s, j_).DimensionalPortal, o_)) {
    info.turns = 1;
    info.canMove = 1;
    info.speed = -1;
    return info;
  }
  return std::nullopt;
}

bool shipMoveCheck::inRange(int d) {
  State& s = *g_.state;
  return kept_ != nullptr ? kept_->inRange(s, d, o_, range_)
                          : starInRangeOfPlayer(s, d, o_, range_);
}

// Made once for each of its two uses, so that the turns alone are worked
// out without the rest of the answer.
[[gnu::always_inline]] inline shipMoveInfo shipMoveCheck::check(int d, bool whole) {
  State& s = *g_.state;
  shipMoveInfo info;
  if (!some_) return info;
  const save::Star& S = starOrEmpty(s, d);
  const int o = o_;
  const int N = N_;
  const int j = j_;
  const bool empire = o >= 0 && o < 8;

  if (const auto ended = early(d)) return *ended;

  const bool there = x0_ == S.X && y0_ == S.Y;

  if (empire) {
    if (!inRange(d)) {
      info.outOfRange = 1;
      const int c = whole ? closestOtherColonyStar(s, o, d) : -1;
      if (c >= 0) info.parsecsShort = static_cast<std::uint8_t>(parsecsBetweenStars(g_, c, d));
    }
    if (j >= 0) {
      const save::Star& start = starOrEmpty(s, j);
      info.wormhole = d == start.WormholeTo ? 1 : 0;
      info.stargate =
          moveordersOwnerBit(start.Stargate, o) && moveordersOwnerBit(S.Stargate, o) ? 1 : 0;
      info.jumpgate =
          moveordersOwnerBit(start.Jumpgate, o) && moveordersOwnerBit(S.Jumpgate, o) ? 1 : 0;
      info.blocked =
          blackHoleBit(start, d) && N == 0 && !info.wormhole && !info.stargate && !info.jumpgate
              ? 1
              : 0;
    } else if (whole || !info.outOfRange) {
      info.blocked = blackHoleOnPath(S.X, S.Y) ? 1 : 0;
    }
  }

  const bool cannot = (info.blocked && !info.jumpgate && !info.stargate && N == 0) ||
                      info.outOfRange || (F_ == 0 && !there);
  int speed = 0;
  if (info.stargate || info.wormhole) {
    info.turns = d == j ? 0 : 1;
    speed = -1;
  } else if (F_ > 0) {
    speed = F_ + N + (info.jumpgate ? 3 : 0);
    // Every move advances at least one step, so a flight ends; the bound
    // keeps a damaged save from spinning on absurd coordinates.
    const int turns =
        there || (cannot && !whole) ? 0 : flightMoves(g_, &flights_, o, x0_, y0_, d, speed, N == 0);
    info.turns = static_cast<std::int8_t>(turns);
  } else {
    info.noFTL = 1;
    speed = -1;
  }
  info.navigator = N > 0 ? 1 : 0;

  if (cannot) {
    info.turns = -1;
    info.canMove = 0;
    info.speed = 0;
    return info;
  }
  info.canMove = 1;
  info.speed = static_cast<std::int8_t>(info.stargate || info.wormhole ? -1 : speed);
  return info;
}

shipMoveInfo shipMoveCheck::to(int d) { return check(d, true); }

int shipMoveCheck::turnsTo(int d) { return check(d, false).turns; }

shipMoveInfo shipsTryToMoveTo(Game& g, std::span<const std::int16_t> ships, int d) {
  return shipMoveCheck(g, ships).to(d);
}

void makeShipsMoveTo(Game& g, std::span<const std::int16_t> ships, int d,
                     const shipMoveInfo& info) {
  State& s = *g.state;
  if (ships.empty() || ships[0] == -1) return;
  int code = d;
  int status = 0;
  if (info.turns != 0) {
    const int loc = s.ship(ships[0]).Location;
    if (loc >= 72 && loc <= 999) {
      code = d + 500;
      status = 1;
    } else {
      code = d + 1000;
      status = 2;
    }
  }
  bool settlers = false;
  for (const std::int16_t i : ships) {
    if (i == -1) break;
    save::Ship* sh = s.shipAt(i);
    if (sh == nullptr) continue;
    sh->Location = static_cast<std::int16_t>(code);
    sh->ETA = static_cast<std::uint8_t>(info.turns);
    sh->Navigator = info.navigator;
    sh->Speed = info.speed;
    if (sh->Status != 5) sh->Status = static_cast<std::uint8_t>(status);
    settlers = settlers || sh->Design.Type == 1 || sh->Design.Type == 4;
  }
  if (!settlers) return;
  for (const std::int16_t i : ships) {
    if (i == -1) break;
    save::Ship* sh = s.shipAt(i);
    if (sh == nullptr || (sh->Design.Type != 1 && sh->Design.Type != 4)) continue;
    sh->Design.Weapons[0].Weapon = -1;
    sh->Design.Weapons[1].Weapon = 0;
  }
}

bool canOrderShip(const State& s, int ship) {
  const save::Ship& sh = s.ship(ship);
  const int o = sh.Owner;
  if (o >= s.NumPlayers) return false;
  if (sh.Status == 0 || sh.Status == 2) return true;
  if (sh.Status != 1 || o < 0) return false;
  const save::Player& p = s.Players[static_cast<std::size_t>(o)];
  if (p.AppStatus[91] == 3) return true;
  if (p.AppStatus[180] != 3 && p.AppStatus[176] != 3) return false;
  for (int i = numStars(s) - 1; i >= 0; --i) {
    const save::Star& st = s.Stars[static_cast<std::size_t>(i)];
    const int far = parsecsBetweenPoints(sh.X, sh.Y, st.X, st.Y);
    if ((far <= 5 && moveordersOwnerBit(st.BaseSubspace, o)) ||
        (far <= 2 && moveordersOwnerBit(st.BaseTachyon, o)))
      return true;
  }
  return false;
}

bool shipCanBeSelected(Game& g, int ship) {
  return canOrderShip(*g.state, ship) && g.state->ship(ship).Owner == g.state->PlayerNum;
}

}  // namespace starmantle::game
