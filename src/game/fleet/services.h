#pragma once

// What the other areas call of fleets and leaders.

#include <cstdint>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::game {

struct Game;

// A pointer list of n regions read from the classic data at address: 12
// bytes each, image, hot spot, x1, y1, x2, y2 as signed 16-bit values.
std::vector<engine::MouseRegion> exeMouseList(Game& g, std::uint32_t address, int n);

// The best fuel cell 0..5 the player knows; its range is the int16 at
// 0x17FFEA + 10 x index.
int bestShipFuel(Game& g, int player);

// The star the leaders screen opens on from the main screen; -1 none.
int starIDForOfficersScreen(Game& g);

// The popup of a leader at a star (mp.officer, mp.levelState choose the
// text), over the popup frame; and its one field over the whole screen
// that closes it.
Result<void> officerGainsLevelPopup(Game& g, int star, int leader);
Result<void> addOfficerGainsLevelFields(Game& g);

// The owner (above 7: a monster or another non-player side) of the first
// ship standing at the star (status 0) over the map's stacks in order;
// false when no such ship is there.
bool starGuardedByMonster(Game& g, int star, int& owner);

// One hidden field per star of a small galaxy map box at (x, y), width x
// height, moved by dx, dy; the numbers go to the galaxy map state's star
// fields. The small form's fields are larger than the markers.
Result<void> addGalaxyMapFields2(Game& g, int x, int y, int width, int height, int dx, int dy,
                                 bool small);

}  // namespace starmantle::game
