#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace starmantle::netplay {

// Tells a game asleep between frames that something arrived for it. Set and
// called under one lock: once it is cleared, no call is under way.
class Waker {
 public:
  void set(std::function<void()> f) {
    std::lock_guard lock(mu_);
    f_ = std::move(f);
  }
  void operator()() const {
    std::lock_guard lock(mu_);
    if (f_) f_();
  }

 private:
  mutable std::mutex mu_;
  std::function<void()> f_;
};

}  // namespace starmantle::netplay
