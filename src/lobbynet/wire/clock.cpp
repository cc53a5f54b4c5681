/*
 * Provides the waiting behind timed work, on real time or on a time that tests move by hand. A
 * sleeper ends when its time comes or when its Signal is raised, and the return value tells which.
 * In the fake clock, sleeping_ and due_ let advance wait until the threads it woke are asleep
 * again.
 */
#include "lobbynet/wire/clock.h"

namespace starmantle::lobbynet::wire {

void Signal::raise() {
  {
    std::lock_guard lock(mu_);
    raised_ = true;
  }
  cv_.notify_all();
}

bool Signal::raised() const {
  std::lock_guard lock(mu_);
  return raised_;
}

bool Signal::waitUntil(std::chrono::steady_clock::time_point t) {
  std::unique_lock lock(mu_);
  // The predicate is tested before waiting, so a signal raised earlier returns at once. Nothing
  // resets raised_.
  return cv_.wait_until(lock, t, [&] { return raised_; });
}

namespace {

class SystemClock : public Clock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }
  bool sleepUntil(time_point t, Signal& done) override { return !done.waitUntil(t); }
};

}  // namespace

std::shared_ptr<Clock> systemClock() {
  static const auto clock = std::make_shared<SystemClock>();
  return clock;
}

FakeClock::time_point FakeClock::now() {
  std::lock_guard lock(mu_);
  return now_;
}

bool FakeClock::sleepUntil(time_point t, Signal& done) {
  std::unique_lock lock(mu_);
  // Some sleeper woken by time has come back, so one fewer is owed to advance.
  if (due_ > 0) {
    --due_;
    cv_.notify_all();
  }
  auto me = sleeping_.insert(t);
  cv_.notify_all();
  for (;;) {
    // Time is tested before the signal, so a sleeper whose time has come returns true even if done
    // is raised.
    if (now_ >= t) {
      sleeping_.erase(me);
      ++due_;
      cv_.notify_all();
      return true;
    }
    if (done.raised()) {
      sleeping_.erase(me);
      return false;
    }
    // A raised signal does not wake this wait; look again soon.
    cv_.wait_for(lock, std::chrono::milliseconds(1));
  }
}

void FakeClock::advance(std::chrono::steady_clock::duration d) {
  std::unique_lock lock(mu_);
  now_ += d;
  cv_.notify_all();
  cv_.wait_for(lock, std::chrono::seconds(1),
               [&] { return due_ == 0 && (sleeping_.empty() || *sleeping_.begin() > now_); });
}

}  // namespace starmantle::lobbynet::wire

namespace starmantle::lobbynet::wire {

void FakeClock::waitForSleepers(std::size_t n) {
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, std::chrono::seconds(1), [&] { return sleeping_.size() >= n; });
}

}  // namespace starmantle::lobbynet::wire
