// Salvos in the missile slots: launch, merging, figures, damage to a
// salvo, new targets and the strikes of missiles and fighters.
#include "game/combat/missiles.h"

#include <algorithm>
#include <limits>

#include "game/combat/boarding.h"
#include "game/combat/bonuses.h"
#include "game/combat/damage.h"
#include "game/combat/fire.h"
#include "game/combat/geometry.h"
#include "game/combat/services.h"
#include "game/combat/ship_stats.h"
#include "game/combat/strategic.h"
#include "game/combat/tactical.h"
#include "game/combatview/anim.h"
#include "game/combatview/missile_hit.h"
#include "game/combatview/special_fx.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/shipstats.h"

namespace starmantle::game {
namespace {

// The address is the row of computer class 0; fighterOcv adds 22 bytes a class, so class 2 is read
// at 0x17FE2C.
constexpr std::uint32_t kMissilesComputerAttack = 0x17FE00;  // + 22 x class
constexpr std::uint32_t kCombatInit = 0x17D853;

// Sides 0 to 7 have a player record; the two helpers below answer false or 0 for another side
// instead of indexing with it.
bool missilesEmpire(int side) { return side >= 0 && side <= 7; }
bool missilesKnows(Game& g, int side, int app) {
  return missilesEmpire(side) &&
         g.state->player(side).AppStatus[static_cast<std::size_t>(app)] == 3;
}
int missilesPick(Game& g, int side, int n) {
  return missilesEmpire(side) ? g.state->player(side).Picks[static_cast<std::size_t>(n)] : 0;
}
int missilesWeaponClass(Game& g, int weapon) { return combatWeaponU8(g, weapon, 12); }
// The test for a positive number comes first, so an empty slot's weapon 0 is not looked up in the
// weapon table.
bool fighters(Game& g, int weapon) { return weapon > 0 && missilesWeaponClass(g, weapon) == 4; }

// The side's fighter beam (fighter table k 9..17) or bomb (0..8).
int fighterWeapon(Game& g, int side, bool beam) {
  if (side < 0 || side > 8) return 0;
  // Nine bombs come first, then nine beams, one a side: side 3 bombs with entry 3 and fires beams
  // with entry 12.
  return fighterTypeWord(g, side + (beam ? 9 : 0));
}

int combatInitValue(Game& g) { return g.combatInitSet ? g.combatInit : g.exe->i16(kCombatInit); }

// Weapon 0 is what marks a slot as free, so zeroing the bytes also hands the slot back to
// nextMissileID.
void clearSlot(tmissile m) { std::fill(m.bytes().begin(), m.bytes().end(), 0); }

// The damage a fighters' strike did and the shields absorbed, for its
// effect on the screen.
struct strikeTotals {
  int done = 0, absorbed = 0;
};
void fireFighterBeam(Game& g, int slot, int arc, bool isMissile, strikeTotals& sum);
void fireFighterBomb(Game& g, int slot, int arc, strikeTotals& sum);

// One strike of a fighter group on its target. The strikes left are counted down here, and
// missileAftermath then decides whether the group stays, turns elsewhere or flies home.
void resolveFighters(Game& g, int slot, int tx, int ty, int arc, bool isMissile) {
  tmissile m = msl(g, slot);
  const int weapon = m.i16(tmWeapon);
  const int target = m.i16(tmTarget);
  // resolveMissile passes over an inactive slot; missileAftermath sets the flag again when it
  // sends the group back to its carrier.
  m.set8(tmActive, 0);
  strikeTotals sum;
  if (weapon == 28) {
    resolveCapture(g, m.i16(tmShooter), target, m.i16(tmCount), tx, ty);
    m.set8(tmStrikes, m.u8(tmStrikes) - 1);
  } else {
    // Weapon 29 fires its beams without paying and spends a strike on the bombs, so its 2 strikes
    // make two runs. Weapon 30 bombs only, once; weapon 31 fires beams only, one strike a run, for
    // four runs.
    if (weapon != 30) {
      fireFighterBeam(g, slot, arc, isMissile, sum);
      if (weapon != 29) m.set8(tmStrikes, m.u8(tmStrikes) - 1);
    }
    // The weapon is read again because the beam attack can end in retargetMissile, which clears
    // the slot when no target is found.
    if (m.i16(tmWeapon) == weapon && m.u8(tmStrikes) != 0 && weapon != 31) {
      fireFighterBomb(g, slot, arc, sum);
      m.set8(tmStrikes, m.u8(tmStrikes) - 1);
    }
  }
  if (effectsShown(g)) fighterCombatSFX(g, slot, tx, ty, sum.done, sum.absorbed);
  if (m.i16(tmWeapon) == weapon) missileAftermath(g, slot, target, isMissile, weapon);
}

// Each fighter of the group draws to hit and for damage in one roll. For a salvo as the target,
// target is a slot number and the defence is missileDcv; otherwise it is a ship record with its
// own defence bonus.
void fireFighterBeam(Game& g, int slot, int arc, bool isMissile, strikeTotals& sum) {
  tmissile m = msl(g, slot);
  const int side = m.u8(tmOwner);
  const int weapon = fighterWeapon(g, side, true);
  const int target = m.i16(tmTarget);
  const int flags = static_cast<std::uint16_t>(combatWeaponI16(g, weapon, 18));
  const int least = combatWeaponI16(g, weapon, 20), greatest = combatWeaponI16(g, weapon, 22);
  int h = fighterOcv(g, side);
  if (isMissile) {
    const tmissile t = msl(g, target);
    h -= missileDcv(g, t.i16(tmWeapon), t.u8(tmOwner));
  } else {
    h -= tsp(g, target).i16(tsDefenseBonus);
  }
  const int n = m.i16(tmCount);
  // The target is tested before each shot, so the fighters behind the one that finishes it make no
  // draw.
  for (int f = 0; f < n && isMissileTargetAlive(g, slot); ++f) {
    const int R = combatDraw(g, 100);
    // A draw above 95 counts as a roll of 100 whatever the defence; a roll of 39 or less misses.
    const int roll = R > 95 || R + h > 100 ? 100 : R + h;
    if (roll <= 39) continue;
    // Damage grows with the roll above 40: with least 4 and greatest 9, a roll of 70 gives 4 + 30
    // * 6 / 60 = 7.
    int dmg = greatest - least < 1 ? least : least + (roll - 40) * (greatest - least + 1) / 60;
    if (isMissile) {
      std::int16_t d = static_cast<std::int16_t>(dmg);
      // The call turns d from damage points into the number of missiles destroyed, which is what
      // the count loses and the total adds up.
      applyDamageToMissile(g, target, d);
      tmissile t = msl(g, target);
      t.set16(tmCount, t.i16(tmCount) - d);
      sum.done += d;
      continue;
    }
    if (target == 0) dmg /= 2;
    std::int16_t d = static_cast<std::int16_t>(dmg), a = 0;
    applyShipDamage(g, target, d, a, arc, (flags & 0x100) != 0 ? 0x40 : 0, flags, false, false,
                    false);
    sum.done += d;
    sum.absorbed += a;
  }
  if (isMissile && msl(g, target).i16(tmCount) <= 0) {
    // Retargeting first leaves this slot either empty or aimed at a ship, so the search in
    // killMissile for salvos aimed at the dead one passes over it.
    retargetMissile(g, slot);
    killMissile(g, target);
  }
}

// Bombs need no roll to hit: every fighter of the group draws once, for damage only.
void fireFighterBomb(Game& g, int slot, int arc, strikeTotals& sum) {
  const tmissile m = msl(g, slot);
  const int weapon = fighterWeapon(g, m.u8(tmOwner), false);
  const int target = m.i16(tmTarget);
  const int flags = static_cast<std::uint16_t>(combatWeaponI16(g, weapon, 18));
  const int least = combatWeaponI16(g, weapon, 20), d = combatWeaponI16(g, weapon, 22) - least;
  const int n = m.i16(tmCount);
  for (int f = 0; f < n; ++f) {
    const int R = combatDraw(g, 100);
    // The term 100 / (2 * d) rounds to the nearest step: least 10, greatest 14 and a draw of 50
    // give 4 * (12 + 50) / 100 = 2, so 12. A spread below 1 takes the least damage and avoids
    // dividing by zero.
    std::int16_t dmg =
        static_cast<std::int16_t>(d < 1 ? least : least + d * (100 / (2 * d) + R) / 100);
    std::int16_t a = 0;
    applyShipDamage(g, target, dmg, a, arc, (flags & 0x100) != 0 ? 0x40 : 0, flags, false, false,
                    false);
    sum.done += dmg;
    sum.absorbed += a;
  }
}

}  // namespace

std::int16_t missileSpeed(Game& g, int weapon, int mods, int side) {
  // Each drive class above the first is worth 2: drive 3 gives D = 4, and weapon 15 then flies at
  // 16. Weapons 18, 19, 20 and 40 ignore the drive.
  const int D = 2 * (bestWarpDrive(g, side) - 1);
  const bool fast = missilesPick(g, side, 29) != 0;
  int v = D;
  if (weapon >= 14 && weapon <= 17)
    v = 12 + D;
  else if (weapon == 18 || weapon == 19)
    v = 20;
  else if (weapon == 20 || weapon == 40)
    v = 24;
  else if (weapon == 28)
    v = (fast ? 10 : 6) + D;
  else if (weapon == 29 || weapon == 30)
    v = (fast ? 12 : 8) + D;
  else if (weapon == 31)
    v = (fast ? 14 : 10) + D;
  if (mods & 0x1000) v += 4;
  return static_cast<std::int16_t>(v);
}

// The defence is five times the speed plus a figure for the weapon: weapon 16 with drive 3 has 5 *
// 16 + 40 = 120. The speed is asked for without modifications, so the 0x1000 bonus does not make a
// salvo harder to hit.
std::int16_t missileDcv(Game& g, int weapon, int side) {
  int s = 5 * missileSpeed(g, weapon, 0, side);
  switch (weapon) {
    case 14:
      s -= 10;
      break;
    case 15:
      s += 15;
      break;
    case 16:
      s += 40;
      break;
    case 17:
      s += 70;
      break;
    case 28:
    case 29:
    case 30:
    case 31:
      if (missilesEmpire(side)) s += fleetPilotBonus(g, side) + missilesPick(g, side, 6);
      break;
    default:
      break;
  }
  return static_cast<std::int16_t>(s);
}

// The best officer counts, not the sum. Records that are captured, not in state 0 or without an
// officer are left out, and the figure is worked out afresh on each call, so losing the ship with
// the best officer lowers it at once.
std::int16_t fleetPilotBonus(Game& g, int side) {
  int best = 0;
  const int n = tacticalOf(g).n;
  for (int i = 0; i < n; ++i) {
    const tship t = tsp(g, i);
    if (t.u8(tsOwner) != side || t.u8(tsState) != 0 || t.u8(tsCaptured) != 0 ||
        t.i16(tsOfficer) < 0)
      continue;
    best = std::max<int>(best, combatOfficerBonus(g, t.i16(tsOfficer), 2, 3));
  }
  return static_cast<std::int16_t>(best);
}

std::int16_t fighterOcv(Game& g, int side) {
  const int computer = bestComputer(g, side);
  // A class outside 0 to 5 adds nothing, which keeps the read within the six rows.
  const int attack =
      computer >= 0 && computer <= 5
          ? g.exe->i16(kMissilesComputerAttack + 22u * static_cast<unsigned>(computer))
          : 0;
  return static_cast<std::int16_t>(fleetOffensiveBonus(g, side) + attack +
                                   missilesPick(g, side, 7) + fleetPilotBonus(g, side) + 50);
}

// Damage points one missile or fighter takes before it is destroyed. With an armour value of 100,
// weapons 28, 29, 30 and 31 take 6, 10, 8 and 4; modification 0x800 doubles the figure.
std::int16_t missileHits(Game& g, int weapon, int side, int mods) {
  int h = 0;
  switch (weapon) {
    case 14:
      h = 4;
      break;
    case 15:
      h = 8;
      break;
    case 16:
      h = 12;
      break;
    case 17:
      h = 16;
      break;
    case 18:
    case 19:
    case 20:
    case 40:
      h = 5;
      break;
    case 28:
      h = (6 * bestArmourValue(g, side) + 600) / 200;
      break;
    case 29:
      h = (10 * bestArmourValue(g, side) + 1000) / 200;
      break;
    case 30:
      h = 8 * (bestArmourValue(g, side) + 100) / 200;
      break;
    case 31:
      h = 4 * (bestArmourValue(g, side) + 100) / 200;
      break;
    default:
      break;
  }
  if (mods & 0x800) h *= 2;
  // At least 1, because applyDamageToMissile divides by it.
  return static_cast<std::int16_t>(h <= 0 ? 1 : h);
}

// On return damage holds the missiles destroyed. One hit is capped at the hits of one missile and
// the remainder is carried: with 4 hits each and 2 carried, 3 points make 5, so one missile is
// lost and 1 point stays in tmHitCarry.
void applyDamageToMissile(Game& g, int slot, std::int16_t& damage) {
  tmissile m = msl(g, slot);
  const int h = missileHits(g, m.i16(tmWeapon), m.u8(tmOwner), m.u16(tmMods));
  const int total = std::min<int>(damage, h) + m.i16(tmHitCarry);
  damage = static_cast<std::int16_t>(total / h);
  m.set16(tmHitCarry, total % h);
}

// The lowest free slot, or -1 when all are taken.
std::int16_t nextMissileID(Game& g) {
  for (int s = 0; s < kTmissiles; ++s)
    if (msl(g, s).i16(tmWeapon) <= 0) return static_cast<std::int16_t>(s);
  return -1;
}

// Fills a free slot from mount k of the shooter, lets the salvo strike or start its flight, and
// then joins it to an equal one if it is still there.
void fireMissile(Game& g, int shooter, int target, int k, bool isMissile) {
  const int slot = nextMissileID(g);
  if (slot < 0) return;
  tmissile m = msl(g, slot);
  // Fields not set below, such as tmHitCarry, have to start at 0.
  clearSlot(m);
  const tship s = tsp(g, shooter);
  const int mt = tw(k);
  const int weapon = s.i16(mt + mountWeapon);
  const int mods = s.u16(mt + mountMods);
  const int side = s.u8(tsOwner);
  m.set16(tmShooter, shooter);
  m.set8(tmOwner, side);
  m.set16(tmWeapon, weapon);
  m.set16(tmCount, s.u8(mt + mountCount));
  m.set16(tmMods, mods);
  m.set16(tmTarget, target);
  m.set8(tmTargetIsMissile, isMissile ? 1 : 0);
  const auto [x, y] = recordCentre(g, shooter);
  m.set16(tmX, x);
  m.set16(tmY, y);
  int px = 0, py = 0;
  if (isMissile) {
    px = msl(g, target).i16(tmX);
    py = msl(g, target).i16(tmY);
  } else {
    std::tie(px, py) = recordCentre(g, target);
  }
  m.set8(tmFacing, getFacing(g, x, y, px, py));
  m.set8(tmStrikes, combatInitValue(g) != 0 ? 255 : 0);
  const int speed = missileSpeed(g, weapon, mods, side);
  m.set8(tmSpeed, speed);
  // Twenty pixels for each point of speed, so speed 16 gives 320; resolveMissile reads from the
  // remainder how far weapon 20 has flown.
  m.set16(tmMovePixels, 20 * speed);
  m.set8(tmActive, 1);
  if (missilesWeaponClass(g, weapon) == 4) {
    // Each weapon of the mount launches four fighters, so a count of 3 sends 12; resolveMissile
    // divides by 4 again when they land.
    m.set16(tmCount, 4 * s.u8(mt + mountCount));
    m.set8(tmStrikes, weapon == 29 ? 2 : weapon == 31 ? 4 : 1);
  }
  const tactical& tc = tacticalOf(g);
  // Without a screen the salvo strikes within this call, and so do weapons 19 and 40 in the
  // superfast mode; the others are handed to the launch effect.
  if (tc.onScreen != 1 || (tc.superFast != 0 && (weapon == 19 || weapon == 40)))
    resolveMissile(g, slot, px, py);
  else
    missileLaunchFX(g, slot, px, py, isMissile);
  // A salvo that has already struck has cleared its slot, and nothing is left to join.
  if (m.i16(tmWeapon) <= 0) return;
  for (int o = 0; o < kTmissiles; ++o) {
    if (o == slot) continue;
    tmissile other = msl(g, o);
    if (other.i16(tmWeapon) == m.i16(tmWeapon) && other.u16(tmMods) == m.u16(tmMods) &&
        other.i16(tmTarget) == m.i16(tmTarget) && other.i16(tmX) == m.i16(tmX) &&
        other.i16(tmY) == m.i16(tmY) && other.u8(tmTargetIsMissile) == m.u8(tmTargetIsMissile)) {
      other.add16(tmCount, m.i16(tmCount));
      killMissile(g, slot);
      return;
    }
  }
}

// The slot is cleared before the search. retargetMissile may call back here for a salvo without a
// new target, and since each nested call has emptied one more slot, the recursion ends.
void killMissile(Game& g, int slot) {
  clearSlot(msl(g, slot));
  for (int s = 0; s < kTmissiles; ++s) {
    const tmissile m = msl(g, s);
    if (m.i16(tmWeapon) > 0 && m.u8(tmTargetIsMissile) == 1 && m.i16(tmTarget) == slot)
      retargetMissile(g, s);
  }
}

// Aims the salvo at the nearest legal ship of the other side. Without one, fighters head for their
// shooter and other salvos are removed, so callers must check the slot's weapon before using it
// further.
void retargetMissile(Game& g, int slot) {
  tmissile m = msl(g, slot);
  const int weapon = m.i16(tmWeapon);
  const int side = m.u8(tmOwner);
  const bool isFighters = fighters(g, weapon);
  int chosen = -1;
  // Fighters may always look for a new target; other salvos only when their side knows application
  // 46.
  if (isFighters || missilesKnows(g, side, 46)) {
    const tactical& tc = tacticalOf(g);
    const int opposing = side == tc.att ? tc.def : tc.att;
    // A slot number must not be taken for a record, so the old target is ruled out only when it
    // was a ship.
    const int current = m.u8(tmTargetIsMissile) == 0 ? m.i16(tmTarget) : -1;
    int best = std::numeric_limits<int>::max();
    for (int j = 0; j < tc.n; ++j) {
      const tship t = tsp(g, j);
      if (t.u8(tsOwner) != opposing || j == current || t.u8(tsState) != 0 ||
          t.u8(tsCaptured) != 0 || t.u8(tsDeviceState) == 4 || shipInStasis(g, j))
        continue;
      if (j == 0 && doesCombatPlanetHaveDefenses(g) == 0) continue;
      if (!targetIsLegalForWeapon(g, weapon, 0, j, false)) continue;
      const int r = rangeToMissile(g, j, slot);
      // Strictly nearer: at equal range the lower record keeps the place.
      if (r < best) {
        best = r;
        chosen = j;
      }
    }
  }
  if (chosen < 0) {
    // A target equal to the shooter is the sign by which resolveMissile takes the fighters aboard.
    if (isFighters && tsp(g, m.i16(tmShooter)).u8(tsState) == 0) {
      chosen = m.i16(tmShooter);
    } else {
      killMissile(g, slot);
      return;
    }
  }
  m.set8(tmTargetIsMissile, 0);
  m.set16(tmTarget, chosen);
}

bool isMissileTargetAlive(Game& g, int slot) {
  const tmissile m = msl(g, slot);
  if (m.u8(tmTargetIsMissile) == 1) return msl(g, m.i16(tmTarget)).i16(tmCount) > 0;
  const int target = m.i16(tmTarget);
  // The planet, record 0, always counts as alive here; missileAftermath looks at its defences
  // instead.
  return target == 0 || isCombatShipDead(g, target) == 0;
}

// Compares the greatest damage with the shield's strength. Fighters are judged by what they carry,
// the bomb for 29 and 30 and the beam for 31, and weapon 28 by a fixed 100.
bool willMissileDoDamage(Game& g, int rec, int slot) {
  const tmissile m = msl(g, slot);
  const int weapon = m.i16(tmWeapon);
  int d = combatWeaponI16(g, weapon, 22);
  if (weapon == 28)
    d = 100;
  else if (weapon == 29 || weapon == 30)
    d = combatWeaponI16(g, fighterWeapon(g, m.u8(tmOwner), false), 22);
  else if (weapon == 31)
    d = combatWeaponI16(g, fighterWeapon(g, m.u8(tmOwner), true), 22);
  const tship t = tsp(g, rec);
  // With the shield system down, any positive damage gets through; otherwise it must exceed the
  // strength, so 5 against 5 does nothing.
  if (t.i16(systemHits(sysShield)) <= 0) return d > 0;
  return shieldStr(g, t.u8(tsShieldType)) < d;
}

// A salvo's arrival: returning fighters land, others face the target's defensive fire, and what
// survives either strikes as fighters or draws missile by missile. The steps before the strike can
// empty the slot, hence the repeated checks.
void resolveMissile(Game& g, int slot, int tx, int ty) {
  tactical& tc = tacticalOf(g);
  tc.mslWarning = 0;
  tmissile m = msl(g, slot);
  const int weapon = m.i16(tmWeapon);
  if (m.u8(tmActive) == 0 || weapon <= 0) return;
  const bool isMissile = m.u8(tmTargetIsMissile) == 1;
  const int target = m.i16(tmTarget);
  const bool isFighters = fighters(g, weapon);
  // Fighters that have come home refill mounts of the same weapon whose ammunition is 0. Losses
  // shrink the mount: 10 fighters make 10 / 4 = 2, so a mount of 3 is cut to 2.
  if (isFighters && !isMissile && target == m.i16(tmShooter)) {
    tship carrier = tsp(g, target);
    int n = m.i16(tmCount) / 4;
    for (int k = 0; k < 8 && n > 0; ++k) {
      const int mt = tw(k);
      if (carrier.i16(mt + mountWeapon) != weapon || carrier.i16(mt + mountAmmo) != 0) continue;
      carrier.set16(mt + mountAmmo, 1);
      carrier.set8(mt + mountShots, 0);
      if (n < carrier.u8(mt + mountCount)) {
        carrier.set8(mt + mountCount, n);
        n = 0;
      } else {
        n -= carrier.u8(mt + mountCount);
      }
    }
    killMissile(g, slot);
    return;
  }
  if (!isMissileTargetAlive(g, slot)) return;
  int arc = 0, h = 0, direction = 0;
  if (!isMissile) {
    if (combatShipHasSpecial(g, target, 19)) {
      for (int i = 0; i < m.i16(tmCount); ++i)
        if (combatDraw(g, 100) < 50) m.add16(tmCount, -1);
      if (effectsShown(g) && tacticalOf(g).scr) {
        const auto [cx, cy] = recordCentre(g, target);
        drawLightningField(g, target, slot, cx, cy);
      }
    }
    finalFire(g, target, tx, ty, slot);
    // Defensive fire may have emptied the slot; the strike goes on only if it still holds the same
    // weapon.
    if (m.i16(tmWeapon) != weapon) return;
    // The bearing is rounded to one of 16 directions and turned by the ship's facing: a bearing of
    // 90 gives (180 + 22) / 45 = 4, and with facing 3 the direction is 7.
    direction = ((2 * relativeBearingXY(g, target, m.i16(tmX), m.i16(tmY)) + 22) / 45 +
                 tsp(g, target).u8(tsFacing)) %
                16;
    int v = 0;
    if (isFighters) {
      // Fighters choose the weakest shield, while missiles meet the one on the side they come
      // from.
      arc = findWeakestShield(g, target);
    } else {
      arc = facingShield(relativeBearingXY(g, target, m.i16(tmX), m.i16(tmY)));
      v = tsp(g, target).i16(tsMissileDefenseBonus);
    }
    const int side = m.u8(tmOwner);
    // Only the first application known in this order counts, the largest reduction first; they do
    // not add up.
    if (!missilesEmpire(side))
      v -= 40;
    else if (missilesKnows(g, side, 160))
      v -= 70;
    else if (missilesKnows(g, side, 116))
      v -= 40;
    else if (missilesKnows(g, side, 181))
      v -= 20;
    // h is the draw up to which a missile misses. A bonus of 50 less 40 leaves 10, and
    // modification 0x400 halves that to 5.
    h = v < 0 || weapon == 40 ? 0 : (m.u16(tmMods) & 0x400) != 0 ? v / 2 : v;
  }
  const int mods = m.u16(tmMods);
  if (m.i16(tmCount) > 0) {
    // Each missile becomes four before any draw to hit, so 2 missiles make 8 separate hits or
    // misses.
    if (mods & 0x200) m.set16(tmCount, m.i16(tmCount) * 4);
    if (isFighters) {
      resolveFighters(g, slot, tx, ty, arc, isMissile);
      return;
    }
    const int owner = m.u8(tmOwner);
    // Ordnance is a percentage: 100 with modification 0x4000 makes 150, so a weapon of 20 does 30.
    int v = (sideOrdnance(g, owner) + ((mods & 0x4000) != 0 ? 50 : 0)) *
            combatWeaponI16(g, weapon, 22) / 100;
    if ((mods & 0x20) == 0) {
      if (weapon == 20)
        v -= 5 *
             (std::max(0, 20 * missileSpeed(g, 20, mods, owner) - m.i16(tmMovePixels) - 20) / 20);
      if (weapon == 40) v -= 15 * (std::max(0, 9980 - m.i16(tmMovePixels)) / 20);
    }
    // A salvo with no strength left is emptied, so it makes no draws and is removed at the end.
    if (v < 1) m.set16(tmCount, 0);
    if (target == 0 && missilesWeaponClass(g, weapon) == 2) v /= 2;
    int done = 0, absorbed = 0;
    if (isMissile) {
      logOnce(g, "Resolve_Missile_: a missile salvo aimed at a salvo does nothing to it");
    } else {
      const bool dodges = combatShipHasSpecial(g, target, 8);
      const int n = m.i16(tmCount);
      for (int i = 0; i < n; ++i) {
        int R = combatDraw(g, 100);
        // -1000 lies below any h and so means a miss. These draws are made only when the ship has
        // the defence, so changing the order or the conditions shifts all later random numbers of
        // the battle.
        if (dodges && combatDraw(g, 100) < 30) R = -1000;
        if (tsp(g, target).u8(tsDeviceState) == 1 && combatDraw(g, 100) < 50) R = -1000;
        if (R <= h) continue;
        // Modification 0x100 strikes all four shields, each with the full damage.
        const int first = (mods & 0x100) != 0 ? 0 : arc, last = (mods & 0x100) != 0 ? 3 : arc;
        for (int a = first; a <= last; ++a) {
          std::int16_t d = static_cast<std::int16_t>(v), ab = 0;
          applyShipDamage(g, target, d, ab, a, mods, 0, false, false, (mods & 0x2000) != 0);
          done += d;
          absorbed += ab;
        }
      }
    }
    if (m.i16(tmCount) > 0) {
      // The slot is emptied before the view and the aftermath, which therefore work with the
      // values read from it earlier.
      killMissile(g, slot);
      missileHitView(g, target, isMissile, done, absorbed, direction, tx, ty);
      missileAftermath(g, slot, target, isMissile, weapon);
      return;
    }
  }
  killMissile(g, slot);
}

// Clears up after a strike: a ship it finished is destroyed, and fighters stay, change target or
// go home.
void missileAftermath(Game& g, int slot, int target, bool isMissile, int weapon) {
  // Only a ship still in state 0 is destroyed, so one already out of the battle is not destroyed
  // again.
  if (!isMissile && target != 0 && tsp(g, target).u8(tsState) == 0) {
    if (const int dead = isCombatShipDead(g, target); dead != 0) {
      const tship t = tsp(g, target);
      destroyShip(g, target, t.u8(tsGridX) * 20, t.u8(tsGridY) * 20, dead);
    }
  }
  if (!fighters(g, weapon)) return;
  tmissile m = msl(g, slot);
  // Fighters may have lost their slot by now, and a reused slot must not be changed.
  if (m.i16(tmWeapon) != weapon) return;
  if (m.u8(tmStrikes) > 0) {
    // With strikes left the group keeps its target, except a planet that has no defences any more.
    if (!isMissile && target == 0 && doesCombatPlanetHaveDefenses(g) == 0) retargetMissile(g, slot);
    return;
  }
  const int carrier = m.i16(tmShooter);
  // The carrier must still belong to the fighters' owner and be functional. Weapon 28 does not
  // return, so its slot is freed.
  if (tsp(g, carrier).u8(tsOwner) == m.u8(tmOwner) && combatShipIsFunctional(g, carrier) &&
      weapon != 28) {
    m.set8(tmTargetIsMissile, 0);
    // Active again with the carrier as its target, the group is taken aboard when resolveMissile
    // next handles it.
    m.set8(tmActive, 1);
    m.set16(tmTarget, carrier);
  } else {
    killMissile(g, slot);
  }
}

}  // namespace starmantle::game
