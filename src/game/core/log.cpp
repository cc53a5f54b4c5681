#include "game/core/log.h"

#include "base/log.h"
#include "game/core/game.h"

namespace starmantle::game {

// The tail is fed by the log observer that the Game installs, so lines that
// other libraries log reach it too.
void Log(Game&, std::string_view text) { base::log(text); }

void logOnce(Game& g, std::string_view text) {
  if (!g.logged.emplace(text).second) return;
  Log(g, text);
}

}  // namespace starmantle::game
