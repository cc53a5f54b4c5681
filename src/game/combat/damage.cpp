// Hits on the battle's records, their removal and the spherical blasts.
#include "game/combat/damage.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "game/combat/fire.h"
#include "game/combat/geometry.h"
#include "game/combat/load.h"
#include "game/combat/missiles.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/combatview/explode.h"
#include "game/combatview/anim.h"
#include "game/combatview/shield_hits.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/turn/random_helpers.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kHullWords = 0x180024;  // + 36 x size + word
constexpr int kHullDrivePoints = 6;
constexpr int kStasisBeam = 32, kDamageBlackHoleGenerator = 37;

// A weapon's damage drawn between its least and greatest.
int rollDamage(Game& g, int weapon) {
  const int least = combatWeaponI16(g, weapon, 20), greatest = combatWeaponI16(g, weapon, 22);
  // Equal or reversed bounds give the least damage without a draw, so such a weapon leaves the
  // random sequence where it was.
  if (greatest <= least) return least;
  return least - 1 + combatDraw(g, greatest - least + 1);
}

// The damage of `shots` shots of a sphere weapon with the side's ordnance.
int sphereDamage(Game& g, int side, int weapon, int shots) {
  int sum = 0;
  for (int s = 0; s < shots; ++s) sum += rollDamage(g, weapon);
  // The percentage is applied once, to the sum of the separately rolled shots: rolls adding up to
  // 25 with ordnance 150 give 37. A side outside 0..14 has no entry and counts as 100, which
  // changes nothing.
  const int ordnance =
      side >= 0 && side < 15 ? tacticalOf(g).ordnance[static_cast<std::size_t>(side)] : 100;
  return ordnance * sum / 100;
}

}  // namespace

// The steps run in a fixed order: special 10, special 7, the shield's strength, the arc, then
// doubling and the inner targets, so each one works on what the one before let through. Record 0
// is the planet and takes its own path.
int applyShipDamage(Game& g, int rec, std::int16_t& damage, std::int16_t& absorbed, int arc,
                    int effMods, int weaponFlags, bool doubled, bool bypass, bool driveOnly) {
  absorbed = 0;
  if (rec == 0) return applyDamageToPlanet(g, damage, effMods, weaponFlags);
  tship t = tsp(g, rec);
  arc &= 3;
  int d = damage;
  // Special 10 takes a quarter of the hit, at least 1, and stores it as charge: of 25 points it
  // keeps 6 and 19 go on.
  if (combatShipHasSpecial(g, rec, 10)) {
    const int m = std::max(d / 4, 1);
    d -= m;
    t.add16(tsAbsorberCharge, m);
  }
  const bool hardened = combatShipHasSpecial(g, rec, 7);
  if (hardened) d /= 4;
  const bool special13 = combatShipHasSpecial(g, rec, 13);
  const bool nebula = tacticalOf(g).nebula != 0;
  const int arcAt = tsShields + 2 * arc;
  int f = t.i16(arcAt);
  // With bit 0x40 the arc counts as empty for this hit only. Since f is also what gets subtracted
  // below, the arc keeps its charge.
  if ((effMods & 0x40) != 0 && !special13) f = 0;
  int result = 0;
  // An arc's charge protects only while the shield generator has points left.
  if (t.u8(tsShieldType) != 0 && t.i16(systemHits(sysShield)) > 0) {
    if (special13) effMods &= ~0x40;
    // The strength comes off each hit before the arc is touched. If it is 4, a hit of 25 takes 21
    // from an arc of 30 and leaves 9 there, while a hit of 40 empties the arc and 6 pass. A nebula
    // cancels the strength unless special 13 is working, but the arc still absorbs.
    if ((effMods & 0x40) == 0 && (!nebula || special13))
      d -= shieldStr(g, t.u8(tsShieldType)) + (special13 ? 3 : 0);
    d = std::max(d, 0);
    // This is tested before the arc takes its part, so a hit the arc absorbs whole still reports
    // the shields, while one stopped by the strength alone does not.
    if (d > 0 && (!nebula || special13)) result |= kHitShields;
    if (f > d) {
      t.add16(arcAt, -d);
      absorbed = static_cast<std::int16_t>(d);
      d = 0;
    } else {
      d -= f;
      absorbed = static_cast<std::int16_t>(f);
      t.add16(arcAt, -f);
    }
  }
  // The arc has already paid at this point: a hit with flag 1 drains shields but never reaches the
  // inside.
  if ((weaponFlags & 1) != 0) d = 0;
  // Crew losses count the damage before doubling. A marine count of 255 is a marker, not a number,
  // and must not be reduced.
  if ((weaponFlags & 0x10) != 0 && !hardened && t.u8(tsMarines) != 255) killCrew(g, rec, d / 5);
  if (doubled) d *= 2;
  // Bit 8 passes the armour only if the target has neither special 14 nor armour type 6; the
  // bypass passes it in either case.
  const bool toInternal =
      bypass || (!combatShipHasSpecial(g, rec, 14) && t.u8(tsArmor) != 6 && (effMods & 8) != 0);
  if ((weaponFlags & 8) != 0 && t.u8(tsOwner) > 9) d /= 4;
  int half = 0;
  if (d >= 1) {
    if ((weaponFlags & 0x20) != 0) {
      half = d / 2;
      const int old = t.i16(tsStructureDamage), structure = t.i16(tsStructure);
      t.set16(tsStructureDamage, old + half >= structure ? structure : old + 2 * half);
    }
    std::int16_t r = static_cast<std::int16_t>(d);
    // Each round picks one target and r comes back as what that target could not take, until
    // nothing is left or the ship is dead. d itself is not reduced, so the caller is told the full
    // damage even when the ship dies partway.
    while (r > 0 && isCombatShipDead(g, rec) == 0) {
      const auto [kind, index] =
          selectInternal(g, rec, bypass, (weaponFlags & 8) != 0, toInternal, driveOnly);
      // Without a target r would not shrink, so the rest of the hit is dropped here.
      if (kind == internalNone) break;
      applyInternalDamage(g, rec, r, kind, index, true);
    }
    result |= kHitPierced;
  }
  damage = static_cast<std::int16_t>(d + half);
  return result;
}

