// The battle's upkeep between combat turns, and retreats.
#include "game/combat/upkeep.h"

#include <algorithm>

#include "game/combat/damage.h"
#include "game/combat/geometry.h"
#include "game/combat/move.h"
#include "game/combat/services.h"
#include "game/combat/ship_stats.h"
#include "game/combat/strategic.h"
#include "game/combat/tactical.h"
#include "game/combatview/anim.h"
#include "game/combatview/draw.h"
#include "game/combatview/explode.h"
#include "game/combatview/fields.h"
#include "game/combatview/shield_hits.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/classic_table.h"
#include "game/galaxy/shipstats.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kUpkeepArmours = 0x17F642;  // 15-byte rows, the percentage first
constexpr int kArmourRows = 7;
constexpr int kVeydranShipIndex = -257;  // 0xFEFF
constexpr int kFighterKind = 4;
constexpr int kUpkeepRepairSystem = 3;
constexpr int kStrongArmour = 14;
constexpr int kShieldBooster = 30;

bool upkeepEmpire(int side) { return side >= 0 && side < 8; }

// State 0 is a ship still fighting; retreatShip, for one, takes a ship out by setting 5.
bool inBattle(const tship& t) { return t.u8(tsState) == 0; }

// Centres the combat screen's view on a record unless inView (when given)
// finds it in view.
void centreOn(Game& g, int i, bool (*inView)(Game&, int)) {
  if (!g.e || !tacticalOf(g).scr || (inView && inView(g, i))) return;
  const tship t = tsp(g, i);
  fxMust(snapCenterCombatScreen(g, t.u8(tsGridX), t.u8(tsGridY)));
}

// Base armour raised by the armour class's percentage, tripled by the
// armour special.
int raisedArmour(Game& g, int i, int base) {
  const tship t = tsp(g, i);
  // A base of 100 with 50 percent gives 150, and the special makes it 450. The tripling comes
  // after the percentage, so it covers the raised amount.
  const int pct =
      recordI16(g, kUpkeepArmours, 15, kArmourRows, t.u8(tsArmor), 0, "Repair_Combat_Ship_");
  int a = base + base * pct / 100;
  if (combatShipHasSpecial(g, i, kStrongArmour)) a *= 3;
  return a;
}

}  // namespace

// Shields come before repairs, so a shield system mended this turn gives no charge until the next
// call.
void endOfTurnBookkeeping(Game& g) {
  rechargeShields(g);
  repairAllCombatShips(g);
  tactical& tc = tacticalOf(g);
  tship planet = tsp(g, 0);
  // Record 0 is the planet. On each tenth turn its fighter mounts are set to one load; the count
  // is set, not added to, so loads do not pile up.
  if (!inBattle(planet) || tc.turn % 10 != 0) return;
  for (int k = 0; k < 8; ++k) {
    const int m = tw(k);
    const int weapon = planet.i16(m + mountWeapon);
    if (weapon > 0 && combatWeaponU8(g, weapon, 12) == kFighterKind) planet.set8(m + mountAmmo, 1);
  }
}

// Starts at record 1, leaving out the planet, and skips ships whose shield system has no hits
// left.
void rechargeShields(Game& g) {
  const int n = tacticalOf(g).n;
  for (int i = 1; i < n; ++i) {
    tship t = tsp(g, i);
    if (t.u8(tsShieldType) == 0 || shipInStasis(g, i) || t.i16(systemHits(sysShield)) <= 0)
      continue;
    const int full = t.i16(tsShieldMax);
    // The amount is for the whole ship, not for each arc. With a maximum of 50 it is 15, or 50
    // with the booster.
    int r = full * (combatShipHasSpecial(g, i, kShieldBooster) ? 10 : 3) / 10;
    // Points go round the arcs one at a time, so 15 points on empty arcs end as 4, 4, 4 and 3. A
    // round that gives nothing means all arcs are full and ends the loop.
    bool gave = true;
    while (r > 0 && gave) {
      gave = false;
      for (int arc = 0; arc < 4 && r > 0; ++arc) {
        const int at = tsShields + 2 * arc;
        if (t.i16(at) >= full) continue;
        t.add16(at, 1);
        --r;
        gave = true;
      }
    }
  }
}

