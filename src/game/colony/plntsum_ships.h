#pragma once

// The planet summary's ships: the summary of the player's colony and
// outpost ships on the map, the nearest ship of each kind per listed
// planet, sending it there with an auto-colonisation order, taking it back
// to an own star, the two send buttons and the rows' clicks and hover.

#include <cstdint>
#include <span>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// A ship at a star, or departing without an auto-colonisation order.
bool shipIsNotColonizing(Game& g, int ship);
// The star a ship is at, flies to or departs for.
int absoluteLocation(Game& g, int ship);

void checkForColonyAndOutpostShips(Game& g);
void buildShipSummary(Game& g);
// Offers the ship of summary entry e to every star with a listed planet:
// costOffset and shipOffset name the kind's columns (12 and 16 colony, 14
// and 18 outpost).
void setShipToStarDistances(Game& g, int entry, int ship, int costOffset, int shipOffset);
void resetShipToStarDistances(Game& g);
void updateShipEtas(Game& g);
void determineButtonStatus(Game& g);
// The nearest ship of the chosen kind for the row, -1 none.
int nearestShipID(Game& g, int row);

// A press on a send button: its state, the other button's, the kind.
Result<void> psSendButton(Game& g, std::uint8_t& self, std::uint8_t& other, int kind);
// The rows' clicks (chosen) and hover (under); scanned is the row field
// the hover last saw.
Result<void> scanSummaryBoxFields(Game& g, std::int64_t under, std::int64_t chosen,
                                  std::int64_t& scanned);
Result<void> sendNearestShip(Game& g, int planet);
// kind 1 the colony ship, 4 the outpost ship.
Result<void> undoSendOrder(Game& g, int planet, int kind);

// The own colony star, not blockaded, with the fewest turns for the ships;
// -1 none.
int nearestStarToXY(Game& g, std::span<const std::int16_t> ships);
// The first star whose X and Y are the point's, -1 none.
int xyToStarID(Game& g, int x, int y);
// Turns of the star's first row with a nearest ship to it; -1 when that
// ship cannot go, 0 when no row has one.
int getETAToStar(Game& g, int star);

}  // namespace starmantle::game
