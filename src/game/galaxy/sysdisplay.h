#pragma once

// The system display: one star's planets on their orbits, the ships and
// gates there, as the main screen's moveable box 0 and as the display that
// the colonisation popups, the defence selection, the leaders screen and
// the reports embed. The model and input are in sysdisplay.cpp, the drawing
// in sysdisplay_draw.cpp and the info boxes in sysinfo.cpp. Nothing here
// draws random numbers or changes the game's world beyond the moveable
// boxes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// Planet types of a planet's Type.
inline constexpr int kAsteroidBelt = 1, kGasGiant = 2, kRockyPlanet = 3;

// Tenths of a pixel to whole pixels, halves away from zero.
int tenthsToPixels(int v);
// Record n (0..6) of the orbit radius table: horizontal and vertical radius
// in tenths of a pixel.
std::pair<int, int> orbitRadius(Game& g, int n);
struct orbitPoint {
  int x = 0, y = 0, angleClass = 0;
  bool operator==(const orbitPoint&) const = default;
};
// Where a planet on orbit 0..4 of the star stands this stardate.
orbitPoint orbitDisplayXY(Game& g, int star, int orbit);
// The orbit 0..4 nearest to the point given as the orbit origin minus the
// point, or -1 (the origin itself, or nearer to the inner or outer limit).
int orbitFromXY(Game& g, int x, int y);
// The display size of a planet's picture in pixels.
int planetDisplaySize(int type, int size);

std::string systemTag(Game& g, int star);
// Loads the star unless its tag is loaded.
Result<void> initSystemDisplay(Game& g, int star);
Result<void> loadNewSystemDisplay(Game& g, int star);
Result<std::shared_ptr<gfx::Picture>> rotatingPlanet(Game& g, int planet);

// Opens box 0 on the star, in the corner of the map away from it.
Result<void> doSystemPopup(Game& g, int star);
// Box 0's corner for a star at screen point (sx, sy) and a box w x h.
std::pair<int, int> systemPopupCorner(int sx, int sy, int w, int h);
Result<void> buildSystemPopupShips(Game& g, int star);
// Owner 0..7 by its colour, 8..14 their own; none for other owners.
Result<std::shared_ptr<gfx::Picture>> systemShipPicture(Game& g, int owner);

Result<void> addSystemDisplayFields(Game& g);
// The display's fields for a star drawn at (x, y) with drag offset (dx, dy);
// the close-button slot may be absent.
Result<void> addSystemDisplayPopupFields(Game& g, int star, int x, int y, int dx, int dy,
                                         std::int16_t& dragSlot, std::int16_t* closeSlot,
                                         std::int16_t& boxSlot);

// What input on the display's fields means: kind 0 a choice, 4 something
// under the mouse, -1 nothing; slots are planet slots, nodes stack nodes,
// icon what the info box is to show.
struct systemDisplayScan {
  int kind = -1, scannedSlot = -1, chosenSlot = -1, scannedNode = -1, chosenNode = -1, icon = -1;
  // The owner of the fleet chosen, as the popup showed it: its stack node
  // may stand for another ship once the icons are rebuilt under the popup.
  int chosenOwner = -1;
  bool operator==(const systemDisplayScan&) const = default;
};
systemDisplayScan scanSystemDisplayFields(Game& g, std::int64_t scan, std::int64_t chosen);
Result<void> systemDisplayInput(Game& g, std::int64_t scan, std::int64_t chosen, bool& leave);

// The moveable boxes' fields and common input on the main screen.
Result<void> addMoveableBoxFields(Game& g);
void clearMoveableBoxFields(Game& g, int box);
Result<void> scanMoveableBoxFields(Game& g, std::int64_t scan, std::int64_t chosen, bool& leave);
// Moves a box to the front of the moveable boxes' order.
void bringMoveableBoxToFront(Game& g, int box);

Result<void> potentialColonyInfoPopup(Game& g, int planet);
// The colony potential popup's title and body text.
Result<std::pair<std::string, std::string>> potentialColonyInfoText(Game& g, int planet);

// Drawing (sysdisplay_draw.cpp).
Result<void> drawSystemDisplayBox(Game& g);
Result<void> drawSystemDisplayPopup(Game& g, int star, bool frame, const std::string& title, int x,
                                    int y, int dx, int dy);
Result<void> drawSystemDisplayBorder(Game& g, int x, int y);
Result<void> drawSunSeg(Game& g, int star, int x, int y);
Result<void> drawSystemDisplayPlanets(Game& g, int x, int y);
Result<void> drawPlanetWithPiercedRing(Game& g, int planet, int slot, int x, int y);
Result<void> drawSystemHighlight(Game& g, int planet, int w, int h, int x, int y);
Result<void> drawSystemShipIcons(Game& g, int x, int y);
Result<void> drawGateIcons(Game& g, int star, int x, int y);
Result<void> printSystemDisplayBoxTitle(Game& g, int x, int y, int dx, int dy,
                                        const std::string& title);
Result<void> printEmptySystemData(Game& g, int star, int x, int y);
Result<void> drawSightedMonster(Game& g, int star, bool frame, int x, int y, int dx, int dy);
void hideSystemDisplay(Game& g, int x, int y, int dx, int dy, int ox, int oy, bool draw);

// The info boxes (sysinfo.cpp): (width, height) of a measured box.
Result<std::pair<int, int>> doPrintPlanetInfo(Game& g, int x, int y, int planet, bool draw);
Result<void> drawPlanetInfoBox(Game& g, int x, int y, int planet);
Result<std::pair<int, int>> doPrintSystemShipData(Game& g, int x, int y, int node, bool draw);
Result<void> drawShipInfoBox(Game& g, int x, int y, int node);
Result<void> printGateInfo(Game& g, int star, int kind, int x, int y);
// The gate info box's text and the width of its heading.
Result<std::pair<std::string, int>> gateInfoText(Game& g, int star, int kind);

}  // namespace starmantle::game
