// The equipment queries that combat and the computer players call in their
// loops, read through the classic data image, against the same scans over
// copies of the tables; fails when either query takes three times its copy's
// time or more. Every round hides its inputs from the optimiser (both sides
// alike), so a copied scan is done each round instead of once before the
// loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/design/equipment.h"
#include "game/design/services.h"
#include "game/design/ship_bonuses.h"
#include "testkit/game/rules_game.h"

using starmantle::game::Game;
namespace game = starmantle::game;

namespace {

// The copied scan has its counterpart built in: it keeps only the rows whose byte 4 is 0.
constexpr std::array kBeams{0};
constexpr int kRounds = 20000;

// The weapon, computer and crew tables copied out once.
struct Copies {
  // Raw table rows: 28 bytes a weapon, 22 a computer, 8 a crew level. A field lies at row size
  // times row plus its offset, so offset 14 of weapon 3 is byte 98.
  std::vector<std::uint8_t> weapons, computers, crew;
};

// Joins two bytes, low one first, into a signed value: FF FF gives -1. The caller must keep at + 1
// inside the table.
std::int16_t i16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

// Walks the first 40 weapon rows and keeps the one with the highest value at offset 14. When no
// row passes the tests with a value above 0 it returns 3, the number the benchmarks also hand to
// bestWeapon.
int copiedBestWeapon(const Copies& c, const game::Player& p) {
  int best = 3, rating = 0;
  for (std::size_t w = 0; w < 40; ++w) {
    const int app = i16(c.weapons, 28 * w + 2);
    // The range test must come before the lookup, since app indexes AppStatus and the table may
    // hold a negative number.
    if (app < 0 || app >= 212 || p.AppStatus[static_cast<std::size_t>(app)] != 3) continue;
    if (c.weapons[28 * w + 4] != 0) continue;
    const int d = i16(c.weapons, 28 * w + 14);
    // The strict comparison leaves the earliest row in place on a tie.
    if (d > rating) rating = d, best = static_cast<int>(w);
  }
  return best;
}

int copiedBonuses(const Copies& c, const game::Ship& s) {
  // Clamped to the last of the six copied rows, so a Computer of 7 reads row 5; the crew level is
  // held to its five rows in the same way.
  const std::size_t computer = std::min<std::size_t>(s.Design.Computer, 5);
  const std::size_t crew = std::min<std::size_t>(s.CrewLevel, 4);
  return 5 * s.Design.CombatSpeed + i16(c.computers, 22 * computer + 16) +
         i16(c.crew, 8 * crew + 2) + i16(c.crew, 8 * crew + 4);
}

// Runs f seven times and returns the median, the fourth shortest time, so that a single disturbed
// run does not shift the result.
template <class F>
double millis(F&& f) {
  std::vector<double> runs;
  for (int k = 0; k < 7; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    runs.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::ranges::sort(runs);
  return runs[runs.size() / 2];
}

// Registered benchmarks receive only their State, so they reach the game through this pointer. It
// refers to a local of main, which sets it before the benchmarks run and outlives them.
starmantle::testkit::RulesGame* rules = nullptr;
Copies copies;

void BM_BestWeapon(benchmark::State& st) {
  Game& g = rules->game();
  for (auto _ : st) benchmark::DoNotOptimize(game::bestWeapon(g, 0, 3, kBeams));
}
BENCHMARK(BM_BestWeapon);

void BM_GetShipCombatBonuses(benchmark::State& st) {
  Game& g = rules->game();
  for (auto _ : st) benchmark::DoNotOptimize(game::getShipCombatBonuses(g, 0));
}
BENCHMARK(BM_GetShipCombatBonuses);

}  // namespace

int main(int argc, char** argv) {
  starmantle::testkit::RulesGame rg;
  if (!rg.ok()) {
    std::fprintf(stderr, "equip_bench: %s\n", rg.error().c_str());
    return 1;
  }
  rules = &rg;
  Game& g = rg.game();
  // Copies the bytes into a vector of their own, so the copied scans never go through g.exe.
  auto copy = [&](std::uint32_t at, std::size_t n) {
    auto b = g.exe->bytes(at, n);
    return std::vector<std::uint8_t>(b.begin(), b.end());
  };
  // The sizes must cover what the scans index: 46 weapon rows for the 40 walked, six computers and
  // five crew levels for the clamped rows.
  copies = {copy(game::kWeaponsTable.address, 28 * 46), copy(game::kComputersTable.address, 22 * 6),
            copy(game::kCrewTable.address, 8 * 5)};
  const game::Player& p = g.state->Players[0];
  const game::Ship& s = g.state->Ships[0];
  // Collects the results of all four timed loops and is given to DoNotOptimize after them, so that
  // the calls cannot be dropped as unused.
  int sink = 0;
  const double weapon = millis([&] {
    for (int i = 0; i < kRounds; ++i) {
      int player = 0;
      benchmark::DoNotOptimize(player);
      sink += game::bestWeapon(g, player, 3, kBeams);
    }
  });
  const double weaponCopy = millis([&] {
    for (int i = 0; i < kRounds; ++i) {
      const game::Player* player = &p;
      benchmark::DoNotOptimize(player);
      sink += copiedBestWeapon(copies, *player);
    }
  });
  const double bonus = millis([&] {
    for (int i = 0; i < kRounds; ++i) {
      int ship = 0;
      benchmark::DoNotOptimize(ship);
      sink += game::getShipCombatBonuses(g, ship).attack;
    }
  });
  const double bonusCopy = millis([&] {
    for (int i = 0; i < kRounds; ++i) {
      const game::Ship* ship = &s;
      benchmark::DoNotOptimize(ship);
      sink += copiedBonuses(copies, *ship);
    }
  });
  benchmark::DoNotOptimize(sink);
  std::printf("bestWeapon %.3f ms, copied %.3f ms; getShipCombatBonuses %.3f ms, copied %.3f ms\n",
              weapon, weaponCopy, bonus, bonusCopy);
  // A ratio and not a fixed time, so the limit moves with the machine's speed: with a copy at 2
  // ms, the query fails from 6 ms on.
  if (weapon >= 3 * weaponCopy || bonus >= 3 * bonusCopy) {
    std::printf("FAIL: a query takes three times its copy's scan or more\n");
    return 1;
  }
  std::printf("PASS: within three times the copied scans\n");
  // Reached only on a pass; a failure returns before the Google Benchmarks run.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
