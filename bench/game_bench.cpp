// The whole fixed game in one process, headless and without HTTP: a new
// game with the seed 42 (largest galaxy, eight empires, every empire the
// computer's), 500 turns each with its autosave. Prints the CPU seconds of
// every 100 turns, an early and a late turn's mean, and the remote
// control's state answer and the autosave at turns 50 and 500; fails
// (exit 1) when the 500 turns take 2 s or more, or the median of the last 50
// turns 1.5 times that of the first 50 or more.
//   bench_game [--turns=N] [--seed=N] [--steps]
//   --steps also prints the end of turn's costliest steps, early and late
//   bench_game --digests   the fixed games' autosave digests, as the digest
//                          test records them
//   bench_game --state-digests   the digests of the remote control's state
//                          answers of the fixed games, as the server sends them;
//                          fails when one differs from the recorded answers
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log.h"
#include "game/core/game.h"
#include "game/remote/services.h"
#include "game/turn/turn.h"
#include "testkit/game/autopilot_game.h"
#include "thread_clock.h"
#include "update/update.h"

namespace {

using namespace starmantle;
using Clock = bench::ThreadClock;

constexpr double kGameBudgetS = 2.0;
constexpr double kLateOverEarly = 1.5;
constexpr int kWindow = 50;  // turns in the early and the late mean

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::unique_ptr<testkit::AutopilotGame> newFixedGame(std::uint32_t seed) {
  auto game = std::make_unique<testkit::AutopilotGame>(seed);
  if (!game->ok()) {
    std::fprintf(stderr, "game_bench: %s\n", game->error().c_str());
    std::exit(1);
  }
  return game;
}

// The median time of the remote control's state answer, made and written
// out as the server sends it.
double stateMs(game::Game& g) {
  g.currentScreen = game::kScreenMain;
  std::vector<double> t;
  std::size_t bytes = 0;
  for (int i = 0; i < 21; ++i) {
    const auto t0 = Clock::now();
    bytes += game::agentStateText(g).size();
    t.push_back(ms(Clock::now() - t0));
  }
  std::ranges::sort(t);
  if (bytes == 0) std::printf("(empty state)\n");
  return t[t.size() / 2];
}

// The median time of the autosave: the image made and written out whole.
double autosaveMs(game::Game& g) {
  std::vector<double> t;
  for (int i = 0; i < 21; ++i) {
    const auto t0 = Clock::now();
    if (!game::doAutosave(g)) return -1;
    t.push_back(ms(Clock::now() - t0));
  }
  std::ranges::sort(t);
  return t[t.size() / 2];
}

// The end of turn's steps timed through the Game's step hook: one time per
// step and turn, in the order of the turns.
struct StepClock {
  std::vector<std::string> names = std::vector<std::string>(50);
  std::vector<std::vector<double>> ms = std::vector<std::vector<double>>(50);

  void attach(game::Game& g) {
    g.stepOverride = [this, &g](int n, std::string_view name, void (*run)(game::Game&)) {
      const auto at = static_cast<std::size_t>(n);
      if (at >= names.size() || run == nullptr) return false;
      names[at] = name;
      const auto t0 = Clock::now();
      run(g);
      ms[at].push_back(ms_(Clock::now() - t0));
      return true;
    };
  }
  static double ms_(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  }
  // The mean of the first and of the last `w` turns of each step, the
  // costliest late ones first.
  void print(int w) const {
    struct row {
      std::string name;
      double early, late;
    };
    std::vector<row> rows;
    for (std::size_t i = 0; i < ms.size(); ++i) {
      const auto& t = ms[i];
      if (t.empty()) continue;
      const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(w), t.size());
      double e = 0, l = 0;
      for (std::size_t j = 0; j < k; ++j) e += t[j], l += t[t.size() - k + j];
      rows.push_back({std::to_string(i + 1) + " " + names[i], e / k, l / k});
    }
    std::ranges::sort(rows, [](const row& a, const row& b) { return a.late > b.late; });
    std::printf("%-46s %10s %10s\n", "step (costliest late)", "early ms", "late ms");
    for (std::size_t i = 0; i < rows.size() && i < 12; ++i)
      std::printf("%-46s %10.3f %10.3f\n", rows[i].name.c_str(), rows[i].early, rows[i].late);
  }
};

int digests() {
  for (std::uint32_t seed : {42u, 43u}) {
    auto game = newFixedGame(seed);
    for (int turn : {100, 300, 500}) {
      while (game->turns() < turn) {
        if (!game->turn()) {
          std::fprintf(stderr, "seed %u: the game ended at turn %d %s\n", seed, game->turns(),
                       game->error().c_str());
          return 1;
        }
      }
      std::printf("    {%u, %d, \"%s\"},\n", seed, turn, game->autosaveDigest().c_str());
    }
  }
  return 0;
}

// The state answer on the main screen at turns 50, 100, 300 and 500 of
// both fixed games: a change to how it is made must keep every byte.
// Prints each answer's size and digest; fails (exit 1) on one that differs
// from the recorded answers.
struct StateDigest {
  std::uint32_t seed;
  int turn;
  std::size_t bytes;
  const char* sha256;
};
constexpr StateDigest kStateDigests[] = {
    {42, 50, 7858, "70adb5276b5581702e4ce5f09712d4262059eedfe53758931a99cfac50c3c2fc"},
    {42, 100, 8323, "95205ea64c8cd584e25e3213b55977d097956d6975b4fdebd58837fd3b6c84d6"},
    {42, 300, 11624, "b8a8b54e70c12c5d68e15eda82805d0d7542628079368a5579765309db93dd07"},
    {42, 500, 32505, "bcc0bedc5490c8f8e6744a753eca41d2fe2d937e2c691179100bd63063a2745d"},
    {43, 50, 6711, "9f98a2b4e50ff5850d43358f23a965c35aaa6f695380428f0b6c2607f089721e"},
    {43, 100, 6717, "a3926868fa7cbd1f947b0ac98cbecfd2fd78b5c6e065be8423adca00c097679b"},
    {43, 300, 9918, "ec4f73981552d5481fcc3d3c99f3a751ed2d35ee2d037e5841aef484633f199c"},
    {43, 500, 27132, "4cea92c6ccd8c518a6204d86367d7094e94a5320dddbd487ecf7290706aa98e2"},
};

