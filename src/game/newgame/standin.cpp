// Stand-ins for the new game's screens until they are built, each doing the
// least its callers need. The new-game issue deletes this file.
#include <fmt/format.h>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/user_box.h"
#include "game/newgame/race_select.h"
#include "game/newgame/services.h"
#include "gfx/picture.h"

namespace starmantle::game {

namespace {

constexpr std::uint32_t kStartingPicks = 0x178513;

}  // namespace

// The whole rule: what the evolution screen's budget depends on.
void calculateRacePicks(Game& g) {
  raceOptState& o = raceSelect(g).opt;
  int picks = g.exe->i8(kStartingPicks);
  int neg = 0;
  auto take = [&](int c) {
    picks -= c;
    if (c < 0) neg += c;
  };
  for (std::size_t a = 0; a < 9; ++a) {
    const int level = o.button[a];
    if (level >= 1 && level <= 3) take(o.costs[3 * a + static_cast<std::size_t>(level) - 1]);
  }
  if (o.button[9] >= 0 && o.button[9] <= 3)
    take(o.costs[27 + static_cast<std::size_t>(o.button[9])]);
  for (std::size_t k = 0; k < o.toggle.size(); ++k) {
    if (o.toggle[k] == 1) take(o.costs[31 + k]);
  }
  o.negativePicks = static_cast<std::int16_t>(neg);
  o.picks = static_cast<std::int16_t>(picks);
}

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
