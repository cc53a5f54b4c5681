// Figures of a battle record shared by movement, fire and damage.
#include "game/combat/ship_stats.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/bytes.h"
#include "game/combat/geometry.h"
#include "game/combat/tactical.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/equipment.h"
#include "game/design/services.h"
#include "game/galaxy/shipstats.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kShipStatsShieldStrength = 0x17F6C1;  // + 59 x class
constexpr int kShipStatsShieldClasses = 6;
constexpr int kTractorBeam = 39;
constexpr std::uint32_t kArmourValue = 0x17F642;  // + 15 x armour

// The caller passes the accessor for present or undamaged points, so both totals follow one
// formula. Computer 10, drive 15 and shield 6 give 10 + 7 + 6 = 23, before the eight mounts and
// eight specials.
int internalSpace(tship t, int (*at)(int)) {
  int v = t.i16(at(sysComputer)) + t.i16(at(sysDrive)) / 2 + t.i16(at(sysShield));
  for (int k = 0; k < 8; ++k) v += t.i16(at(sysMountTotal + k)) + t.i16(at(sysSpecial + k));
  return v;
}

}  // namespace

namespace {
constexpr int kShipStatsWeapons = 46;
// Only the weapon number is checked; the offset is the caller's duty.
bool weaponInTable(Game& g, int weapon) {
  if (weapon >= 0 && weapon < kShipStatsWeapons) return true;
  logOnce(g, "combat: a weapon outside the classic table reads as nothing");
  return false;
}
}  // namespace

std::uint8_t combatWeaponU8Read(Game& g, int weapon, int offset) {
  return weaponInTable(g, weapon) ? wpnU8(g, weapon, offset) : 0;
}

std::int16_t combatWeaponI16Read(Game& g, int weapon, int offset) {
  return weaponInTable(g, weapon) ? wpnI16(g, weapon, offset) : 0;
}

int combatDraw(Game& g, int n) {
  return static_cast<int>(g.state->Random.Random(static_cast<unsigned>(n)));
}

bool effectsShown(Game& g) {
  const tactical& tc = tacticalOf(g);
  return tc.onScreen == 1 && tc.superFast == 0;
}

int sideOrdnance(Game& g, int side) {
  // The result is used as a percentage, so 100 leaves damage as it is.
  return side >= 0 && side < 15 ? tacticalOf(g).ordnance[static_cast<std::size_t>(side)] : 100;
}

int bestArmourValue(Game& g, int side) {
  const int a = bestArmor(g, side);
  return a >= 0 && a <= 6 ? g.exe->i16(kArmourValue + 15u * static_cast<unsigned>(a)) : 0;
}

std::pair<int, int> recordCentre(Game& g, int rec) {
  const tship t = tsp(g, rec);
  // One offset serves both axes. Cell (10, 5) with an offset of 10 gives pixel (210, 110).
  const int c = shipCenterOffsets(g, rec).first;
  return {t.u8(tsGridX) * 20 + c, t.u8(tsGridY) * 20 + c};
}

std::int16_t shieldStr(Game& g, int shieldClass) {
  if (shieldClass < 0 || shieldClass >= kShipStatsShieldClasses) return 0;
  return g.exe->i16(kShipStatsShieldStrength + 59u * static_cast<unsigned>(shieldClass));
}

std::int16_t totalInternalSpace(Game& g, int rec) {
  return static_cast<std::int16_t>(internalSpace(tsp(g, rec), [](int k) { return systemHits(k); }));
}

std::int16_t maxTotalInternalSpace(Game& g, int rec) {
  return static_cast<std::int16_t>(internalSpace(tsp(g, rec), [](int k) { return systemMax(k); }));
}

bool weaponIsOn(Game& g, int rec, int k) { return tsp(g, rec).i8(tw(k) + mountOn) == 1; }

// Besides returning the speed, this clears the retreat flag of a ship that cannot move. Satellites
// and ships held by a black hole generator skip the whole calculation and get 0.
std::int16_t calcCurrentSpeed(Game& g, int rec) {
  tship t = tsp(g, rec);
  int speed = 0;
  if (!t.satellite() && t.i8(tsBhgHolder) == -1) {
    const int c = t.u8(tsCombatSpeed) + (combatShipHasSpecial(g, rec, 2) ? 5 : 0);
    const int side = t.u8(tsOwner);
    const int hits = t.i16(systemHits(sysDrive)), full = t.i16(systemMax(sysDrive));
    if (side > 9 || t.u8(tsDrive) != 0) {
      const bool monster = side >= 10 && side <= 14;
      // Sides 10 to 14 slow down in proportion over the whole drive; others are down to 0 when
      // half of it is gone. With c 10, 15 of 20 points left give 10 x (15 - 10) / 10 = 5.
      const int half = monster ? 0 : full / 2;
      if (full - half <= 0)
        logOnce(g, fmt::format("Calc_Current_Speed_: record {} has no drive points; speed 0", rec));
      else
        speed = c * (hits - half) / (full - half);
    }
    // Below half the drive the quotient is negative; it is raised to 0 before the bonus of 4 is
    // added, so damage does not eat into that bonus.
    speed = std::max(speed, 0);
    if (side <= 7 && g.state->player(side).Picks[29] != 0) speed += 4;
    if (speed > 0) {
      int held = 0;
      const int n = tacticalOf(g).n;
      for (int j = 0; j < n; ++j) {
        if (!combatShipIsFunctional(g, j) || tsp(g, j).u8(tsTractorTarget) != (rec & 0xFF))
          continue;
        // The beams of every holder add up, by the count in each mount, whether or not the mount
        // is switched on.
        for (int k = 0; k < 8; ++k)
          if (tsp(g, j).i16(tw(k) + mountWeapon) == kTractorBeam)
            held += tsp(g, j).u8(tw(k) + mountCount);
      }
      const int size = t.u8(tsSize);
      // A ship of size 3 needs four beams to stop. At speed 12, two beams leave 12 - 12 x 2 / 4 =
      // 6, four leave 0, and fewer than four leave at least 1.
      if (held > 0) speed = held < size + 1 ? std::max(speed - speed * held / (size + 1), 1) : 0;
    }
  }
  if (speed == 0) t.set8(tsRetreat, 0);
  return static_cast<std::int16_t>(speed);
}

}  // namespace starmantle::game
