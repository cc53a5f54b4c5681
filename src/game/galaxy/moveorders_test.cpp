#include "game/galaxy/moveorders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "game/core/game.h"
#include "game/galaxy/rules_fixture_test.h"
#include "testkit/game/busy_galaxy.h"

namespace starmantle::game {
namespace {

TEST(MoveRules, ParsecsRoundUp) {
  struct Case {
    int dx, dy, parsecs;
  };
  const Case cases[] = {
      {0, 0, 0},
      {30, 0, 1},
      {31, 0, 2},
      {0, -60, 2},
      {18, 24, 1},
      // Around the switch of the square root's search range:
      // e div 900 = 65535 and 65536.
      {7679, 121, 256},
      {7680, 0, 256},
      {7680, 1, 257},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
    EXPECT_EQ(parsecsBetweenPoints(100, 100, 100 + c.dx, 100 + c.dy), c.parsecs);
  }
  EXPECT_EQ(bisectSqrt(65535), 255u);
  EXPECT_EQ(bisectSqrt(65536), 256u);
  EXPECT_EQ(bisectSqrt(65535u * 65535u - 1), 65534u);
  EXPECT_EQ(bisectSqrt(0xFFFFFFFFu), 65535u);
}

TEST(MoveRules, PointNearSegment) {
  struct Case {
    const char* name;
    int px, py, D, x1, y1, x2, y2;
    bool within;
  };
  const Case cases[] = {
      {"45 from the middle", 50, 45, 45, 0, 0, 100, 0, true},
      {"46 from the middle", 50, 46, 45, 0, 0, 100, 0, false},
      {"40 beyond the end", 140, 0, 45, 0, 0, 100, 0, false},
      {"on the line inside", 70, 0, 45, 0, 0, 100, 0, true},
      {"on a vertical line outside", 0, 130, 45, 0, 0, 0, 100, false},
      {"diagonal, 42 off", 80, 20, 45, 0, 0, 100, 100, true},
      {"behind the start", -30, 10, 45, 0, 0, 100, 0, false},
      // A long segment: m * L no longer fits in 32 bits. 46.01 from the line
      // lies between s * D and (s + 1) * D, so the inputs are halved and the
      // point counts as within.
      {"halved long segment", 1980, 47, 46, 0, 0, 2000, 1, true},
      {"long segment, well off", 1000, 60, 46, 0, 0, 2000, 1, false},
      {"long segment, close", 1000, 40, 46, 0, 0, 2000, 1, true},
      {"distance 0", 5, 5, 0, 0, 0, 10, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pointWithinDOfSeg(c.px, c.py, c.D, c.x1, c.y1, c.x2, c.y2), c.within);
  }
}

class MoveTest : public RulesTest {};

TEST_F(MoveTest, BlackHolesBlockPathsNearThem) {
  star(0, 500, 545).SpectralClass = 6;
  EXPECT_TRUE(blackHoleBlocksPoints(s, 400, 500, 600, 500));
  EXPECT_FALSE(blackHoleBlocksPoints(s, 400, 499, 600, 499));
  EXPECT_FALSE(blackHoleBlocksPoints(s, 500, 500, 500, 500)) << "a path without length";
  s.Stars[0].SpectralClass = 5;
  EXPECT_FALSE(blackHoleBlocksPoints(s, 400, 500, 600, 500));
}

TEST_F(MoveTest, BlackHoleBitsPastTheTableReadTheNextBytes) {
  save::Star st{};
  st.BlackHoleBlocked[8] = 0x80;  // star 71
  st.Special = 0x02;              // byte 40: "star" 73
  st.WormholeTo = 1;              // byte 41: "star" 80
  EXPECT_TRUE(blackHoleBit(st, 71));
  EXPECT_FALSE(blackHoleBit(st, 70));
  EXPECT_TRUE(blackHoleBit(st, 73));
  EXPECT_FALSE(blackHoleBit(st, 72));
  EXPECT_TRUE(blackHoleBit(st, 80));
  EXPECT_FALSE(blackHoleBit(st, 8 * 200));  // past the record
  EXPECT_EQ(starByte(st, 40), 0x02);
  EXPECT_EQ(starByte(st, 113), 0);
}

TEST_F(MoveTest, Nebulas) {
  s.NumNebulas = 2;
  s.Nebulas[0] = {1000, 1000, 0};  // a 30 x 20 cell ellipse
  s.Nebulas[1] = {0, 0, 12};
  EXPECT_TRUE(pointIsInNebulaN(g, 1045, 1030, 0));
  EXPECT_TRUE(pointIsInSomeNebula(g, 1045, 1030));
  EXPECT_FALSE(pointIsInNebulaN(g, 1001, 1001, 0)) << "a corner cell";
  EXPECT_FALSE(pointIsInNebulaN(g, 995, 1030, 0)) << "left of the origin";
  EXPECT_FALSE(pointIsInNebulaN(g, 1200, 1030, 0)) << "past the width";
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(pointIsInNebulaN(g, 1, 1, 1));
  EXPECT_EQ(count("Point_Is_In_Nebula_N_: nebula type out of range"), 1);
}

TEST_F(MoveTest, OneTurnOfMovement) {
  star(0, 200, 0);
  std::int16_t x = 0, y = 0;
  bool nebula = false, interdicted = false;
  movePlayer1TurnToStar(g, 0, 0, 0, 0, 4, x, y, &nebula, interdicted);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 0);
  // Diagonal: each axis rounded up from the start point.
  star(1, 120, 160);
  movePlayer1TurnToStar(g, 0, 0, 0, 1, 4, x, y, &nebula, interdicted);
  EXPECT_EQ(x, 72);
  EXPECT_EQ(y, 96);
  movePlayer1TurnToStar(g, 0, 0, 0, 1, 0, x, y, &nebula, interdicted);
  EXPECT_EQ(x, 18) << "speed 0 moves one step";
  movePlayer1TurnToStar(g, 0, 100, 140, 1, 9, x, y, &nebula, interdicted);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 160);
  EXPECT_FALSE(nebula || interdicted);
}