std::pair<int, int> selectInternal(Game& g, int rec, bool bypass, bool weaponFlag8, bool skipArmour,
                                   bool driveOnly) {
  // Drawn before any test, so a pick of the drive or the armour uses up one draw too. Moving it
  // would shift all later random results.
  const int R = combatDraw(g, 100);
  if (driveOnly) return {internalDrive, 0};
  const tship t = tsp(g, rec);
  if (!skipArmour && t.i16(tsArmorHits) > 0 && !weaponFlag8) return {internalArmour, 0};
  int chance = 100;
  if (!weaponFlag8) {
    const int space = totalInternalSpace(g, rec);
    const int whole = t.i16(tsStructure) - t.i16(tsStructureDamage) + space;
    if (whole > 0) {
      // The chance of hitting a system is the systems' share of all that still stands: structure
      // 100 with 40 damage and 20 points of systems gives 20 * 100 / 80 = 25.
      chance = space * 100 / whole;
    } else {
      logOnce(
          g,
          "Select_Internal_: a record without structure or systems takes the hit in its structure");
      chance = 0;
    }
    if (t.u8(tsOwner) > 9) chance = std::min(chance, 25);
  }
  // With chance 25, draws of 26 and more go to the structure. With flag 8 the chance stays 100 and
  // the structure is never picked here.
  if (chance < R) return {internalStructure, 0};
  // The weights are the remaining points, in the order drive, computer, eight mounts, eight
  // specials, shield; the index is turned back into a kind below in the same order. Destroyed
  // systems weigh 0, and the bypass triples mounts and shield.
  std::array<std::uint16_t, 19> w{};
  const int heavy = bypass ? 3 : 1;
  auto points = [&](int k) { return std::max<int>(t.i16(systemHits(k)), 0); };
  w[0] = static_cast<std::uint16_t>(points(sysDrive));
  w[1] = static_cast<std::uint16_t>(points(sysComputer));
  for (int k = 0; k < 8; ++k) {
    w[static_cast<std::size_t>(2 + k)] =
        static_cast<std::uint16_t>(points(sysMountTotal + k) * heavy);
    w[static_cast<std::size_t>(10 + k)] = static_cast<std::uint16_t>(points(sysSpecial + k));
  }
  w[18] = static_cast<std::uint16_t>(points(sysShield) * heavy);
  const int e = getWeightedChoiceShort(g.state->Random, w);
  if (e < 0) return {internalNone, 0};
  if (e == 0) return {internalDrive, 0};
  if (e == 1) return {internalComputer, 0};
  if (e < 10) return {internalMount, e - 2};
  if (e < 18) return {internalSpecial, e - 10};
  return {internalShield, 0};
}

