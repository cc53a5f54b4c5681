// A record's fire at one target: beams, bombs, launches and the planet's
// defences.
#include "game/combat/fire.h"

#include <algorithm>
#include <vector>

#include "game/combat/damage.h"
#include "game/combat/geometry.h"
#include "game/combat/missiles.h"
#include "game/combat/services.h"
#include "game/combat/ship_stats.h"
#include "game/combat/specials.h"
#include "game/combat/tactical.h"
#include "game/combatview/special_fx.h"
#include "game/combatview/volley.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/shipstats.h"
#include "game/turn/turn_buildings.h"

namespace starmantle::game {
namespace {

// Carries out a record's fire at a ship, the planet or a salvo and applies the damage. fireShipAt
// goes through the eight mounts, rolls beams in fireBeamWeapon, drops bombs in fireBomb, and hands
// launches and special weapons to other modules. Beam results are gathered in records and drawn in
// batches, and the dead are destroyed only after that. Hits on the planet from bombs and
// applyDamageToPlanet go through damagePlanet, which wears down the defences before the colony.
// finalFire reuses fireShipAt for a ship's last shots at an incoming salvo by switching on one
// mount at a time.
constexpr std::uint32_t kToHit = 0x17D855;        // u16 by range 0..8
constexpr std::uint32_t kRangeDamage = 0x17D867;  // i16 by range 0..8
constexpr int kFireStasisBeam = 32;

int weaponFlags(Game& g, int weapon) {
  // The cast drops the sign, so a set top bit does not spread into the upper half of the int.
  return static_cast<std::uint16_t>(combatWeaponI16(g, weapon, 18));
}

// Turns a weapon's built-in flags into the matching mount mods, so that later tests need to look
// at one word only. The two words number their bits differently: flag 0x200 becomes mod 0x100,
// while flag 0x100 becomes mod 0x40.
int effectiveMods(Game& g, int weapon, int mountMods) {
  const int flags = weaponFlags(g, weapon);
  int eff = mountMods;
  if (flags & 0x100) eff |= 0x40;
  if (flags & 0x200) eff |= 0x100;
  if (flags & 0x40) eff |= 0x10;
  return eff;
}

int rangeEntry(Game& g, std::uint32_t table, int r) {
  if (r < 0 || r > 8) {
    logOnce(g, "Beam_Weapon_Modifiers_: a range past the classic tables reads as 8");
    // Both ends are held, so a negative range reads entry 0 and the table is never read outside
    // its nine entries.
    r = std::clamp(r, 0, 8);
  }
  return g.exe->i16(table + 2u * static_cast<unsigned>(r));
}

// The rank of special s among the record's fitted specials: its on/off
// switch.
int specialSwitch(tship t, int s) {
  int rank = 0;
  for (int i = 0; i < s; ++i)
    if (t.testBit(tsSpecials, i)) ++rank;
  // The switches are stored in the order of the fitted specials. With 2, 7 and 10 fitted, special
  // 10 has rank 2 and reads the third switch. A rank past the eight switches counts as off.
  return rank < 8 ? t.u8(tsSpecialOn + rank) : 0;
}

}  // namespace

bool fireShip(Game& g, int shooter, int target, int tx, int ty, bool isMissile) {
  const tship s = tsp(g, shooter);
  // A grid cell is 20 units wide, so cell 10 starts at 200.
  return fireShipAt(g, shooter, s.u8(tsGridX) * 20, s.u8(tsGridY) * 20, target, tx, ty, isMissile);
}

bool fireShipAt(Game& g, int shooter, int sx, int sy, int target, int tx, int ty, bool isMissile) {
  tactical& tc = tacticalOf(g);
  tship s = tsp(g, shooter);
  // Without a screen the mask has all four low bits set, so a mount with any of those arcs may
  // fire whatever the bearing.
  const int arcMask =
      tc.onScreen != 0 ? getWeaponArc(bearingToTarget(g, shooter, target, isMissile)) : 15;
  // This must run before the target is looked at, because the absorber's attack may already have
  // finished it.
  preWeaponSpecials(g, shooter, target, isMissile);
  const bool show = effectsShown(g);
  bool gone = isMissile ? msl(g, target).i16(tmCount) <= 0
                        : shipInStasis(g, target) || isCombatShipDead(g, target) != 0;
  bool answer = false;
  std::vector<beamRec> records;
  // Only a mount's fire changes the shooter's state: it is looked at again
  // after a mount has fired, not before each mount.
  bool shooterLooked = false, shooterDead = false;
  for (int k = 0; k < 8 && !gone; ++k) {
    const int m = tw(k);
    const int weapon = s.i16(m + mountWeapon);
    // An empty mount changes nothing: the shooter's state is looked at
    // before the next weapon instead.
    if (weapon == 0) continue;
    if (!shooterLooked) {
      shooterDead = isCombatShipDead(g, shooter) != 0;
      shooterLooked = true;
    }
    if (shooterDead) break;
    const int cls = combatWeaponU8(g, weapon, 12);
    const int mods = s.u16(m + mountMods);
    const bool loaded = cls == 2 ? s.i16(m + mountAmmo) == 0 : s.i16(m + mountAmmo) != 0;
    // The mount's switch as weaponIsOn reads it.
    if (s.i8(m + mountOn) != 1 || (s.u8(m + mountArc) & arcMask) == 0 || !loaded ||
        !weaponInRange(g, k, shooter, target, isMissile, 0) ||
        !targetIsLegalForWeapon(g, weapon, mods, target, isMissile)) {
      // The answer follows the last weapon looked at: a mount that cannot fire sets it back to
      // false even when an earlier one fired.
      answer = false;
      continue;
    }
    shooterLooked = false;
    // Mode 1 with no shots left refills the mount once from its full count; clearing the mode
    // keeps it from happening again.
    if (s.u8(m + mountShots) == 0 && s.u8(m + mountMode) == 1) {
      s.set8(m + mountMode, 0);
      s.set8(m + mountShots, s.u8(m + mountCount));
    }
    // Firing moves the device from state 1 to 2 and from 4 to 6. States 3 and 7 that turn up
    // during the mount's fire are brought to the same two values after the loop.
    if (s.u8(tsDeviceState) == 1) s.set8(tsDeviceState, 2);
    if (s.u8(tsDeviceState) == 4) s.set8(tsDeviceState, 6);
    // Beams already fired are drawn before a weapon of another class acts, so the screen shows the
    // fire in the order it happened.
    if (show && !records.empty() && cls != 0) {
      beamSFX(g, shooter, sx, sy, target, tx, ty, isMissile, records);
      records.clear();
    }
    const int flags = weaponFlags(g, weapon);
    beamRec rec;
    rec.weapon = static_cast<std::int16_t>(weapon);
    rec.mods = static_cast<std::int16_t>(mods | (flags & 0x200 ? 0x100 : 0));
    int mountDamage = 0;
    bool fired = false;
    bool once = false;
    // The shooter is tested before each shot because a reflected beam may kill it halfway through
    // a mount.
    while (!gone && s.u8(m + mountShots) > 0 && !once && isCombatShipDead(g, shooter) == 0) {
      switch (cls) {
        case 0: {
          std::int16_t d = 0, a = 0, refl = 0;
          const int bits = fireBeamWeapon(g, shooter, target, weapon, mods, isMissile, d, a, refl);
          if (refl >= 1) {
            std::int16_t rd = refl, ra = 0;
            // Reflected damage strikes the shooter on the shield that faces the target, and
            // without the mount's mods.
            applyShipDamage(g, shooter, rd, ra, facingShield(relativeBearing(g, shooter, target)),
                            0, flags, false, false, false);
            rec.reflDmg = static_cast<std::int16_t>(rec.reflDmg + rd);
            rec.reflAbs = static_cast<std::int16_t>(rec.reflAbs + ra);
          }
          ++rec.shots;
          rec.dmg = static_cast<std::int16_t>(rec.dmg + d);
          rec.abs = static_cast<std::int16_t>(rec.abs + a);
          if (bits & kHitShields) rec.result = 1;
          if (bits & kHitPierced) rec.pierced = 1;
          // Beams spend one shot at a time, so when the target dies the rest stay in the mount for
          // another one.
          s.set8(m + mountShots, s.u8(m + mountShots) - 1);
          mountDamage += d;
          break;
        }
        case 3:
          mountDamage += fireBomb(g, shooter, k);
          s.set8(m + mountShots, 0);
          s.add16(m + mountAmmo, -1);
          break;
        case 5: {
          // A rule that leaves the shots (a target it does not take) ends
          // this mount's fire at the target; they stay for another.
          const int before = s.u8(m + mountShots);
          fireSpecialWeapon(g, shooter, target, k, isMissile);
          if (weapon == kFireStasisBeam || s.u8(m + mountShots) == before) once = true;
          break;
        }
        case 1:
        case 2:
        case 4:
          fireMissile(g, shooter, target, k, isMissile);
          // A class 2 launcher starts its reload countdown here, which must reach 0 before loaded
          // is true again. The other classes use up one load.
          if (cls == 2)
            s.set16(m + mountAmmo, combatWeaponU8(g, weapon, 13));
          else
            s.add16(m + mountAmmo, -1);
          s.set8(m + mountShots, 0);
          break;
        default:
          once = true;
          break;
      }
      fired = true;
      tc.realAttack = 1;
      // Mode 2 ends with the mount's first fire, whatever its class.
      if (s.u8(m + mountMode) == 2) s.set8(m + mountMode, 0);
      if (isMissile) {
        const tmissile salvo = msl(g, target);
        gone = salvo.i16(tmWeapon) <= 0 || mountDamage >= salvo.i16(tmCount);
      } else {
        gone = isCombatShipDead(g, target) != 0;
      }
    }
    if (s.u8(tsDeviceState) == 3) s.set8(tsDeviceState, 2);
    if (s.u8(tsDeviceState) == 7) s.set8(tsDeviceState, 6);
    answer = fired;
    if (fired && show && cls == 3 && tc.scr) drawBombs(g, shooter, target, weapon, mountDamage);
    if (fired && show && cls == 0) {
      records.push_back(rec);
      // A reflection gets a record of its own right behind the beam that caused it, with the
      // reflected figures moved into the normal damage fields. The copy's own reflected fields are
      // cleared so that they do not count twice.
      if (rec.reflDmg >= 1 || rec.reflAbs >= 1) {
        beamRec back = rec;
        back.reflected = true;
        back.dmg = rec.reflDmg;
        back.abs = rec.reflAbs;
        back.pierced = rec.reflDmg > 0 ? 1 : 0;
        back.result = rec.reflAbs > 0 ? 1 : 0;
        back.reflDmg = back.reflAbs = 0;
        records.push_back(back);
      }
    }
  }
  if (!records.empty()) beamSFX(g, shooter, sx, sy, target, tx, ty, isMissile, records);
  // Ships are removed only after the last beams are drawn, since the drawing still needs both
  // records. The shooter may die here too, from its own reflected beams.
  if (const int dead = isCombatShipDead(g, shooter); dead != 0)
    destroyShip(g, shooter, s.u8(tsGridX) * 20, s.u8(tsGridY) * 20, dead);
  // The target is destroyed only while its state is still 0, so one that has already left the
  // battle is not destroyed again.
  if (!isMissile && tsp(g, target).u8(tsState) == 0)
    if (const int dead = isCombatShipDead(g, target); dead != 0)
      destroyShip(g, target, tx, ty, dead);
  return answer;
}

void beamSFX(Game& g, int shooter, int sx, int sy, int target, int tx, int ty, bool isMissile,
             const std::vector<beamRec>& records) {
  if (records.empty() || records[0].weapon == 0) return;
  beamRecs recs{};
  // The array has a fixed size: records beyond it are not drawn, and unused places stay zeroed.
  for (std::size_t i = 0; i < records.size() && i < recs.size(); ++i) {
    const beamRec& r = records[i];
    recs[i] =
        beamRec16{r.weapon, r.shots, r.result, r.pierced,
                  r.dmg,    r.abs,   r.mods,   static_cast<std::uint8_t>(r.reflected ? 1 : 0)};
  }
  const tactical& tc = tacticalOf(g);
  // Positions are made relative to the view's corner, which is held in cells: x 200 with curX 4
  // becomes 120.
  beamSFXPlay(g, shooter, sx - 20 * tc.curX, sy - 20 * tc.curY, target, tx - 20 * tc.curX,
              ty - 20 * tc.curY, recs, isMissile);
}

void preWeaponSpecials(Game& g, int shooter, int target, bool isMissile) {
  if (isMissile) return;
  const tship s = tsp(g, shooter);
  // Every record asks before it fires; the range is worked out only for a
  // charged absorber that is on.
  if (s.i16(tsAbsorberCharge) > 0 && combatShipHasSpecial(g, shooter, 10) &&
      specialSwitch(s, 10) != 0 && rangeToShip(g, shooter, target) < 8)
    energyAbsorberAttack(g, shooter, target);
}

// Answers with the to-hit value and the damage percentage. Mod 2 treats the range as half and mod
// 4 as double, up to 8, so 6 becomes 3 and 5 becomes 8.
std::pair<std::int16_t, std::int16_t> beamWeaponModifiers(Game& g, int shooter, int range,
                                                          int effMods, int weapon) {
  int r = range;
  if (effMods & 2)
    r /= 2;
  else if (effMods & 4)
    r = std::min(2 * r, 8);
  const int flags = weaponFlags(g, weapon);
  // Special 25 cuts the range to a third for the to-hit value only; the damage below still falls
  // off over r.
  int toHit = static_cast<std::uint16_t>(
      rangeEntry(g, kToHit, combatShipHasSpecial(g, shooter, 25) ? r / 3 : r));
  if (flags & 2) toHit *= 2;
  int pct = combatShipHasSpecial(g, shooter, 15) ? 150 : 100;
  // Mod 0x20 or weapon flag 4 keeps the damage from changing with range.
  if ((effMods & 0x20) == 0 && (flags & 4) == 0) pct += rangeEntry(g, kRangeDamage, r);
  if (effMods & 4) {
    toHit += 25;
    pct -= 50;
  } else if (effMods & 2) {
    pct += 50;
  }
  return {static_cast<std::int16_t>(toHit), static_cast<std::int16_t>(pct)};
}

// Rolls one beam shot and adds its results into the three outputs, which are cleared first. The
// caller therefore gets this shot alone and has to keep the mount's totals itself.
int fireBeamWeapon(Game& g, int shooter, int target, int weapon, int mountMods, bool isMissile,
                   std::int16_t& damage, std::int16_t& absorbed, std::int16_t& reflected) {
  damage = absorbed = reflected = 0;
  const tship s = tsp(g, shooter);
  const int flags = weaponFlags(g, weapon);
  const int eff = effectiveMods(g, weapon, mountMods);
  int arc = 0, range = 0, defence = 0;
  if (isMissile) {
    range = rangeToMissile(g, shooter, target);
    const tmissile m = msl(g, target);
    defence = missileDcv(g, m.i16(tmWeapon), tsp(g, m.i16(tmShooter)).u8(tsOwner));
  } else {
    arc = facingShield(relativeBearing(g, target, shooter));
    range = rangeToShip(g, shooter, target);
    defence = tsp(g, target).i16(tsDefenseBonus);
  }
  const auto [toHit, damagePercent] = beamWeaponModifiers(g, shooter, range, eff, weapon);
  int diff = s.i16(tsOffenseBonus) - defence;
  int shots = 1;
  // Mod 0x80 turns the shot into three separate rolls, each with 20 less to hit.
  if (eff & 0x80) {
    diff -= 20;
    shots = 3;
  }
  if (eff & 0x10) diff += 25;
  const int pct = sideOrdnance(g, s.u8(tsOwner)) + damagePercent - 100;
  // Damage is rounded to the nearest point and is at least 1: a least damage of 4 at 130 percent
  // gives (520 + 50) / 100 = 5.
  const int low = std::max(1, (combatWeaponI16(g, weapon, 20) * pct + 50) / 100);
  const int high = std::max(low, (combatWeaponI16(g, weapon, 22) * pct + 50) / 100);
  const int spread = high - low;
  // The cap keeps 100 - T at 5 or more, so the division below never meets zero.
  const int T = std::min(95, 40 - toHit);
  const bool dodges = !isMissile && combatShipHasSpecial(g, target, 8);
  const bool reflects = !isMissile && combatShipHasSpecial(g, target, 26);
  const bool doubled = combatShipHasSpecial(g, shooter, 32),
             bypass = combatShipHasSpecial(g, shooter, 1);
  int result = 0;
  for (int shot = 0; shot < shots; ++shot) {
    // Weapons with flag 0x400 do not roll at all: they count as 100 and draw no random number.
    // Adding or removing a draw here shifts every later result of the battle.
    const int R = (flags & 0x400) != 0 ? 100 : combatDraw(g, 100);
    int roll = R > 95 ? 100 : std::min(100, R + diff);
    // Special 8 avoids 30 hits in 100, even those that rolled 100. The very low roll makes the
    // threshold test below reject the shot.
    if (dodges && combatDraw(g, 100) <= 30) roll = -1000;
    if (roll < T) continue;
    // The part of the roll above T is spread over low..high: with 5..14, T 20 and roll 60 it is 5
    // + 10 * 40 / 80 = 10. A roll of 100 would give 15, hence the limit to high.
    int dmg = spread < 1 ? low : std::min(high, low + (spread + 1) * (roll - T) / (100 - T));
    if (isMissile) {
      for (int i = 0; i < ((eff & 0x100) != 0 ? 4 : 1); ++i) {
        std::int16_t d = static_cast<std::int16_t>(dmg);
        applyDamageToMissile(g, target, d);
        damage = static_cast<std::int16_t>(damage + d);
      }
      result |= kHitPierced;
      const tmissile m = msl(g, target);
      // Once the salvo is gone, the remaining rolls must not touch its slot.
      if (m.i16(tmCount) < 1 || m.i16(tmWeapon) <= 0) break;
      continue;
    }
    if (target == 0) dmg /= 2;
    if (reflects) {
      // The reflection wins when the draw is above the damage, so 15 of the dmg + 15 outcomes send
      // the beam back: half the time at 15 damage, a quarter at 45. A reflected shot does nothing
      // to the target.
      const int E = combatDraw(g, dmg + 15);
      if (dmg < E) {
        reflected = static_cast<std::int16_t>(reflected + dmg);
        continue;
      }
    }
    if (dmg <= 0) continue;
    // Mod 0x100 strikes all four shield arcs, each with the full damage and not a share of it.
    // Without it only the arc facing the shooter is hit.
    const int first = (eff & 0x100) != 0 ? 0 : arc, last = (eff & 0x100) != 0 ? 3 : arc;
    for (int a = first; a <= last; ++a) {
      std::int16_t d = static_cast<std::int16_t>(dmg), ab = 0;
      result |= applyShipDamage(g, target, d, ab, a, eff, flags, doubled, bypass, false);
      damage = static_cast<std::int16_t>(damage + d);
      absorbed = static_cast<std::int16_t>(absorbed + ab);
    }
  }
  return result;
}

namespace {

// What a hit reads of the planet besides its record: the armour (its
// owner's best), whether it is hardened (special 7) and its defences. They
// stay the same for every hit of a volley, but for the defences that a hit
// destroying one of them changes. The battle's record and the planet's are
// found once for the volley too.
struct planetAsTarget {
  tactical& tc;
  tship p;
  int armour;
  bool hardened;
  int defences;
};
planetAsTarget planetNow(Game& g) {
  // 100 plus the best armour is what it takes to destroy one defence, the same figure getTotalHits
  // uses.
  return {tacticalOf(g), tsp(g, 0), 100 + bestArmourValue(g, tsp(g, 0).u8(tsOwner)),
          combatShipHasSpecial(g, 0, 7), doesCombatPlanetHaveDefenses(g)};
}

// A biological weapon's hit: whether it kills a colonist, drawn here.
void bioHitPlanet(Game& g, std::int16_t& damage, planetAsTarget& planet) {
  tship p = planet.p;
  // This is noted before the shield is tested, so it is set even when the shield stops the weapon.
  planet.tc.bomb.Accident = 1;
  if (p.u8(tsShieldType) == 23) {
    damage = 0;
    return;
  }
  int d = damage;
  // Only owners 0 to 7 are looked up as players; for others the damage stays whole.
  if (const int owner = p.u8(tsOwner); owner <= 7) {
    const Player& pl = g.state->player(owner);
    if (pl.AppStatus[107] == 3)
      d /= 2;
    else if (pl.AppStatus[193] == 3)
      d /= 4;
  }
  // The damage serves as a percentage chance here, so 40 kills with 40 draws in 100. On return
  // damage holds the number of colonists killed, 1 or 0, and no longer points.
  if (d >= combatDraw(g, 100)) {
    ++planet.tc.bomb.BioHits;
    damage = 1;
  } else {
    damage = 0;
  }
}

int hitPlanetDefences(Game& g, int dmg, int weaponFlags, planetAsTarget& planet) {
  tship p = planet.p;
  int d = dmg - p.i16(tsShields);
  if (d <= 0 || (weaponFlags & 8) != 0) return 0;
  // Flag 0x20 doubles only what has passed the shield, so a hit the shield stops stays at nothing.
  if (weaponFlags & 0x20) d *= 2;
  p.add16(tsStructureDamage, d);
  const int m = planet.armour;
  if (m > 0 && p.i16(tsStructureDamage) > m) {
    // Damage collects over several hits and the remainder is kept for the next one. With 150 for
    // each defence, 320 points destroy two and leave 20; exactly 150 destroys none yet.
    const int n = p.i16(tsStructureDamage) / m;
    p.set16(tsStructureDamage, p.i16(tsStructureDamage) % m);
    destroyColonyDefense(g, n);
    // The defences must be read again here, or the next hit of the same volley would still strike
    // ones that are gone.
    planet.defences = doesCombatPlanetHaveDefenses(g);
  }
  return d;
}

int damagePlanet(Game& g, std::int16_t& damage, int weaponFlags, planetAsTarget& planet) {
  tship p = planet.p;
  const int shielded = p.u8(tsShieldType) != 0 ? 1 : 0;
  if (weaponFlags & 0x80) {
    bioHitPlanet(g, damage, planet);
    return shielded;
  }
  int dmg = damage;
  // Special 7 leaves a quarter less one point: 20 becomes 4, and hits below 8 come to nothing.
  if (planet.hardened) dmg = dmg / 4 - 1;
  int done = 0;
  // While any defence stands it takes the whole hit; what is left over when the last one falls
  // does not reach the colony in the same hit.
  if (planet.defences != 0) {
    done = hitPlanetDefences(g, dmg, weaponFlags, planet);
  } else {
    int e = dmg - p.i16(tsShields + 2);
    if (e > 0) {
      // With no colony the hit is only reported as damage and nothing is stored.
      if (planet.tc.colony == -1) {
        done += e;
      } else if ((weaponFlags & 8) == 0) {
        if (weaponFlags & 0x20) e *= 2;
        // On the planet's record this word counts damage upwards instead of hits left. From 32000
        // on nothing more is added, which holds the 16-bit word near its limit.
        if (p.i16(tsStructure) < 32000) p.add16(tsStructure, e);
        if (p.i16(tsStructure) > 100) planet.tc.bomb.Kind = 1;
        done += e;
      }
    }
  }
  damage = static_cast<std::int16_t>(done);
  return shielded;
}

}  // namespace

// Serves single hits and reads the planet afresh each time. fireBomb calls damagePlanet with one
// shared reading for its whole volley instead.
int applyDamageToPlanet(Game& g, std::int16_t& damage, int, int weaponFlags) {
  planetAsTarget planet = planetNow(g);
  return damagePlanet(g, damage, weaponFlags, planet);
}

void destroyColonyDefense(Game& g, int n) {
  const int colony = tacticalOf(g).colony;
  if (colony < 0) return;
  std::vector<int> present;
  for (const int b : {26, 27, 42, 47})
    if (g.state->colony(colony).Buildings[static_cast<std::size_t>(b)] != 0) present.push_back(b);
  // No more can be destroyed than are standing, which also keeps the draw below from being asked
  // for a number out of zero.
  const int times = std::min<int>(n, static_cast<int>(present.size()));
  tship p = tsp(g, 0);
  for (int i = 0; i < times; ++i) {
    const int at = combatDraw(g, static_cast<int>(present.size())) - 1;
    const int b = present[static_cast<std::size_t>(at)];
    removeBuilding(g, colony, b);
    // The building leaves the list at once, so the next draw is among the remaining ones and
    // cannot pick it twice.
    present.erase(present.begin() + at);
    for (int k = 0; k < 8; ++k) {
      const int w = p.i16(tw(k) + mountWeapon);
      if (w == 0) continue;
      const int cls = combatWeaponU8(g, w, 12);
      // The planet's weapons go with the building that carries them: 26 has classes 1 and 2, 27
      // the beams, 42 the special weapons and 47 class 4. A cleared weapon number makes fireShipAt
      // pass over the mount.
      const bool belongs = (b == 26 && (cls == 1 || cls == 2)) || (b == 27 && cls == 0) ||
                           (b == 42 && cls == 5) || (b == 47 && cls == 4);
      if (belongs) {
        p.set16(tw(k) + mountWeapon, 0);
        p.set8(tw(k) + mountCount, 0);
      }
    }
  }
}

// Drops every shot left in the mount on the planet and answers with the damage done. It does not
// spend the shots; fireShipAt clears them afterwards.
std::int16_t fireBomb(Game& g, int shooter, int k) {
  const tship s = tsp(g, shooter);
  const int weapon = s.i16(tw(k) + mountWeapon);
  const int o = sideOrdnance(g, s.u8(tsOwner));
  const int low = o * combatWeaponI16(g, weapon, 20) / 100,
            high = o * combatWeaponI16(g, weapon, 22) / 100;
  const int flags = weaponFlags(g, weapon);
  planetAsTarget planet = planetNow(g);
  random::Source& draws = g.state->Random;
  int total = 0;
  for (int b = 0; b < s.u8(tw(k) + mountShots); ++b) {
    const int r = static_cast<int>(draws.Random(100));
    // The draw is used as a percentage between low and high: 5..15 with 50 gives 10.
    std::int16_t d = static_cast<std::int16_t>(low + (high - low) * r / 100);
    damagePlanet(g, d, flags, planet);
    // damagePlanet has replaced d by what got through, so the total holds real damage and not the
    // rolled amount.
    total += d;
  }
  return static_cast<std::int16_t>(total);
}

void finalFire(Game& g, int ship, int px, int py, int missile) {
  tmissile salvo = msl(g, missile);
  if (!willMissileDoDamage(g, ship, missile) || combatWeaponU8(g, salvo.i16(tmWeapon), 12) == 2 ||
      salvo.i16(tmCount) <= 0)
    return;
  tship t = tsp(g, ship);
  std::int8_t saved[8];
  // All mounts are switched off and their switches kept, because fireShipAt fires every mount that
  // is on. The loop below can then let them fire one by one.
  for (int k = 0; k < 8; ++k) {
    saved[k] = t.i8(tw(k) + mountOn);
    t.set8(tw(k) + mountOn, -1);
  }
  const int offset = shipCenterOffsets(g, ship).first;
  // px and py are the ship's centre, while fireShipAt wants the corner of its picture, so half the
  // picture is taken off.
  const int x = px - offset, y = py - offset;
  const bool ownCorner = x == t.u8(tsGridX) * 20 && y == t.u8(tsGridY) * 20;
  for (int k = 0; k < 8 && msl(g, missile).i16(tmWeapon) > 0; ++k) {
    const int m = tw(k);
    const int weapon = t.i16(m + mountWeapon);
    // Beams with mod 4 and weapon 33 fire even if they had been switched off. Weapon 13 also needs
    // its own switch on, the ship standing exactly on its cell and the sphere check to agree.
    const bool fires =
        (combatWeaponU8(g, weapon, 12) == 0 && weapon != 0 && (t.u16(m + mountMods) & 4) != 0) ||
        weapon == 33 ||
        (weapon == 13 && saved[k] != -1 && ownCorner && safeToFireSphereWeapon(g, ship));
    if (!fires) continue;
    t.set8(m + mountOn, 1);
    fireShipAt(g, ship, x, y, missile, msl(g, missile).i16(tmX), msl(g, missile).i16(tmY), true);
    t.set8(m + mountOn, -1);
  }
  // Every switch must be put back, including those of mounts that never fired, or the ship would
  // stay silent on its next turn.
  for (int k = 0; k < 8; ++k) t.set8(tw(k) + mountOn, saved[k]);
}

}  // namespace starmantle::game
