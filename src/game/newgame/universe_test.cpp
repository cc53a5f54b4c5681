#include <gtest/gtest.h>

#include <cstdio>
#include <queue>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "fakegame/classic.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/moveorders.h"
#include "game/newgame/exe_misses_test.h"
#include "game/newgame/gen_state.h"
#include "game/newgame/generation.h"
#include "lbx/archive.h"
#include "testkit/game/rules_game.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

void seed(Game& g, std::uint32_t s) {
  for (int k = 0; k < 4; ++k)
    g.settings.Data[static_cast<std::size_t>(218 + k)] = static_cast<std::uint8_t>(s >> (8 * k));
  g.firstMapDone = false;
  g.state->Random.Set(s);
}

// Whether every ordinary star reaches every other by unblocked hops of at
// most 8 parsecs (no draws, unlike the generator's own test).
bool connected(Game& g) {
  const State& s = *g.state;
  std::vector<int> stars;
  for (int i = 0; i < s.NumStars; ++i)
    if (s.Stars[static_cast<std::size_t>(i)].SpectralClass != 6) stars.push_back(i);
  if (stars.empty()) return false;
  std::vector<bool> seen(72);
  std::queue<int> q;
  q.push(stars.front());
  seen[static_cast<std::size_t>(stars.front())] = true;
  while (!q.empty()) {
    const int i = q.front();
    q.pop();
    for (int j : stars) {
      if (seen[static_cast<std::size_t>(j)] ||
          blackHoleBit(s.Stars[static_cast<std::size_t>(i)], j))
        continue;
      if (parsecsBetweenStars(g, i, j) <= 8) {
        seen[static_cast<std::size_t>(j)] = true;
        q.push(j);
      }
    }
  }
  for (int j : stars)
    if (!seen[static_cast<std::size_t>(j)]) return false;
  return true;
}

// The first pair of stars closer than the spacing rules allow, or "".
std::string crowded(Game& g) {
  const State& s = *g.state;
  auto sx = [&](int v) { return v * 10 / s.CurMapScale; };
  for (int i = 0; i < s.NumStars; ++i) {
    for (int j = 0; j < i; ++j) {
      const Star& a = s.Stars[static_cast<std::size_t>(i)];
      const Star& b = s.Stars[static_cast<std::size_t>(j)];
      const int dx = sx(a.X) - sx(b.X), dy = sx(a.Y) - sx(b.Y);
      const bool hole = a.SpectralClass == 6 || b.SpectralClass == 6;
      if (hole ? parsecsBetweenStars(g, j, i) < 5 : dx * dx + dy * dy <= 800)
        return std::to_string(j) + " and " + std::to_string(i);
    }
  }
  return "";
}

struct Snapshot {
  std::vector<Star> stars;
  std::vector<Planet> planets;
  std::vector<Nebula> nebulas;
  std::uint32_t random;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const State& s) {
  return {{s.Stars.begin(), s.Stars.begin() + s.NumStars},
          {s.Planets.begin(), s.Planets.begin() + s.PlanetCount},
          {s.Nebulas.begin(), s.Nebulas.begin() + s.NumNebulas},
          s.Random.Get()};
}

// One test of each galaxy size: together they take minutes on a loaded
// machine, and apart they run on separate shards of the suite.
class GalaxyOfSize : public ::testing::TestWithParam<int> {};

TEST_P(GalaxyOfSize, EveryAgeIsConnectedSpacedAndRepeatable) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  // Every classic read is served by a row of the fakegame's table.
  ExeMisses misses;
  const int kSeeds = 50;
  const int size = GetParam();
  for (int age = 0; age <= 2; ++age) {
    g.settings.Data[214] = static_cast<std::uint8_t>(size);
    g.settings.Data[215] = static_cast<std::uint8_t>(age);
    for (int n = 1; n <= kSeeds; ++n) {
      const std::uint32_t s = static_cast<std::uint32_t>(n * 7919 + size * 31 + age);
      const std::string what = "size " + std::to_string(size) + " age " + std::to_string(age) +
                               " seed " + std::to_string(s);
      seed(g, s);
      auto r =
          generateUniverse(g, static_cast<std::int16_t>(size), static_cast<std::int16_t>(age), 0);
      ASSERT_TRUE(r) << what << ": " << r.error().text();
      const State& st = *g.state;
      ASSERT_EQ(st.NumStars, (std::array<int, 4>{20, 36, 54, 71})[static_cast<std::size_t>(size)])
          << what;
      EXPECT_TRUE(connected(g)) << what;
      // Only a re-placement that gave up may leave stars crowded.
      if (genRecord(g).placementsGivenUp == 0) EXPECT_EQ(crowded(g), "") << what;
      const Snapshot first = snapshot(st);
      seed(g, s);
      ASSERT_TRUE(
          generateUniverse(g, static_cast<std::int16_t>(size), static_cast<std::int16_t>(age), 0));
      EXPECT_TRUE(snapshot(st) == first) << what;
    }
  }
  EXPECT_EQ(misses.first(), "");
}

