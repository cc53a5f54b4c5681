#pragma once

// The screens the screen loop dispatches.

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

}  // namespace starmantle::game
