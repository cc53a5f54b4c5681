#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

namespace starmantle::lobbynet::wire {

// A signal raised once, for which sleepers stop waiting.
class Signal {
 public:
  void raise();
  bool raised() const;
  // Waits until t or the signal; true when the signal came.
  bool waitUntil(std::chrono::steady_clock::time_point t);

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool raised_ = false;
};

// Time for keep-alives and deadlines, so that tests can drive it.
class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual time_point now() = 0;
  // Sleeps until t; false when done was raised first.
  virtual bool sleepUntil(time_point t, Signal& done) = 0;
};

std::shared_ptr<Clock> systemClock();

// A clock that moves only when told. advance() returns once the sleepers it
// woke have slept again (or after a second, for one that ended instead).
class FakeClock : public Clock {
 public:
  time_point now() override;
  bool sleepUntil(time_point t, Signal& done) override;
  void advance(std::chrono::steady_clock::duration d);
  // Waits (up to a second) until n sleepers sleep.
  void waitForSleepers(std::size_t n);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  time_point now_ = time_point{} + std::chrono::hours(1);
  std::multiset<time_point> sleeping_;  // the times sleepers wait for
  int due_ = 0;                         // sleepers woken by time that have not slept again
};

}  // namespace starmantle::lobbynet::wire
