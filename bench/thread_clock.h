#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>

namespace starmantle::bench {

// The calling thread's own processor time: what a step costs, whatever
// else the machine runs meanwhile.
struct ThreadClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ThreadClock, duration>;
  static constexpr bool is_steady = true;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(duration(std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec));
  }
};

}  // namespace starmantle::bench
