#pragma once

// Screen 43: the human player's command points explained in a text box
// over the main screen: the sources with their total, the use by hull size
// with its total, and what an overrun costs.

#include <string>

#include "base/error.h"

namespace starmantle::game {

struct Game;
struct commandPointSources;
struct commandPointsUse;

Result<void> showCommandPointsScreen(Game& g);
Result<void> showCommandPoints(Game& g, int player);
// The source lines and the use lines appended to text.
void commandPointsSourcesText(Game& g, std::string& text, const commandPointSources& src);
void commandPointsUsedText(Game& g, std::string& text, const commandPointsUse& use);
// Report string n of the language; a missing one is logged once and empty.
std::string cpmString(Game& g, int n);

}  // namespace starmantle::game
