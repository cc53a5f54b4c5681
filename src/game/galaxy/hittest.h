#pragma once

// What lies under the mouse on the main map: stars (round areas by size)
// and ship icons (their pictures' rectangles), clicked or merely hovered,
// with a move preview while ships are selected; and the colony a click on
// a star opens.

#include <cstdint>

namespace starmantle::game {

struct Game;

// The map mouse (mm of Game), overwritten every frame.
struct mapMouse {
  std::int16_t shipClick = -1, starClick = -1;
  std::int16_t shipScan = -1, starScan = -1;
  std::uint8_t clickKind = 0;  // 1 left, 2 right, 0 after a scan
  bool movingStak = false;     // a move to the hovered star is previewed
};

bool starHit(Game& g, int star, int x, int y);
bool shipIconHit(Game& g, int icon, int x, int y);
void checkMouseXYFields(Game& g);
void scanStarsXY(Game& g, int x, int y);
void scanShipsXY(Game& g, int x, int y);
void checkStarsXY(Game& g, int x, int y, int kind);
void checkShipsXY(Game& g, int x, int y, int kind);

// The map's answer for stars (which 0) or ship icons (1): code 0 a left
// click on the clicked item, 1 a right click, 4 hovering over the scanned
// item, -1 nothing.
struct mouseField {
  int code = -1, scanned = -1, clicked = -1;
  bool operator==(const mouseField&) const = default;
};
mouseField getMouseField(Game& g, int which);

// The first orbit of the star holding the player's full colony, remembered
// in the star's LastOrbit; its planet, or -1.
int setColonyAutoSelectForStar(Game& g, int star, int player);

}  // namespace starmantle::game
