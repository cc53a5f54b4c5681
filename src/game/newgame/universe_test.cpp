#include <gtest/gtest.h>

#include <cstdio>
#include <queue>
#include <string>
#include <vector>

#include "base/log.h"
#include "fakegame/classic.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/moveorders.h"
#include "game/newgame/gen_state.h"
#include "game/newgame/generation.h"
#include "testkit/game/rules_game.h"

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

TEST(Galaxy, EverySizeAndAgeIsConnectedSpacedAndRepeatable) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  // Every classic read is served by a row of the fakegame's table, which
  // the exedata test holds together with tools/exedata/reads.txt.
  std::vector<std::string> missed;
  base::setLogWriter([&](std::string_view line) {
    const auto at = line.find("reads.txt: ");
    if (at == std::string_view::npos) return;
    unsigned address = 0, length = 0;
    if (std::sscanf(std::string(line.substr(at + 11)).c_str(), "%x %u", &address, &length) != 2)
      return;
    for (const fakegame::ClassicValue& v : fakegame::classicTable())
      if (v.address <= address && address + length <= v.address + v.bytes.size()) return;
    missed.emplace_back(line);
  });
  const int kSeeds = 50;
  for (int size = 0; size <= 3; ++size) {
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
        ASSERT_TRUE(generateUniverse(g, static_cast<std::int16_t>(size),
                                     static_cast<std::int16_t>(age), 0));
        EXPECT_TRUE(snapshot(st) == first) << what;
      }
    }
  }
  base::setLogWriter(nullptr);
  EXPECT_TRUE(missed.empty()) << (missed.empty() ? "" : missed.front());
}

}  // namespace
}  // namespace starmantle::game