void applyInternalDamage(Game& g, int rec, std::int16_t& d, int kind, int index, bool crewLoss) {
  tship t = tsp(g, rec);
  const int in = d;
  int left = d;
  if (kind == internalArmour) {
    const int armour = t.i16(tsArmorHits);
    if (armour >= left) {
      t.set16(tsArmorHits, armour - left);
      left = 0;
    } else {
      left -= armour;
      t.set16(tsArmorHits, 0);
    }
  } else if (left > 0) {
    switch (kind) {
      case internalStructure:
        t.set16(tsStructureDamage,
                std::min<int>(t.i16(tsStructure), t.i16(tsStructureDamage) + left));
        left = 0;
        break;
      case internalShield: {
        const int hits = t.i16(systemHits(sysShield)) - left;
        // A generator brought to exactly 0 is lost as well, unlike a special. While it lasts, arcs
        // are only cut down to the new maximum, never raised.
        if (hits > 0) {
          t.set16(systemHits(sysShield), hits);
          const int full = calcCombatShieldMax(g, rec);
          for (int a = 0; a < 4; ++a)
            t.set16(tsShields + 2 * a, std::min<int>(t.i16(tsShields + 2 * a), full));
          left = 0;
        } else {
          t.set16(systemHits(sysShield), 0);
          for (int a = 0; a < 4; ++a) t.set16(tsShields + 2 * a, 0);
          t.set16(tsShieldMax, 0);
          left = -hits;
        }
        break;
      }
      case internalMount: {
        const int k = index & 7;
        const int each = t.i16(systemHits(sysMountEach + k));
        int total = t.i16(systemHits(sysMountTotal + k));
        if (each <= 0) {
          logOnce(g, "Apply_Internal_Damage_: a mount without points per weapon takes nothing");
          break;
        }
        // One call takes at most one weapon, a damaged one first: at 4 points each, a total of 10
        // exposes 2 points and a total of 12 exposes 4. A hit of 5 on 12 therefore leaves 8 and
        // returns 1.
        const int next = total % each != 0 ? total % each : each;
        if (left > next) {
          total -= next;
          left -= next;
        } else {
          total -= left;
          left = 0;
        }
        t.set16(systemHits(sysMountTotal + k), total);
        const int m = tw(k);
        const int before = t.u8(m + mountCount);
        // Rounded up, so a partly damaged weapon still counts: 9 points at 4 each are 3 weapons.
        const int count = (std::max(total, 0) + each - 1) / each;
        t.set8(m + mountCount, count);
        // Each lost weapon of these two kinds can no longer keep its hold. The first `count` held
        // records, in record order, stay held and the later ones are freed.
        if (count < before) {
          const int weapon = t.i16(m + mountWeapon);
          int kept = 0;
          const int n = tacticalOf(g).n;
          for (int j = 1; j < n; ++j) {
            tship o = tsp(g, j);
            if (weapon == kStasisBeam && o.i8(tsStasisHolder) == static_cast<std::int8_t>(rec)) {
              if (++kept > count) removeStasisBeam(g, j);
            } else if (weapon == kDamageBlackHoleGenerator &&
                       o.i8(tsBhgHolder) == static_cast<std::int8_t>(rec)) {
              if (++kept > count) {
                o.set8(tsBhgTurns, 0);
                o.set8(tsBhgHolder, -1);
              }
            }
          }
        }
        break;
      }
      case internalDrive: {
        const int hits = t.i16(systemHits(sysDrive)) - left;
        left = hits < 0 ? -hits : 0;
        t.set16(systemHits(sysDrive), std::max(hits, 0));
        t.set16(tsSpeed, calcCurrentSpeed(g, rec));
        // The drive passes its excess straight to the structure, so nothing returns to the caller:
        // 3 points hit for 5 leave the drive at 0 and add 2 structure damage.
        if (left > 0) {
          t.set16(tsStructureDamage,
                  std::min<int>(t.i16(tsStructure), t.i16(tsStructureDamage) + left));
          left = 0;
        }
        break;
      }
      case internalComputer: {
        const int hits = t.i16(systemHits(sysComputer)) - left;
        // The excess goes back to the caller, which picks another target for it.
        left = hits < 0 ? -hits : 0;
        t.set16(systemHits(sysComputer), std::max(hits, 0));
        break;
      }
      case internalSpecial: {
        const int k = index & 7;
        const int hits = t.i16(systemHits(sysSpecial + k)) - left;
        // A special at exactly 0 still works; only a hit that goes below 0 marks it damaged. With
        // 3 points, a hit of 3 leaves it running and any further hit knocks it out.
        if (hits >= 0) {
          t.set16(systemHits(sysSpecial + k), hits);
          left = 0;
          break;
        }
        t.set16(systemHits(sysSpecial + k), 0);
        left = -hits;
        // The k-th fitted special, counting every fitted one.
        for (int s = 0, seen = 0; s < 40; ++s) {
          if (!t.testBit(tsSpecials, s)) continue;
          if (seen++ != k) continue;
          t.setBit(tsDamagedSpecials, s);
          // In a nebula the shields depend on special 13, so its loss empties all arcs and the
          // maximum.
          if (s == 13 && tacticalOf(g).nebula != 0) {
            for (int a = 0; a < 4; ++a) t.set16(tsShields + 2 * a, 0);
            t.set16(tsShieldMax, 0);
          }
          break;
        }
        break;
      }
      default:
        break;
    }
  }
  // One draw is made for each point the target absorbed, even after the marines have run out; a
  // draw of 1 costs one marine.
  if (crewLoss && t.u8(tsMarines) != 255) {
    for (int p = 0; p < in - left; ++p)
      if (combatDraw(g, 100) == 1 && t.u8(tsMarines) > 0) t.set8(tsMarines, t.u8(tsMarines) - 1);
  }
  d = static_cast<std::int16_t>(left);
}

