/*
 * Writes prefixed log lines to a replaceable destination and hands the bare message to an optional
 * observer. One process-wide sink holds both callbacks, the messages already logged once, and the
 * mutex that guards them.
 */
#include "base/log.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace starmantle::base {
namespace {

struct Sink {
  std::mutex mu;
  std::function<void(std::string_view)> observer;
  std::function<void(std::string_view)> writer;
  std::set<std::string, std::less<>> seen;
};

Sink& sink() {
  static Sink s;
  return s;
}

}  // namespace

void log(std::string_view message) {
  Sink& s = sink();
  std::lock_guard lock(s.mu);
  std::string line = "starmantle: ";
  line.append(message);
  line.push_back('\n');
  // Both callbacks run with the mutex held, so neither may log or install a callback: the mutex is
  // not recursive.
  if (s.writer) {
    s.writer(line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  if (s.observer) s.observer(message);
}

void logOnce(std::string_view message) {
  {
    // The block ends the lock before log is called, which takes the same mutex.
    Sink& s = sink();
    std::lock_guard lock(s.mu);
    if (!s.seen.emplace(message).second) return;
  }
  log(message);
}

void setLogObserver(std::function<void(std::string_view)> observer) {
  Sink& s = sink();
  std::lock_guard lock(s.mu);
  s.observer = std::move(observer);
}

void setLogWriter(std::function<void(std::string_view)> writer) {
  Sink& s = sink();
  std::lock_guard lock(s.mu);
  s.writer = std::move(writer);
}

}  // namespace starmantle::base
