// A side's battle mode from the strengths of the two sides.
#include "game/combat/mode.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "game/combat/estimates.h"
#include "game/combat/geometry.h"
#include "game/combat/missiles.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/services.h"

namespace starmantle::game {
namespace {

// Weighs the two sides of a battle from their records and picks one side's mode for the turn.
// getPlayerMode first asks retreatCheck, which plays out one round of expected damage; if the side
// stays, the missile and beam strengths of both sides decide. Missile strength comes from counting
// the salvos a side could launch, letting the enemy's beam mounts shoot at them through
// averageMissileKills, and scoring the survivors against the enemy's best shield. The records are
// read here and not written.
constexpr std::uint32_t kModeToHit = 0x17D855;        // u16 by range 0..8
constexpr std::uint32_t kModeRangeDamage = 0x17D867;  // i16 by range 0..8
// The missile kinds in the order the point defence shoots them down; the
// last two are counted but never shot down.
constexpr std::array<int, 9> kKinds = {14, 15, 16, 17, 29, 30, 31, 18, 20};
// Splits kKinds: indices below this are targets for point defence, so the order and this count
// must change together.
constexpr int kShotDown = 7;

int modeWtype(Game& g, int weapon) { return combatWeaponU8(g, weapon, 12); }
// A side that is neither attacker nor defender gets the attacker as its opponent.
int other(Game& g, int side) {
  const tactical& tc = tacticalOf(g);
  return side == tc.att ? tc.def : tc.att;
}
bool fighting(tship t) { return t.u8(tsState) == 0 && t.u8(tsCaptured) == 0; }

// The tables hold nine entries, so a range outside 0..8 is clamped before the address is formed.
// Entries are read signed; the to-hit caller casts back to unsigned.
int rangeTable(Game& g, std::uint32_t table, int r) {
  if (r < 0 || r > 8) {
    logOnce(g, "Average_Missile_Kills_: a range past the classic tables reads as 8");
    r = std::clamp(r, 0, 8);
  }
  return g.exe->i16(table + 2u * static_cast<unsigned>(r));
}

int kindOf(int weapon) {
  for (int i = 0; i < static_cast<int>(kKinds.size()); ++i)
    if (kKinds[static_cast<std::size_t>(i)] == weapon) return i;
  return -1;
}

// The beam mounts (and weapon 19) of the side's fighting records, with
// their record.
template <class F>
void eachBeamMount(Game& g, int side, F&& f) {
  const tactical& tc = tacticalOf(g);
  for (int i = 0; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    if (t.u8(tsOwner) != side || !fighting(t)) continue;
    for (int k = 0; k < 8; ++k) {
      const int weapon = t.i16(tw(k) + mountWeapon);
      if (weapon == 19 || (weapon > 0 && modeWtype(g, weapon) == 0)) f(i, k, weapon);
    }
  }
}

}  // namespace

std::int16_t getEffectiveBeamStrength(Game& g, int side) {
  int n = 0;
  eachBeamMount(g, side, [&](int i, int k, int) { n += tsp(g, i).u8(tw(k) + mountCount); });
  return static_cast<std::int16_t>(n);
}

// Counts beam mounts suited to long range. A mount that keeps its damage over distance (weapon
// flag 4, special 15 or mod 0x20) counts only on a ship with special 25; the others need mod 2 or
// must be weapon 19.
std::int16_t getLongRangeBeamStrength(Game& g, int side) {
  int n = 0;
  eachBeamMount(g, side, [&](int i, int k, int weapon) {
    const tship t = tsp(g, i);
    const int mods = t.u16(tw(k) + mountMods);
    const bool keeps = (combatWeaponI16(g, weapon, 18) & 4) != 0 ||
                       combatShipHasSpecial(g, i, 15) || (mods & 0x20) != 0;
    const bool counts = keeps ? combatShipHasSpecial(g, i, 25) : (mods & 2) != 0 || weapon == 19;
    if (counts) n += t.u8(tw(k) + mountCount);
  });
  return static_cast<std::int16_t>(n);
}

// Works with averages and draws no random number. Damage is scaled by ten to keep a decimal
// through the integer divisions. A type 2 weapon returns 0 and leaves shots untouched.
std::int16_t averageMissileKills(Game& g, int shooter, int k, int c, int weapon,
                                 std::int16_t& shots, int slot) {
  const tactical& tc = tacticalOf(g);
  const tship s = tsp(g, shooter);
  int r = 2;
  if (slot != -1) r = rangeToMissile(g, shooter, slot);
  if (modeWtype(g, weapon) == 2) return 0;
  const int e = s.u8(tsOwner) == tc.att ? tc.def : tc.att;
  const int toHit = static_cast<std::uint16_t>(rangeTable(g, kModeToHit, r));
  // The roll a shot needs; capping it at 95 leaves at least a 5 percent chance. There is no lower
  // cap, so a large offence bonus pushes the expected damage D above the plain average A.
  const int t = std::min(missileDcv(g, weapon, e) - toHit - s.i16(tsOffenseBonus) + 40, 95);
  const int mount = s.i16(tw(k) + mountWeapon);
  int A = 5 * (combatWeaponI16(g, mount, 20) + combatWeaponI16(g, mount, 22));
  if ((s.u16(tw(k) + mountMods) & 0x20) == 0 && (combatWeaponI16(g, mount, 18) & 4) == 0 &&
      !combatShipHasSpecial(g, shooter, 15))
    A -= std::abs(rangeTable(g, kModeRangeDamage, r)) * A / 100;
  const int D = (100 - t) * A / 100;
  const int B = 10 * missileHits(g, weapon, 0, 0);
  // Shots needed per kill, rounded up. With 12 hit points B is 120; an average of 5 makes A 50, a
  // threshold of 50 makes D 25, and E is 144 / 25 = 5. When D rounds down to 0, E becomes 1000
  // instead of dividing by zero.
  const int E = B < D ? 1 : D == 0 ? 1000 : (B + D - 1) / D;
  // At 5 shots a kill, 12 shots against one missile kill it and hand back 7. Against two they kill
  // both, and the 2 odd shots are lost.
  if (shots / E > c) {
    shots = static_cast<std::int16_t>(shots - c * E);
    return static_cast<std::int16_t>(c);
  }
  const int killed = shots / E;
  shots = 0;
  return static_cast<std::int16_t>(killed);
}

std::int16_t getEffectiveMissileStrength(Game& g, int side, std::int16_t& left) {
  const tactical& tc = tacticalOf(g);
  const int e = other(g, side);
  const int best = bestShipShield(g, e);
  // 100 is a marker for shield class 7, which quarters damage below instead of subtracting from
  // it.
  const int S = best == 7 ? 100 : shieldStr(g, best);
  left = 0;
  std::array<int, kKinds.size()> count{};
  int total = 0;
  for (int i = 0; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    if (t.u8(tsOwner) != side || !fighting(t)) continue;
    for (int k = 0; k < 8; ++k) {
      const int m = tw(k);
      const int weapon = t.i16(m + mountWeapon), n = t.u8(m + mountCount);
      if (weapon <= 0 || n <= 0) continue;
      const int type = modeWtype(g, weapon);
      // Types 1 and 4 need ammunition left; type 2 counts without it, and other types are passed
      // over.
      if (!((type == 1 || type == 4) ? t.i16(m + mountAmmo) >= 1 : type == 2)) continue;
      const int kind = kindOf(weapon);
      if (kind < 0) continue;
      if (weapon >= 14 && weapon <= 17) {
        count[static_cast<std::size_t>(kind)] += n;
        total += n;
      } else if (weapon >= 29 && weapon <= 31) {
        // A bay weapon stands for four craft, while a salvo in flight already holds its number of
        // craft in tmCount. Two bay weapons and a salvo of three make 11.
        count[static_cast<std::size_t>(kind)] += 4 * n;
        total += n;
      } else {
        // Kinds 18 and 20 stay out of total, since point defence cannot touch them: a side with
        // nothing else takes the branch that skips the shooting.
        count[static_cast<std::size_t>(kind)] += n;
      }
    }
  }
  for (int s = 0; s < kTmissiles; ++s) {
    const tmissile m = msl(g, s);
    const int weapon = m.i16(tmWeapon);
    // Only fighters already in flight are added to the strength; missiles in flight are not.
    if (weapon < 29 || weapon > 31 || tsp(g, m.i16(tmShooter)).u8(tsOwner) != side) continue;
    count[static_cast<std::size_t>(kindOf(weapon))] += m.i16(tmCount);
    total += m.i16(tmCount);
  }
  const auto missilesLeft = [&] {
    for (int kind = 0; kind < kShotDown; ++kind)
      if (count[static_cast<std::size_t>(kind)] > 0) return true;
    return false;
  };
  if (total <= 0) {
    // With nothing to shoot at, left is the enemy's number of beam mounts, not a damage figure as
    // in the other branch.
    left = getEffectiveBeamStrength(g, e);
  } else {
    // Both loops end with the last missile shot down, so mounts after that point add nothing to
    // left. Five sure shots at two missiles leave three, worth 30 at 10 damage each, and a second
    // ship is not looked at.
    for (int i = 0; i < tc.n && missilesLeft(); ++i) {
      const tship t = tsp(g, i);
      if (t.u8(tsOwner) != e || !fighting(t)) continue;
      for (int k = 0; k < 8 && missilesLeft(); ++k) {
        const int weapon = t.i16(tw(k) + mountWeapon);
        if (weapon <= 0 || modeWtype(g, weapon) != 0) continue;
        std::int16_t shots = 0;
        if (weaponCanFireAtMissiles(g, weapon, t.u16(tw(k) + mountMods))) {
          shots = t.u8(tw(k) + mountCount);
          for (int kind = 0; kind < kShotDown && shots > 0; ++kind) {
            int& c = count[static_cast<std::size_t>(kind)];
            if (c > 0)
              c -= averageMissileKills(g, i, k, c, kKinds[static_cast<std::size_t>(kind)], shots,
                                       -1);
          }
        }
        // A mount that cannot fire at missiles has 0 shots here and adds nothing.
        left = static_cast<std::int16_t>(left + combatWeaponI16(g, weapon, 22) * shots);
      }
    }
  }
  std::int16_t sum = 0;
  for (std::size_t kind = 0; kind < kKinds.size(); ++kind) {
    int d = combatWeaponI16(g, kKinds[kind], 22);
    // Two missiles of 150 score 2 x 146 = 292 against a shield that stops 4, and 2 x 37 = 74
    // against class 7. The floor of 0 keeps a strong shield from turning weak missiles into a
    // negative strength.
    d = S == 100 ? d / 4 : std::max(d - S, 0);
    sum = static_cast<std::int16_t>(sum + d * count[kind]);
  }
  return sum;
}

bool enemyDissipatorExists(Game& g, int side) {
  const tactical& tc = tacticalOf(g);
  for (int i = 0; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    if (t.u8(tsOwner) != side && fighting(t) && combatShipHasSpecial(g, i, 37)) return true;
  }
  return false;
}

// Each record in turn fires at the enemy it would hurt most, and the side retreats if its expected
// loss in percent is over five times the enemy's. Testing side >= 8 first keeps such sides out of
// the player lookup.
bool retreatCheck(Game& g, int side) {
  const tactical& tc = tacticalOf(g);
  if (side >= 8 || g.state->player(side).Objective == 100 || tc.aiRetreat != 1 ||
      enemyDissipatorExists(g, side))
    return false;
  const bool defended = doesCombatPlanetHaveDefenses(g) != 0;
  // Record 0 is the planet, a target only while it has defences.
  const auto inBattle = [&](int i) { return fighting(tsp(g, i)) && (i != 0 || defended); };
  std::vector<int> hits(static_cast<std::size_t>(tc.n), 0);
  std::int32_t own = 0, enemy = 0;
  for (int i = 0; i < tc.n; ++i) {
    if (!inBattle(i)) continue;
    const int h = getTotalHits(g, i);
    hits[static_cast<std::size_t>(i)] = h;
    (tsp(g, i).u8(tsOwner) == side ? own : enemy) += i == 0 ? 3 * h : h;
  }
  std::int32_t ownDamage = 0, enemyDamage = 0;
  for (int i = 0; i < tc.n; ++i) {
    if (!fighting(tsp(g, i))) continue;
    const int owner = tsp(g, i).u8(tsOwner);
    int best = 0, target = -1;
    for (int j = 0; j < tc.n; ++j) {
      if (!inBattle(j) || tsp(g, j).u8(tsOwner) == owner) continue;
      int sum = 0;
      for (int k = 0; k < 8; ++k) sum += expectedWeaponDamage(g, i, k, j, false, 0);
      // Damage is capped by what earlier shooters left of the target, so concentrated fire is not
      // counted twice. On a tie the lower record is kept.
      const int E = std::min(hits[static_cast<std::size_t>(j)], sum);
      if (E > best) {
        best = E;
        target = j;
      }
    }
    if (target == -1) continue;
    hits[static_cast<std::size_t>(target)] -= best;
    (owner == side ? ownDamage : enemyDamage) += best;
  }
  // A side without hits gets 3,000,000,000 in place of a division by zero. The unsigned product
  // below wraps: five times that is 2,115,098,112, so with no enemy 0 is not above it, but with
  // nobody on either side 3,000,000,000 is, and the answer is true.
  const std::uint32_t ownPct =
      enemy == 0 ? 3000000000u : static_cast<std::uint32_t>(ownDamage * 100 / enemy);
  const std::uint32_t enemyPct =
      own == 0 ? 3000000000u : static_cast<std::uint32_t>(enemyDamage * 100 / own);
  return enemyPct > 5u * ownPct;
}

std::int8_t getPlayerMode(Game& g, int side) {
  if (retreatCheck(g, side)) return -1;
  const int e = other(g, side);
  std::int16_t P = 0, unused = 0;
  const int ownMissiles = getEffectiveMissileStrength(g, side, P);
  const int ownLong = getLongRangeBeamStrength(g, side);
  const int enemyMissiles = getEffectiveMissileStrength(g, e, unused);
  const int ownBeams = getEffectiveBeamStrength(g, side);
  const int enemyBeams = getEffectiveBeamStrength(g, e);
  const int enemyLong = getLongRangeBeamStrength(g, e);
  // The mode still standing from before. A side already in close combat (0 or 1) does not go over
  // to stand-off.
  const int current = tacticalOf(g).playerMode[static_cast<std::size_t>(std::clamp(side, 0, 14))];
  if (ownMissiles + ownLong > enemyLong + enemyMissiles && current != 0 && current != 1) {
    // Seven enemy mounts of 10 damage that spend one shot on the only missile leave P at 60. That
    // is above 7 x 3 / 4 = 5, so an attacker closes in with 0 and a defender takes 2.
    if (P <= enemyBeams * 3 / 4) return 3;
    if (side == tacticalOf(g).att && P >= 51) return 0;
    return 2;
  }
  // Ten beams against six give 0, since 10 > 9; against seven the limit is 21 / 2 = 10 and the
  // result is 1.
  return ownBeams > enemyBeams * 3 / 2 ? 0 : 1;
}

}  // namespace starmantle::game
