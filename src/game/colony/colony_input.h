#pragma once

// The colony screen's answers to one pass of input (colonyEvaluateInput,
// declared with the screen): the orbit pane, the main slots, job rows,
// troops, satellites and plots; with the colony stepping the production
// popup shares, the sale and description of buildings, the plot hit test
// and the popups shown when the screen opens. Boxes go through the
// colonist hooks (col.hooks), so tests can answer them.

#include <cstdint>
#include <string>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// The production rules' messages and questions shown in the game's boxes,
// unless a test has bound its own.
void bindColonyBoxes(Game& g);

// The next colony of the current colony's owner that is not an outpost,
// toward higher numbers (forward) or lower, wrapping; the colony itself
// when it has none.
int nextOwnColony(Game& g, int colony, bool forward);
// 1 when the colony stays, 0 when another was chosen.
Result<int> stepColony(Game& g, bool backward);
void setColonyScreenToNewColony(Game& g, int colony);

Result<void> sellBuilding(Game& g, int id, const std::string& name, bool surface);
Result<void> buildingDescriptionBox(Game& g, int id, bool surfaceName);
Result<std::string> appDescriptionString(Game& g, int n);
bool xyInBldgPoly(Game& g, int x, int y, int c, int r);
void removeSatelliteFromArray(Game& g, int id);

// One pass of the screen's input with the pointer at (mx, my).
Result<bool> colonyEvaluateInputAt(Game& g, std::int64_t& input, std::int64_t under, int mx,
                                   int my);
Result<bool> checkSystemDisplayFields(Game& g, std::int64_t& input);
Result<bool> evaluateScreenInput(Game& g, std::int64_t& input);
Result<void> checkJobFields(Game& g, std::int64_t& input, std::int64_t under);
Result<void> checkMilitaryFields(Game& g, std::int64_t& input, std::int64_t under);
Result<void> checkSatelliteFields(Game& g, std::int64_t& input, std::int64_t under);
Result<void> checkBldgFields(Game& g, std::int64_t& input, std::int64_t under);
// The same with the pointer at (mx, my).
Result<void> checkBldgFieldsAt(Game& g, std::int64_t& input, std::int64_t under, int mx, int my);

Result<void> occupationPolicyPopup(Game& g);
// Cheat mode flips; the viewing player is marked a cheater.
void toggleColonyCheats(Game& g);

}  // namespace starmantle::game
