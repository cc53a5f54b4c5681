// Handing an empire to the computer players: the autopilot on the main
// screen, and the players a network game loses or loads without a machine.
// Machines of one network game hand the same player over at the same
// point, so the new objective is one draw of the shared random sequence.
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/remote/services.h"
#include "game/turn/services.h"
#include "game/turn/turn_buildings.h"

namespace starmantle::game {

namespace {
constexpr std::uint32_t kObjectives = 5;
constexpr int kQueueLength = 7;
constexpr int kHuman = 100;
}  // namespace

void makePlayerIntoAI(Game& g, int player) {
  State& s = *g.state;
  Player* p = s.playerAt(player);
  if (p == nullptr) return;
  // A draw in 1..5 steps again past the one value (all 32 bits set) that
  // would fall outside.
  p->Objective = static_cast<std::uint8_t>(s.Random.Random(kObjectives));
  updatePlayerShipDesigns(g, player);
  for (int c = s.NumColonies - 1; c >= 0; --c) {
    if (s.colony(c).Owner != player) continue;
    for (int k = 0; k < kQueueLength; ++k) deleteFromColonyQueue(g, c, 0);
  }
  doPlayerColonyCalculations(g, player);
}

void autopilotOnMainScreen(Game& g) {
  const State& s = *g.state;
  if (g.autopilot && g.gameType == 0 && s.player(s.PlayerNum).Objective == kHuman)
    makePlayerIntoAI(g, s.PlayerNum);
}

}  // namespace starmantle::game
