#pragma once

// The special weapons' effects on the combat screen: the gyro
// destabilizer's spin, the stasis beam, the black-hole generator, the
// stellar converter, the plasma web and the anti-missile rockets. Without
// a combat screen nothing is drawn or waited for, but the state changes an
// effect owns still happen: the gyro destabilizer's phase-2 turns of its
// target, and the sounds that are started even then.

#include <utility>

namespace starmantle::game {

struct Game;

// The record's centre in view pixels.
std::pair<int, int> shipCenterDrawXY(Game& g, int rec);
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
