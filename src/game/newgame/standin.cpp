// Stand-ins for the new game's screens until they are built, each doing the
// least its callers need. The new-game issue deletes this file.
#include <fmt/format.h>

#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/user_box.h"
#include "game/newgame/race_select.h"
#include "game/newgame/services.h"
#include "gfx/picture.h"

namespace starmantle::game {

// Stand-in: the costs stay as they are; the accept button gets a blank
// picture to stand on.
Result<void> reloadRacialOptionScreen(Game& g) {
  raceOptState& o = raceSelect(g).opt;
  logOnce(g, "Reload_Racial_Option_Screen_ is not ported");
  if (!o.acceptSeg) o.acceptSeg = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(64, 22));
  return {};
}

// Stand-in: no help areas.
void setRaceOptionHelpList(Game&) {}

// Stand-ins: the screen is not drawn.
Result<void> drawRaceOptionBackground(Game&) { return {}; }
Result<void> drawRacialOptionScreen(Game&) { return {}; }
Result<void> raceOptRedraw(Game&) { return {}; }

// Stand-in: the warning's number instead of its text.
Result<void> raceOptWarning(Game& g, int n) {
  if (auto r = messageBoxExploding(g, fmt::format("warning {}", n)); !r) return r;
  return raceOptRedraw(g);
}

}  // namespace starmantle::game
