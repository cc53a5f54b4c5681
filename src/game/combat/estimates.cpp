// The tactical computer player's damage estimates and target values.
#include "game/combat/estimates.h"

#include <fmt/format.h>

#include <algorithm>

#include "game/combat/fire.h"
#include "game/combat/geometry.h"
#include "game/combat/load.h"
#include "game/combat/missiles.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"

namespace starmantle::game {
namespace {

// Scores ships, the planet (record 0) and missile salvos as targets by the damage a record is
// expected to do to them. expectedWeaponDamage settles how many shots a mount has,
// expectedDamageByType passes them to the beam and bomb, missile or special-weapon formula, and
// the two value functions add up the eight mounts and weigh the sum against what the target can
// take or deal. The choosers keep the best value above a floor of -5000, so answers of -10000 and
// -20000 rule a target out. getCurrentMissileTarget clears targetIsMissile, so getCurrentTarget
// must set it last.
int wtype(Game& g, int weapon) { return combatWeaponU8(g, weapon, 12); }
int minDamage(Game& g, int weapon) { return combatWeaponI16(g, weapon, 20); }
int maxDamage(Game& g, int weapon) { return combatWeaponI16(g, weapon, 22); }
int ownerOf(Game& g, int rec) { return tsp(g, rec).u8(tsOwner); }
bool knows(Game& g, int side, int app) {
  return g.state->player(side).AppStatus[static_cast<std::size_t>(app)] == 3;
}

// A ship's shield against one hit: its class's strength while the shield
// generator works, 3 more with special 13.
int shipShield(Game& g, int rec) {
  const tship t = tsp(g, rec);
  int h = t.i16(systemHits(sysShield)) > 0 ? shieldStr(g, t.u8(tsShieldType)) : 0;
  // The 3 points do not depend on the generator: a ship whose shield system is shot out still has
  // them.
  if (combatShipHasSpecial(g, rec, 13)) h += 3;
  return h;
}

// Whether mount k may fire at the target now: on, the target's bearing in
// its arc and loaded.
bool mountReady(Game& g, int ship, int k, int target, bool isMissile) {
  const tship s = tsp(g, ship);
  const int m = tw(k);
  const int weapon = s.i16(m + mountWeapon);
  if (!weaponIsOn(g, ship, k)) return false;
  if ((getWeaponArc(bearingToTarget(g, ship, target, isMissile)) & s.u8(m + mountArc)) == 0)
    return false;
  const int ammo = s.i16(m + mountAmmo);
  // The ammunition word of a type 2 weapon is a countdown that fireShipAt restarts after a launch,
  // so 0 means ready; for the other types 0 means empty.
  return wtype(g, weapon) == 2 ? ammo == 0 : ammo != 0;
}

// The damage one fighter of the weapon does for the side.
int fighterDamage(Game& g, int weapon, int side) {
  if (weapon == 28) return 100;
  // fighterTypeWord answers with a weapon number, and that weapon's greatest damage is what one
  // fighter does. Weapon 31 looks it up 9 entries after the side's first one.
  if (weapon == 29 || weapon == 30) return maxDamage(g, fighterTypeWord(g, side));
  if (weapon == 31) return maxDamage(g, fighterTypeWord(g, side + 9));
  return 0;
}

}  // namespace

std::int16_t expectedWeaponDamage(Game& g, int ship, int k, int target, bool isMissile, int range) {
  const tship s = tsp(g, ship);
  const int m = tw(k);
  const int weapon = s.i16(m + mountWeapon);
  if (weapon <= 0 || !targetIsLegalForWeapon(g, weapon, s.u16(m + mountMods), target, isMissile))
    return 0;
  int n = 0;
  // Range 0 is a request, not a distance: it becomes 1 for the formulas and takes the full
  // mountCount, while a real range takes only the shots still left in mountShots.
  if (range == 0) {
    range = 1;
    n = s.u8(m + mountCount);
  } else if (mountReady(g, ship, k, target, isMissile) &&
             weaponInRange(g, k, ship, target, isMissile, range)) {
    n = s.u8(m + mountShots);
  }
  if (n <= 0) return 0;
  int raw = expectedDamageByType(g, ship, k, target, n, range, isMissile);
  if (combatShipHasSpecial(g, target, 7)) raw >>= 2;
  const int type = wtype(g, weapon);
  // Beams and bombs arrive in hundredths and are rounded up, so a slight chance still counts: 1
  // becomes 1 and 250 becomes 3. The other types are already in whole points.
  if (type == 0 || type == 3) raw = (raw + 99) / 100;
  return static_cast<std::int16_t>(raw);
}

std::int16_t expectedDamageByType(Game& g, int ship, int k, int target, int n, int range,
                                  bool isMissile) {
  const tship s = tsp(g, ship);
  const int weapon = s.i16(tw(k) + mountWeapon);
  const int type = wtype(g, weapon);
  if (type == 0 || type == 3)
    return expectedBeamBombDamage(g, ship, k, target, n, range, isMissile);
  if (type == 1 || type == 2 || type == 4)
    return expectedMissileDamage(g, target, weapon, n, s.u16(tw(k) + mountMods), s.u8(tsOwner));
  if (type != 5) return 0;
  // The salvo's index reads as a record here, as the sizes and shields of
  // the table always did.
  const tship t = tsp(g, target);
  const int avg = (minDamage(g, weapon) + maxDamage(g, weapon)) / 2;
  const int S = shieldStr(g, t.u8(tsShieldType));
  // Sizes are stored from 0, so one is added to let the smallest target still count once in the
  // products below.
  const int size = t.u8(tsSize) + 1;
  int v = 0;
  switch (weapon) {
    case 13:
    case 34:
      v = avg * n * size;
      break;
    case 32:
    case 37:
      v = 1000;
      break;
    case 33:
      if (isMissile) {
        const tmissile salvo = msl(g, target);
        // Each shot is expected to stop 80 - 10 * range percent of a missile, rounded to whole
        // missiles and turned into damage by the hits each one takes. Four shots at range 3 give
        // (50 * 4 + 50) / 100 = 2 missiles. Against a ship this weapon is worth 0.
        v = ((80 - 10 * range) * n + 50) / 100 *
            missileHits(g, salvo.i16(tmWeapon), salvo.u8(tmOwner), salvo.u16(tmMods));
      }
      break;
    case 35:
    case 38:
    case 45:
      v = n * (avg - S) * 4;
      break;
    case 36:
      v = (avg - S) * n * size;
      break;
    case 39:
      // Weapon 39 is worth something only against a target that still has speed to lose.
      v = t.i16(tsSpeed) <= 0 ? 0 : 50;
      break;
    case 44:
      v = n * (avg - S) * size * 4;
      break;
    default:
      break;
  }
  return static_cast<std::int16_t>(v);
}

std::int16_t expectedMissileDamage(Game& g, int target, int weapon, int n, int mods, int side) {
  const tship t = tsp(g, target);
  int c = 0;
  // The planet has two shield words: the first counts while defences stand, the second once they
  // are gone. damagePlanet makes the same choice when a real hit lands.
  if (target != 0)
    c = shipShield(g, target);
  else
    c = doesCombatPlanetHaveDefenses(g) != 0 ? t.i16(tsShields) : t.i16(tsShields + 2);
  const int ordnance = sideOrdnance(g, side);
  int v = 0;
  if (wtype(g, weapon) == 4) {
    const int f = fighterDamage(g, weapon, side);
    // The shield is taken off each fighter's damage before multiplying. With ordnance 100, damage
    // 20, shield 5 and 4 fighters this is 2 * 4 * 15 = 120.
    v = static_cast<std::int16_t>(2 * n * (ordnance * f / 100 - c));
  } else {
    int f = maxDamage(g, weapon);
    if (mods & 0x4000) f = f * 3 / 2;
    // d is the percentage of missiles the target's defence stops. Only the first matching
    // reduction applies, they do not add up, and sides from 8 on are tested first so that knows is
    // asked only about lower side numbers.
    int d = t.i16(tsMissileDefenseBonus);
    if (side >= 8)
      d -= 40;
    else if (knows(g, side, 160))
      d -= 70;
    else if (knows(g, side, 116))
      d -= 40;
    else if (knows(g, side, 181))
      d -= 20;
    if (weapon == 40) d = 0;
    // The floor must come before the halving and the hit formula; a negative d would make more
    // missiles arrive than were fired.
    d = std::max(d, 0);
    if (mods & 0x400) d /= 2;
    int o = ordnance * ((mods & 0x200) != 0 ? f * 4 : f) / 100;
    if ((weapon == 20 || weapon == 40) && (mods & 0x20) == 0) o /= 2;
    // The shield is taken off every missile that gets through: d 30, n 5, o 20 and c 4 give 70 * 5
    // * 16 / 100 = 56.
    v = (100 - d) * n * (o - c) / 100;
    if (t.u8(tsDeviceState) == 1) v /= 2;
  }
  // A shield stronger than the missile makes the product negative, which counts as no damage.
  return static_cast<std::int16_t>(std::max(v, 0));
}

std::int16_t expectedBeamBombDamage(Game& g, int ship, int k, int target, int n, int range,
                                    bool isMissile) {
  const tship s = tsp(g, ship);
  const int m = tw(k);
  const int weapon = s.i16(m + mountWeapon);
  const int mods = s.u16(m + mountMods);
  int h = 0;
  // Mod 0x40 passes the shield unless the target has special 13. A salvo has no shield, so h stays
  // 0 for it.
  if (!isMissile && !((mods & 0x40) != 0 && !combatShipHasSpecial(g, target, 13))) {
    if (target == 0)
      h = tsp(g, 0).i16(tsShieldMax);
    else
      h = (combatWeaponU8(g, weapon, 19) & 1) != 0 ? 0 : shipShield(g, target);
  }
  // Bombs keep these values: a threshold of 0 and no bonus make every one of the 100 rolls a hit.
  int p = 100, t = 0, b = 0;
  const bool beam = wtype(g, weapon) == 0;
  if (beam) {
    const auto [a, pct] = beamWeaponModifiers(g, ship, range, mods, weapon);
    p = pct;
    // A better to-hit value lowers the threshold. The cap of 95 leaves the top rolls able to hit
    // and matches the one in fireBeamWeapon.
    t = std::min(40 - a, 95);
    b = s.i16(tsOffenseBonus);
    if (isMissile) {
      const tmissile salvo = msl(g, target);
      b -= missileDcv(g, salvo.i16(tmWeapon), ownerOf(g, salvo.i16(tmShooter)));
    } else {
      b -= tsp(g, target).i16(tsDefenseBonus);
    }
  }
  // Ordnance and the beam's percentage add their differences from 100 instead of multiplying: 110
  // and 105 give 115.
  const int q = sideOrdnance(g, s.u8(tsOwner)) + p - 100;
  int lo = (q * minDamage(g, weapon) + 50) / 100;
  // Even a weapon whose least damage is 0 does 1 point, and hi is then held at lo or above so that
  // the range is never reversed.
  if (lo < 2) lo = 1;
  int hi = std::max((q * maxDamage(g, weapon) + 50) / 100, lo);
  // Beams do half damage to the planet, and here the best shield on the defending side is taken
  // off as well. Shield 7 quarters the halved damage instead of subtracting.
  if (beam && target == 0 && !isMissile) {
    const int best = bestShipShield(g, tacticalOf(g).def);
    if (best == 7) {
      lo = lo / 2 / 4;
      hi = hi / 2 / 4;
    } else {
      lo = std::max(lo / 2 - shieldStr(g, best), 0);
      hi = std::max(hi / 2 - shieldStr(g, best), 0);
    }
  }
  return static_cast<std::int16_t>(actualExpectedDamage(lo, hi, t, b, h) * n);
}

int actualExpectedDamage(int lo, int hi, int t, int b, int h) {
  if (h >= hi) return 0;
  int sum = 0;
  for (int r = 1; r <= 100; ++r) {
    // Rolls above 95 count as 100 whatever the bonus, so 5 rolls in 100 hit even with a hopeless
    // b, and for the maximum.
    const int score = r > 95 || b + r > 100 ? 100 : b + r;
    if (score < t) continue;
    int d = 0;
    if (score == 100)
      d = hi;
    else if (lo >= hi)
      d = lo;
    else
      d = lo + (score - t) * (hi - lo + 1) / (100 - t);
    // The shield is taken off roll by roll, so a weak hit adds nothing instead of reducing the sum
    // of the strong ones.
    if (d - h > 0) sum += d - h;
  }
  return sum;
}

std::int16_t getTotalHits(Game& g, int rec) {
  const tship t = tsp(g, rec);
  if (rec != 0)
    return static_cast<std::int16_t>(totalInternalSpace(g, rec) + t.i16(tsArmorHits) +
                                     t.i16(tsStructure) + calcCombatShieldMax(g, rec) -
                                     t.i16(tsStructureDamage));
  const int bits = doesCombatPlanetHaveDefenses(g);
  // Each defence still standing is worth 100 plus the owner's best armour value, the same amount
  // planetNow uses to destroy one. Two defences with armour 50 make 300; with none standing the
  // planet has 0 hits.
  const int each = (bestArmourValue(g, t.u8(tsOwner)) * 100 + 10000) / 100;
  int hits = 0;
  for (int bit = 0; bit < 4; ++bit)
    if (bits & (1 << bit)) hits += each;
  return static_cast<std::int16_t>(hits);
}

bool missileOverkillCheck(Game& g, int rec) {
  int sum = 0;
  for (int i = 0; i < kTmissiles; ++i) {
    const tmissile m = msl(g, i);
    // Only live salvos aimed at this record count, and not those it launched itself.
    if (m.i16(tmTarget) != rec || m.i16(tmShooter) == rec || m.i16(tmWeapon) <= 0) continue;
    sum += expectedMissileDamage(g, rec, m.i16(tmWeapon), m.i16(tmCount), m.u16(tmMods),
                                 ownerOf(g, m.i16(tmShooter)));
  }
  const int hits = getTotalHits(g, rec);
  // The planet needs half as much again before it counts as overkilled: with 300 hits the salvos
  // must promise more than 450.
  return rec != 0 ? hits < sum : 3 * hits / 2 < sum;
}

std::int32_t targetShipValue(Game& g, int a, int b, bool rangeFlag) {
  const tship B = tsp(g, b);
  if (B.i8(tsStasisHolder) != -1) return -20000;
  // A distance of 0 must be raised to 1, because expectedWeaponDamage would read 0 as the request
  // to skip its range, arc and ammunition tests.
  const int r = rangeFlag ? std::max<int>(rangeToShip(g, a, b), 1) : 0;
  int F = 0, G = 0;
  // F is what a does to b, G what b could do to a. G is always taken at range 0, so b's threat
  // ignores its present facing and loading, and a captured b threatens nothing.
  for (int k = 0; k < 8; ++k) {
    const int e = expectedWeaponDamage(g, a, k, b, false, r);
    const bool fighters = wtype(g, tsp(g, a).i16(tw(k) + mountWeapon)) == 4;
    F += fighters && b != 0 ? 2 * e : e;
    if (B.u8(tsCaptured) == 0) G += expectedWeaponDamage(g, b, k, a, false, 0);
  }
  if (F == 0) return -10000;
  int hits = getTotalHits(g, b);
  if (hits == 0) {
    logOnce(g, "Target_Ship_Value_: a target without hit points counts as 1");
    hits = 1;
  }
  // The worth grows with the damage done and the threat removed, and falls with the hits needed: F
  // 20, G 30 and 90 hits give 20 * 30 * 3 / 90 = 20.
  std::uint32_t H = static_cast<std::uint32_t>(F) * static_cast<std::uint32_t>(G) * 3u /
                    static_cast<std::uint32_t>(hits);
  if (rangeFlag && b != 0 && B.i16(systemHits(sysShield)) > 0) {
    const int S = B.i16(tsShields + 2 * facingShield(relativeBearing(g, b, a)));
    // Fire that cannot get through the shield facing a is marked down. With 40 points there, F
    // below 10 leaves a worth of 1, and F from 10 to 39 leaves half, but at least 2.
    if (F < S / 4)
      H = 1;
    else if (F < S)
      H = std::max<std::uint32_t>(H / 2, 2);
  }
  std::uint32_t M = H;
  if (b != 0 && F > hits / 3)
    M = H + 5u * static_cast<std::uint32_t>(G);
  else if (b == 0 && F > hits)
    M = H + 3u * static_cast<std::uint32_t>(G);
  // The halving must come before the deductions: M is unsigned, and half of a value that has
  // wrapped below zero would turn into a huge positive worth.
  if (B.i8(tsBhgHolder) != -1) M /= 2;
  // The deductions add up and may take M below zero, which the cast at the end turns back into a
  // negative number. An overkilled or harmless target can stay above the choosers' floor and be
  // taken when nothing better is left.
  if (missileOverkillCheck(g, b)) M -= 1000;
  if (G == 0) M -= 2000;
  if (beingCaptured(g, b)) M -= 5000;
  return static_cast<std::int32_t>(M);
}

std::int16_t selectShipToTarget(Game& g, int a) {
  const int side = ownerOf(g, a);
  std::int32_t best = -5000;
  int found = -1;
  for (int i = 1; i < tacticalOf(g).n; ++i) {
    const tship t = tsp(g, i);
    if (t.u8(tsState) != 0 || t.u8(tsOwner) == side || t.u8(tsDeviceState) == 4 ||
        shipInStasis(g, i))
      continue;
    // Distance is ignored here, so this picks a ship to head for and not one that can be hit now.
    // On equal worth the lower record stays.
    if (const std::int32_t v = targetShipValue(g, a, i, false); v > best) {
      best = v;
      found = i;
    }
  }
  return static_cast<std::int16_t>(found);
}

std::int16_t chooseTarget(Game& g, int a) {
  tsp(g, a).set8(tsTargetIsMissile, 0);
  const int t = selectShipToTarget(g, a);
  if (t == -1 && tsp(g, 0).u8(tsState) == 0 && ownerOf(g, a) == tacticalOf(g).att) return 0;
  return static_cast<std::int16_t>(t);
}

std::int16_t combatShipClass(Game& g, int a, int b) {
  const tship s = tsp(g, a);
  int C = 0, M = 0, L = 0;
  const auto E = [&](int k, int r) { return expectedWeaponDamage(g, a, k, b, false, r); };
  for (int k = 0; k < 8; ++k) {
    const int weapon = s.i16(tw(k) + mountWeapon);
    if (weapon <= 0) continue;
    switch (wtype(g, weapon)) {
      case 0:
        // A beam counts for the farthest band where it keeps more than half the damage of the next
        // nearer one. With 12 at range 5 and 7 at range 12, 6 < 7 makes it a long-range weapon.
        if (E(k, 5) / 2 < E(k, 12))
          L += E(k, 12);
        else if (E(k, 1) / 2 < E(k, 5))
          M += E(k, 5);
        else
          C += E(k, 1);
        break;
      case 1:
        if (tacticalOf(g).turn == 1)
          M += E(k, 5);
        else
          L += E(k, 12);
        break;
      case 2:
        if (weapon == 19)
          M += E(k, 5);
        else if (weapon == 20 || weapon == 40)
          C += E(k, 1);
        else
          L += E(k, 12);
        break;
      case 3:
        // Bombs matter only against the planet, and range 0 counts them even while the ship is
        // still too far away to drop them.
        if (b == 0) C += expectedWeaponDamage(g, a, k, 0, false, 0);
        break;
      case 4:
        C += E(k, 1);
        break;
      case 5:
        switch (weapon) {
          case 13:
          case 32:
          case 36:
          case 39:
          case 44:
            C += E(k, 1);
            break;
          case 34:
          case 35:
          case 37:
          case 45:
            M += E(k, 1);
            break;
          case 38:
            L += E(k, 12);
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  const tactical& tc = tacticalOf(g);
  // The mode is that of the owner of the battle's current record, not of a. Owner numbers above 14
  // share the last entry used.
  const int mode = tc.playerMode[std::min<std::size_t>(ownerOf(g, tc.cur), 14)];
  if (mode == 0 || mode == 1) C *= 2;
  // A farther band must beat the nearer one by half. With C 10, M 12 and L 20, c is 15 and 20 >=
  // 18 gives 2; with L 14, both L and M are below 15 and the answer is 0. A ship expected to do no
  // damage at all gets 2.
  const int c = static_cast<std::int16_t>(C * 3 / 2);
  if (L < c) return M < c ? 0 : 1;
  return L >= M * 3 / 2 ? 2 : 1;
}

std::int32_t targetMissileValue(Game& g, int a, int slot, bool rangeFlag) {
  const tmissile m = msl(g, slot);
  const int weapon = m.i16(tmWeapon);
  const int r = rangeFlag ? std::max<int>(rangeToXY(g, a, m.i16(tmX), m.i16(tmY)), 1) : 0;
  int sum = 0;
  for (int k = 0; k < 8; ++k) sum += expectedWeaponDamage(g, a, k, slot, true, r);
  // K is how many of the salvo's missiles a's fire should destroy: the summed damage divided by
  // the hits one missile takes.
  const int K = sum / missileHits(g, weapon, m.u8(tmOwner), m.u16(tmMods));
  const bool fighters = wtype(g, weapon) == 4;
  const int D = fighters ? fighterDamage(g, weapon, m.u8(tmOwner)) : maxDamage(g, weapon);
  const int S = a != 0 ? shieldStr(g, tsp(g, a).u8(tsShieldType)) : tsp(g, 0).i16(tsShields);
  int n = std::min<int>(m.i16(tmCount), K);
  if (combatShipHasSpecial(g, a, 7)) n /= 4;
  // The worth is the damage spared by shooting down n of them: D 20, S 5 and n 4 give 60, halved
  // to 30 for missiles and kept whole for fighters.
  int V = (D - S) * n;
  if (!fighters) V /= 2;
  if (V > 0 && willMissileDoDamage(g, m.i16(tmTarget), slot)) return V;
  return -10000;
}

std::int16_t getCurrentShipTarget(Game& g, int a, int preferred, std::int32_t& value) {
  const tactical& tc = tacticalOf(g);
  const tship s = tsp(g, a);
  const int side = s.u8(tsOwner);
  const auto canHit = [&](int i) {
    for (int k = 0; k < 8; ++k) {
      const int m = tw(k);
      // One mount with shots left, loaded, bearing and in range is enough. Unlike
      // selectShipToTarget, this function offers only targets that can be fired at now.
      if (s.i16(m + mountWeapon) > 0 && s.u8(m + mountShots) > 0 && mountReady(g, a, k, i, false) &&
          weaponInRange(g, k, a, i, false, 0))
        return true;
    }
    return false;
  };
  std::int32_t best = -5000;
  int found = -1;
  for (int i = 0; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    if (i == 0) {
      // The planet is a target only while its defences stand.
      if (doesCombatPlanetHaveDefenses(g) == 0 || t.u8(tsOwner) == side) continue;
    } else if (t.u8(tsState) != 0 || t.u8(tsOwner) == side || t.u8(tsDeviceState) == 4 ||
               shipInStasis(g, i)) {
      continue;
    }
    if (!canHit(i)) continue;
    const std::int32_t v =
        favouredTargetValue(targetShipValue(g, a, i, true), i == preferred, i == tc.fleetTarget);
    if (v > best) {
      best = v;
      found = i;
    }
  }
  value = found == -1 ? -20000 : best;
  return static_cast<std::int16_t>(found);
}

std::int32_t favouredTargetValue(std::int32_t value, bool preferred, bool fleetTarget) {
  // The limit is tested before multiplying, so the product cannot pass 60,000. A preferred fleet
  // target worth 1300 becomes 13000 and then 60000. Negative values stay as they are, since
  // multiplying would deepen the penalty.
  if (preferred && value > 0) value = value >= 6001 ? 60000 : value * 10;
  if (fleetTarget && value > 0) value = value >= 12001 ? 60000 : value * 5;
  return value;
}

std::int16_t getCurrentMissileTarget(Game& g, int a, std::int32_t& value) {
  tship s = tsp(g, a);
  s.set8(tsTargetIsMissile, 0);
  std::int32_t best = -5000;
  int found = -1;
  for (int i = 0; i < kTmissiles; ++i) {
    const tmissile m = msl(g, i);
    const int weapon = m.i16(tmWeapon);
    if (weapon <= 0 || m.i16(tmCount) <= 0 || m.u8(tmOwner) == s.u8(tsOwner) ||
        !willMissileDoDamage(g, a, i))
      continue;
    // Salvos of type 2 weapons are passed over; finalFire leaves them alone too.
    if (const int type = wtype(g, weapon); type != 1 && type != 4) continue;
    if (const std::int32_t v = targetMissileValue(g, a, i, true); v > best) {
      best = v;
      found = i;
    }
  }
  value = found == -1 ? -20000 : best;
  return static_cast<std::int16_t>(found);
}

std::int16_t getCurrentTarget(Game& g, int a, int preferred) {
  const int side = std::min<int>(ownerOf(g, a), 14);
  const int mode = tacticalOf(g).playerMode[static_cast<std::size_t>(side)];
  std::int32_t sv = 0, mv = 0;
  int chosen = -1;
  bool salvo = false;
  if (mode == 1 || mode == 3) {
    const int ship = getCurrentShipTarget(g, a, preferred, sv);
    const int slot = getCurrentMissileTarget(g, a, mv);
    // Modes 1 and 3 favour ships, the others salvos: the less favoured kind must be worth more
    // than twice as much. With a ship at 100 and a salvo at 150, mode 1 takes the ship and mode 0
    // the salvo.
    salvo = sv < mv / 2;
    chosen = salvo ? slot : ship;
  } else {
    const int slot = getCurrentMissileTarget(g, a, mv);
    // Passing -1 matches no record, so in these modes the last target gets no bonus.
    const int ship = getCurrentShipTarget(g, a, -1, sv);
    salvo = !(mv < sv / 2);
    chosen = salvo ? slot : ship;
  }
  tsp(g, a).set8(tsTargetIsMissile, salvo ? 1 : 0);
  return static_cast<std::int16_t>(chosen);
}

}  // namespace starmantle::game
