#pragma once

// The weapon-fire effects of a volley: two slots playing a mount's shot
// records at a time, the shield and reflection-field flashes, the floating
// damage numbers and the missiles a beam volley takes off a salvo. Without
// a combat screen nothing is drawn or waited for, but every pass runs, the
// missile kills apply and the random state is put back as it was found.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "game/combat/fire.h"
#include "game/combat/tactical.h"

namespace starmantle::gfx {
class Picture;
}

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
  // The pictures and tables of beampics.cpp.
  using pic = std::shared_ptr<gfx::Picture>;
  std::array<std::array<std::array<pic, 16>, 2>, 2> burst{};  // [kind][slot][direction]
  std::array<std::array<pic, 16>, 2> explosion{};             // [slot][direction]
  bool fpLoaded = false;
  std::array<std::vector<std::uint8_t>, 8> fp{};  // firing points by banner colour
  std::array<std::array<std::uint8_t, 256>, 16> brighten{};
  pic mauler;
};
beamState& beamOf(Game& g);

// Plays a volley of shot records from the attacker to the target (a
// missile slot when targetIsMissile); positions relative to the view.
void beamSFXPlay(Game& g, int attacker, int ax, int ay, int target, int tx, int ty, beamRecs& recs,
                 bool targetIsMissile);
// One frame of one mount's beam from (x1, y1) to (x2, y2); attackerSize -1
// for a fighter's beam.
void fireWeapon(Game& g, int x1, int y1, int x2, int y2, int attackerFacing, int targetFacing,
                int weapon, int frame, int slot, int targetSize, int result, int pierced,
                bool targetIsMissile, int firePoint, int reflState, int attackerSize, int mods);
// The firing points a mount of that many shots uses, and the offset of one
// from the ship's centre.
int nFirePoints(Game& g, int weapon, int shots);
std::pair<int, int> calcFPOffsets(Game& g, int weapon, int shots, int owner, int picture,
                                  int facing, int arc, int point);
// Combat record i of the battle, or a zeroed record past the battle's
// records (logged once): the effects read a volley's ends through it.
tship tspAny(Game& g, int i);
int shieldDiameter(Game& g, int shieldSize);
int reflDiameter(Game& g, int shieldSize);
int shipSizeToShieldSize(int size);
int planetSizeToShieldSize(int size);
// The shield size of the defended planet: 2 for the Veydran side or without
// a colony.
int planetShieldSize(Game& g);
// A voice's fade-out and pitch bend, with sound on.
void fadeoutSound(Game& g, int voice, int steps);
void pitchBendSound(Game& g, int voice, int amount);

}  // namespace starmantle::game
