// The planet summary's ship columns on a full galaxy: the human's first 60
// ships made colony ships standing at stars, every star visited, no
// filter on. Times buildShipSummary and resetShipToStarDistances, the work
// of one send or take-back, and fails (exit 1) when they take a frame
// (16.7 ms) or more; then both as Google Benchmarks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "game/colony/plntsum.h"
#include "game/colony/plntsum_ships.h"
#include "game/colony/plntsum_state.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/ships.h"
#include "testkit/game/busy_galaxy.h"

namespace {

using namespace starmantle;
using game::Game;

constexpr double kFrameMs = 16.7;
constexpr int kColonyShips = 60;

std::unique_ptr<testkit::RulesGame> galaxy;

// The human's ships as colony ships at their stars, the list made.
void prepare(Game& g) {
  game::State& s = *g.state;
  const int me = s.PlayerNum;
  int made = 0;
  for (int i = 0; i < s.NumShips && made < kColonyShips; ++i) {
    game::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner != me || sh.Status > 2) continue;
    const int at = std::clamp<int>(made % s.NumStars, 0, s.NumStars - 1);
    sh.Design.Type = 1;
    sh.Design.Weapons[0].Weapon = -1;
    sh.Design.Weapons[1].Weapon = 0;
    sh.Status = 0;
    sh.Location = static_cast<std::int16_t>(at);
    sh.X = s.Stars[static_cast<std::size_t>(at)].X;
    sh.Y = s.Stars[static_cast<std::size_t>(at)].Y;
    ++made;
  }
  for (int i = 0; i < s.NumStars; ++i) s.Stars[static_cast<std::size_t>(i)].Visited = 0xFF;
  game::plntsumStatics(g).filters = {};
  game::findShipStacks(g);
  game::allocateSpaceForSummaryScreen(g);
  game::setPlanetExploredFlags(g);
  game::filterExploredPlanets(g, game::plntsumState(g).bar.rows);
  game::plntsumState(g).sendChoice = 0;
}

double once(Game& g) {
  const auto t0 = std::chrono::steady_clock::now();
  game::buildShipSummary(g);
  game::resetShipToStarDistances(g);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_BuildShipSummary(benchmark::State& st) {
  for (auto _ : st) game::buildShipSummary(galaxy->game());
}
BENCHMARK(BM_BuildShipSummary)->Unit(benchmark::kMillisecond);

void BM_ResetShipToStarDistances(benchmark::State& st) {
  for (auto _ : st) game::resetShipToStarDistances(galaxy->game());
}
BENCHMARK(BM_ResetShipToStarDistances)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  galaxy = testkit::busyGalaxy();
  if (!galaxy->ok()) {
    std::fprintf(stderr, "plntsum_bench: %s\n", galaxy->error().c_str());
    return 1;
  }
  Game& g = galaxy->game();
  prepare(g);
  std::vector<double> ms;
  for (int i = 0; i < 21; ++i) ms.push_back(once(g));
  std::ranges::sort(ms);
  const double median = ms[ms.size() / 2];
  std::printf("%d rows, %d summary entries: %.3f ms (budget %.1f ms)\n",
              game::plntsumState(g).bar.rows, game::plntsumState(g).nShips, median, kFrameMs);
  int r = 0;
  if (median >= kFrameMs) {
    std::printf("FAIL: over one frame\n");
    r = 1;
  } else {
    std::printf("PASS: within one frame\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  galaxy.reset();
  return r;
}
