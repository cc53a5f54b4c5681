#pragma once

// Screens 30, 31 and 34: the fleet box's colonise, outpost and unload
// buttons, each run once over a still map with a planet choice.

#include <cstdint>

#include "base/error.h"
#include "game/galaxy/services.h"

namespace starmantle::game {

struct Game;

// The box's star and the expanding-box setting kept while the action runs.
struct fleetActionStart {
  int star = -1;
  std::uint8_t savedExpanding = 0;
};
Result<fleetActionStart> fleetActionSetup(Game& g);
Result<void> fleetActionRedraw(Game& g, bool rebuild, bool clearRoute);
void fleetActionTail(Game& g, std::uint8_t saved);
// The planet choice in troop mode; negative when cancelled.
Result<int> dropTroopsSelectionPopup(Game& g, int star);

// A colony (design type 1) or an outpost (type 4) founded on the planet
// with the first ship of that type in the fleet box's list, which is used
// up; whether one was founded, and whether that ship was the box's last.
struct boxShipUse {
  bool founded = false, last = false;
};
boxShipUse foundWithBoxShip(Game& g, int planet, int type, bool outpost);

}  // namespace starmantle::game