TEST_F(MoveTest, NebulaAndInterdictorStops) {
  star(0, 200, 0);
  std::int16_t x = 0, y = 0;
  bool nebula = false, interdicted = false;
  // Another empire's interdictor: the group stops at the first step within
  // 90 units; an own one does not stop it.
  s.Stars[0].WarpInterdictor = 0x02;
  movePlayer1TurnToStar(g, 0, 0, 0, 0, 6, x, y, &nebula, interdicted);
  EXPECT_TRUE(interdicted);
  EXPECT_EQ(x, 120);
  movePlayer1TurnToStar(g, 1, 0, 0, 0, 6, x, y, &nebula, interdicted);
  EXPECT_FALSE(interdicted);
  EXPECT_EQ(x, 180);
  s.Stars[0].WarpInterdictor = 0;
  // A nebula across the path: stopped on its first point, unless the
  // caller does not ask (a navigator).
  s.NumNebulas = 1;
  s.Nebulas[0] = {45, -30, 0};
  movePlayer1TurnToStar(g, 0, 0, 0, 0, 6, x, y, &nebula, interdicted);
  EXPECT_TRUE(nebula);
  EXPECT_EQ(x, 60);
  movePlayer1TurnToStar(g, 0, 0, 0, 0, 6, x, y, nullptr, interdicted);
  EXPECT_EQ(x, 180);
}

// A move stops on the first of its steps that lies in a nebula: the steps
// are the points a move of 1, 2, ... parsecs per turn reaches. Moves from
// anywhere, and moves along each edge of a nebula's shape (3 units a cell,
// the cells at the shape's sides filled), with the nebulas in two places.
TEST_F(MoveTest, MovesStopOnTheFirstStepInANebula) {
  int stopped = 0;
  const auto check = [&](int x0, int y0, int speed) {
    std::int16_t wantX = 0, wantY = 0;
    bool wantNebula = false, interdicted = false;
    for (int step = 1; step <= speed && !wantNebula; ++step) {
      movePlayer1TurnToStar(g, 0, x0, y0, 0, step, wantX, wantY, nullptr, interdicted);
      wantNebula = pointIsInSomeNebula(g, wantX, wantY);
      if (wantX == s.Stars[0].X && wantY == s.Stars[0].Y) break;
    }
    std::int16_t x = 0, y = 0;
    bool nebula = false;
    movePlayer1TurnToStar(g, 0, x0, y0, 0, speed, x, y, &nebula, interdicted);
    ASSERT_EQ(std::tuple(x, y, nebula), std::tuple(wantX, wantY, wantNebula))
        << x0 << "," << y0 << " to " << s.Stars[0].X << "," << s.Stars[0].Y << " at " << speed;
    stopped += nebula ? 1 : 0;
  };
  std::mt19937 pick(7);
  s.NumNebulas = 2;
  for (const int shift : {0, 170}) {
    s.Nebulas[0] = {static_cast<std::int16_t>(300 + shift), 200, 0};
    s.Nebulas[1] = {40, static_cast<std::int16_t>(500 - shift), 3};
    for (int k = 0; k < 3000; ++k) {
      const int x0 = static_cast<int>(pick() % 900), y0 = static_cast<int>(pick() % 800);
      star(0, static_cast<int>(pick() % 900), static_cast<int>(pick() % 800));
      ASSERT_NO_FATAL_FAILURE(check(x0, y0, 1 + static_cast<int>(pick() % 9)));
    }
    // Shape 0 is 30 x 20 cells (90 x 60 units), shape 3 42 x 29.
    for (int n = 0; n < 2; ++n) {
      const save::Nebula& nb = s.Nebulas[static_cast<std::size_t>(n)];
      const int w = 3 * (n == 0 ? 30 : 42), h = 3 * (n == 0 ? 20 : 29);
      for (int d = -5; d <= 6; ++d) {
        for (const int at : {d, w - 1 - d}) {
          star(0, nb.X + at, nb.Y + h + 30);
          ASSERT_NO_FATAL_FAILURE(check(nb.X + at, nb.Y - 40, 2));
          star(0, nb.X + w + 30, nb.Y + at * h / w);
          ASSERT_NO_FATAL_FAILURE(check(nb.X - 40, nb.Y + at * h / w, 2));
        }
      }
    }
  }
  EXPECT_GT(stopped, 200);
}

