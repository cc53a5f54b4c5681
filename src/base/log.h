#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace starmantle::base {

// Every log line of the program goes through here: standard error, prefixed
// "starmantle: ". The game installs an observer to keep the tail of lines
// that crash reports carry.
void log(std::string_view message);

template <class... Args>
void logf(fmt::format_string<Args...> format, Args&&... args) {
  log(fmt::format(format, std::forward<Args>(args)...));
}

// Logs message the first time it is seen in this run. For places where a
// classic routine's fault is replaced by a defined result.
void logOnce(std::string_view message);

// Called with every message (without the prefix) after it is written.
// Replaces the previous observer; an empty function removes it.
void setLogObserver(std::function<void(std::string_view)> observer);

// Where lines go; standard error unless a test redirects them.
void setLogWriter(std::function<void(std::string_view line)> writer);

}  // namespace starmantle::base

namespace starmantle {
using base::log;
using base::logf;
using base::logOnce;
}  // namespace starmantle
