#pragma once

// Times each end-of-turn step of a Game through its step hook: every run
// of nextTurnCalc adds one time per step; a step that logs that it is not
// ported is marked a stand-in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/turn/turn.h"
#include "thread_clock.h"

namespace starmantle::bench {

struct StepTimes {
  std::string name;
  bool built = true;
  std::vector<double> ms;
};

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::ranges::sort(v);
  return v[v.size() / 2];
}

// While it lives, the Game's steps are timed into steps() (the thread's
// processor time) and its log is kept from standard error.
class StepTimer {
 public:
  explicit StepTimer(game::Game& g) : g_(g), steps_(50) {
    base::setLogWriter([this](std::string_view l) { lines_.emplace_back(l); });
    g_.stepOverride = [this](int n, std::string_view name, void (*run)(game::Game&)) {
      StepTimes& t = steps_[static_cast<std::size_t>(n)];
      t.name = name;
      const std::size_t before = lines_.size();
      const auto t0 = ThreadClock::now();
      run(g_);
      const auto t1 = ThreadClock::now();
      t.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      for (std::size_t i = before; i < lines_.size(); ++i) {
        if (lines_[i].find("Next_Turn_Calc_: " + t.name + " is not ported") != std::string::npos)
          t.built = false;
      }
      lines_.resize(before);
      return true;
    };
  }
  ~StepTimer() {
    g_.stepOverride = nullptr;
    base::setLogWriter(nullptr);
  }
  StepTimer(const StepTimer&) = delete;
  StepTimer& operator=(const StepTimer&) = delete;

  const std::vector<StepTimes>& steps() const { return steps_; }

 private:
  game::Game& g_;
  std::vector<StepTimes> steps_;
  std::vector<std::string> lines_;
};

// The whole end of turn as a Google Benchmark, from a fresh copy of start
// each time.
inline void benchmarkTurns(benchmark::State& st, game::Game& g, const game::State& start) {
  base::setLogWriter([](std::string_view) {});
  for (auto _ : st) {
    st.PauseTiming();
    *g.state = start;
    st.ResumeTiming();
    game::nextTurnCalc(g);
  }
  base::setLogWriter(nullptr);
}

}  // namespace starmantle::bench