// Another empire's interdictor stops a move on the first of its steps
// within 90 units of the star (or on the star): the steps are the points a
// move of 1, 2, ... parsecs per turn reaches, seen here by the empire that
// owns the interdictor. Moves from near and far, ending short of it, at its
// edge and inside it, and between points too far apart for the distance to
// fall step by step.
TEST_F(MoveTest, InterdictedMovesStopOnTheFirstStepWithinReach) {
  int stopped = 0;
  const auto check = [&](int x0, int y0, int speed) {
    const save::Star& st = s.Stars[0];
    std::int16_t wantX = 0, wantY = 0;
    bool wantStop = false, interdicted = false;
    for (int step = 1; step <= speed && !wantStop; ++step) {
      movePlayer1TurnToStar(g, 1, x0, y0, 0, step, wantX, wantY, nullptr, interdicted);
      // In 32 bits, as the rule squares them.
      const auto dx = static_cast<std::uint32_t>(wantX - st.X);
      const auto dy = static_cast<std::uint32_t>(wantY - st.Y);
      wantStop = dx * dx + dy * dy <= 8100;
    }
    std::int16_t x = 0, y = 0;
    movePlayer1TurnToStar(g, 0, x0, y0, 0, speed, x, y, nullptr, interdicted);
    ASSERT_EQ(std::tuple(x, y, interdicted), std::tuple(wantX, wantY, wantStop))
        << x0 << "," << y0 << " to " << st.X << "," << st.Y << " at " << speed;
    stopped += interdicted ? 1 : 0;
  };
  std::mt19937 pick(13);
  const auto anywhere = [&] { return static_cast<int>(static_cast<std::int16_t>(pick())); };
  for (int k = 0; k < 20000; ++k) {
    const bool far = k % 8 == 0;
    const int x0 = far ? anywhere() : static_cast<int>(pick() % 900);
    const int y0 = far ? anywhere() : static_cast<int>(pick() % 800);
    star(0, static_cast<int>(pick() % 900), static_cast<int>(pick() % 800)).WarpInterdictor = 0x02;
    ASSERT_NO_FATAL_FAILURE(check(x0, y0, 1 + static_cast<int>(pick() % 12)));
  }
  star(0, 400, 300).WarpInterdictor = 0x02;
  for (int dx = -200; dx <= 200; dx += 3) {
    for (int dy = -200; dy <= 200; dy += 7) ASSERT_NO_FATAL_FAILURE(check(400 + dx, 300 + dy, 4));
  }
  EXPECT_GT(stopped, 5000);
}

// The kept flights answer as flying turn by turn does, and a moved nebula
// or a guard at the target is not answered from an earlier flight.
TEST_F(MoveTest, KeptFlightsFollowNebulasAndGuards) {
  star(0, 600, 0);
  const auto flown = [&](int p, bool stops) {
    std::int16_t x = 0, y = 0;
    int moves = 0;
    do {
      bool nebula = false, interdicted = false;
      movePlayer1TurnToStar(g, p, x, y, 0, 6, x, y, stops ? &nebula : nullptr, interdicted);
      ++moves;
    } while (x != 600 || y != 0);
    return moves;
  };
  EXPECT_EQ(flightMoves(g, 0, 0, 0, 0, 6, true), 4);
  s.NumNebulas = 1;
  s.Nebulas[0] = {45, -30, 0};
  const int slowed = flown(0, true);
  EXPECT_GT(slowed, 4);
  EXPECT_EQ(flightMoves(g, 0, 0, 0, 0, 6, true), slowed);
  EXPECT_EQ(flightMoves(g, 0, 0, 0, 0, 6, false), 4) << "a navigator flies through";
  s.Nebulas[0].X = 2000;
  EXPECT_EQ(flightMoves(g, 0, 0, 0, 0, 6, true), 4) << "the nebula moved away";
  s.Stars[0].WarpInterdictor = 0x01;
  EXPECT_EQ(flightMoves(g, 0, 0, 0, 0, 6, true), 4) << "an own interdictor";
  const int guarded = flown(1, true);
  EXPECT_GT(guarded, 4);
  EXPECT_EQ(flightMoves(g, 1, 0, 0, 0, 6, true), guarded);
}

// Flights that pass near a nebula, cross its corner or end inside it are
// stopped as flying turn by turn stops them, with and without another
// empire's interdictor at the star; flights clear of every nebula take the
// quick way.
TEST_F(MoveTest, KeptFlightsPastNebulaCornersAnswerAsTurnByTurn) {
  s.NumNebulas = 2;
  s.Nebulas[0] = {300, 200, 0};
  s.Nebulas[1] = {40, 500, 3};
  std::mt19937 pick(5);
  for (int k = 0; k < 2000; ++k) {
    const int x0 = static_cast<int>(pick() % 900), y0 = static_cast<int>(pick() % 800);
    star(0, static_cast<int>(pick() % 900), static_cast<int>(pick() % 800)).WarpInterdictor =
        k % 3 == 0 ? 0x02 : 0;
    const int speed = 1 + static_cast<int>(pick() % 8);
    std::int16_t x = static_cast<std::int16_t>(x0), y = static_cast<std::int16_t>(y0);
    int want = 0;
    do {
      bool nebula = false, interdicted = false;
      movePlayer1TurnToStar(g, 0, x, y, 0, speed, x, y, &nebula, interdicted);
      ++want;
    } while (x != s.Stars[0].X || y != s.Stars[0].Y);
    ASSERT_EQ(flightMoves(g, 0, x0, y0, 0, speed, true), want) << k;
  }
}

