#pragma once

// What the other areas call of fleets and leaders.

#include <cstdint>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::game {

struct Game;

// The star the leaders screen opens on from the main screen; -1 none.
int starIDForOfficersScreen(Game& g);

// The popup of a leader at a star (mp.officer, mp.levelState choose the
// text), over the popup frame; and its one field over the whole screen
// that closes it.
Result<void> officerGainsLevelPopup(Game& g, int star, int leader);
Result<void> addOfficerGainsLevelFields(Game& g);
// The offer of a leader for hire to an empire; true when it was hired (the
// caller pays and assigns).
Result<bool> randomNewOfficerPopup(Game& g, int player, int leader);

// The help of a leader's skill with its bonus, shown over the screen.
Result<void> printOfficerSkillHelp(Game& g, int skill, int bonus, int leader);

// The owner (above 7: a monster or another non-player side) of the first
// ship standing at the star (status 0) over the map's stacks in order;
// false when no such ship is there.
bool starGuardedByMonster(Game& g, int star, int& owner);

// One hidden field per star of a small galaxy map box at (x, y), width x
// height, moved by dx, dy; the numbers go to the galaxy map state's star
// fields. The small form's fields are larger than the markers.
Result<void> addGalaxyMapFields2(Game& g, int x, int y, int width, int height, int dx, int dy,
                                 bool small);

// Screen 4, the fleet screen.
Result<void> fleetScreen(Game& g);
// Screen 29: the leaders screen.
Result<void> officersScreen(Game& g);

// The fleet screen's marks on its small map (the scanned star and stack),
// drawn after the map itself.
void doFleetScreenStuff(Game& g);

}  // namespace starmantle::game
