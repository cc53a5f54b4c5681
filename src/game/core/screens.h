#pragma once

// The screens the screen loop dispatches, and the services of the areas
// that are not here yet. Those are stand-ins that do the least their
// callers need; each says so where it is defined (stubs_*.cpp).

#include <nlohmann/json.hpp>
#include <string>

#include "base/error.h"
#include "game/core/logos.h"
#include "game/core/main_menu.h"

namespace starmantle::game {

struct Game;

// The remote control's name of a screen number: "main menu" for 10, and
// "screen N" for a number without a name.
std::string screenName(int screen);

// A screen number without its screen: logs it and goes to the main menu.
void notPorted(Game& g, int screen);

// Stand-ins for the services of the areas still to come.
Result<void> loadMainScreenPictures(Game& g);
void startUpdateCheck(Game& g, bool wanted);
void crashWrite(Game& g);
nlohmann::ordered_json agentState(Game& g);
std::string agentAct(Game& g, const std::string& request);

}  // namespace starmantle::game
