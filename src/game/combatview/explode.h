#pragma once

// The end of a battle record: a ship's explosion, a monster's death and the
// spherical blast that shakes the records it reaches while its centre ship
// collapses. Without a combat screen they draw nothing but still take the
// record out of the battle and make their random draws.

#include <vector>

#include "game/combat/damage.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

void destroyShipFX(Game& g, int rec, int x, int y, int kind);
void shipExplosionFX(Game& g, int rec, int x, int y);
// The explosion sound of a hull size, with its one random draw.
void playShipExplosionSFX(Game& g, int size);
void monsterDeathFX(Game& g, int rec, int x, int y);
void sphericalSFXFrames(Game& g, int rec, int x, int y, int kind, const gfx::Picture& pic,
                        const std::vector<sphereHit>& hits);
void drawShipCollapsing(Game& g, int rec, int x, int y, int percent, int frame);
// The blast's radius in pixels at a frame of its kind.
int blastRadius(Game& g, int kind, int frame);
// Animations step two frames at a time at double speed and in network
// battles.
int fxStep(Game& g);

}  // namespace starmantle::game