INSTANTIATE_TEST_SUITE_P(Galaxy, GalaxyOfSize, ::testing::Range(0, 4));

class GalaxyParts : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rg.ok()) << rg.error(); }
  // The draws taken by body, counted on a copy of the random sequence.
  template <class F>
  int draws(F&& body) {
    random::Source before = g().state->Random;
    body();
    for (int n = 0; n < 10000; ++n, before.step())
      if (before.Get() == g().state->Random.Get()) return n;
    return -1;
  }
  Game& g() { return rg.game(); }
  testkit::RulesGame rg;
};

TEST_F(GalaxyParts, MapExtentsByStarCountAndTheClusterOption) {
  struct Case {
    int stars;
    bool cluster;
    std::array<int, 6> want;  // MapMaxX, MapMaxY, scale, max scale, max zoom, zoom
  };
  const Case cases[] = {
      {20, false, {506, 400, 10, 10, 0, 0}},  {36, false, {759, 600, 15, 15, 1, 1}},
      {54, false, {1012, 800, 20, 20, 2, 2}}, {71, false, {1518, 1200, 30, 30, 3, 3}},
      {71, true, {1011, 800, 15, 20, 3, 3}},
  };
  for (const Case& c : cases) {
    State& s = *g().state;
    s.NumStars = static_cast<std::int16_t>(c.stars);
    g().patchFlags[2] = c.cluster ? 1 : 0;
    initMainScreenMap(g());
    EXPECT_EQ((std::array<int, 6>{s.MapMaxX, s.MapMaxY, s.CurMapScale, s.MaxMapScale,
                                  s.MaxZoomCount, g().ms->zoomCount}),
              c.want)
        << c.stars << (c.cluster ? " cluster" : "");
  }
}

TEST_F(GalaxyParts, ShufflesTakeTheirDraws) {
  EXPECT_EQ(draws([&] { randomizeStarNames(g()); }), 1658);
  EXPECT_EQ(draws([&] { buildMinPointDistances(g(), 0, 0, 10, 10, 400, 300, 100, 30000); }), 3360);
  // A shuffle of n entries takes (n * 3) / 2 pairs of draws.
  std::vector<std::int16_t> list(7);
  EXPECT_EQ(draws([&] { randomizeList(g(), list); }), 20);
}

TEST_F(GalaxyParts, ProgressColoursGrowByStepsOrByColumns) {
  // 300 columns and 40 steps: 8 columns a step, the last filling all.
  EXPECT_EQ(advancingBitmapStringRange(0, 40, false, 300, 9), (bitmapRange{0, 8, 9}));
  EXPECT_EQ(advancingBitmapStringRange(5, 40, false, 300, 9), (bitmapRange{40, 48, 9}));
  EXPECT_EQ(advancingBitmapStringRange(39, 40, true, 300, 9), (bitmapRange{300, 300, 9}));
  // 100 columns and 372 steps: every fourth step adds a column.
  EXPECT_EQ(advancingBitmapStringRange(5, 372, false, 100, 9), (bitmapRange{0, 0, 9}));
  EXPECT_EQ(advancingBitmapStringRange(8, 372, false, 100, 9), (bitmapRange{2, 3, 9}));
  EXPECT_EQ(advancingBitmapStringRange(371, 372, true, 100, 9), (bitmapRange{99, 100, 9}));
  EXPECT_EQ(advancingBitmapStringRange(3, 0, false, 100, 9), (bitmapRange{0, 0, 9}));
  // Without an engine the progress message does nothing.
  EXPECT_TRUE(genProgressStep(g(), 40, false));
}

TEST_F(GalaxyParts, BlackHolesBlockPathsWithin45Units) {
  State& s = *g().state;
  s.NumStars = 3;
  for (Star& st : s.Stars) st = Star{};
  s.Stars[0].X = 100, s.Stars[0].Y = 100;
  s.Stars[1].X = 400, s.Stars[1].Y = 100;
  s.Stars[2].SpectralClass = 6;
  s.Stars[2].X = 250;
  for (int away : {45, 46}) {
    s.Stars[2].Y = static_cast<std::int16_t>(100 + away);
    initializeBlackHoleBlocks(g(), 45);
    EXPECT_EQ(blackHoleBit(s.Stars[0], 1), away == 45) << away;
    EXPECT_EQ(blackHoleBit(s.Stars[1], 0), away == 45) << away;
    EXPECT_FALSE(blackHoleBit(s.Stars[0], 2)) << away;  // never a pair with the hole
  }
}