void killCrew(Game& g, int rec, int n) {
  tship t = tsp(g, rec);
  t.set8(tsMarines, std::max(t.u8(tsMarines) - n, 0));
}

void removeStasisBeam(Game& g, int rec) {
  tship t = tsp(g, rec);
  // 255 reads as -1 in the signed tests elsewhere, meaning that nobody holds the record.
  t.set8(tsStasisHolder, 255);
  for (int k = 0; k < 8; ++k) t.set8(tw(k) + mountShots, 0);
}

void retargetMissilesAimedAt(Game& g, int rec) {
  for (int s = 0; s < kTmissiles; ++s) {
    const tmissile m = msl(g, s);
    if (m.i16(tmWeapon) <= 0 || m.u8(tmTargetIsMissile) != 0) continue;
    // A salvo whose shooter is also its target is removed outright; others aimed at the record
    // look for a new one.
    if (m.i16(tmShooter) == rec && m.i16(tmTarget) == rec)
      killMissile(g, s);
    else if (m.i16(tmTarget) == rec)
      retargetMissile(g, s);
  }
}

void removeContinuingEffectSpecials(Game& g, int rec) {
  const std::uint8_t low = static_cast<std::uint8_t>(rec);
  const int n = tacticalOf(g).n;
  for (int j = 0; j < n; ++j) {
    tship o = tsp(g, j);
    if (o.u8(tsStasisHolder) == low) removeStasisBeam(g, j);
    if (o.u8(tsBhgHolder) == low) {
      o.set8(tsBhgTurns, 0);
      o.set8(tsBhgHolder, -1);
    }
    // The tractor test runs the other way round: it clears beams of other records that point at
    // this one, not the record's own.
    if (o.u8(tsTractorTarget) == low && j != rec) o.set8(tsTractorTarget, 255);
  }
}

