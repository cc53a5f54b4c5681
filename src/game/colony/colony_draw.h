#pragma once

// The colony screen's frame (drawColonyScreen, declared with the screen)
// and the small drawing services the other colony and combat screens share:
// the colony font colours, building and satellite pictures, the production
// bar and the scanned-text line.

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// Colony font: style with special set n as normal and current colours.
void setColonyFontToRed(Game& g, int style, int n);
// Colony font: style in the player's banner colours.
void setColonyFontToPlayer(Game& g, int style, int player);
// 0 with the blinking texts' ordinary look, 1 with their alternate look.
int blinkPhase(Game& g);

std::string colonyTypeString(Game& g, int colony);
// Ground unit k's name (1 marines, 2 armour).
std::string unitName(Game& g, int k);
// What stands on a plot: housing, the sold-building marker or a building.
Result<std::string> crBuildingName(Game& g, int id);
// The orbit pane's text of a planet; a style other than -1 switches the
// printer to the owner's colours for a colonised planet.
std::string planetSummaryString(Game& g, int planet, int style);

// The troops along the bottom edge: one entry per kind that shows.
struct troopPlace {
  int kind = 0;        // 0 marines, 1 armour
  int slot = 0;        // first 30-pixel slot
  int slots = 0;       // slots taken
  bool count = false;  // one picture and the number, else a picture per unit
  bool operator==(const troopPlace&) const = default;
};
std::vector<troopPlace> colonyTroopPlaces(int marines, int armor);

// The production bar's two frames and the second picture's y offset.
struct pcBar {
  int frame35 = 0;
  int frame34 = 0;
  int y34 = 0;
  bool operator==(const pcBar&) const = default;
};
pcBar colonyPCBar(std::int32_t cost, std::int32_t progress, int last35, int last34);

// The title strip's status: an E-string number and whether it blinks; 0
// when none applies.
struct statusText {
  int estring = 0;
  bool blinks = false;
};
statusText colonyStatusText(Game& g, int colony);

// The build box's picture of a product code: a ship picture, the race's
// spy icon, the android colonist, a building or a ship record, centred on
// (x, y); none for the codes without one (an unknown code is logged once).
struct buildBoxArt {
  enum class Kind { none, shipPicture, raceIcon, android, building, shipRecord };
  Kind kind = Kind::none;
  int n = 0;  // ship picture, icon offset, building code or ship record
  int x = 0, y = 0;
  bool operator==(const buildBoxArt&) const = default;
};
buildBoxArt colonyBuildBoxArt(Game& g, int code);

Result<void> printScannedString(Game& g, const std::string& text);
Result<void> drawColonyBldgs(Game& g);
Result<void> drawColonyBldg(Game& g, int c, int r);
Result<void> drawBldgCRDark(Game& g, int c, int r);
Result<void> drawColonySatellites(Game& g);
Result<void> drawBuildingWithBottomCentered(Game& g, int x, int y, int id, int c, int r);
Result<void> drawCurrentBuilding2(Game& g, int x, int y, int code);
Result<void> drawColonyPCBar(Game& g, int x, int y, std::int32_t cost, std::int32_t progress);
Result<void> drawSatelliteDark(Game& g, int x, int y, int id);

}  // namespace starmantle::game