// The best engineer counts, not the sum. Captured ships and those out of the battle do not lend
// their officer, and the result is 0 when none qualifies.
std::int16_t fleetEngineerBonus(Game& g, int side) {
  const int n = tacticalOf(g).n;
  int best = 0;
  for (int i = 1; i < n; ++i) {
    const tship t = tsp(g, i);
    const int officer = t.i16(tsOfficer);
    if (t.u8(tsOwner) != side || !inBattle(t) || t.u8(tsCaptured) != 0 || officer < 0) continue;
    best = std::max(best, engineerBonus(g, officer));
  }
  return static_cast<std::int16_t>(best);
}

void repairAllCombatShips(Game& g) {
  const tactical& tc = tacticalOf(g);
  const auto bonus = [&g](int side) {
    int b = fleetEngineerBonus(g, side);
    if (upkeepEmpire(side) && g.state->player(side).Picks[17] != 0) b += 10;
    return b;
  };
  // Both bonuses are worked out once, because each depends on the side's whole fleet and not on
  // the ship being repaired.
  const int a = bonus(tc.att), b = bonus(tc.def);
  for (int i = 0; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    if (!inBattle(t) || t.u8(tsCaptured) != 0 || shipInStasis(g, i)) continue;
    const int p = (combatShipHasSpecial(g, i, kUpkeepRepairSystem) ? 20 : 0) +
                  (t.u8(tsOwner) == tc.att ? a : b);
    // The test matters: repairCombatShip mends at least one point, even at 0 percent.
    if (p > 0) repairCombatShip(g, i, p);
  }
}

// A record with a ship index of 0 or more takes its armour from that ship. The others are worked
// out from the hull table, where sizes 2 to 4 read rows 6 to 8 and any other size has no armour.
int combatShipFullArmor(Game& g, int i) {
  const tship t = tsp(g, i);
  const int index = t.i16(tsShipIndex);
  if (index >= 0) return shipArmorHits(g, index);
  const int size = t.u8(tsSize);
  if (index == kVeydranShipIndex) return raisedArmour(g, i, stratHullI16(g, size, 20));
  if (size < 2 || size > 4) return 0;
  return raisedArmour(g, i, stratHullI16(g, size + 4, 0));
}

void repairCombatShip(Game& g, int i, int p) {
  tship t = tsp(g, i);
  if (i == 0) {
    // The planet counts bombing damage in its structure when it has no
    // defences to take it.
    const int at = t.i16(tsStructureDamage) > 0 ? tsStructureDamage
                   : t.i16(tsStructure) >= 1    ? tsStructure
                                                : -1;
    if (at < 0) return;
    // Here the counter holds damage, so repair lowers it: 30 at 10 percent becomes 27. The minimum
    // of 1 lets small counts reach 0.
    const int counter = t.i16(at);
    t.set16(at, counter - std::max(p * counter / 100, 1));
    return;
  }
  const int full = combatShipFullArmor(g, i);
  // Structure and full armour together set the amount: 60 and 40 at 10 percent mend 10 points.
  const int r = std::max(p * (t.i16(tsStructure) + full) / 100, 1);
  const int left = t.i16(tsStructureDamage) - r;
  // Structure is mended first and the rest goes to armour. With 4 damage and 10 points, left is
  // -6, and subtracting it adds 6 to the armour, up to its full value.
  if (left < 0) {
    t.set16(tsStructureDamage, 0);
    t.set16(tsArmorHits, std::min(t.i16(tsArmorHits) - left, full));
  } else {
    t.set16(tsStructureDamage, left);
  }

  // Systems have a budget of their own, at half the percentage of the internal space: 20 percent
  // of 100 gives 10 points. The calls to mend share it, so their order is the order of priority.
  int q = std::max(p * maxTotalInternalSpace(g, i) / 200, 1);
  const auto mend = [&](int k) {
    const int lack = t.i16(systemMax(k)) - t.i16(systemHits(k));
    if (lack <= 0 || q <= 0) return;
    const int d = std::min(lack, q);
    t.add16(systemHits(k), d);
    q -= d;
  };
  mend(sysDrive);
  mend(sysComputer);
  for (int k = 0; k < 8; ++k) mend(sysMountTotal + k);
  mend(sysShield);
  // A special is restored in full as long as any budget is left. One lacking 5 with 2 points left
  // is mended completely and brings the budget to 0.
  for (int k = 0; k < 8 && q > 0; ++k) {
    const int lack = t.i16(systemMax(sysSpecial + k)) - t.i16(systemHits(sysSpecial + k));
    if (lack <= 0) continue;
    t.set16(systemHits(sysSpecial + k), t.i16(systemMax(sysSpecial + k)));
    q -= std::min(lack, q);
  }
}

