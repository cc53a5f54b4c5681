#pragma once

// The tactical computer player's estimates: the expected damage of a
// weapon mount against a record or a salvo, a record's hit points, the
// worth of a record or a salvo as a target, the current target and a
// ship's range class. Nothing here draws a random number; only the target
// choices write targetIsMissile.

#include <cstdint>

namespace starmantle::game {

struct Game;

// The expected damage of one turn's fire of mount k against the target (a
// salvo when isMissile). Range 0 counts every weapon of the mount at range 1
// without the range, arc, ammunition and switch tests.
std::int16_t expectedWeaponDamage(Game& g, int ship, int k, int target, bool isMissile, int range);
// The raw estimate of n shots; hundredths for beams and bombs.
std::int16_t expectedDamageByType(Game& g, int ship, int k, int target, int n, int range,
                                  bool isMissile);
std::int16_t expectedMissileDamage(Game& g, int target, int weapon, int n, int mods, int side);
std::int16_t expectedBeamBombDamage(Game& g, int ship, int k, int target, int n, int range,
                                    bool isMissile);
// The damage in hundredths of 100 equally likely rolls: damage lo..hi,
// to-hit threshold t, bonus b, shield h.
int actualExpectedDamage(int lo, int hi, int t, int b, int h);

// Every hit point that must be shot away to kill the record.
std::int16_t getTotalHits(Game& g, int rec);
// Whether the salvos already flying at the record are expected to kill it.
bool missileOverkillCheck(Game& g, int rec);

// The worth of b as a's target (higher is better); with rangeFlag at the
// present distance.
std::int32_t targetShipValue(Game& g, int a, int b, bool rangeFlag);
std::int32_t targetMissileValue(Game& g, int a, int slot, bool rangeFlag);
std::int16_t selectShipToTarget(Game& g, int a);
std::int16_t chooseTarget(Game& g, int a);
// 0 close, 1 middle, 2 long: where a's mounts do their work against b.
std::int16_t combatShipClass(Game& g, int a, int b);

// The record or salvo to fire at now; value receives its worth, -20,000
// when there is none (-1).
std::int16_t getCurrentShipTarget(Game& g, int a, int preferred, std::int32_t& value);
std::int16_t getCurrentMissileTarget(Game& g, int a, std::int32_t& value);
// A ship target's worth raised for the ship's last target (x10) and then
// for the fleet's target (x5), each capped at 60,000.
std::int32_t favouredTargetValue(std::int32_t value, bool preferred, bool fleetTarget);
// Either of them by the side's mode; targetIsMissile of a tells which.
std::int16_t getCurrentTarget(Game& g, int a, int preferred);

}  // namespace starmantle::game
