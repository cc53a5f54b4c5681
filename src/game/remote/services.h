#pragma once

// What the other areas call of the remote control: the current screen's
// state, the actions taken on it, and the autopilot (still a stand-in in
// standin.cpp).

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace starmantle::game {

struct Game;

nlohmann::ordered_json agentState(Game& g);
std::string agentAct(Game& g, const std::string& request);
// The HTTP status of an act's answer text: 200 done, 400 a bad or empty
// request, 404 an unknown name, 409 refused here and now, 501 not built.
int agentActStatus(std::string_view answer);
// The computer takes over the player's empire (the autopilot).
void makePlayerIntoAI(Game& g, int player);

}  // namespace starmantle::game
