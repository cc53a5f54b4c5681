#pragma once

// The small galaxy map: every star as a coloured dot in a rectangle, scaled
// from galaxy coordinates. Moveable box 1 of the main screen, and the same
// drawing on the colony, summary, fleet, leaders, diplomacy and dragon
// screens.

#include <cstdint>
#include <memory>
#include <utility>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

Result<void> loadGalaxyMapPictures(Game& g);
// Draws a small map. frameFlag 1 draws nothing, a negative value leaves
// out the frame and title.
Result<void> drawGalaxyMapBox(Game& g, const std::shared_ptr<gfx::Picture>& boxPicture, int x,
                              int y, int width, int height, int offsetX, int offsetY, int dragDX,
                              int dragDY, int mode, std::int16_t frameFlag);
Result<void> drawGalaxyMapBox1(Game& g);
// Where a star's marker goes on a small map (large markers: margin 3).
std::pair<int, int> galaxyMapStarXY(Game& g, int star, int x, int y, int width, int height,
                                    int offsetX, int offsetY, bool large);
// A click (kind 0), hover (4) or grid press (2) on a small map's fields.
struct galaxyMapInput {
  int kind = -1, hovered = -1, clicked = -1;
  bool operator==(const galaxyMapInput&) const = default;
};
galaxyMapInput scanGalaxyMapFields(Game& g, std::int64_t scanned, std::int64_t input);
void scanGalaxyMapBox(Game& g, std::int64_t scanned, std::int64_t input);
Result<void> printGalaxyMapScannedStar(Game& g);

}  // namespace starmantle::game
