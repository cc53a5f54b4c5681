#pragma once

// The remote control's side in the game: the JSON description of the
// current screen (agentStateText) and the actions another program may take on
// the main screen (agentAct). Both run on the game thread inside an input
// poll, through the engine's ControlState and ControlAct hooks.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace starmantle::game {

struct Game;

// A player's race name; empty for a number outside 0..NumPlayers-1.
std::string agentRace(Game& g, int player);
// The remote control's name of the current screen.
std::string agentScreenName(Game& g);
// The clickable options of the current screen: label and the centre of the
// field; none while a box is open.
nlohmann::ordered_json agentOptions(Game& g);
// The names of the products the colony could be given now. The production
// popup's lists and colonyHandle are as they were afterwards.
std::vector<std::string> agentCanBuild(Game& g, int colony);
// The jobs action: the colony named (its planet name) moved toward the
// focus ("food", "industry", "research"); the answer text.
std::string agentJobs(Game& g, std::string_view colony, std::string_view focus);

// One in-place colonist of the colony (not an android nor of the special
// class) from job a to job b, and the colony recalculated; false when none
// may go, or b is farming and the farms are full.
bool moveColonistJob(Game& g, int colony, int a, int b);

// Whether two UTF-8 texts are equal under Unicode simple case folding.
bool sameFolded(std::string_view a, std::string_view b);

}  // namespace starmantle::game
