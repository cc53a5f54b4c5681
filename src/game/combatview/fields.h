#pragma once

// The combat screen's window onto the battle grid and its inputs: centring
// the view on a cell, scrolling while the mouse rests at a screen edge
// (the three star layers move with it), the fields of the ordinary and
// options modes, the invisible fields over missiles, the right-button help
// regions and the cursor regions of the view's cells. Everything here runs
// only while a combat screen is shown (scr of the battle's record).

#include <cstdint>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// Centres the view on cell (column, row), moves the star layers, renews the
// fields and the grid and redraws the whole screen.
Result<void> snapCenterCombatScreen(Game& g, int column, int row);
// Scrolls while the mouse stays within 5 pixels of a screen edge.
Result<void> scrollCombatScreen(Game& g);
// One frame of the scroll onto the current page.
Result<void> scrollDrawCombatScreen(Game& g);
// Clears and adds the fields of the current mode (or none while the
// current record's side fights automatically or plays on another machine).
Result<void> addTacticalCombatFields(Game& g);
// The missiles' hidden fields and their cursor regions.
Result<void> addMissileFields(Game& g);
// The right-button help regions of the current mode.
void setCombatHelpFields(Game& g);
// The cursor regions of the view's cells from the grid (called after the
// grid rebuild has marked the current ship's legal moves).
void assignMouseImages(Game& g);

// The star layers' moves and the view corner of a centring on (column,
// row) or of one edge-scroll step, without drawing; exposed for the tests.
struct viewPlace {
  std::int16_t curX = 0, curY = 0;
  std::int16_t farX = 0, farY = 0, midX = 0, midY = 0, nearX = 0, nearY = 0;
};
viewPlace centredView(const viewPlace& from, int column, int row);
// Step i (from 1) of an edge scroll with the mouse at (x, y).
viewPlace scrolledView(const viewPlace& from, int i, int x, int y);
// The cells an edge scroll moves at step i (from 1): 1, 1, 2, 2, 3, 3, ...
int scrollStep(int i);

}  // namespace starmantle::game
