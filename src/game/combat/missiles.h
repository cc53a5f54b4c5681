#pragma once

// Salvos of missiles, torpedoes and fighters in the battle's 300 missile
// slots: their launch and merging, speed, defence and hit points, damage
// to a salvo, new targets, the strike on a record and the fighters'
// strikes, return and re-arming; and their flight across the battle field.

#include <cstdint>
#include <utility>

namespace starmantle::game {

struct Game;

std::int16_t missileSpeed(Game& g, int weapon, int mods, int side);
std::int16_t missileDcv(Game& g, int weapon, int side);
std::int16_t fleetPilotBonus(Game& g, int side);
std::int16_t fighterOcv(Game& g, int side);
std::int16_t missileHits(Game& g, int weapon, int side, int mods);
// damage comes back as the number of missiles destroyed.
void applyDamageToMissile(Game& g, int slot, std::int16_t& damage);
// The first free slot, or -1.
std::int16_t nextMissileID(Game& g);
void fireMissile(Game& g, int shooter, int target, int k, bool isMissile);
void killMissile(Game& g, int slot);
void retargetMissile(Game& g, int slot);
bool isMissileTargetAlive(Game& g, int slot);
bool willMissileDoDamage(Game& g, int rec, int slot);
// The salvo strikes its target, whose pixel position is (tx, ty).
void resolveMissile(Game& g, int slot, int tx, int ty);
void missileAftermath(Game& g, int slot, int target, bool isMissile, int weapon);

// Flight.
// The salvo's step for a ship's step of `step` pixels.
int missileStep(Game& g, int ship, int slot, int step);
// One straight step of n from (x, y) toward (tx, ty) (services.h).
// Moves the salvo toward (px, py) by step; true on a hit.
bool moveMissile(Game& g, int slot, int px, int py, int step);
bool didMissileHit(Game& g, int slot, int px, int py);
std::pair<int, int> missileTargetXY(Game& g, int slot);
bool seeksThisTurn(Game& g, int slot, int side);
void seekingMissiles(Game& g, int side);
void missileLaunchFX(Game& g, int slot, int px, int py, bool salvoTarget);
void missileLaunchSound(Game& g, int weapon);
// Salvo positions saved for an impact prediction and put back after it.
struct missileSave {
  struct entry {
    std::int16_t x = 0, y = 0, movePixels = 0;
    bool saved = false;
  };
  entry e[300];
};
void saveMissile(Game& g, missileSave& table, int slot);
void restoreMissiles(Game& g, const missileSave& table);

}  // namespace starmantle::game
