// One end of turn (nextTurnCalc) on a full galaxy: 8 empires, 72 stars of
// 5 planets, 250 colonies of 42 colonists and 500 ships, a third of them in
// flight. Prints each step's time (the thread's processor time, so a busy
// machine does not count) over fresh copies of the same state and
// fails (exit 1) when the built steps together take 5 ms or more; then the
// whole turn as a Google Benchmark.
//   bench_turn --digests   the busy galaxies' save digests after their turns,
//                          as the busy-turns test records them
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/turn/turn.h"
#include "step_times.h"
#include "testkit/game/busy_galaxy.h"
#include "update/update.h"

namespace {

using namespace starmantle;
using game::Game;
using game::State;

constexpr double kBuiltBudgetMs = 5.0;

std::unique_ptr<testkit::RulesGame> fullGalaxy() {
  auto rg = testkit::busyGalaxy();
  if (!rg->ok()) {
    std::fprintf(stderr, "turn_bench: %s\n", rg->error().c_str());
    std::exit(1);
  }
  return rg;
}

// Each step timed on its own over fresh copies of the galaxy; a step that
// logs that it is not ported is a stand-in, not counted in the budget.
int timeSteps(Game& g, const State& start, int turns) {
  std::vector<bench::StepTimes> steps;
  {
    bench::StepTimer timer(g);
    for (int t = 0; t < turns; ++t) {
      *g.state = start;
      game::nextTurnCalc(g);
    }
    steps = timer.steps();
  }

  double built = 0, standIns = 0;
  std::printf("%-3s %-42s %10s %10s  (processor time)\n", "#", "step", "median ms", "max ms");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const bench::StepTimes& t = steps[i];
    const double m = bench::median(t.ms);
    (t.built ? built : standIns) += m;
    std::printf("%-3zu %-42s %10.4f %10.4f%s\n", i + 1, t.name.c_str(), m,
                *std::ranges::max_element(t.ms), t.built ? "" : "  (stand-in)");
  }
  std::printf("built steps: %.3f ms (budget %.1f ms); stand-ins: %.3f ms; %d turns\n", built,
              kBuiltBudgetMs, standIns, turns);
  if (built >= kBuiltBudgetMs) {
    std::printf("FAIL: the built steps take %.3f ms, over the %.1f ms budget\n", built,
                kBuiltBudgetMs);
    return 1;
  }
  std::printf("PASS: the built steps take %.3f ms, within the %.1f ms budget\n", built,
              kBuiltBudgetMs);
  return 0;
}

// The save image's digest after each of the turns of every variant the
// busy-turns test plays.
int digests() {
  for (std::uint32_t variant = 0; variant < 4; ++variant) {
    auto rg = testkit::busyGalaxy(variant);
    if (!rg->ok()) return 1;
    base::setLogWriter([](std::string_view) {});
    for (int turn = 1; turn <= 2; ++turn) {
      game::nextTurnCalc(rg->game());
      std::printf("    {%u, %d, \"%s\"},\n", variant, turn,
                  update::sha256Hex(game::encodeSave(rg->game(), 9)).c_str());
    }
  }
  base::setLogWriter(nullptr);
  return 0;
}

std::unique_ptr<testkit::RulesGame> galaxy;
State start;

void BM_NextTurnCalc(benchmark::State& st) { bench::benchmarkTurns(st, galaxy->game(), start); }
BENCHMARK(BM_NextTurnCalc)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--digests") == 0) return digests();
  galaxy = fullGalaxy();
  start = *galaxy->game().state;
  int r = timeSteps(galaxy->game(), start, 21);
  if (r == 0) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  // The Game goes before the log's statics, which its destructor touches.
  galaxy.reset();
  return r;
}