// Far more flights than are kept, asked twice over from points all over
// the map to a guarded and an open star: every answer, kept or flown
// again, is the turn by turn count.
TEST_F(MoveTest, KeptFlightsStayRightWhenManyAreAsked) {
  star(0, 600, 300);
  star(1, 100, 700).WarpInterdictor = 0x02;
  struct asked {
    int p, x0, y0, star, speed, moves;
  };
  std::vector<asked> all;
  std::mt19937 pick(11);
  // Each point is asked at many speeds and guards.
  std::vector<std::pair<int, int>> points;
  for (int k = 0; k < 1000; ++k)
    points.emplace_back(static_cast<int>(pick() % 1000), static_cast<int>(pick() % 800));
  for (int k = 0; k < 40000; ++k) {
    const int p = static_cast<int>(pick() % 2), at = static_cast<int>(pick() % 2);
    const auto [x0, y0] = points[pick() % points.size()];
    const int speed = 1 + static_cast<int>(pick() % 9);
    all.push_back({p, x0, y0, at, speed, flightMoves(g, p, x0, y0, at, speed, true)});
  }
  for (std::size_t k = 0; k < all.size(); k += 3) {
    const asked& a = all[k];
    std::int16_t x = static_cast<std::int16_t>(a.x0), y = static_cast<std::int16_t>(a.y0);
    int want = 0;
    do {
      bool nebula = false, interdicted = false;
      movePlayer1TurnToStar(g, a.p, x, y, a.star, a.speed, x, y, &nebula, interdicted);
      ++want;
    } while (x != s.Stars[static_cast<std::size_t>(a.star)].X ||
             y != s.Stars[static_cast<std::size_t>(a.star)].Y);
    ASSERT_EQ(a.moves, want) << k;
  }
  for (std::size_t k = all.size(); k-- > 0;) {
    const asked& a = all[k];
    ASSERT_EQ(flightMoves(g, a.p, a.x0, a.y0, a.star, a.speed, true), a.moves) << k;
  }
}

// Flights that nothing stops on the way are counted without the turn by
// turn moves: the counts are the same over points near and far (past the
// 16-bit wrap of the coordinates too), slow and fast speeds and stars
// anywhere, and over every start of a short slow flight, where a move may
// land on the star before the arrival test.
TEST_F(MoveTest, UnstoppedFlightsCountAsTurnByTurn) {
  const auto check = [&](int x0, int y0, int speed) {
    std::int16_t x = static_cast<std::int16_t>(x0), y = static_cast<std::int16_t>(y0);
    int want = 0;
    do {
      bool interdicted = false;
      movePlayer1TurnToStar(g, 0, x, y, 0, speed, x, y, nullptr, interdicted);
      ++want;
    } while ((x != s.Stars[0].X || y != s.Stars[0].Y) && want < kMaxFlightMoves);
    ASSERT_EQ(flightMoves(g, 0, x0, y0, 0, speed, true), want)
        << x0 << "," << y0 << " to " << s.Stars[0].X << "," << s.Stars[0].Y << " at " << speed;
  };
  std::mt19937 pick(3);
  const auto anywhere = [&] { return static_cast<int>(static_cast<std::int16_t>(pick())); };
  const auto near = [&] { return static_cast<int>(pick() % 1200) - 100; };
  for (int k = 0; k < 20000; ++k) {
    const bool far = k % 4 == 0;
    const int x0 = far ? anywhere() : near(), y0 = far ? anywhere() : near();
    star(0, far ? anywhere() : near(), far ? anywhere() : near());
    const int speed =
        k % 50 == 0 ? 1 + static_cast<int>(pick() % 3000) : 1 + static_cast<int>(pick() % 40);
    ASSERT_NO_FATAL_FAILURE(check(x0, y0, speed));
  }
  star(0, 400, 300);
  for (int speed = 1; speed <= 2; ++speed) {
    for (int dx = -130; dx <= 130; ++dx) {
      for (int dy = -130; dy <= 130; ++dy)
        ASSERT_NO_FATAL_FAILURE(check(400 + dx, 300 + dy, speed));
    }
  }
}