void destroyShip(Game& g, int rec, int x, int y, int kind) {
  tship t = tsp(g, rec);
  t.set8(tsRetreat, 0);
  retargetMissilesAimedAt(g, rec);
  removeContinuingEffectSpecials(g, rec);
  // The effect is played only for a record still in state 0; otherwise the record is simply set to
  // state 5.
  if (effectsShown(g) && t.u8(tsState) == 0)
    destroyShipFX(g, rec, x, y, kind);
  else
    t.set8(tsState, 5);
  if (t.u8(tsBuilder) == 11) {
    tactical& tc = tacticalOf(g);
    // Ships held under owner 11 pass to the side opposing the dead record: if the attacker is 11,
    // they go to the defender.
    const int side = t.u8(tsOwner) == tc.att ? tc.def : tc.att;
    for (int j = 0; j < tc.n; ++j)
      if (j != rec && tsp(g, j).u8(tsOwner) == 11) tsp(g, j).set8(tsOwner, side);
  }
}

std::int16_t damageFromShipExploding(Game& g, int rec) {
  const tship t = tsp(g, rec);
  const int size = t.u8(tsSize);
  // A size 1 hull with 10 drive points explodes for 50, or for 150 with special 24. Sizes from 6
  // up have no entry here and give 0.
  const int drive =
      size < 6 ? g.exe->i16(kHullWords + 36u * static_cast<unsigned>(size) + kHullDrivePoints) : 0;
  return static_cast<std::int16_t>((combatShipHasSpecial(g, rec, 24) ? 15 : 5) * drive);
}

