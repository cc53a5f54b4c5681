#pragma once

// The weapon-fire effects of a volley: two slots playing a mount's shot
// records at a time, the shield and reflection-field flashes, the floating
// damage numbers and the missiles a beam volley takes off a salvo. Without
// a combat screen nothing is drawn or waited for, but every pass runs, the
// missile kills apply and the random state is put back as it was found.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "game/combat/fire.h"

namespace starmantle::game {

struct Game;

// One floating damage number.
struct damageMsg {
  std::int16_t x = 0, y = 0, dmg = 0, abs = 0, bio = 0, age = 0;
  std::uint8_t right = 0;
};
inline constexpr int kDamageMsgs = 35;

// The weapon-fire effects' state (beam of the battle's record).
struct beamState {
  bool pierced = false;
  bool shieldHitNow = false;
  bool reflHitNow = false;
  std::array<bool, 2> shipHitNow{};
  std::array<bool, 2> shipFiring{};
  std::array<std::array<int, 5>, 2> weaponSound{};
  int shieldSound = 0, reflSound = 0;
  bool firingReflected = false;
  std::int16_t maxFrames = 0;
  std::int16_t fCtr = 0, reflFCtr = 0;
  std::int16_t shieldDisplay = 0, reflDisplay = 0;
  std::int16_t reflState = 0;
  std::array<std::int16_t, 2> oldColor{-1, -1};
  std::array<damageMsg, 36> msgs{};
  std::int16_t nMsgs = 0;
};
beamState& beamOf(Game& g);

// A beam's built-in effect record (22 fields); none for a weapon without
// one.
using beamFX = std::array<std::int16_t, 22>;
std::optional<beamFX> beamFXFor(int weapon);
// The classic beam record of weapons 1..12, 41 and 42 by the mount's bits:
// core and glow colours, level, bolt type, length, speed, wide flag.
std::array<std::int32_t, 11> brellStruct(Game& g, int weapon, int mods);
bool weaponHasBrellStuff(int weapon);

// Plays a volley of shot records from the attacker to the target (a
// missile slot when targetIsMissile); positions relative to the view.
void beamSFXPlay(Game& g, int attacker, int ax, int ay, int target, int tx, int ty, beamRecs& recs,
                 bool targetIsMissile);
// One frame of one mount's beam from (x1, y1) to (x2, y2).
void fireWeapon(Game& g, int x1, int y1, int x2, int y2, int attackerFacing, int targetFacing,
                int weapon, int frame, int slot, int targetSize, int result, int pierced,
                bool targetIsMissile, int firePoint, int reflState, int attackerSize, int mods);
// One frame of one beam: sets maxFrames, the hit and firing flags and the
// volley's pierced flag.
void drawGenericBeam(Game& g, int x1, int y1, int x2, int y2, int colourBase, beamFX fx, int frame,
                     int targetSize, int result, int pierced, bool targetIsMissile, int reflState,
                     int attackerSize, const std::array<std::int32_t, 11>* classic);
int nFirePoints(Game& g, int weapon, int shots);
// Moves (x, y) n pixels toward (x2, y2) by the classic bisection.
void quonInterpolateLine(int& x, int& y, int x2, int y2, int n);
// The direction 0..15 from record b to record a.
int getSFXDrawShieldFacing2(Game& g, int a, int b);
int shieldDiameter(Game& g, int shieldSize);
int reflDiameter(Game& g, int shieldSize);
int shipSizeToShieldSize(int size);

void adjustShieldDisplayStatus(Game& g);
void adjustReflectionFieldDisplayStatus(Game& g);
void addDamageIndicatorForShip(Game& g, int x, int y, int rec, bool right, int dmg, int abs);
void addDamageIndicatorForMissile(Game& g, int x, int y, int dmg);
void addDamageIndicatorForBiological(Game& g, int x, int y, int bio);
// Draws and ages every queued number once; until none is left.
void drawDamageMessageQueue(Game& g);
void drawDamageMessageQueueUntilDone(Game& g);

}  // namespace starmantle::game
