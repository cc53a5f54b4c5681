#pragma once

// A colony's surface as the colony screens show it: the 6 x 6 plots laid
// out from the colony's buildings and population, the satellites, roads and
// vegetation, the plots' screen coordinates, and the drawing of roads,
// vegetation and building pictures. The layout is seeded by the colony's
// index and gives the State's Random back when it is done, so a colony
// always looks the same and looking never moves the game's sequence.
//
// The surface is cscr->surf of the Game.

#include <cstdint>
#include <memory>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

inline constexpr int kHousingCode = -3;  // insertBldgIntoArray's code of a housing plot

struct plotCR {
  int c = 0, r = 0;
  bool found = false;
};

// Lays out the surface of the colony; the ground-combat form places at
// most 18 values in the cell order without vegetation.
Result<void> makeBldgArrayForColony(Game& g, int colony, bool groundCombat);
// Places building id code (0..48) or a housing plot (kHousingCode) as the
// k-th insertion.
void insertBldgIntoArray(Game& g, int colony, int code, int k, bool groundCombat);
// The plot a building overwrites when the grid is full; (c, r) unchanged
// for a negative code.
plotCR findReplacementSlotForBuilding(Game& g, int code, int c, int r);
void sortBldgArrayColumns(Game& g);
// The first plot, column-major, holding value; one draw per empty plot
// passed.
plotCR getBldgCR(Game& g, int value);

// Numbers every road segment and switches all off.
void loadRoadListAnims(Game& g);
void buildRoadListBasedOnBldgList(Game& g);
int nRoadsAroundCR(Game& g, int c, int r);
Result<void> buildVeggieListBasedOnBldgList(Game& g, int colony);
Result<int> pickRandomVeggieAnimEntryForColonyCR(Game& g, int colony, int c, int r);
int veggieTypeForColony(Game& g, int colony);

// Corner (c, r)'s x (which 0) or y (which 1); the centre of plot (c, r).
std::int16_t crToXY(Game& g, int c, int r, int which);
int bldgCoordsToCenteredScreenCoord(Game& g, int c, int r, int which);
// The building-table kind (7 orbital) and cost of building id b.
int buildingKind(Game& g, int b);
std::int32_t buildingTableCost(Game& g, int b);

// The picture of building id standing on plot (c, r).
Result<std::shared_ptr<gfx::Picture>> cacheLoadBldg(Game& g, int c, int r, int id);
Result<void> drawRoadList(Game& g);
Result<void> drawVeggieCR(Game& g, int c, int r, bool twoPasses);

}  // namespace starmantle::game
