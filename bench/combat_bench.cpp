// One tactical battle fought to its end without a screen: the human's and
// the computer's fleets of the battles save (SAVE3.GAM), each raised to
// --ships=N warships of mixed designs (30 by default): five hull sizes with
// beams, missiles, a torpedo and fighter bays. Every run starts from a
// restored copy of the state; the battle's phases (loading the attackers,
// loading and deploying the defence, the combat turns, the write-back) are
// timed by the battle's phase hook. Fails (exit 1) when the median battle
// takes 2 s or more, or when two runs end in different states; then the
// battle as a Google Benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "game/combat/services.h"
#include "game/combat/tactical.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "testkit/game/rules_game.h"
#include "testkit/human_battles.h"
#include "update/update.h"

namespace {

using namespace starmantle;
using game::Game;
using game::State;
using Clock = std::chrono::steady_clock;

constexpr double kGoalMs = 2000.0;
constexpr int kTimedRuns = 5;
constexpr int kStar = testkit::kHumanBattleStar;

std::unique_ptr<testkit::RulesGame> battle;
State start;
std::vector<std::int16_t> attackers, defenders;

// Design k of the mix: hull size, mounts {weapon, count, ammunition}.
struct mount {
  int weapon, count, ammo;
};
struct design {
  int size;
  std::vector<mount> mounts;
};
const std::vector<design> kMix = {
    {1, {{3, 2, 0}, {10, 2, 3}}},
    {2, {{8, 3, 0}, {39, 1, 0}}},
    {3, {{12, 4, 0}, {15, 2, 3}, {28, 1, 0}}},
    {0, {{2, 1, 0}}},
    {4, {{17, 6, 0}, {20, 4, 3}}},
};

void fleetShip(State& s, int i, int owner, int k) {
  const design& d = kMix[static_cast<std::size_t>(k) % kMix.size()];
  game::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
  sh = game::Ship{};
  sh.Owner = static_cast<std::int8_t>(owner);
  sh.Status = 0;
  sh.Location = kStar;
  sh.X = s.Stars[kStar].X;
  sh.Y = s.Stars[kStar].Y;
  sh.Officer = -1;
  auto& D = sh.Design;
  D.Type = 0;
  D.Size = static_cast<std::uint8_t>(d.size);
  D.Shield = static_cast<std::uint8_t>(1 + k % 2);
  D.Computer = 1;
  D.Armor = 1;
  D.Drive = 1;
  D.CombatSpeed = static_cast<std::uint8_t>(4 + k % 4);
  D.Builder = static_cast<std::uint8_t>(owner);
  for (std::size_t m = 0; m < d.mounts.size(); ++m) {
    auto& w = D.Weapons[m];
    w.Weapon = static_cast<std::uint8_t>(d.mounts[m].weapon);
    w.Count = w.Working = static_cast<std::uint8_t>(d.mounts[m].count);
    w.Ammo = static_cast<std::uint8_t>(d.mounts[m].ammo);
    w.Arc = 16;
  }
}

void prepare(int ships) {
  battle = std::make_unique<testkit::RulesGame>(testkit::humanBattles(), 2);
  if (!battle->ok()) {
    std::fprintf(stderr, "combat_bench: %s\n", battle->error().c_str());
    std::exit(1);
  }
  State& s = *battle->game().state;
  for (auto& sh : s.Ships) sh.Status = 5;
  for (int k = 0; k < 2 * ships; ++k) {
    const int owner = k < ships ? 0 : 1;
    fleetShip(s, k, owner, k % ships);
    (owner == 0 ? attackers : defenders).push_back(static_cast<std::int16_t>(k));
  }
  s.NumShips = static_cast<std::int16_t>(2 * ships);
  start = s;
}

// One battle from the restored state: the time of each phase, in order.
struct phaseTimes {
  std::map<std::string, double> ms;
  int turns = 0;
  int result = 0;
};

phaseTimes fight() {
  Game& g = battle->game();
  *g.state = start;
  g.tc.reset();
  phaseTimes out;
  Clock::time_point last = Clock::now();
  game::tactical& hook = game::newTactical(g);
  hook.phaseMark = [&](std::string_view phase) {
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - last).count();
    last = now;
    const std::string name = phase == "loaded"     ? "1 attackers loaded"
                             : phase == "deployed" ? "2 defence loaded, deployed"
                             : phase == "turn"     ? "3 combat turns"
                                                   : "4 written back";
    out.ms[name] += ms;
    if (phase == "turn") ++out.turns;
  };
  out.result = game::tacticalCombat(g, attackers, defenders, kStar, -1, true);
  g.tc.reset();  // the hook refers to this frame
  return out;
}

double median(std::vector<double> v) {
  std::ranges::sort(v);
  return v[v.size() / 2];
}

int timeBattles(int ships) {
  Game& g = battle->game();
  std::map<std::string, std::vector<double>> phases;
  std::vector<double> whole;
  Bytes first;
  int turns = 0, result = 0;
  for (int r = 0; r < kTimedRuns; ++r) {
    const Clock::time_point t0 = Clock::now();
    const phaseTimes p = fight();
    whole.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    for (const auto& [name, ms] : p.ms) phases[name].push_back(ms);
    const Bytes end = game::encodeSave(g, 2);
    if (r == 0) {
      first = end;
      turns = p.turns;
      result = p.result;
    } else if (end != first || p.turns != turns || p.result != result) {
      std::printf("FAIL: run %d ended in another state than run 1\n", r + 1);
      return 1;
    }
  }
  std::printf("%d against %d warships: %d combat turns, result %d, %d runs\n", ships, ships, turns,
              result, kTimedRuns);
  // The end state's digest: a change to the combat rules' speed keeps it.
  std::printf("end state %s\n", update::sha256Hex(first).c_str());
  std::printf("%-30s %10s\n", "phase", "median ms");
  for (const auto& [name, ms] : phases) std::printf("%-30s %10.2f\n", name.c_str(), median(ms));
  const double m = median(whole);
  std::printf("whole battle: %.2f ms (goal %.0f ms); every run ended in the same state\n", m,
              kGoalMs);
  if (m >= kGoalMs) {
    std::printf("FAIL: the battle takes %.2f ms, over the %.0f ms goal\n", m, kGoalMs);
    return 1;
  }
  std::printf("PASS: the battle takes %.2f ms, within the %.0f ms goal\n", m, kGoalMs);
  return 0;
}

void BM_TacticalBattle(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(fight().result);
}
BENCHMARK(BM_TacticalBattle)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  int ships = 30;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with("--ships="))
      ships = std::clamp(std::atoi(argv[i] + 8), 1, 99);
    else
      rest.push_back(argv[i]);
  }
  base::setLogWriter([](std::string_view) {});
  prepare(ships);
  const int r = timeBattles(ships);
  if (r == 0) {
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  base::setLogWriter(nullptr);
  // The Game goes before the log's statics, which its destructor touches.
  battle.reset();
  return r;
}
