#pragma once

// The moveable boxes' drag and the main screen's zoom mode. While a box is
// dragged the map under it stays frozen on the back page and only the boxes
// are redrawn; on release the box settles inside the map window and comes
// to the front. Zoom mode darkens the map and shows a colour-cycling frame
// over the area the next smaller scale will show.

#include <array>
#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// One step of a box drag with the held mouse buttons (bit 0 left, bit 1
// right); without them it settles the box and brings it to the front.
void moveMoveableBox(Game& g, int box, int buttons);
// The box moves to the front of MoveableBoxOrder, the boxes before it one
// place back.
void moveableBoxToFront(Game& g, int box);
Result<void> drawMainScreenWhileMovingBoxes(Game& g);
Result<void> drawMainScreenBeforeStencil(Game& g);

void saveAndRemoveBoxes(Game& g);
Result<void> enterZoomMode(Game& g);
// Grows the zoom box one level; false when it cannot grow.
bool incrementZoomCountWithLimit(Game& g);
// One zoom-mode frame; it never changes the game's random sequence.
Result<void> drawMainScreenForZooming(Game& g);
// The three-pixel colour-cycling frame, colours cycled from start.
void drawMultiColoredBox(Game& g, int x1, int y1, int x2, int y2, int start,
                         const std::array<std::uint8_t, 8>& colours);

}  // namespace starmantle::game
