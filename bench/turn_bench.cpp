// One end of turn (nextTurnCalc) on a full galaxy: 8 empires, 72 stars of
// 5 planets, 250 colonies of 42 colonists and 500 ships, a third of them in
// flight. Prints each step's time over fresh copies of the same state and
// fails (exit 1) when the built steps together take 5 ms or more; then the
// whole turn as a Google Benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/turn/tech.h"
#include "game/turn/turn.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_save_writer.h"

namespace {

using namespace starmantle;
using game::Game;
using game::State;

constexpr int kEmpires = 8;
constexpr int kStars = 72;
constexpr int kColonies = 250;
constexpr int kShips = 500;
constexpr double kBuiltBudgetMs = 5.0;

std::unique_ptr<testkit::RulesGame> fullGalaxy() {
  testkit::GameSaveOptions o;
  o.stars = kStars;
  o.colonistsInPlace = true;
  o.bodyTypes = true;
  // The fake executable's notes of what it reads are not the bench's.
  base::setLogWriter([](std::string_view) {});
  auto rg = std::make_unique<testkit::RulesGame>(testkit::gameSave(o), 0);
  base::setLogWriter(nullptr);
  if (!rg->ok()) {
    std::fprintf(stderr, "turn_bench: %s\n", rg->error().c_str());
    std::exit(1);
  }
  Game& g = rg->game();
  State& s = *g.state;
  g.settings.Data[213] = kEmpires;
  s.NumPlayers = kEmpires;
  for (int p = 2; p < kEmpires; ++p) {
    save::Player& pl = s.Players[static_cast<std::size_t>(p)];
    pl = s.Players[1];
    pl.Race = pl.Color = static_cast<std::uint8_t>(p);
  }
  for (int p = 0; p < kEmpires; ++p) {
    save::Player& pl = s.Players[static_cast<std::size_t>(p)];
    pl.HomePlanet = static_cast<std::int16_t>(p);
    pl.FuelRange = 6;
    pl.FTLSpeed = 2;
    for (int q = 0; q < kEmpires; ++q) pl.Contact[static_cast<std::size_t>(q)] = p != q ? 1 : 0;
  }

  // Five planets a star; colonies on the first 250, empire c % 8 each.
  s.PlanetCount = kStars * 5;
  for (int p = 0; p < kStars * 5; ++p) {
    save::Planet& pl = s.Planets[static_cast<std::size_t>(p)];
    pl = s.Planets[0];
    pl.Star = static_cast<std::uint8_t>(p / 5);
    pl.Orbit = static_cast<std::uint8_t>(p % 5);
    pl.Type = static_cast<std::uint8_t>(p % 7 == 6 ? 2 : 3);
    pl.Colony = static_cast<std::int16_t>(p < kColonies ? p : -1);
    s.Stars[static_cast<std::size_t>(p / 5)].Planets[static_cast<std::size_t>(p % 5)] =
        static_cast<std::int16_t>(p);
  }
  s.NumColonies = kColonies;
  for (int c = 0; c < kColonies; ++c) {
    save::Colony& col = s.Colonies[static_cast<std::size_t>(c)];
    col = s.Colonies[0];
    const int owner = c % kEmpires;
    col.Owner = static_cast<std::int8_t>(owner);
    col.Planet = static_cast<std::int16_t>(c);
    col.PopCount = 42;
    for (int k = 0; k < 42; ++k) {
      save::Colonist& w = col.Colonists[static_cast<std::size_t>(k)];
      w = {};
      w.SetRaceSlot(owner);
      w.SetAllegiance(owner);
      w.SetJob(k % 3);
      w.SetInPlace(true);
    }
    col.Queue.fill(-1);
    col.Queue[0] = static_cast<std::int16_t>(c % 3 == 0 ? -2 : 2);
  }

  s.NumShips = kShips;
  for (int i = 0; i < kShips; ++i) {
    save::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    sh = s.Ships[1];
    const int star = i % kStars;
    sh.Owner = static_cast<std::int8_t>(i % kEmpires);
    sh.Design.Size = static_cast<std::uint8_t>(i % 6);
    sh.Location = static_cast<std::int16_t>(star);
    sh.X = s.Stars[static_cast<std::size_t>(star)].X;
    sh.Y = s.Stars[static_cast<std::size_t>(star)].Y;
    sh.Officer = -1;
    if (i % 3 == 0) {
      sh.Status = 1;
      sh.Location = static_cast<std::int16_t>(500 + (star + 7) % kStars);
      sh.Speed = 2;
      sh.ETA = 3;
    }
  }
  s.updateStarOwners();
  for (int st = 0; st < kStars; ++st) game::computeStarColonyStuff(s, st);
  return rg;
}

struct StepTimes {
  std::string name;
  bool built = true;
  std::vector<double> ms;
};

double median(std::vector<double> v) {
  std::ranges::sort(v);
  return v[v.size() / 2];
}

// Each step timed on its own over fresh copies of the galaxy; a step that
// logs that it is not ported is a stand-in, not counted in the budget.
int timeSteps(Game& g, const State& start, int turns) {
  std::vector<StepTimes> steps(50);
  std::vector<std::string> lines;
  base::setLogWriter([&](std::string_view l) { lines.emplace_back(l); });
  g.stepOverride = [&](int n, std::string_view name, void (*run)(Game&)) {
    StepTimes& t = steps[static_cast<std::size_t>(n)];
    t.name = name;
    const std::size_t before = lines.size();
    const auto t0 = std::chrono::steady_clock::now();
    run(g);
    const auto t1 = std::chrono::steady_clock::now();
    t.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    for (std::size_t i = before; i < lines.size(); ++i) {
      if (lines[i].find("Next_Turn_Calc_: " + t.name + " is not ported") != std::string::npos)
        t.built = false;
    }
    return true;
  };
  for (int t = 0; t < turns; ++t) {
    *g.state = start;
    game::nextTurnCalc(g);
  }
  g.stepOverride = nullptr;
  base::setLogWriter(nullptr);

  double built = 0, standIns = 0;
  std::printf("%-3s %-42s %10s %10s\n", "#", "step", "median ms", "max ms");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const StepTimes& t = steps[i];
    const double m = median(t.ms);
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
  return 0;
}

std::unique_ptr<testkit::RulesGame> galaxy;
State start;

void BM_NextTurnCalc(benchmark::State& st) {
  Game& g = galaxy->game();
  base::setLogWriter([](std::string_view) {});
  for (auto _ : st) {
    st.PauseTiming();
    *g.state = start;
    st.ResumeTiming();
    game::nextTurnCalc(g);
  }
  base::setLogWriter(nullptr);
}
BENCHMARK(BM_NextTurnCalc)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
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
