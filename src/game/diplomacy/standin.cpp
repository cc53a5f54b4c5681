// Stand-ins for diplomacy and races until that area is built, each doing
// the least its callers need. The area's issue deletes this file.
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/services.h"

namespace starmantle::game {

// Stand-in until the races screen is built: the audience with the
// lowest-numbered empire the human has met, then the main screen.
Result<void> raceScreen(Game& g) {
  const State& s = *g.state;
  const int P = s.PlayerNum;
  logOnce(g, "Race_Screen_ is not ported: the audience with the first empire met");
  g.currentScreen = kScreenMain;
  for (int i = 0; i < numPlayersOf(s); ++i) {
    if (i != P && hasContact(s, P, i) && !isOut(s, i)) return diplomacyScreen(g, i);
  }
  return {};
}

}  // namespace starmantle::game
