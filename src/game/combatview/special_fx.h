#pragma once

// The special weapons' effects on the combat screen: the gyro
// destabilizer's spin, the stasis beam, the black-hole generator, the
// stellar converter, the plasma web and the anti-missile rockets. Without
// a combat screen nothing is drawn or waited for, but the state changes an
// effect owns still happen: the gyro destabilizer's phase-2 turns of its
// target, and the sounds that are started even then.

#include <utility>

#include "game/combatview/screen.h"

namespace starmantle::game {

struct Game;

// The record's centre in view pixels.
std::pair<int, int> shipCenterDrawXY(Game& g, int rec);
// A one-frame picture stretched and turned along the line from (x1, y1) to
// (x2, y2), clipped to the window.
void drawBitmapLine(Game& g, int x1, int y1, int x2, int y2, const gfx::Picture& pic);
// A copy of a picture with a share (percent) of its pixels removed; 1..99
// make one random draw, which is not undone.
gfx::Picture vanishBitmap(Game& g, const gfx::Picture& pic, int percent);
// The tractor beam's ends, its picture of a frame, and its two drawings.
std::pair<int, int> tractorEnd(Game& g, int rec, int moving, int x, int y);
Result<gfx::Picture> tractorBitmap(Game& g, int frame);
void drawContinuingTractor(Game& g, int rec);
// Every held tractor beam of the battle, except those of or on the record
// the view leaves out (`dontDrawShip`).
void drawContinuingTractors(Game& g);
void drawMovingTractor(Game& g, int rec, int x, int y);
// Bombs falling (or beamed by transporters) from the attacker on the target.
void drawBombs(Game& g, int attacker, int target, int weapon, int damage);
void drawTransporterBombBeam(Game& g, int attacker, int x, int y);
// Where transporter bombs start: from the attacker's centre toward the
// target point in steps of 20 until within the planet's reach.
std::pair<int, int> transporterStart(Game& g, int sx, int sy, int tx, int ty);
// (x, y): the record's centre in battle-field pixels.
void drawLightningField(Game& g, int rec, int missile, int x, int y);
// The destabilizer's beam; its phase 2 turns the target 8 facings (4 at
// fast effects), also without a screen.
void drawGyroSpecialEffect(Game& g, int attacker, int target);
void drawStasisBeam(Game& g, int attacker, int target);
void drawBHGShot(Game& g, int attacker, int target);
void drawStellarConverterShot(Game& g, int attacker, int target);
void drawPlasmaWebShot(Game& g, int shooter, int target);
// (x, y): the record's corner in battle-field pixels.
void drawAntiMissileRockets(Game& g, int rec, int x, int y, int missile);
// n missiles destroyed at the hit point (view pixels).
void antiMissileHits(Game& g, int rec, int x, int y, int hitX, int hitY, int n);

}  // namespace starmantle::game