int stateDigests() {
  int differ = 0;
  for (std::uint32_t seed : {42u, 43u}) {
    auto game = newFixedGame(seed);
    for (const StateDigest& want : kStateDigests) {
      if (want.seed != seed) continue;
      while (game->turns() < want.turn) {
        if (!game->turn()) {
          std::fprintf(stderr, "seed %u: the game ended at turn %d %s\n", seed, game->turns(),
                       game->error().c_str());
          return 1;
        }
      }
      game::Game& g = game->game();
      g.currentScreen = game::kScreenMain;
      const std::string text = game::agentStateText(g);
      const std::string sha = update::sha256Hex(
          ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
      std::printf("    {%u, %d, %zu, \"%s\"},\n", seed, want.turn, text.size(), sha.c_str());
      if (sha != want.sha256) ++differ;
    }
  }
  if (differ != 0) std::printf("FAIL: %d state answers differ from the recorded ones\n", differ);
  return differ != 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int turns = 500;
  std::uint32_t seed = 42;
  bool wantDigests = false, wantSteps = false, wantStateDigests = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--turns=", 8) == 0) turns = std::max(1, std::atoi(argv[i] + 8));
    if (std::strncmp(argv[i], "--seed=", 7) == 0)
      seed = static_cast<std::uint32_t>(std::atol(argv[i] + 7));
    if (std::strcmp(argv[i], "--digests") == 0) wantDigests = true;
    if (std::strcmp(argv[i], "--steps") == 0) wantSteps = true;
    if (std::strcmp(argv[i], "--state-digests") == 0) wantStateDigests = true;
  }
  base::setLogWriter([](std::string_view) {});
  if (wantDigests) return digests();
  if (wantStateDigests) return stateDigests();

  auto game = newFixedGame(seed);
  StepClock steps;
  if (wantSteps) steps.attach(game->game());
  std::vector<double> turnMs;
  double stateEarly = 0, stateLate = 0, saveEarly = 0;
  while (game->turns() < turns) {
    const auto t0 = Clock::now();
    if (!game->turn()) break;
    turnMs.push_back(ms(Clock::now() - t0));
    if (game->turns() == kWindow) {
      stateEarly = stateMs(game->game());
      saveEarly = autosaveMs(game->game());
    }
  }
  stateLate = stateMs(game->game());
  const double saveLate = autosaveMs(game->game());
  const int played = static_cast<int>(turnMs.size());
  double total = 0;
  std::printf("seed %u, %d turns\n", seed, played);
  for (int from = 0; from < played; from += 100) {
    double s = 0;
    for (int t = from; t < std::min(played, from + 100); ++t)
      s += turnMs[static_cast<std::size_t>(t)];
    total += s;
    std::printf("turns %3d-%3d: %.3f s\n", from + 1, std::min(played, from + 100), s / 1000);
  }
  const int w = std::min(kWindow, played);
  // The median turn of each window: a mean follows the odd turn that a
  // battle, a redesign or a busy machine makes long.
  const auto window = [&](int from) {
    std::vector<double> t(turnMs.begin() + from, turnMs.begin() + from + w);
    double mean = 0;
    for (double x : t) mean += x;
    std::ranges::sort(t);
    return std::pair{t[t.size() / 2], mean / w};
  };
  const auto [early, earlyMean] = window(0);
  const auto [late, lateMean] = window(played - w);
  std::printf("whole game: %.3f s (%.3f s per 100 turns; goal %.1f s for 500)\n", total / 1000,
              total / 1000 / played * 100, kGameBudgetS);
  std::printf("a turn (median): %.2f ms early (turns 1-%d), %.2f ms late (last %d), %.2fx\n", early,
              w, late, w, early > 0 ? late / early : 0);
  std::printf("a turn (mean): %.2f ms early, %.2f ms late, %.2fx\n", earlyMean, lateMean,
              earlyMean > 0 ? lateMean / earlyMean : 0);
  std::printf("state answer: %.3f ms at turn %d, %.3f ms at turn %d\n", stateEarly, kWindow,
              stateLate, played);
  std::printf("autosave: %.3f ms at turn %d, %.3f ms at turn %d\n", saveEarly, kWindow, saveLate,
              played);
  if (wantSteps) steps.print(w);
  game->game().stepOverride = nullptr;
  game.reset();
  base::setLogWriter(nullptr);
  bool ok = true;
  if (played == 500 && total / 1000 >= kGameBudgetS) {
    std::printf("FAIL: the game takes %.3f s, %.1f s or more\n", total / 1000, kGameBudgetS);
    ok = false;
  }
  if (late >= kLateOverEarly * early) {
    std::printf("FAIL: a late turn takes %.2fx an early one (medians)\n", late / early);
    ok = false;
  }
  if (ok) std::printf("PASS\n");
  return ok ? 0 : 1;
}
