// The special weapons and the energy absorber: one rule per weapon number
// in place of the beam's to-hit and damage roll.
#include "game/combat/specials.h"

#include <algorithm>
#include <cstdlib>

#include "game/combat/damage.h"
#include "game/combat/fire.h"
#include "game/combat/geometry.h"
#include "game/combat/missiles.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/combatview/special_fx.h"
#include "game/combatview/anim.h"
#include "game/combatview/shield_hits.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/main_menu.h"

namespace starmantle::game {
namespace {

// The stellar converter's damage per shot.
constexpr std::uint32_t kConverterDamage = 0x17FC41;

// The battle is on screen (also at fast resolution).
bool onScreen(Game& g) { return tacticalOf(g).onScreen == 1; }

int weaponLeast(Game& g, int weapon) { return combatWeaponI16(g, weapon, 20); }
int weaponGreatest(Game& g, int weapon) { return combatWeaponI16(g, weapon, 22); }

// A record's corner pixel relative to the view.
std::pair<int, int> viewCorner(Game& g, int rec) {
  const tship t = tsp(g, rec);
  const tactical& tc = tacticalOf(g);
  return {t.u8(tsGridX) * 20 - 20 * tc.curX, t.u8(tsGridY) * 20 - 20 * tc.curY};
}

// The damage number of a special weapon at its target, played out.
void showDamage(Game& g, int target, int dmg, int abs) {
  // Returns only when the message queue has been played to its end.
  const auto [x, y] = viewCorner(g, target);
  addDamageIndicatorForShip(g, x, y, target, true, dmg, abs);
  drawDamageMessageQueueUntilDone(g);
}

// The range from the shooter's centre to a salvo, from the pixel
// differences.
int rangeToSalvo(Game& g, int shooter, int slot) {
  // Pixels are rounded up to cells and cells up to threes. Differences of 100 and 40 give 100 + 20
  // = 120 pixels, 6 cells, range 2.
  const auto [cx, cy] = recordCentre(g, shooter);
  const tmissile m = msl(g, slot);
  const int dx = std::abs(m.i16(tmX) - cx), dy = std::abs(m.i16(tmY) - cy);
  return ((std::max(dx, dy) + std::min(dx, dy) / 2 + 19) / 20 + 2) / 3;
}

}  // namespace

// Runs the rule of the weapon in mount k. The target is a salvo's slot when isMissile is set,
// otherwise a record, with 0 for the planet. A case that breaks off early leaves the shots
// unspent.
void fireSpecialWeapon(Game& g, int shooter, int target, int k, bool isMissile) {
  tship s = tsp(g, shooter);
  const int m = tw(k);
  const int weapon = s.i16(m + mountWeapon);
  const int shots = s.u8(m + mountShots);
  const int sx = s.u8(tsGridX) * 20, sy = s.u8(tsGridY) * 20;
  const bool record = !isMissile && target != 0;
  auto spend = [&] { s.set8(m + mountShots, 0); };
  switch (weapon) {
    case kSphereWeapon44:
    case kSphereWeapon36:
    case kSphereWeapon13: {
      const int kind = weapon == kSphereWeapon44 ? 0 : weapon == kSphereWeapon36 ? 1 : 2;
      if (onScreen(g)) doSphericalSFX(g, shooter, sx, sy, kind, shots);
      spend();
      break;
    }
    case kStasisField:
      if (!record) break;
      drawStasisBeam(g, shooter, target);
      // The holder is written before the salvos aimed at the target are given new ones, so the
      // ship already counts as held by then.
      tsp(g, target).set8(tsStasisHolder, shooter);
      retargetMissilesAimedAt(g, target);
      // One shot holds one ship, so the mount can go on to another target with the rest.
      s.set8(m + mountShots, shots - 1);
      break;
    case kAntiMissileRockets: {
      if (!isMissile) break;
      const tmissile salvo = msl(g, target);
      const int cls = combatWeaponU8(g, salvo.i16(tmWeapon), 12);
      // Only salvos of class 1 or 4 from another side are shot at. The shots are not cleared here
      // because antiMissileRockets takes them off one by one.
      if ((cls == 1 || cls == 4) && salvo.u8(tmOwner) != s.u8(tsOwner))
        antiMissileRockets(g, shooter, sx, sy, target, k, rangeToSalvo(g, shooter, target));
      break;
    }
    case kGyroDestabilizer:
      if (!record) break;
      gyroDestabilizer(g, shooter, target, shots);
      spend();
      break;
    case kPlasmaWeb:
    case kPlasmaWeb2:
      // At the planet the shots stay: the firing walk never offers it.
      if (!record) break;
      // plasmaWeb reads the shot count from the mount, so the shots may be cleared only after it.
      plasmaWeb(g, shooter, target, k);
      spend();
      break;
    case kBlackHoleGenerator:
      if (!record) break;
      bhg(g, shooter, target);
      spend();
      break;
    case kStellarConverter:
      if (isMissile) break;
      stellarConverter(g, shooter, target, shots);
      spend();
      break;
    case kTractorBeamWeapon:
      if (record && s.u8(tsTractorTarget) != (target & 0xFF) && shots > 0)
        tractorBeam(g, shooter, target);
      // The shots are kept only while the ship still holds nothing (255) and the target is a
      // record or the battle is on screen. A hold made just above, or one already in place, uses
      // them up.
      if (!((target != 0 || onScreen(g)) && s.u8(tsTractorTarget) == 255)) spend();
      break;
    default:
      break;
  }
}

void tractorBeam(Game& g, int shooter, int target) {
  // The hold must be stored first: calcCurrentSpeed finds the beams on a ship by searching the
  // records for this field.
  tsp(g, shooter).set8(tsTractorTarget, target);
  tsp(g, target).set16(tsSpeed, calcCurrentSpeed(g, target));
}

void bhg(Game& g, int shooter, int target) {
  if (effectsShown(g)) drawBHGShot(g, shooter, target);
  tship t = tsp(g, target);
  t.set8(tsBhgTurns, 1);
  // A holder other than -1 makes calcCurrentSpeed return 0, so the target is pinned as long as
  // this stays set.
  t.set8(tsBhgHolder, shooter);
}

void plasmaWeb(Game& g, int shooter, int target, int k) {
  if (effectsShown(g)) drawPlasmaWebShot(g, shooter, target);
  const tship s = tsp(g, shooter);
  const int weapon = s.i16(tw(k) + mountWeapon);
  const int o = sideOrdnance(g, s.u8(tsOwner));
  // Ordnance scales both ends before the roll. At 150, a weapon of 5 to 25 becomes 7 to 37, and a
  // draw of 50 then adds 7 + 50 x 30 / 100 = 22.
  const int low = o * weaponLeast(g, weapon) / 100, high = o * weaponGreatest(g, weapon) / 100;
  int sum = 0;
  for (int shot = 0; shot < s.u8(tw(k) + mountShots); ++shot)
    sum += low + combatDraw(g, 100) * (high - low) / 100;
  // The damage is only added to the web's store here; neither shields nor structure are touched.
  tsp(g, target).add16(tsWebDamage, sum);
}

void gyroDestabilizer(Game& g, int shooter, int target, int shots) {
  tship t = tsp(g, target);
  const bool shown = effectsShown(g);
  // The turn and its draws belong to the shown effect: with effects off the target keeps its
  // facing and fewer random numbers are used.
  if (shown) {
    drawGyroSpecialEffect(g, shooter, target);
    // The spin: never back to the same facing, nor one step either way.
    int spin = 0;
    // Nineteen draws of 1 to 13, then more until the sum modulo 16 lies between 2 and 14.
    for (int i = 0; i < 19; ++i) spin += combatDraw(g, 13);
    while (spin % 16 == 15 || spin % 16 < 2) spin += combatDraw(g, 13);
    zelPlaySound(g, 3);
    t.set8(tsFacing, (t.u8(tsFacing) + spin) % 16);
  }
  const int least = weaponLeast(g, kGyroDestabilizer);
  const int greatest = weaponGreatest(g, kGyroDestabilizer);
  int d = 0;
  // Each shot rolls least to greatest, both included, times size plus one: 2 to 5 against size 3
  // gives 8 to 20.
  for (int shot = 0; shot < shots; ++shot)
    d += (least + combatDraw(g, std::max(greatest - least + 1, 0)) - 1) * (t.u8(tsSize) + 1);
  int u = d * sideOrdnance(g, tsp(g, shooter).u8(tsOwner)) / 100;
  // The damage goes straight to the structure, past shields and armour, so it is capped at what is
  // left: with 90 of 100 already lost, at most 10 counts.
  u = std::max(std::min(u, t.i16(tsStructure) - t.i16(tsStructureDamage)), 0);
  t.add16(tsStructureDamage, u);
  if (onScreen(g)) showDamage(g, target, u, 0);
}

void antiMissileRockets(Game& g, int shooter, int sx, int sy, int slot, int k, int range) {
  if (effectsShown(g)) drawAntiMissileRockets(g, shooter, sx, sy, slot);
  tship s = tsp(g, shooter);
  tmissile salvo = msl(g, slot);
  const int m = tw(k);
  // A rocket hits when its draw is below this. Range 1 gives 71 - 30 / 3 = 61, so 60 draws in 100
  // hit; range 4 gives 51, so 50 do.
  const int chance = 71 - (range + 2) * 10 / 3;
  // Noted now because the salvo may be gone by the time the hits are shown.
  const int hitX = salvo.i16(tmX), hitY = salvo.i16(tmY);
  int destroyed = 0;
  const int shots = s.u8(m + mountShots);
  // The loop ends when the slot no longer holds a weapon, so rockets not needed stay in the mount.
  for (int shot = 0; shot < shots && salvo.i16(tmWeapon) > 0; ++shot) {
    const int r = combatDraw(g, 100);
    // A rocket costs a shot and a round of ammunition whether it hits or misses.
    s.set8(m + mountShots, s.u8(m + mountShots) - 1);
    s.add16(m + mountAmmo, -1);
    if (r >= chance) continue;
    ++destroyed;
    salvo.add16(tmCount, -1);
    if (salvo.i16(tmCount) <= 0) killMissile(g, slot);
  }
  if (destroyed > 0 && onScreen(g)) {
    const tactical& tc = tacticalOf(g);
    antiMissileHits(g, shooter, sx, sy, hitX - 20 * tc.curX, hitY - 20 * tc.curY, destroyed);
  }
}

void stellarConverter(Game& g, int shooter, int target, int shots) {
  if (effectsShown(g)) drawStellarConverterShot(g, shooter, target);
  const int perShot = g.exe->i16(kConverterDamage);
  const int o = sideOrdnance(g, tsp(g, shooter).u8(tsOwner));
  const bool doubled = combatShipHasSpecial(g, shooter, 32);
  const bool bypass = combatShipHasSpecial(g, shooter, 1);
  int done = 0, absorbed = 0;
  // Every arc takes the full damage, not a quarter. Both amounts are set afresh for each arc
  // because applyShipDamage changes them to what was done and absorbed.
  for (int arc = 0; arc < 4; ++arc) {
    std::int16_t d = static_cast<std::int16_t>(shots * o * perShot / 100), a = 0;
    applyShipDamage(g, target, d, a, arc, 0, 0, doubled, bypass, false);
    done += d;
    absorbed += a;
  }
  if (onScreen(g)) showDamage(g, target, done, absorbed);
}

void energyAbsorberAttack(Game& g, int shooter, int target) {
  tship s = tsp(g, shooter);
  // Seen from the target, the shooter's bearing picks the shield that is struck.
  const int arc = facingShield(relativeBearing(g, target, shooter));
  const int pct = beamWeaponModifiers(g, shooter, rangeToShip(g, shooter, target), 0, 3).second;
  // The two percentages are added, not multiplied, and the result is rounded. A charge of 40 with
  // ordnance 150 and modifier 80 gives (40 x 130 + 50) / 100 = 52.
  int damage = (s.i16(tsAbsorberCharge) * (sideOrdnance(g, s.u8(tsOwner)) + pct - 100) + 50) / 100;
  // Special 8 cancels the hit on 70 draws of 100; no number is drawn against a target without it.
  if (combatShipHasSpecial(g, target, 8) && combatDraw(g, 100) > 30) damage = 0;
  if (target == 0) damage /= 2;
  std::int16_t done = static_cast<std::int16_t>(damage), absorbed = 0;
  int bits = 0;
  if (damage > 0)
    bits =
        applyShipDamage(g, target, done, absorbed, arc, 0, 0, combatShipHasSpecial(g, shooter, 32),
                        combatShipHasSpecial(g, shooter, 1), false);
  else
    done = 0;
  // Death is decided before the effect but carried out after it, so the shot plays while the
  // target's record still stands.
  const int dead = isCombatShipDead(g, target);
  const tship t = tsp(g, target);
  if (effectsShown(g)) {
    beamRecs recs{};
    // The flags go in as the absorber's classic record has them: the
    // pierced bit as the result, the shield bit as pierced.
    recs[0] = beamRec16{46,
                        1,
                        static_cast<std::int16_t>(bits & kHitPierced ? 1 : 0),
                        static_cast<std::int16_t>(bits & kHitShields ? 1 : 0),
                        done,
                        absorbed,
                        0,
                        0};
    const auto [ax, ay] = viewCorner(g, shooter);
    const auto [tx, ty] = viewCorner(g, target);
    beamSFXPlay(g, shooter, ax, ay, target, tx, ty, recs, false);
  }
  if (dead != 0) destroyShip(g, target, t.u8(tsGridX) * 20, t.u8(tsGridY) * 20, dead);
  // The charge is used up even when the hit came to nothing.
  s.set16(tsAbsorberCharge, 0);
}

// Weighs what lies near the ship, its own side against the others, and agrees to fire when the
// balance is not negative.
bool safeToFireSphereWeapon(Game& g, int rec) {
  const tactical& tc = tacticalOf(g);
  const int side = tsp(g, rec).u8(tsOwner);
  int own = 0, enemy = 0, ownFighters = 0, ownMissiles = 0, enemyFighters = 0, enemyMissiles = 0;
  for (int j = 1; j < tc.n; ++j) {
    const tship o = tsp(g, j);
    if (j == rec || o.u8(tsState) != 0 || shipInStasis(g, j)) continue;
    const int r = rangeToShip(g, rec, j);
    // A ship within range 1 counts double, one at range 2 once, and those farther off not at all.
    const int w = r <= 1 ? 2 : r == 2 ? 1 : 0;
    (o.u8(tsOwner) == side ? own : enemy) += w;
  }
  for (int slot = 0; slot < kTmissiles; ++slot) {
    const tmissile m = msl(g, slot);
    const int w = m.i16(tmWeapon);
    if (w <= 0) continue;
    const int cls = combatWeaponU8(g, w, 12);
    // Salvos of class 2 are left out, as is anything at range 3 or more.
    if (cls == 2 || rangeToXY(g, rec, m.i16(tmX), m.i16(tmY)) >= 3) continue;
    const bool mine = m.u8(tmOwner) == side;
    if (cls == 4)
      (mine ? ownFighters : enemyFighters) += m.i16(tmCount);
    else
      (mine ? ownMissiles : enemyMissiles) += m.i16(tmCount);
  }
  // One adjacent enemy is worth 2 x 15 = 30 and one adjacent friend costs 2 x 10 = 20: one of each
  // gives 10 and allows the shot, a second friend makes it -10 and forbids it. With nothing near,
  // the sum is 0, which also allows it.
  const auto weight = static_cast<std::int16_t>(enemyMissiles + 5 * enemyFighters + 15 * enemy -
                                                8 * ownFighters - ownMissiles - 10 * own);
  return weight >= 0;
}

}  // namespace starmantle::game