TEST_F(GalaxyParts, BodiesAndTheirOrbits) {
  State& s = *g().state;
  genRecord(g()).galaxyAge = 1;
  g().settings.Data[215] = 1;
  s.Random.Set(5);
  for (int star = 0; star < 72; ++star) {
    s.Stars[static_cast<std::size_t>(star)].SpectralClass = static_cast<std::uint8_t>(star % 6);
    s.Stars[static_cast<std::size_t>(star)].Planets.fill(-1);
  }
  s.PlanetCount = 0;
  for (int star = 0; star < 72; ++star)
    for (int k = 0; k < 5; ++k) planetGeneration(g(), star);
  ASSERT_GT(s.PlanetCount, 100);
  for (int p = 0; p < s.PlanetCount; ++p) {
    const Planet& pl = s.Planets[static_cast<std::size_t>(p)];
    EXPECT_FALSE(pl.Orbit == 0 && pl.Type == 2) << p;  // no gas giant in orbit 0
    EXPECT_EQ(s.Stars[pl.Star].Planets[pl.Orbit], p);
    EXPECT_EQ(pl.Colony, -1);
  }
  // A star with every orbit taken: no orbit and no draw.
  EXPECT_EQ(draws([&] { EXPECT_EQ(generateOrbit(g(), 0), -1); }), 0);
  // A black hole has no bodies but still draws their number.
  s.Stars[0].SpectralClass = 6;
  EXPECT_EQ(draws([&] { EXPECT_EQ(generateNumberOfSatellites(g(), 0), 0); }), 1);
  // Asked for food climates only, the climate draw gives one.
  genRecord(g()).makeFoodPlanet = 1;
  for (int k = 0; k < 50; ++k) EXPECT_GT(g().exe->u8(0x17D81C + generateClimate(g(), k % 4)), 0);
  genRecord(g()).makeFoodPlanet = 0;
}

TEST_F(GalaxyParts, SpecialsThatFindNoPlaceEndAfter101Tries) {
  State& s = *g().state;
  genState& gen = genRecord(g());
  Star& st = s.Stars[5];
  st.Planets.fill(-1);
  st.Special = 0;
  g().settings.Data[214] = 0;
  bool wormhole = false;
  std::uint8_t special = 99;
  // Only planet specials allowed on a star without planets.
  const std::uint32_t onlyPlanets = ~((1u << 4) | (1u << 5));
  EXPECT_EQ(
      draws([&] { getPlanetOrStarSpecial(g(), 5, wormhole, special, true, onlyPlanets, false); }),
      101);
  EXPECT_EQ(special, 0);
  EXPECT_EQ(st.Special, 0);
  // Wormholes stop at 4 x size + 4.
  gen.nWormholes = 4;
  getPlanetOrStarSpecial(g(), 5, wormhole, special, true, ~(1u << 1), false);
  EXPECT_FALSE(wormhole);
  EXPECT_EQ(gen.nWormholes, 4);
  gen.nWormholes = 3;
  getPlanetOrStarSpecial(g(), 5, wormhole, special, true, ~(1u << 1), false);
  EXPECT_TRUE(wormhole);
  EXPECT_EQ(special, 1);
  EXPECT_EQ(gen.nWormholes, 4);
}

TEST_F(GalaxyParts, ABlackHoleInANebulaBecomesAStarWithOneBody) {
  State& s = *g().state;
  s.NumStars = 2;
  s.NumNebulas = 1;
  s.Nebulas[0] = Nebula{};
  s.Nebulas[0].X = 100, s.Nebulas[0].Y = 100;
  s.Nebulas[0].Picture = 0;
  s.PlanetCount = 0;
  g().settings.Data[215] = 0;
  for (int i = 0; i < 2; ++i) {
    Star& st = s.Stars[static_cast<std::size_t>(i)];
    st = Star{};
    st.SpectralClass = 6;
    st.Planets.fill(-1);
    st.Visited = 1;
  }
  s.Stars[0].X = 100 + 45, s.Stars[0].Y = 100 + 30;  // the shape's middle
  s.Stars[1].X = 600, s.Stars[1].Y = 600;            // far outside
  blackHoleFix(g(), 0);
  EXPECT_LT(s.Stars[0].SpectralClass, 6);
  EXPECT_EQ(s.Stars[0].Visited, 0);
  EXPECT_LE(s.PlanetCount, 1);
  EXPECT_EQ(s.Stars[1].SpectralClass, 6);
  EXPECT_EQ(s.Stars[1].Visited, 1);
}

TEST_F(GalaxyParts, RefusedData) {
  EXPECT_EQ(generateUniverse(g(), 4, 0, 0).error().text(), "new game: galaxy size 4 is not 0 to 3");
  // A STARBG.LBX entry too short for a picture size.
  Bytes bg = *base::readFile(rg.dir() / "STARBG.LBX");
  std::vector<Bytes> entries;
  auto a = lbx::Parse(bg);
  ASSERT_TRUE(a);
  for (int i = 0; i < a->Len(); ++i) {
    auto e = a->Entry(i);
    entries.emplace_back(e->begin(), e->end());
  }
  entries[10] = Bytes{1, 2};
  ASSERT_TRUE(base::writeFileAtomic(rg.dir() / "STARBG.LBX", testkit::lbxArchive(entries)));
  auto size = nebulaPictureSize(g(), 10);
  ASSERT_FALSE(size);
  EXPECT_EQ(size.error().text(),
            "new game: STARBG.LBX entry 10 holds 2 bytes, too short for a picture size");
}

}  // namespace
}  // namespace starmantle::game
