// Stand-ins for the remote control until that area is built, each doing the
// least its callers need. The area's issue deletes this file.
#include "game/colony/colony_screen_state.h"
#include "game/core/game.h"
#include "game/core/screens.h"
#include "game/core/user_box.h"
#include "game/galaxy/popup_frame.h"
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
  agentBox(g, j);  // the open box, if any
  j["stardate"] = "";
  return j;
}

// Stand-in: actions are taken only on the main screen, which is not here.
std::string agentAct(Game& g, const std::string&) {
  return g.currentScreen == kScreenMain ? "nothing to do" : "not on the main screen";
}

// Stand-in: the autopilot is logged; the human keeps the empire.
void makePlayerIntoAI(Game& g, int player) {
  Logf(g, "Make_Player_Into_AI_ (player {}) is not ported", player);
}

}  // namespace starmantle::game
