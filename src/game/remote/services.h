#pragma once

// What the other areas call of the remote control: the current screen's
// state, the actions taken on it, and the autopilot.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace starmantle::game {

struct Game;

// The current screen's state as the remote control sends it: JSON text, one
// space of indent a level, invalid UTF-8 replaced.
std::string agentStateText(Game& g);
// The same read back as a document, for a program that looks into it.
nlohmann::ordered_json agentState(Game& g);
std::string agentAct(Game& g, const std::string& request);
// The HTTP status of an act's answer text: 200 done (the view and the
// orders' answer too), 400 a bad or empty request, 404 an unknown name,
// 409 refused here and now (also "no empire"), 500 the view not written.
int agentActStatus(std::string_view answer);
// The computer takes over the player's empire for good: a new objective
// drawn from the random sequence, its designs renewed, its production
// queues emptied and its colonies recalculated.
void makePlayerIntoAI(Game& g, int player);
// On entering the main screen: with the autopilot on in a single-player
// game, a current player still played by the human goes to the computer.
void autopilotOnMainScreen(Game& g);

}  // namespace starmantle::game
