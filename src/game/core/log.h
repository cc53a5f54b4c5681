#pragma once

// The game's log: every line goes to standard error with the prefix
// "starmantle: " and into the tail of lines that a crash report carries.

#include <fmt/format.h>

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace starmantle::game {

struct Game;

// The last log lines, oldest first, for crash reports. Safe from several
// threads: lines stay whole and keep the order in which they arrived.
class Tail {
 public:
  static constexpr std::size_t kMax = 200;

  // Keeps line without its trailing newlines; the oldest goes beyond kMax.
  void Add(std::string_view line);
  std::vector<std::string> Lines() const;

 private:
  mutable std::mutex mu_;
  std::deque<std::string> lines_;
};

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
