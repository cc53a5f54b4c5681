#pragma once

// The game's log: every line goes to standard error with the prefix
// "starmantle: " and into the tail of lines that a crash report carries.

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "crash/crash.h"

namespace starmantle::game {

struct Game;

// The last log lines, for crash reports.
using Tail = crash::Tail;

// Writes one line: into the game's tail, then "starmantle: " + text + "\n"
// to standard error in one write.
void Log(Game& g, std::string_view text);

template <class... Args>
void Logf(Game& g, fmt::format_string<Args...> format, Args&&... args) {
  Log(g, fmt::format(format, std::forward<Args>(args)...));
}

// Logs text the first time this game meets it. Used where a classic
// routine's fault is replaced by a defined result.
void logOnce(Game& g, std::string_view text);

}  // namespace starmantle::game
