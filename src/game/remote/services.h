#pragma once

// What the other areas call of the remote control: the current screen's
// state and the actions taken on it. Until the area is built, standin.cpp
// does the least each caller needs.

#include <nlohmann/json.hpp>
#include <string>

namespace starmantle::game {

struct Game;

nlohmann::ordered_json agentState(Game& g);
std::string agentAct(Game& g, const std::string& request);
// The computer takes over the player's empire (the autopilot).
void makePlayerIntoAI(Game& g, int player);

}  // namespace starmantle::game