void incrementBhg(Game& g, int side) {
  const int n = tacticalOf(g).n;
  for (int i = 1; i < n; ++i) {
    tship t = tsp(g, i);
    if (t.u8(tsOwner) != side || !inBattle(t) || shipInStasis(g, i) || !shipInBlackHole(g, i))
      continue;
    const int before = t.u8(tsBhgTurns);
    t.set8(tsBhgTurns, before + 1);
    // The count before this turn is tested, so the ship is destroyed on its third counted turn in
    // the black hole.
    if (before == 2) destroyShip(g, i, 20 * t.u8(tsGridX), 20 * t.u8(tsGridY), 1);
  }
}

void plasmaWebDamage(Game& g, int side) {
  const int n = tacticalOf(g).n;
  for (int i = 0; i < n; ++i) {
    tship t = tsp(g, i);
    if (t.u8(tsOwner) != side || !inBattle(t) || shipInStasis(g, i) || t.i16(tsWebDamage) < 1)
      continue;
    int done = 0, absorbed = 0;
    // Each of the four arcs takes the full web damage, so 10 is applied four times. The call hands
    // back the damage done and absorbed through d and a, hence fresh copies for each arc.
    for (int arc = 0; arc < 4; ++arc) {
      std::int16_t d = t.i16(tsWebDamage), a = 0;
      applyShipDamage(g, i, d, a, arc, 0, 0, false, false, false);
      done += d;
      absorbed += a;
    }
    if (effectsShown(g)) {
      const tactical& tc = tacticalOf(g);
      centreOn(g, i, &shipCompletelyOnScreen);
      addDamageIndicatorForShip(g, (t.u8(tsGridX) - tc.curX) * 20, (t.u8(tsGridY) - tc.curY) * 20,
                                i, false, done, absorbed);
      drawDamageMessageQueueUntilDone(g);
    }
    // A survivor's web weakens by 5 a turn and stops at 0: 12 becomes 7, then 2, then 0.
    if (const int dead = isCombatShipDead(g, i); dead != 0)
      destroyShip(g, i, 20 * t.u8(tsGridX), 20 * t.u8(tsGridY), dead);
    else
      t.set16(tsWebDamage, std::max(t.i16(tsWebDamage) - 5, 0));
  }
}

// The ship turns before the check, because what the turn sets off may destroy or stop it. Only
// then is it marked as gone and the missiles aimed at it redirected.
void retreatShip(Game& g, int i) {
  if (effectsShown(g)) {
    centreOn(g, i, &shipOnScreen);
    drawRetreatingShip(g, i);
  }
  if (retreatBlocked(g, i)) return;
  tship t = tsp(g, i);
  t.set8(tsState, 5);
  t.set8(tsRetreat, 2);
  retargetMissilesAimedAt(g, i);
  removeContinuingEffectSpecials(g, i);
}

void drawRetreatingShip(Game& g, int i) {
  // Without a screen only the turn away is played, with what the turn sets
  // off on the way.
  const bool screen = g.e && tacticalOf(g).scr;
  centreOn(g, i, nullptr);
  const tship t = tsp(g, i);
  const int facing = t.u8(tsOwner) == tacticalOf(g).att ? 8 : 0;
  if (t.u8(tsFacing) != facing) rotateShip(g, i, facing);
  // Asking again changes nothing: retreatShip asks next and gets the same.
  if (screen && !retreatBlocked(g, i)) retreatJump(g, i);
}

// More than a query: a ship that is dead, cannot move or has no retreat order loses its retreat
// mark, and the first two also lose their remaining moves. A mark of 1 is a pending order, and
// retreatShip turns it into 2.
bool retreatBlocked(Game& g, int i) {
  tship t = tsp(g, i);
  if (isCombatShipDead(g, i) != 0 || calcCurrentSpeed(g, i) <= 0) {
    t.set8(tsMovesLeft, 0);
    t.set8(tsRetreat, 0);
    return true;
  }
  if (t.u8(tsRetreat) == 1) return false;
  t.set8(tsRetreat, 0);
  return true;
}

}  // namespace starmantle::game
