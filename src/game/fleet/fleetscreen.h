#pragma once

// The fleet screen, screen 4: the stacks on a small galaxy map, the ships
// of the chosen stack as big icons, move orders by a click on a star,
// scrapping, relocation points and the filters. The loop and its fields
// live in fleetscreen.cpp, the drawing (also the leaders screen's pieces)
// in fleetscreen_draw.cpp, scrapping and relocation points in
// fleetscreen_actions.cpp. The record is fleet_icons.h.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "game/fleet/services.h"

namespace starmantle::game {

struct Game;
struct State;
struct shipMoveInfo;

// The loop (fleetScreen itself is in services.h).
Result<void> reloadFleetScreen(Game& g);
Result<void> addFleetScreenFields(Game& g);
void setFleetScreenHelpList(Game& g, int added);
Result<void> fleetScreenStarClicked(Game& g, int star, std::int16_t& source,
                                    std::int16_t& destination);
Result<void> fltscrnMoveShips(Game& g, int star);
void moveFromLimboToPool(Game& g);
bool atLeastOneOfficer(Game& g);
void clearFleetBoxSelectedShipStatus(Game& g);

// The first palette colour of the text ramp of each banner colour (32: no
// ramp of its own; users take 15), then the star names' colours of the map.
inline constexpr std::array<std::uint8_t, 16> kBannerColorBase{
    73, 98, 110, 32, 62, 148, 45, 85, 128, 123, 120, 44, 134, 159, 131, 126};

// The drawing; screen is 4 or 29 where the geometry differs.
Result<void> drawFleetScreen(Game& g);
Result<void> drawFltscrnSmallShipIcons(Game& g);
Result<void> drawFlashingSmallShipIcon(Game& g);
Result<void> drawFltscrnBigShipIcons(Game& g, int screen);
Result<void> drawBoxAroundScannedShip(Game& g, int icon);
Result<void> fillFltscrnScrollBar(Game& g);
void drawFltscrnRelocationLines(Game& g, int screen);
void drawFltscrnShipDestinationLines(Game& g, int screen);
Result<void> printFltscrnScannedStarName(Game& g);
std::string starWithGovernor(Game& g, int star);
Result<void> printScannedShipData(Game& g, int ship);
// The panel's crew line: level name (none past level 4) and experience.
std::string crewLine(Game& g, int ship);
// Whether the ship has a captain (the panel's layout), and an error.
Result<bool> drawCaptainsPicture(Game& g, int ship);
Result<void> printGalmapScannedShip(Game& g, int icon);

// The star line's case for the scanned star (0..9, -1 the open case that
// prints nothing) and its value.
struct starLineCase {
  int kind = -1;
  int value = 0;
  bool operator==(const starLineCase&) const = default;
};
Result<starLineCase> scannedStarCase(Game& g, int star);
// The case from the move check of the chosen ships (none chosen: the
// check is empty and the star's own line is the fallback).
starLineCase starLineFromMove(Game& g, int star, bool chosen, const shipMoveInfo& move);
// The text of the scanned stack's line before it is printed.
Result<std::string> galmapScannedShipText(Game& g, int icon);

// Scrapping.
std::vector<std::int16_t> buildScrapList(Game& g);
// 1 when the ships were scrapped, 0 when not.
Result<int> scrapShips(Game& g, int player, const std::vector<std::int16_t>& ships, bool messages);
// A 32-bit sum, so that a large credit cannot wrap away.
std::int32_t scrapShipValue(Game& g);
std::int32_t shipScrapValue(Game& g, int ship);
Result<void> plunderShipsForTech(Game& g, const std::vector<std::int16_t>& ships, bool message);
Result<void> getTechnologyFromScrappedShip(Game& g, int ship, int player, bool message);
// The applications a scrapped ship may teach the player, in draw order.
std::vector<int> scrapTechCandidates(Game& g, int ship, int player);
bool playerHasTech(Game& g, int player, int application);
// The player (0..7) has explored the star; false for any other number.
bool playerHasVisited(const State& s, int player, int star);

// Relocation points.
void clearAllStarRelocations(Game& g);
void setAllStarRelocations(Game& g, int star);
Result<bool> okayToSetRelocateStar(Game& g, int star, bool destination);
Result<bool> okayToSetRelocateToStar(Game& g, int source, int destination);
Result<void> starRelocation(Game& g, std::int16_t& source, std::int16_t& destination, int star);
Result<void> cancelStarRelocation(Game& g, int star);

}  // namespace starmantle::game
