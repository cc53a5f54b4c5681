#pragma once

// The end of a battle record: a ship's explosion, a monster's death and the
// spherical blast that shakes the records it reaches while its centre ship
// collapses. Without a combat screen they draw nothing but still take the
// record out of the battle and make their random draws.

#include <vector>

#include "base/error.h"
#include "game/combat/damage.h"
#include "game/combatview/screen.h"

namespace starmantle::game {

struct Game;

void destroyShipFX(Game& g, int rec, int x, int y, int kind);
void shipExplosionFX(Game& g, int rec, int x, int y);
// The explosion sound of a hull size, with its one random draw.
void playShipExplosionSFX(Game& g, int size);
void monsterDeathFX(Game& g, int rec, int x, int y);
// The death strip of a monster by builder (10..14) and hull size; -1 for
// a builder without one.
int monsterStrip(int builder, int size);
// The plasma web's effects picture by hull size and facing; -1 above size 5.
int plasmaWebPicture(int size, int facing);
void sphericalSFXFrames(Game& g, int rec, int x, int y, int kind, const gfx::Picture& pic,
                        const std::vector<sphereHit>& hits);
void drawShipCollapsing(Game& g, int rec, int x, int y, int percent, int frame);
// The blast's radius in pixels at a frame of its kind.
int blastRadius(Game& g, int kind, int frame);
// Animations step two frames at a time at double speed and in network
// battles.
int fxStep(Game& g);

// The effects' frames. Whether the battle is drawn now: a combat screen and
// an engine, onScreen 1 and not super-fast.
bool combatDrawing(Game& g);
// A drawing failure inside an effect ends the run.
void fxMust(const Result<void>& r);
// A frame's start: the time mark, the off page, drawing clipped to the
// battle view (0, 0 .. 639, 350).
void fxBeginFrame(Game& g);
// Clipping on to the battle view, and off with the whole page as window.
void fxClipToView(Game& g);
void fxClipOff(Game& g);
// A frame's end: clipping off, the page shown, then a wait of n ticks from
// the mark.
void fxEndFrame(Game& g, int ticks = 1);
// Entry n of the effects archive (CMBTSFX.LBX), cached.
Result<picturePtr> sfxPic(Game& g, int n);

// The lasting device effects on a record: x, y its drawing position in the
// view; dx, dy offsets added to its own view position.
void drawEnergyAbsorber(Game& g, int record, int x, int y);
void drawBHG(Game& g, int record, int dx, int dy);
void drawStasisBall(Game& g, int record, int percent, int dx, int dy);
void drawPlasmaWeb(Game& g, int record, int x, int y);

}  // namespace starmantle::game