// The ships in reach are gathered first, then the effect is shown, missiles are thinned out, ships
// are damaged and finally the dead are removed. (x, y) is the corner of the source record, not its
// centre.
void doSphericalSFX(Game& g, int src, int x, int y, int kind, int amount) {
  const int c = shipCenterOffsets(g, src).first;
  const int cx = x + c, cy = y + c;
  if (kind <= 2) {
    zelPlaySound(g, 20);
  } else if (kind == 3) {
    zelPlaySound(g, 47);
    zelPlaySound(g, 8);
    // This draw only decides a sound, yet it moves the battle's random sequence, so it must stay
    // even where nothing is heard.
    if (combatDraw(g, 10) == 1) zelPlaySound(g, 33);
  } else {
    zelPlaySound(g, 25);
    zelPlaySound(g, 8);
  }
  static constexpr std::array<std::pair<const char*, int>, 5> kPictures{{{"CMBTSFX.LBX", 52},
                                                                         {"CMBTSFX.LBX", 52},
                                                                         {"CMBTSFX.LBX", 6},
                                                                         {"SPHERSFX.LBX", 0},
                                                                         {"SPHERSFX.LBX", 1}}};
  const auto& [archive, entry] = kPictures[static_cast<std::size_t>(std::clamp(kind, 0, 4))];
  auto pic = cached(g, archive, entry);
  // The reach of the blast comes from the picture's width, so without the picture there is no
  // damage either.
  if (!pic) {
    logOnce(g, fmt::format("Do_Spherical_SFX_: {}", pic.error().message()));
    return;
  }
  // A picture 120 pixels wide reaches 60 pixels; distances are compared squared, here against
  // 3600.
  const int radius = (*pic)->Width / 2;
  const std::int32_t m = radius * radius;
  const tactical& tc = tacticalOf(g);
  const bool ship = kind >= 3;
  const int side = tsp(g, src).u8(tsOwner);
  static constexpr std::array<int, 3> kSphereWeapons{44, 36, 13};
  const int weapon = ship ? 0 : kSphereWeapons[static_cast<std::size_t>(std::clamp(kind, 0, 2))];

  std::vector<sphereHit> hits;
  for (int j = 1; j < tc.n; ++j) {
    const tship o = tsp(g, j);
    // The source, records no longer in state 0 and those held in stasis are spared. The loop
    // starts at 1 because record 0 is the planet.
    if (j == src || o.u8(tsState) != 0 || o.i8(tsStasisHolder) != -1) continue;
    const auto [jx, jy] = recordCentre(g, j);
    const int dx = jx - cx, dy = jy - cy;
    const std::int32_t d2 = dx * dx + dy * dy;
    if (d2 > m) continue;
    hits.push_back({static_cast<std::int16_t>(j),
                    static_cast<std::int16_t>(std::max(std::abs(dx), std::abs(dy)) / 20), d2});
  }
  if (effectsShown(g)) sphericalSFXFrames(g, src, x, y, kind, **pic, hits);

  auto falloff = [&](std::int32_t d2) {
    // The percentage lost grows with the squared distance: at half the radius an exploding ship's
    // damage drops by 25, at the rim by 100. Sphere weapons lose nothing.
    return ship && m > 0 ? static_cast<int>(d2 * 100 / m) : 0;
  };
  for (int s = 0; s < kTmissiles; ++s) {
    tmissile sl = msl(g, s);
    const int w = sl.i16(tmWeapon);
    if (w <= 0) continue;
    const int salvoClass = combatWeaponU8(g, w, 12);
    if (salvoClass == 2) continue;
    if (salvoClass == 4 && combatDraw(g, 2) == 1) continue;
    const int dx = sl.i16(tmX) - cx, dy = sl.i16(tmY) - cy;
    const std::int32_t d2 = dx * dx + dy * dy;
    if (d2 > m) continue;
    const int A = ship ? amount : sphereDamage(g, side, weapon, amount);
    // J is the percent chance for each missile to be destroyed: damage 4 against 10 hits gives 4 *
    // 25 / 10 = 10, and damage 40 gives 100, which no missile survives.
    const int J =
        (A * (100 - falloff(d2)) / 100) * 25 / missileHits(g, w, sl.u8(tmOwner), sl.u16(tmMods));
    int count = sl.i16(tmCount);
    const int missiles = count;
    for (int i = 0; i < missiles; ++i)
      if (J >= combatDraw(g, 100)) --count;
    sl.set16(tmCount, count);
    if (count <= 0) killMissile(g, s);
  }

  for (const sphereHit& h : hits) {
    tship o = tsp(g, h.j);
    const int u = ship ? amount : sphereDamage(g, side, weapon, amount);
    // At least 1, since B is also the range of the draws below.
    const int B = std::max(1, u * (100 - falloff(h.d2)) / 100);
    int sum = 0;
    // A ship gets one roll more than its size number, so bigger hulls take more. A first draw of 1
    // counts as 1, and any other is replaced by a second draw, which favours low results.
    for (int r = 0; r <= o.u8(tsSize); ++r) {
      sum += combatDraw(g, B) == 1 ? 1 : combatDraw(g, B);
    }
    // Kind 2 goes straight to the structure, past shields, armour and systems, and is not rolled.
    if (kind == 2) {
      o.add16(tsStructureDamage, B);
      continue;
    }
    std::int16_t dmg = static_cast<std::int16_t>(sum), absorbed = 0;
    applyShipDamage(g, h.j, dmg, absorbed, facingShield(relativeBearing(g, h.j, src)), 0, 0, false,
                    false, false);
    if (effectsShown(g))
      addDamageIndicatorForShip(g, o.u8(tsGridX) * 20, o.u8(tsGridY) * 20, h.j, true, dmg,
                                absorbed);
  }
  if (effectsShown(g)) drawDamageMessageQueueUntilDone(g);
  // Deaths wait until all ships have taken their damage. A record that has left state 0 by its
  // turn is not destroyed again.
  for (const sphereHit& h : hits) {
    const tship o = tsp(g, h.j);
    if (o.u8(tsState) != 0) continue;
    if (const int dead = isCombatShipDead(g, h.j); dead != 0)
      destroyShip(g, h.j, o.u8(tsGridX) * 20, o.u8(tsGridY) * 20, dead);
  }
}

}  // namespace starmantle::game
