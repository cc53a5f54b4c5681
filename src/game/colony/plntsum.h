#pragma once

// Screen 32, the planet summary: the planets of explored systems that the
// human player could still settle, filtered, sorted and listed eight rows
// at a time beside a small galaxy map of the player's colony and outpost
// ships. The ships and sending live in plntsum_ships.h, the drawing in
// plntsum_draw.h.

#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;
struct planetSummaryState;

// The table made anew: a zero header holding the record area's size,
// every record byte 255.
void allocateSpaceForSummaryScreen(Game& g);
// The planets the player may see: visited or omniscient, never a black
// hole's.
void setPlanetExploredFlags(Game& g);
// The viewing player has visited the star or sees every star.
bool planetSummaryStarSeen(Game& g, int star);
// The gravity penalty of the planet for the player's race, in percent.
int productivityPenalty(Game& g, int player, int planet);
// Another empire's colony or outpost at the planet's star, or another
// side's ship (monsters too) standing there.
bool planetIsEnemyControlled(Game& g, int planet);
// Lists the planets that pass the filters into count; an unchanged count
// keeps the table and its order.
void filterExploredPlanets(Game& g, std::int16_t& count);
// Sorts the listed records by sortChoice, the larger key first.
void sortPlanetSummary(Game& g);

// Row to planet, planet to row and star to its first row; -1 for none.
int summaryPlanetIndex(Game& g, int row);
int planetSummaryID(Game& g, int planet);
int firstPlanetInSummaryList(Game& g, int star);
// The star of the row's planet, -1 for none.
int summaryRowStar(Game& g, int row);

// A filter press (its switch already flipped): the list rebuilt, the
// window kept inside it.
void planetSummaryFilterPressed(Game& g);
// A chosen star dot with more than eight rows: the window moved to the
// star's first row; false when none of its planets is listed.
bool planetSummaryStarChosen(Game& g, int star);
// The thumb's height and place for the listed rows, as at entry.
void planetSummaryBarAtStart(Game& g);
// The top of screen row k (0..8) from the classic table.
int planetSummaryRowTop(Game& g, int k);
Result<void> addPlntsumFields(Game& g);

Result<void> planetSummaryScreen(Game& g);

}  // namespace starmantle::game
