// The computer players' whole turn: one end of turn (nextTurnCalc) on the
// bench galaxy (8 empires, 72 stars of 5 planets, 250 colonies of 42
// colonists, 500 ships) with all eight empires played by the computer;
// --turns=N plays N turns first and times the turn after them.
// Prints each step's time over fresh copies of that state, the computer
// players' steps marked and summed, and fails (exit 1) when the whole turn
// takes 20 ms or more; then the turn as a Google Benchmark.
// --digest prints instead the save image's digest after that one turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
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

constexpr double kGoalMs = 20.0;
constexpr int kTimedTurns = 21;

// The steps in which the computer players think and act.
constexpr std::string_view kComputerSteps[] = {"Apply_Evolutionary_Upgrades_",
                                               "Compute_AI_Data_",
                                               "Do_AI_Leaders_",
                                               "Compute_Empire_Building_Needs_",
                                               "All_Colony_AI_",
                                               "Move_All_AI_",
                                               "All_AI_Colonize_",
                                               "All_AI_Tech_Select_",
                                               "Deallocate_AI_Data_"};

bool computerStep(std::string_view name) {
  return std::ranges::find(kComputerSteps, name) != std::end(kComputerSteps);
}

std::unique_ptr<testkit::RulesGame> galaxy;
State start;

// The bench galaxy with every empire a computer player, after `turns`
// ends of turn.
void prepare(int turns) {
  galaxy = testkit::busyGalaxy();
  if (!galaxy->ok()) {
    std::fprintf(stderr, "ai_turn_bench: %s\n", galaxy->error().c_str());
    std::exit(1);
  }
  Game& g = galaxy->game();
  State& s = *g.state;
  for (auto& p : s.Players) {
    if (p.Objective == 100) p.Objective = 2;
  }
  base::setLogWriter([](std::string_view) {});
  const auto t0 = std::chrono::steady_clock::now();
  for (int t = 0; t < turns; ++t) game::nextTurnCalc(g);
  const auto t1 = std::chrono::steady_clock::now();
  base::setLogWriter(nullptr);
  std::printf("%d turns played in %.1f ms; stardate %u, %d colonies, %d ships\n", turns,
              std::chrono::duration<double, std::milli>(t1 - t0).count(), s.Stardate,
              static_cast<int>(std::ranges::count_if(
                  s.Colonies, [](const auto& c) { return c.Owner >= 0 && c.Owner < 8; })),
              static_cast<int>(std::ranges::count_if(s.Ships, [](const auto& sh) {
                return sh.Owner >= 0 && sh.Owner < 8 && sh.Status < 5;
              })));
  start = s;
}

int timeTurn() {
  Game& g = galaxy->game();
  std::vector<bench::StepTimes> steps;
  std::vector<double> whole;
  {
    bench::StepTimer timer(g);
    for (int t = 0; t < kTimedTurns; ++t) {
      *g.state = start;
      const auto t0 = std::chrono::steady_clock::now();
      game::nextTurnCalc(g);
      const auto t1 = std::chrono::steady_clock::now();
      whole.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    steps = timer.steps();
  }
  double computer = 0;
  std::printf("%-3s %-42s %10s %10s\n", "#", "step", "median ms", "max ms");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const bench::StepTimes& t = steps[i];
    const double m = bench::median(t.ms);
    const bool mine = computerStep(t.name);
    if (mine) computer += m;
    std::printf("%-3zu %-42s %10.4f %10.4f%s%s\n", i + 1, t.name.c_str(), m,
                *std::ranges::max_element(t.ms), mine ? "  *" : "", t.built ? "" : "  (stand-in)");
  }
  const double turn = bench::median(whole);
  std::printf(
      "computer players' steps (*): %.3f ms; whole turn: %.3f ms (goal %.1f ms); %d turns\n",
      computer, turn, kGoalMs, kTimedTurns);
  if (turn >= kGoalMs) {
    std::printf("FAIL: the turn takes %.3f ms, over the %.1f ms goal\n", turn, kGoalMs);
    return 1;
  }
  std::printf("PASS: the turn takes %.3f ms, within the %.1f ms goal\n", turn, kGoalMs);
  return 0;
}

// The save image's digest after one turn from the prepared state.
int digest() {
  Game& g = galaxy->game();
  *g.state = start;
  base::setLogWriter([](std::string_view) {});
  game::nextTurnCalc(g);
  base::setLogWriter(nullptr);
  std::printf("%s\n", update::sha256Hex(game::encodeSave(g, 9)).c_str());
  return 0;
}

void BM_ComputerTurn(benchmark::State& st) { bench::benchmarkTurns(st, galaxy->game(), start); }
BENCHMARK(BM_ComputerTurn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  int turns = 0;
  bool wantDigest = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with("--turns="))
      turns = std::atoi(argv[i] + 8);
    else if (a == "--digest")
      wantDigest = true;
    else
      rest.push_back(argv[i]);
  }
  prepare(turns);
  const int r = wantDigest ? digest() : timeTurn();
  if (r == 0 && !wantDigest) {
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  // The Game goes before the log's statics, which its destructor touches.
  galaxy.reset();
  return r;
}
