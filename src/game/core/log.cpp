#include "game/core/log.h"

#include "base/log.h"
#include "game/core/game.h"

namespace starmantle::game {

void Tail::Add(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::lock_guard lock(mu_);
  lines_.emplace_back(line);
  while (lines_.size() > kMax) lines_.pop_front();
}

std::vector<std::string> Tail::Lines() const {
  std::lock_guard lock(mu_);
  return {lines_.begin(), lines_.end()};
}

// The tail is fed by the log observer that the Game installs, so lines that
// other libraries log reach it too.
void Log(Game&, std::string_view text) { base::log(text); }

void logOnce(Game& g, std::string_view text) {
  if (!g.logged.emplace(text).second) return;
  Log(g, text);
}

}  // namespace starmantle::game
