// The stars' click fields of a small galaxy map box, shared by the fleet,
// leaders and colony screens and the dragon's bribe popup.
#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/fleet/services.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"

namespace starmantle::game {

Result<void> addGalaxyMapFields2(Game& g, int x, int y, int width, int height, int dx, int dy,
                                 bool small) {
  engine::Engine& e = *g.e;
  const State& s = *g.state;
  galaxyMapState& m = g.ms->galaxyMap;
  // The fields themselves are not clipped; the window is what the classic
  // left set while it added them.
  e.V.SetWindow(std::max(x + dx, 0), std::max(y + dy, 0), std::min(x + width + dx, 639),
                std::min(y + height + dy, 479));
  struct Reset {
    engine::Video& v;
    ~Reset() { v.ResetWindow(); }
  } reset{e.V};
  if (g.currentScreen == 1) m.gridField = kNoMainField;
  const int n = std::clamp<int>(s.NumStars, 0, kMaxStars);
  if (m.starField.size() < static_cast<std::size_t>(n))
    m.starField.resize(static_cast<std::size_t>(n), kNoMainField);
  for (int i = 0; i < n; ++i) {
    const auto [sx, sy] = galaxyMapStarXY(g, i, x, y, width, height, dx, dy, small);
    auto f = small ? engine::AddHiddenField(e, sx - 3, sy - 3, sx + 8, sy + 9, "", 41)
                   : engine::AddHiddenField(e, sx, sy, sx + 5, sy + 5, "", 41);
    if (!f) return fail(f.error());
    m.starField[static_cast<std::size_t>(i)] = *f;
  }
  if (g.currentScreen == 1)
    logOnce(g, "Add_Galaxy_Map_Fields_2_'s grid field (colony screen) is not ported");
  return {};
}

}  // namespace starmantle::game
