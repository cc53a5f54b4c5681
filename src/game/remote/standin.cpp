// Stand-in for the autopilot until it is built. Its issue deletes this
// file.
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/remote/services.h"

namespace starmantle::game {

// Stand-in: the computer takes the empire with a drawn objective, so that
// every machine of a network game draws alike; its designs, queues and
// colonies are left as they are.
void makePlayerIntoAI(Game& g, int player) {
  if (player < 0 || player >= kMaxPlayers) return;
  g.state->Players[static_cast<std::size_t>(player)].Objective =
      static_cast<std::uint8_t>(g.state->Random.Random(5));
  Logf(g, "Make_Player_Into_AI_ (player {}): objective {}; designs and queues are not renewed",
       player, g.state->Players[static_cast<std::size_t>(player)].Objective);
}

}  // namespace starmantle::game
