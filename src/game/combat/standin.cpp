// Stand-ins for the combat rules until that area is built, each doing the
// least its callers need. The area's issue deletes this file.
#include <cstdlib>

#include "game/combat/services.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/newgame/empires.h"
#include "game/turn/services.h"

namespace starmantle::game {

// Stand-in: no battle is fought; the step is logged as not built.
void searchForBattles(Game& g) { stepNotPorted(g, "Search_For_Battles_"); }

// The whole rule, until the combat rules are built.
bool officerHasGeneralSkill(Game& g, int leader, int row) {
  return (g.state->leader(leader).CommonSkills &
          static_cast<std::uint32_t>(skillRow(g, row).mask)) != 0;
}

// The whole rule, until the combat rules are built. The same point as the
// target gives no step.
std::pair<int, int> coordMovement(int x, int y, int tx, int ty, int n) {
  const int ax = tx - x, ay = ty - y;
  const int sx = ax < 0 ? -1 : 1, sy = ay < 0 ? -1 : 1;
  if (ax == 0 && ay == 0) return {0, 0};
  if (std::abs(ax) >= std::abs(ay)) return {sx * n, ay * n / std::abs(ax)};
  return {ax * n / std::abs(ay), sy * n};
}

}  // namespace starmantle::game
