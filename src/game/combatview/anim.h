#pragma once

// The animations of what the tactical rules decide: a ship gliding to its
// new cell and turning in place, a ship hiding under its cloak or coming
// out of it, and fighters attacking; also the darkening table of cloaked
// ships. They draw only while the battle is shown; the fighter jiggle and
// the fighter beams put the random state back as they found it.

#include <utility>
#include <vector>

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// A move: start (with or without a screen), frames with the ship at pixel
// (x, y) of the battle field, end.
void moveShipStart(Game& g, int rec);
void moveShipFrame(Game& g, int rec, int x, int y, const std::vector<int>& tractors);
void moveShipEnd(Game& g);
void startShipEngineSFX(Game& g);
void endShipEngineSFX(Game& g);
// One frame of a turn in place, the ship at pixel (x, y) of the field.
void rotateShipFrame(Game& g, int rec, int x, int y);

// The warp-out of a retreating record: its sound bent by hull size, the
// flash beside it and the ship sliding into the flash off the map. Draws
// only while the battle is shown.
void retreatJump(Game& g, int rec);

// The darkening table of cloaked ships (darkenMap of the screen).
void createShipDarkenMap(Game& g);
// Darkens a one-frame bitmap in place at a step of a kind 0..5.
void plasmaDarken(Game& g, gfx::Picture& bitmap, int step, int kind);
// The darkening level of a kind at a step (0: the bitmap stays).
int plasmaDarkenLevel(int step, int kind);
// The cloak animation: kind 1 hides, 2 reveals; 4 and 5 the same for a
// ship with special 23.
void drawCloak(Game& g, int rec, int kind);
// The number of animation frames of a cloak kind (0: none).
int cloakFrames(int kind);

// A fighter group at a view position; anywhere: the whole page height and
// no jiggle (the fighters' attack).
void drawFighter(Game& g, int slot, int x, int y, bool anywhere);
// The fighters a group of count shows: count / 4 held to 1..9.
int fighterGroupSize(int count);
// One frame of the fighters' beams from their points to (tx, ty); whether
// further frames follow.
bool drawFighterBeam(Game& g, const std::vector<std::pair<int, int>>& points, int tx, int ty,
                     int weapon, int frame);
// The whole fighter attack of a salvo on its target at (tx, ty) pixels.
void fighterCombatSFX(Game& g, int slot, int tx, int ty, int damage, int absorbed);
// A target ship that the view leaves out (dontDrawShip), drawn centred on
// view pixel (tx, ty) clipped to the battle view; any other record is left.
void drawLeftOutTarget(Game& g, int target, int tx, int ty);
// Plays the queued damage numbers until none is left, with the target
// drawn in when the view leaves it out.
void drawDamageNumbersAtTarget(Game& g, int target, int tx, int ty);
// Plays the queued damage numbers until none is left (at least one pass).
void drawDamageMessageQueueUntilDone(Game& g);

}  // namespace starmantle::game
