#pragma once

// The battle view of the combat screen: a window of 32 × 18 cells of the
// battle grid over three scrolling star layers, with the panel below from
// y 351. The full draw of the background, the whole-screen refresh, the
// per-frame drawing that the engine runs while it waits for input, one
// ship by facing and animation step, missiles in groups, and the window
// tests. Nothing draws while the battle is not shown.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "base/error.h"
#include "game/combatview/screen.h"

namespace starmantle::game {

struct Game;

// Entry n of COMBAT.LBX through the picture cache, and its drawing.
Result<picturePtr> combatCached(Game& g, int n);
Result<void> drawCached(Game& g, std::int64_t x, std::int64_t y, int n);

bool shipControlledByComputer(Game& g, int record);
// The record (or its extent) in the window; the whole record in it; a
// missile's cell in it.
bool shipOnScreen(Game& g, int record);
bool shipCompletelyOnScreen(Game& g, int record);
bool missileInView(Game& g, int slot);
// The record's extent in cells beyond its own cell.
int shipExtent(Game& g, int record);
std::pair<int, int> getDrawShipOffsets(Game& g, int record);
// The picture frame (4·direction + step) and the flips that show a facing:
// mode 0 as stored, 1 mirrored, 2 mirrored and upside down, 3 upside down.
struct facingFrame {
  int direction = 0;
  int flip = 0;
};
facingFrame facingToFrame(int facing);
// Composes a ship frame into drawShipBitmap.
Result<void> shipFrameBitmaps(Game& g, gfx::Picture& pic, int facing, int steps, int step,
                              bool still);
// The animation step a record shows now.
int shipAnimationStep(Game& g, int record);
Result<void> drawShip(Game& g, int record, std::int64_t x, std::int64_t y);
Result<void> drawShipToBitmap(Game& g, int record, int kind, int level);
void drawLegalBoxes(Game& g);

Result<void> fullDrawCombatScreen(Game& g);
Result<void> refreshCombatScreenFull(Game& g);
Result<void> drawMainCombatScreen(Game& g);
// offPage: the caller draws on the off page, which is made current again
// after the panel is drawn on the back page.
Result<void> drawHoverStatus(Game& g, int missile, int gridValue, std::int64_t cursorImage,
                             bool offPage);
Result<void> clearHoverStatus(Game& g, bool offPage);
Result<void> clearHoverPanel(Game& g, bool offPage);

std::string combatShipName(Game& g, int record);

Result<void> drawMissiles(Game& g);
Result<void> drawMissile(Game& g, int slot, std::int64_t x, std::int64_t y, bool anywhere);
int pictureCount(Game& g, int slot);
struct missileOffsets {
  std::array<int, 9> x{}, y{};
};
missileOffsets missileCoords(Game& g, int slot, int count, bool eightPoint);
// The CMBTMISL kind of a weapon.
int missileKind(int weapon);

}  // namespace starmantle::game