// Over a real galaxy's stars, with a nebula between two of them and a
// guard: flights between its stars, each asked twice, are the turn by turn
// count, and after the nebula moves no answer kept from before is given.
TEST(MoveRules, FlightsBetweenAGalaxysStarsCountAsTurnByTurn) {
  auto rg = testkit::busyGalaxy(1);
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  const int stars = std::min<int>(s.NumStars, kMaxStars);
  s.NumNebulas = 1;
  s.Nebulas[0] = {static_cast<std::int16_t>((s.Stars[0].X + s.Stars[1].X) / 2 - 50),
                  static_cast<std::int16_t>((s.Stars[0].Y + s.Stars[1].Y) / 2 - 40), 2};
  s.Stars[3].WarpInterdictor = 0x02;
  const auto flown = [&](int p, int a, int b, int speed, bool stops) {
    const save::Star& to = s.Stars[static_cast<std::size_t>(b)];
    std::int16_t x = s.Stars[static_cast<std::size_t>(a)].X;
    std::int16_t y = s.Stars[static_cast<std::size_t>(a)].Y;
    int moves = 0;
    do {
      bool nebula = false, interdicted = false;
      movePlayer1TurnToStar(g, p, x, y, b, speed, x, y, stops ? &nebula : nullptr, interdicted);
      ++moves;
    } while (x != to.X || y != to.Y);
    return moves;
  };
  int slowed = 0;
  for (int round = 0; round < 2; ++round) {
    std::array<std::array<int, kMaxStars>, kMaxStars> first{};
    for (int ask = 0; ask < 2; ++ask) {
      for (int a = 0; a < stars; ++a) {
        for (int b = 0; b < stars; ++b) {
          const save::Star& from = s.Stars[static_cast<std::size_t>(a)];
          const int p = (a + b) % 2;
          const int speed = 2 + (a + 2 * b) % 8;
          const bool stops = (a + b) % 5 != 0;
          const int got = flightMoves(g, p, from.X, from.Y, b, speed, stops);
          int& want = first[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
          if (ask == 0) {
            want = flown(p, a, b, speed, stops);
            slowed += want > flown(p, a, b, speed, false) ? 1 : 0;
          }
          ASSERT_EQ(got, want) << "round " << round << ", ask " << ask << ": " << a << " to " << b
                               << " at " << speed << " by " << p;
        }
      }
    }
    s.Nebulas[0].X = static_cast<std::int16_t>(s.Nebulas[0].X + 150);
  }
  EXPECT_GT(slowed, 20);
}

TEST_F(MoveTest, RangeLeavesItsResidue) {
  star(0, 0, 0).ColonyOwners = 0x01;
  star(1, 150, 0);
  star(2, 2000, 0);
  star(3, 2000, 600);
  s.Stars[2].WormholeTo = 1;
  // At a colony of its own.
  EXPECT_TRUE(starInRangeOfPlayerAux2(s, 0, 0, 4));
  EXPECT_EQ(s.rangeResidue.player, 0);
  EXPECT_EQ(s.rangeResidue.aux1Ret, 0u);
  // Within 5 parsecs of it.
  EXPECT_TRUE(starInRangeOfPlayerAux2(s, 1, 0, 5));
  EXPECT_EQ(s.rangeResidue.rng, 5);
  EXPECT_EQ(s.rangeResidue.aux1Ret, 0xFF5C5u);
  EXPECT_FALSE(starInRangeOfPlayerAux2(s, 1, 0, 4));
  // Far away, but its wormhole partner is in range once visited.
  EXPECT_FALSE(starInRangeOfPlayerAux2(s, 2, 0, 5));
  EXPECT_EQ(s.rangeResidue.aux1Ret, 0xFF5C5u);
  s.Stars[1].Visited = 0x01;
  EXPECT_TRUE(starInRangeOfPlayerAux2(s, 2, 0, 5));
  EXPECT_EQ(s.rangeResidue.aux1Ret, 0xFF5F2u);
  // A black hole between the stars cuts the range.
  s.Stars[0].BlackHoleBlocked[0] = 0x02;
  EXPECT_FALSE(starInRangeOfPlayerAux2(s, 1, 0, 5));
  s.Stars[0].BlackHoleBlocked[0] = 0;
  // An ally's colonies count.
  s.Stars[3].ColonyOwners = 0x02;
  s.Stars[1].Visited = 0;
  EXPECT_FALSE(starInRangeOfPlayer(s, 2, 0, 5));
  s.Players[0].TreatyStatus[1] = 2;
  EXPECT_TRUE(starInRangeOfPlayer(s, 2, 0, 20));
  EXPECT_EQ(s.rangeResidue.player, 1);
}

TEST(MoveRules, KeptRangeAnswersLeaveWhatEachTestLeaves) {
  auto rg = testkit::busyGalaxy(1);  // allies, wormholes, visits and black holes
  ASSERT_TRUE(rg->ok()) << rg->error();
  State kept = *rg->game().state;
  State plain = kept;
  rangeMemo memo;
  std::mt19937 pick(7);
  for (int k = 0; k < 4000; ++k) {
    const int star = static_cast<int>(pick() % 72);
    const int p = static_cast<int>(pick() % 8);
    const int fuel = kept.Players[static_cast<std::size_t>(p)].FuelRange;
    const int range = pick() % 2 != 0 ? fuel : fuel * 3 / 2;
    ASSERT_EQ(memo.inRange(kept, star, p, range), starInRangeOfPlayer(plain, star, p, range)) << k;
    ASSERT_EQ(std::memcmp(&kept.rangeResidue, &plain.rangeResidue, sizeof(RangeResidue)), 0) << k;
  }
}

TEST(MoveRules, MovementWithNothingOnTheWayTakesTheLastStepOnly) {
  auto rg = testkit::busyGalaxy(2);
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  s.NumNebulas = 0;
  std::mt19937 pick(11);
  for (int k = 0; k < 3000; ++k) {
    const int star = static_cast<int>(pick() % 72);
    s.Stars[static_cast<std::size_t>(star)].WarpInterdictor = 0;
    const Star& st = s.Stars[static_cast<std::size_t>(star)];
    const int x0 = static_cast<int>(pick() % 1000), y0 = static_cast<int>(pick() % 800);
    const int speed = static_cast<int>(pick() % 9);
    // Step by step as the classic routine goes.
    std::int16_t wantX = 0, wantY = 0;
    const std::int64_t dX = st.X - x0, dY = st.Y - y0;
    const std::int64_t gq = dX * dX + dY * dY;
    const std::int64_t root = bisectSqrt(static_cast<std::uint32_t>(gq));
    for (std::int64_t i = 1; i <= std::max(speed, 1); ++i) {
      if (900 * i * i >= gq) {
        wantX = st.X, wantY = st.Y;
        break;
      }
      const std::int64_t ax = (30 * i * std::abs(dX) + root - 1) / root;
      const std::int64_t ay = (30 * i * std::abs(dY) + root - 1) / root;
      wantX = static_cast<std::int16_t>(dX >= 0 ? x0 + ax : x0 - ax);
      wantY = static_cast<std::int16_t>(dY >= 0 ? y0 + ay : y0 - ay);
    }
    std::int16_t x = 0, y = 0;
    bool nebula = false, interdicted = false;
    movePlayer1TurnToStar(g, 0, x0, y0, star, speed, x, y, &nebula, interdicted);
    ASSERT_EQ(x, wantX) << k;
    ASSERT_EQ(y, wantY) << k;
    EXPECT_FALSE(nebula || interdicted);
  }
}

TEST_F(MoveTest, ClosestOtherColonyStar) {
  star(0, 0, 0);
  star(1, 100, 0);
  star(2, -100, 0);
  star(3, 300, 0);
  s.NumColonies = 4;
  const int colonyStars[] = {1, 2, 3, 0};
  for (int c = 0; c < 4; ++c) {
    s.Colonies[static_cast<std::size_t>(c)].Owner = 0;
    s.Colonies[static_cast<std::size_t>(c)].Planet = static_cast<std::int16_t>(c);
    s.Planets[static_cast<std::size_t>(c)].Star = static_cast<std::uint8_t>(colonyStars[c]);
  }
  // Stars 1 and 2 lie equally far: the higher colony (star 2) wins.
  EXPECT_EQ(closestOtherColonyStar(s, 0, 0), 2);
  s.Stars[0].BlackHoleBlocked[0] = 0x04;
  EXPECT_EQ(closestOtherColonyStar(s, 0, 0), 1);
  EXPECT_EQ(closestOtherColonyStar(s, 1, 0), -1);
}

TEST_F(MoveTest, OfficerLevels) {
  struct Case {
    int leader, experience, owner, pick30, level;
  };
  const Case cases[] = {
      {0, 59, 0, 0, 0},   {0, 60, 0, 0, 1},    {0, 299, 0, 0, 2},
      {0, 499, 0, 0, 3},  {0, 999, 0, 1, 4},   {0, 1000, 0, 0, 4},
      {0, 1000, 0, 1, 5}, {66, 1000, 0, 1, 4}, {0, 1000, -1, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.leader << " " << c.experience);
    s.Leaders[static_cast<std::size_t>(c.leader)].Experience =
        static_cast<std::int16_t>(c.experience);
    s.Leaders[static_cast<std::size_t>(c.leader)].Owner = static_cast<std::int8_t>(c.owner);
    s.Players[0].Picks[30] = static_cast<std::int8_t>(c.pick30);
    EXPECT_EQ(ownedOfficerLevel(s, c.leader), c.level);
  }
}

// Two empires on a line of stars 60 units apart; empire 0 colonises star 0
// and has speed 2, fuel range 6.
class MoveCheckTest : public MoveTest {
 protected:
  void SetUp() override {
    static const auto empty = std::make_unique<State>();
    s = *empty;
    MoveTest::SetUp();
    for (int i = 0; i < 6; ++i) star(i, 60 * i, 0);
    star(6, 1500, 0);
    s.Stars[0].ColonyOwners = 0x01;
    s.Stars[0].Visited = 0x01;
    s.Players[0].FTLSpeed = 2;
    s.Players[0].FuelRange = 6;
    ship(0, 0, 0, 0);
    ship(1, 0, 0, 0);
    s.NumColonies = 1;
    s.Colonies[0].Owner = 0;
    s.Colonies[0].Planet = 0;
  }
  shipMoveInfo check(int d) {
    const std::int16_t list[] = {0, 1, -1};
    return shipsTryToMoveTo(g, list, d);
  }
};

TEST_F(MoveCheckTest, Outcomes) {
  struct Case {
    const char* name;
    void (*setup)(State&);
    int d;
    shipMoveInfo want;
  };
  auto info = [](std::initializer_list<std::pair<int, int>> fields) {
    shipMoveInfo m;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&m);
    for (auto [at, v] : fields) bytes[at] = static_cast<std::uint8_t>(v);
    return m;
  };
  // Byte positions: 0 blocked, 2 noFTL, 3 turns, 4 canMove, 5 outOfRange,
  // 6 navigator, 7 speed, 8 parsecsShort, 9 wormhole, 10 jumpgate,
  // 11 stargate, 12 flux.
  const Case cases[] = {
      {"plain move", [](State&) {}, 3, info({{3, 3}, {4, 1}, {7, 2}})},
      {"already there", [](State&) {}, 0, info({{3, 0}, {4, 1}, {7, 2}})},
      {"out of range", [](State&) {}, 5, info({{3, -1}, {5, 1}, {8, 10}})},
      {"fuel tanks",
       [](State& s) {
         s.Ships[0].Design.Specials[1] = 0x08;
         s.Ships[1].Design.Specials[1] = 0x08;
       },
       4, info({{3, 4}, {4, 1}, {7, 2}})},
      // The destination stays in range through a colony at star 2.
      {"black hole",
       [](State& s) {
         s.Stars[0].BlackHoleBlocked[0] = 0x08;
         s.Stars[2].ColonyOwners = 0x01;
       },
       3, info({{0, 1}, {3, -1}})},
      {"black hole, navigator",
       [](State& s) {
         s.Stars[0].BlackHoleBlocked[0] = 0x08;
         s.Stars[2].ColonyOwners = 0x01;
         s.Ships[1].Officer = 3;
         s.Leaders[3].SpecialSkills = 0x100;
       },
       3, info({{3, 2}, {4, 1}, {6, 1}, {7, 3}})},
      {"no FTL", [](State& s) { s.Players[0].FTLSpeed = 0; }, 3, info({{2, 1}, {3, -1}})},
      {"no FTL, already there", [](State& s) { s.Players[0].FTLSpeed = 0; }, 0,
       info({{2, 1}, {4, 1}, {7, -1}})},
      {"flux", [](State& s) { s.EventData[9][1] = 4; }, 3, info({{12, 1}})},
      {"flux, race pick 29",
       [](State& s) {
         s.EventData[9][1] = 4;
         s.Players[0].Picks[29] = 1;
       },
       3, info({{3, 3}, {4, 1}, {7, 2}})},
      {"wormhole to a far star",
       [](State& s) {
         s.Stars[0].WormholeTo = 6;
         s.Stars[6].WormholeTo = 0;
       },
       6, info({{3, 1}, {4, 1}, {7, -1}, {9, 1}})},
      // The fleet starts from the first star at its place, whichever star
      // it is listed at.
      {"wormhole of the first of two stars at one place",
       [](State& s) {
         s.Stars[0].WormholeTo = 6;
         s.Stars[6].WormholeTo = 0;
         s.Stars[5].X = s.Stars[5].Y = 0;
         s.Ships[0].Location = s.Ships[1].Location = 5;
       },
       6, info({{3, 1}, {4, 1}, {7, -1}, {9, 1}})},
      {"wormhole of the first of two stars at one place, past the first four",
       [](State& s) {
         s.Stars[4].WormholeTo = 6;
         s.Stars[6].WormholeTo = 4;
         s.Stars[4].ColonyOwners = s.Stars[4].Visited = 0x01;
         s.Stars[5].X = s.Ships[0].X = s.Ships[1].X = s.Stars[4].X;
         s.Ships[0].Location = s.Ships[1].Location = 5;
       },
       6, info({{3, 1}, {4, 1}, {7, -1}, {9, 1}})},
      {"star gate to the same star", [](State& s) { s.Stars[0].Stargate = 0x01; }, 0,
       info({{3, 0}, {4, 1}, {7, -1}, {11, 1}})},
      {"jump gates", [](State& s) { s.Stars[0].Jumpgate = s.Stars[3].Jumpgate = 0x01; }, 3,
       info({{3, 2}, {4, 1}, {7, 5}, {10, 1}})},
      {"dimensional portal to Veydres", [](State& s) { s.Stars[0].DimensionalPortal = 0x01; }, 7,
       info({{3, 1}, {4, 1}, {7, -1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.setup(s);
    const shipMoveInfo got = check(c.d);
    const auto* a = reinterpret_cast<const std::uint8_t*>(&got);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&c.want);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(int{a[i]}, int{b[i]}) << "byte " << i;
  }
}

TEST_F(MoveCheckTest, InFlightGroupsAndBlackHoles) {
  star(3, 180, 0);
  star(2, 120, 45).SpectralClass = 6;  // a black hole beside the path
  ship(0, 0, 30, 0);
  ship(1, 0, 30, 0);
  shipMoveInfo m = check(3);
  EXPECT_EQ(m.blocked, 1);
  EXPECT_EQ(m.canMove, 0);
  // A navigator passes; blocked stays set for a group in flight.
  s.Ships[0].Officer = 5;
  s.Leaders[5].SpecialSkills = 0x200;
  m = check(3);
  EXPECT_EQ(m.blocked, 1);
  EXPECT_EQ(m.canMove, 1);
  EXPECT_EQ(m.speed, 3);
}

// One check of a group carried from star to star, its range answers kept,
// answers (its turns alone too) and leaves behind what a check of its own
// per star does; the busy galaxy has groups at stars and in flight, black
// holes, allies and wormholes.
// A group in flight is blocked as the black hole test of its path says:
// paths short and long, black holes beside, past the ends of and far from
// the paths, coordinates on the map and far off it.
TEST_F(MoveCheckTest, InFlightPathsAndBlackHolesAsThePathTest) {
  std::mt19937 pick(13);
  int blocked = 0;
  for (int k = 0; k < 3000; ++k) {
    const int spread = k % 10 == 0 ? 30000 : (k % 3 == 0 ? 2400 : 700);
    const auto at = [&] { return static_cast<int>(pick() % (2 * spread)) - spread; };
    const int x0 = at(), y0 = at(), x1 = at(), y1 = at();
    star(3, x1, y1);
    for (int b = 7; b < 12; ++b) {
      const int near = static_cast<int>(pick() % 5);
      const int t = static_cast<int>(pick() % 120) - 10;  // along the path, in hundredths
      star(b, x0 + (x1 - x0) * t / 100 + static_cast<int>(pick() % 101) - 50 * near / 2,
           y0 + (y1 - y0) * t / 100 + static_cast<int>(pick() % 101) - 50 * near / 2)
          .SpectralClass = 6;
    }
    ship(0, 0, x0, y0);
    ship(1, 0, x0, y0);
    const shipMoveInfo m = check(3);
    ASSERT_EQ(m.blocked, blackHoleBlocksPoints(s, x0, y0, x1, y1) ? 1 : 0)
        << k << ": " << x0 << "," << y0 << " to " << x1 << "," << y1;
    blocked += m.blocked;
  }
  EXPECT_GT(blocked, 300);
}

TEST(MoveRules, OneCheckForManyStarsAnswersAsAFreshCheckForEach) {
  auto rg = testkit::busyGalaxy(1);
  ASSERT_TRUE(rg->ok()) << rg->error();
  Game& g = rg->game();
  State& s = *g.state;
  rangeMemo memo;
  int inFlight = 0;
  for (int i = 0; i < std::min<int>(s.NumShips, kMaxShips); i += 7) {
    if (s.Ships[static_cast<std::size_t>(i)].Owner >= s.NumPlayers) continue;
    inFlight += s.Ships[static_cast<std::size_t>(i)].Status == 1 ? 1 : 0;
    const std::int16_t list[] = {static_cast<std::int16_t>(i), -1};
    shipMoveCheck check(g, list, &memo);
    for (int d = s.NumStars; d >= 0; --d) {
      const RangeResidue before = s.rangeResidue;
      const shipMoveInfo got = check.to(d);
      const RangeResidue left = s.rangeResidue;
      s.rangeResidue = before;
      ASSERT_EQ(check.turnsTo(d), got.turns) << "ship " << i << " star " << d;
      ASSERT_EQ(std::memcmp(&s.rangeResidue, &left, sizeof(RangeResidue)), 0)
          << "ship " << i << " star " << d;
      s.rangeResidue = before;
      ASSERT_EQ(shipsTryToMoveTo(g, list, d), got) << "ship " << i << " star " << d;
      ASSERT_EQ(std::memcmp(&s.rangeResidue, &left, sizeof(RangeResidue)), 0)
          << "ship " << i << " star " << d;
    }
  }
  EXPECT_GT(inFlight, 0);
}

TEST_F(MoveCheckTest, MoveOrders) {
  s.Ships[1].Status = 5;
  s.Ships[0].Design.Type = 1;
  s.Ships[0].Design.Weapons[0].Weapon = 7;
  s.Ships[0].Design.Weapons[1].Weapon = 1;
  const std::int16_t list[] = {0, 1};
  shipMoveInfo m = check(3);
  makeShipsMoveTo(g, list, 3, m);
  EXPECT_EQ(s.Ships[0].Location, 1003);
  EXPECT_EQ(s.Ships[0].Status, 2);
  EXPECT_EQ(s.Ships[0].ETA, 3);
  EXPECT_EQ(s.Ships[0].Speed, 2);
  EXPECT_EQ(s.Ships[1].Status, 5) << "a used-up ship keeps its status";
  EXPECT_EQ(s.Ships[0].Design.Weapons[0].Weapon, -1);
  EXPECT_EQ(s.Ships[0].Design.Weapons[1].Weapon, 0);
  // Already in flight: 500 + star and status 1.
  s.Ships[0].Location = 503;
  makeShipsMoveTo(g, list, 4, m);
  EXPECT_EQ(s.Ships[0].Location, 504);
  EXPECT_EQ(s.Ships[0].Status, 1);
  // Back where they are: the star itself.
  m = check(0);
  makeShipsMoveTo(g, list, 0, m);
  EXPECT_EQ(s.Ships[0].Location, 0);
  EXPECT_EQ(s.Ships[0].Status, 0);
  const std::int16_t none[] = {-1, 0};
  makeShipsMoveTo(g, none, 3, m);
  EXPECT_EQ(s.Ships[0].Location, 0);
}

TEST_F(MoveTest, WhoCanBeOrdered) {
  star(0, 0, 0).BaseSubspace = 0x01;
  star(1, 1000, 0).BaseTachyon = 0x01;
  ship(0, 0, 150, 0).Status = 1;  // 5 parsecs from the subspace base
  struct Case {
    const char* name;
    int x;
    int app;
    bool can;
  };
  const Case cases[] = {
      {"no communication", 150, 0, false}, {"subspace at 5", 150, 180, true},
      {"subspace at 6", 151, 176, false},  {"tachyon at 2", 940, 180, true},
      {"tachyon at 3", 910, 180, false},   {"hyperspace anywhere", 500, 91, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.Players[0].AppStatus = {};
    if (c.app != 0) s.Players[0].AppStatus[static_cast<std::size_t>(c.app)] = 3;
    s.Ships[0].X = static_cast<std::int16_t>(c.x);
    EXPECT_EQ(canOrderShip(s, 0), c.can);
  }
  s.Ships[0].Status = 2;
  EXPECT_TRUE(canOrderShip(s, 0));
  s.Ships[0].Status = 3;
  EXPECT_FALSE(canOrderShip(s, 0));
  s.Ships[0].Status = 0;
  s.Ships[0].Owner = 2;  // not below NumPlayers
  EXPECT_FALSE(canOrderShip(s, 0));
  s.Ships[0].Owner = 1;
  EXPECT_TRUE(canOrderShip(s, 0));
  EXPECT_FALSE(shipCanBeSelected(g, 0));
  s.PlayerNum = 1;
  EXPECT_TRUE(shipCanBeSelected(g, 0));
}

}  // namespace
}  // namespace starmantle::game
