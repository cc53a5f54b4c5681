#pragma once

// What a volley shows at its two ends besides the beams: the target's
// shield lighting up on the side facing the shooter, the reflection field's
// flash, the muzzle burst and the hit explosion, and the floating damage
// numbers that bombs and anti-missile rockets queue as well. Without a
// combat screen nothing is drawn or sounded, but the flash states advance
// and the number queue fills and ages the same way.

#include "base/error.h"
#include "game/combatview/screen.h"
#include "game/combatview/volley.h"

namespace starmantle::game {

struct Game;

// The direction 0..15 from record b to record a.
int getSFXDrawShieldFacing2(Game& g, int a, int b);
// The BEAMS.LBX entry of a shield flash: a size above 3 is the planet's
// shield; else an enveloping hit (no turn), a pierced hit or a plain hit.
int shieldAnims(int turn, int size, bool pierced, bool enveloping);
// The base turn 0..4 and the flip method of a facing (classic tables).
int rotToBaseRot(Game& g, int facing);
int rotToRotMethod(Game& g, int facing);

// The flash states, one step per pass of a volley.
void adjustShieldDisplayStatus(Game& g);
void adjustReflectionFieldDisplayStatus(Game& g);

// The shield flash of a target at top-left (x, y) of its flash, and the
// reflection field's.
Result<void> drawShieldHit(Game& g, int x, int y, int target, bool pierced, bool enveloping,
                           int facing, int frame);
Result<void> drawReflectionFieldHit(Game& g, int x, int y, int hullSize, int facing, int frame);
// Turns a one-frame bitmap in place by a flip method (0 as drawn, 1
// mirrored, 2 half a circle, 3 upside down; more: as drawn) through the
// scratch bitmap; method 0 with glass marks it translucent.
gfx::Picture& shieldHitFlip(gfx::Picture& pic, gfx::Picture& scratch, int method, bool glass);

// The damage-number queue (at most 35).
void addDamageIndicatorForShip(Game& g, int x, int y, int rec, bool right, int dmg, int abs);
void addDamageIndicatorForMissile(Game& g, int x, int y, int dmg);
void addDamageIndicatorForBiological(Game& g, int x, int y, int bio);
void addDamageMessageToQueue(Game& g, const damageMsg& m);
// Draws and ages every queued number once.
void drawDamageMessageQueue(Game& g);
Result<void> drawDamageIndicator(Game& g, int x, int y, int dmg, int abs, int bio, bool right,
                                 int age);

// The muzzle burst centred on (x, y) and the hit explosion at (x - 8, y - 8).
Result<void> drawShipBurst(Game& g, int x, int y, int direction, int kind, int frame, int slot);
Result<void> drawShipExplosion(Game& g, int x, int y, int direction, int frame, int slot);

}  // namespace starmantle::game
