#pragma once

// The combat screen's effects of later work that the screen and the battle
// view call: until each is built, effects_standin.cpp draws nothing and
// says so once. Each piece of work deletes its stand-ins there.

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// The beam pictures, firing points and brightening tables of the battle.
Result<void> loadCombatBeamStuff(Game& g);
// The darkening table of cloaked ships (darkenMap of the screen).
void createShipDarkenMap(Game& g);
// Darkens a one-frame bitmap in place by a step 0..15 of a kind.
void plasmaDarken(Game& g, gfx::Picture& bitmap, int step, int kind);
// The lasting device effects on a record: x, y its drawing position in the
// view; dx, dy offsets added to its own view position.
void drawEnergyAbsorber(Game& g, int record, int x, int y);
void drawBHG(Game& g, int record, int dx, int dy);
void drawStasisBall(Game& g, int record, int percent, int dx, int dy);
void drawPlasmaWeb(Game& g, int record, int x, int y);
// A fighter group's pictures at a view position (anywhere: outside the
// view too).
void drawFighter(Game& g, int slot, int x, int y, bool anywhere);
// The beam of a record's tractor to the record it holds.
void drawContinuingTractor(Game& g, int record);

}  // namespace starmantle::game
