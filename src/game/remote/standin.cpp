// Stand-ins for the remote control until that area is built, each doing the
// least its callers need. The area's issue deletes this file.
#include "game/colony/colony_screen_state.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/screens.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/diplomacy/services.h"
#include "game/galaxy/popup_frame.h"
#include "game/online/services.h"
#include "game/remote/services.h"

namespace starmantle::game {

// Stand-in: every screen answers its name, the open box and an empty
// stardate, as the full state does on the main menu.
nlohmann::ordered_json agentState(Game& g) {
  nlohmann::ordered_json j = {{"screen", screenName(g.currentScreen)}};
  // The planet choice over a screen has a name of its own.
  if (g.mp && g.mp->agentSelecting) j["screen"] = "choose planet";
  // So has the landing the main screen's colonisation shows.
  if (g.cscr && g.cscr->usingPal) j["screen"] = "landing";
  if (lobbyHomeShowing(g)) j["screen"] = "lobby";
  agentAudience(g, j);  // an audience on screen, if any
  agentBox(g, j);       // the open box, if any
  j["stardate"] = "";
  return j;
}

// Stand-in: actions are taken only on the main screen, which is not here.
std::string agentAct(Game& g, const std::string&) {
  return g.currentScreen == kScreenMain ? "nothing to do" : "not on the main screen";
}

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
