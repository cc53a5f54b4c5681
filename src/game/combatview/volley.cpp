// The weapon-fire effects of a volley: its passes, beams, sounds, flashes,
// damage numbers and missile kills. Only the drawing, waiting and sounds
// need the combat screen; the rest runs with or without one.
#include "game/combatview/volley.h"

#include <algorithm>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/glass.h"
#include "engine/sound.h"
#include "game/combatview/beam_draw.h"
#include "game/combatview/beampics.h"
#include "game/combatview/bolt.h"
#include "game/combatview/draw.h"
#include "game/combatview/screen.h"

#include "game/combat/geometry.h"
#include "game/combat/missiles.h"
#include "game/combat/record.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/combatview/shield_hits.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/angle.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kShieldDiameters = 0x182477;  // a byte per shield size 0..7
constexpr std::uint32_t kReflDiameters = 0x182485;    // a byte per shield size 0..3
// Both values are negative, so a test for rec < 0 covers either. kIdle is a slot with nothing to
// play; kFinished is one that has stopped at a reflected record or whose partner has just played
// one back, and only that state lets the other slot go on to playBack.
constexpr int kIdle = -1, kFinished = -1000;
// A volley that has not ended after this many passes is given up; the
// classic data cannot make one run so long.
constexpr int kMaxPasses = 20000;

// The pass loop has no way to return an error, so a failed drawing or page call leaves it as a
// thrown Fatal.
void volleyFatal(const Result<void>& r) {
  if (!r) throw Fatal("beams: " + r.error().message());
}

// The volley draws, waits and sounds only while the battle is shown on a
// combat screen.
bool shown(Game& g) {
  const tactical& tc = tacticalOf(g);
  return g.e && tc.scr && effectsShown(g);
}

// The battle view on the off page, clipped to the view, with the records
// that the view leaves out drawn where the volley has them.
void drawView(Game& g, int attacker, int ax, int ay, int target, int tx, int ty, bool isMissile) {
  // The caller must have checked onScreen, because g.e and the screen are used here without a
  // test.
  engine::Engine& e = *g.e;
  e.V.SetPageOff();
  volleyFatal(drawMainCombatScreen(g));
  e.V.SetWindow(0, 0, 639, 350);
  e.V.ClipOn();
  const int left = tacticalOf(g).scr->dontDrawShip;
  // A missile target is a missile slot number, which could equal dontDrawShip by chance, so it is
  // kept out of the comparison. The attacker is drawn last and so lies on top.
  if (!isMissile && target == left) volleyFatal(drawShip(g, target, tx, ty));
  if (attacker == left) volleyFatal(drawShip(g, attacker, ax, ay));
}

// The aim is drawn on frame 0 and kept here for the later frames, so that a missing beam holds
// still. With repeat at 3 a record plays three times, as schedule counts 3, 2, 1 before moving on;
// with 0 it plays once.
struct slotState {
  int rec = kIdle;
  int frame = 0;
  int aimX = 0, aimY = 0;
  int repeat = 0;
};

// The two slots share one list of records and take the next one from last + 1, so neither replays
// what the other has taken. recs is the caller's array: the changes numbers() makes to it outlive
// the volley.
struct volley {
  Game& g;
  int attacker, ax, ay, target, tx, ty;
  beamRecs& recs;
  bool isMissile;
  slotState slot[2];
  int last = 0;
  bool playedBack = false;
  int attackerFacing = 0, attackerSize = 0, targetFacing = 0, targetSize = 0;
  int acx = 0, acy = 0, tcx = 0, tcy = 0, distance = 0;
  bool onScreen = false;

  beamRec16 rec(int i) const {
    // An index off either end, including the negative slot states, gives a default record instead
    // of reading outside the array.
    return i >= 0 && i < kBeamRecs ? recs[static_cast<std::size_t>(i)] : beamRec16{};
  }
  int draw(int n) { return static_cast<int>(g.state->Random.Random(static_cast<unsigned>(n))); }

  // Sets where a missing beam ends, relative to the target's centre; a hit leaves both offsets at
  // 0. For a ship 80 pixels away with a shield 60 wide, K is min(40, 30) = 30, and a draw of 20
  // moves the end by 20 - 15 = 5.
  void aim(slotState& s, const beamRec16& r) {
    int K = 0;
    s.aimX = s.aimY = 0;
    // The distance is drawn before the coin even when the coin then discards it, and that order
    // fixes the sequence of random draws. With k = 30, a distance draw of 5 and a coin other than
    // 1 give 5 + 15 = 20. The guard for k / 4 == 0 avoids a draw from an empty range.
    auto away = [&](int k, bool plusOne) {
      const int d = plusOne ? draw(k / 4 + 1) : (k / 4 == 0 ? 1 : draw(k / 4));
      return draw(2) == 1 ? 0 : d + k / 2;
    };
    if (target == 0) {
      if (r.dmg != 0) return;
      K = std::min(distance / 2, 30);
      s.aimX = away(K, false);
      s.aimY = away(K, false);
    } else if (isMissile) {
      if (r.dmg != 0) return;
      K = std::min(distance / 2, shieldDiameter(g, 0) / 2);
      s.aimX = away(K, true);
      s.aimY = away(K, true);
    } else {
      if (r.result != 0 || r.pierced != 0 || r.refl != 0) return;
      K = std::min(distance / 2, shieldDiameter(g, shipSizeToShieldSize(targetSize)) / 2);
      s.aimX = (K == 0 ? 1 : draw(K)) - K / 2;
      s.aimY = (K == 0 ? 1 : draw(K)) - K / 2;
    }
  }

  void fire(int v) {
    slotState& s = slot[v];
    const beamRec16 r = rec(s.rec);
    beamState& bs = beamOf(g);
    // The planet, owners from 8 up and a reflected shot fire from a single point; the rest go by
    // the number of shots.
    const int points = attacker == 0 || tspAny(g, attacker).u8(tsOwner) >= 8 || bs.reflState == 2
                           ? 1
                           : nFirePoints(g, r.weapon, r.shots);
    const int bearing = bearingToTarget(g, attacker, target, isMissile);
    // Turns the bearing into a quarter that calcFPOffsets adds to the point number: 0 to 45 and
    // 316 up give 0, 46 to 135 give 3, 136 to 225 give 2 and the rest 1. A bearing of 200 thus
    // gives 2.
    const int arc = bearing <= 45 || bearing >= 316 ? 0
                    : bearing <= 135                ? 3
                    : bearing <= 225                ? 2
                                                    : 1;
    // A repeated shot starts again from frame 0, so it is aimed anew.
    if (s.frame == 0) aim(s, r);
    const tship A = tspAny(g, attacker);
    for (int i = 0; i < points; ++i) {
      const auto [dx, dy] = attacker == 0 ? std::pair{0, 0}
                                          : calcFPOffsets(g, r.weapon, r.shots, A.u8(tsOwner),
                                                          A.i16(tsPicture), A.u8(tsFacing), arc, i);
      fireWeapon(g, acx + dx, acy + dy, tcx + s.aimX, tcy + s.aimY, attackerFacing, targetFacing,
                 r.weapon, s.frame, v, targetSize, r.result, r.pierced, isMissile, i, bs.reflState,
                 attackerSize, r.mods);
    }
  }

  // Advances a slot by one step after it has fired: either its frame goes on, or the record is
  // repeated, or the slot takes the next record. A reflected record has to wait until the other
  // slot has stopped, since playing it back takes over the shared effect state.
  void schedule(int v) {
    slotState& s = slot[v];
    const slotState& o = slot[1 - v];
    beamState& bs = beamOf(g);
    bool moveOn = false;
    if (s.rec >= 0 && s.rec <= 15) {
      moveOn = s.frame >= bs.maxFrames;
    } else if (s.rec < 0) {
      if (o.rec == kIdle) {
        moveOn = false;
      } else if (o.rec == kFinished) {
        moveOn = true;
        if (o.frame > 8) logOnce(g, "Beam_SFX_: a slot reads record -1000 (stale stack)");
      } else {
        // An empty slot joins in while its partner is still within its first frames, so two mounts
        // overlap without starting on the same frame.
        moveOn = rec(o.rec).weapon <= 0 || o.frame <= 8;
      }
    }
    if (!moveOn) {
      const tactical& tc = tacticalOf(g);
      // Fast play steps by two, but falls back to one near the end so that the last frames are not
      // jumped over. With maxFrames at 10 the frames run 0, 2, 4, 6, 8, 9, 10.
      s.frame += (tc.speedx2 != 0 || tc.netFlag != 0) && s.frame + 2 < bs.maxFrames ? 2 : 1;
      return;
    }
    --s.repeat;
    s.frame = 0;
    if (s.repeat > 0) return;
    s.repeat = 0;
    const int n = last + 1;
    const beamRec16 next = rec(n);
    if (n > 15 || next.weapon <= 0) {
      s.rec = kIdle;
    } else if (next.refl == 0) {
      s.rec = n;
      last = n;
      s.repeat = (next.mods & 0x80) != 0 ? 3 : 0;
      // Looks one record ahead, so the reflection field already shows while the shot that will be
      // reflected is on its way.
      if (rec(n + 1).refl != 0) bs.reflDisplay = bs.reflState = 1;
    } else if (o.rec == kFinished &&
               (bs.shipHitNow[static_cast<std::size_t>(1 - v)] || s.rec < 0)) {
      playBack(v, n);
    } else {
      s.rec = kFinished;
      bs.reflDisplay = bs.reflState = 1;
    }
  }

  // Plays record n as a volley of its own with the two ends swapped. The nested volley uses the
  // same beamState and gets a copy holding one record, so it cannot run on into the rest of the
  // list, and its -1 marks do not reach recs.
  void playBack(int v, int n) {
    beamState& bs = beamOf(g);
    bs.shieldHitNow = false;
    bs.shieldDisplay = 0;
    beamRecs copy{};
    copy[0] = rec(n);
    // Both marks must be set before the nested call: state 2 puts the field round the firing end,
    // and firingReflected holds nFirePoints to one point for most weapons.
    bs.reflState = 2;
    bs.firingReflected = true;
    beamSFXPlay(g, target, tx, ty, attacker, ax, ay, copy, false);
    bs.firingReflected = false;
    bs.reflDisplay = 0;
    slot[1 - v].rec = kFinished;
    last = n;
    playedBack = true;
    // The nested volley has drawn its own view and switched pages, so the off page needs this
    // volley's view again before the flashes of the current pass go on it.
    if (onScreen) drawView(g, attacker, ax, ay, target, tx, ty, isMissile);
  }

  void flashes() {
    beamState& bs = beamOf(g);
    if (isMissile) {
      bs.shieldDisplay = 0;
      bs.reflDisplay = 0;
      return;
    }
    // The status calls run without a screen too, because run() waits for shieldDisplay and
    // reflDisplay to reach 0.
    adjustShieldDisplayStatus(g);
    if (onScreen) {
      const beamRec16 r0 = rec(slot[0].rec);
      int sum = r0.pierced;
      if (slot[1].rec >= 0) sum += rec(slot[0].rec == 0 ? 1 : 0).pierced;
      const bool pierced = bs.pierced || sum != 0;
      const bool enveloping = slot[0].rec >= 0 && (r0.mods & 0x100) != 0;
      if (target == 0) {
        const int d = shieldDiameter(g, planetShieldSize(g));
        volleyFatal(drawShieldHit(g, tcx - d / 2, tcy - d / 2, 0, pierced, false,
                                  getSFXDrawShieldFacing2(g, attacker, 0), bs.fCtr));
      } else {
        const int d = shieldDiameter(g, shipSizeToShieldSize(targetSize));
        volleyFatal(drawShieldHit(g, tcx - d / 2, tcy - d / 2, target, pierced, enveloping,
                                  getSFXDrawShieldFacing2(g, attacker, target), bs.fCtr));
      }
    }
    if (bs.reflDisplay == 0) return;
    // Read before the status call, so this pass draws the field in the state it had on entry.
    const int state = bs.reflState;
    adjustReflectionFieldDisplayStatus(g);
    if (!onScreen) return;
    // State 1 draws the field round the target. State 2 draws it round the attacker, which is the
    // same ship, because playBack has swapped the ends.
    if (state == 1) {
      const int d = reflDiameter(g, shipSizeToShieldSize(targetSize));
      volleyFatal(drawReflectionFieldHit(g, tcx - d / 2, tcy - d / 2, targetSize,
                                         getSFXDrawShieldFacing2(g, attacker, target),
                                         bs.reflFCtr));
    } else if (state == 2) {
      const int d = reflDiameter(g, shipSizeToShieldSize(attackerSize));
      volleyFatal(drawReflectionFieldHit(g, acx - d / 2, acy - d / 2, attackerSize,
                                         getSFXDrawShieldFacing2(g, target, attacker),
                                         bs.reflFCtr));
    }
  }

  void numbers() {
    beamState& bs = beamOf(g);
    for (int v = 0; v < 2; ++v) {
      slotState& s = slot[v];
      if (s.rec < 0 || s.rec >= kBeamRecs) continue;
      beamRec16& r = recs[static_cast<std::size_t>(s.rec)];
      // A number is added when the beam has reached its target and there is damage or absorption
      // to show. Setting dmg to -1 afterwards keeps later frames and repeats of the same record
      // from adding it again.
      if (!bs.shipHitNow[static_cast<std::size_t>(v)] || (r.dmg <= 0 && r.abs <= 0)) continue;
      if (!isMissile) {
        // Facings 12 to 15 and 0 to 3 give true, 4 to 11 false: 14 becomes 18 % 16 = 2, while 5
        // becomes 9.
        const bool right = (getSFXDrawShieldFacing2(g, target, attacker) + 4) % 16 < 8;
        addDamageIndicatorForShip(g, tx, ty, target, right, r.dmg, r.abs);
        if (onScreen) zelPlaySound(g, 29);
        r.dmg = -1;
        r.abs = -1;
        continue;
      }
      if (onScreen) zelPlaySound(g, 28);
      if (r.dmg > 0) {
        addDamageIndicatorForMissile(g, tcx + 8, tcy - 8, r.dmg);
        tmissile m = msl(g, target);
        // For a salvo the damage is a count of missiles: 5 less 2 leaves 3, and 5 less 5 removes
        // the salvo. This must stay outside the onScreen test, since it changes the battle itself.
        m.set16(tmCount, m.i16(tmCount) - r.dmg);
        if (m.i16(tmCount) <= 0) killMissile(g, target);
      }
      r.dmg = -1;
    }
  }

  // Each pass draws the view, fires and advances both slots, then adds flashes and numbers before
  // the pages are switched. Slot 0 goes first, so slot 1 already sees its new frame and record.
  void run() {
    beamState& bs = beamOf(g);
    for (int pass = 0;; ++pass) {
      if (pass == kMaxPasses) {
        logOnce(g, "Beam_SFX_: a volley that would not end is given up");
        break;
      }
      playedBack = false;
      if (onScreen) {
        engine::MarkTime(*g.e);
        drawView(g, attacker, ax, ay, target, tx, ty, isMissile);
      }
      for (int v = 0; v < 2; ++v) {
        if (slot[v].rec >= 0) fire(v);
        schedule(v);
        if (slot[0].rec < 0 && slot[1].rec < 0) bs.shieldHitNow = bs.reflHitNow = false;
      }
      // The slots may both be empty while a flash or number is still playing out, so those are
      // waited for as well. playedBack forces one more pass, because records may follow the
      // reflected one and no slot has taken them yet.
      const bool done = slot[0].rec < 0 && slot[1].rec < 0 && bs.shieldDisplay == 0 &&
                        bs.reflDisplay == 0 && bs.nMsgs == 0 && !playedBack;
      if (done) bs.reflState = 0;
      flashes();
      numbers();
      drawDamageMessageQueue(g);
      if (onScreen) {
        engine::Engine& e = *g.e;
        volleyFatal(engine::ReleaseTime(e, 1));
        volleyFatal(engine::TogglePages(e));
        e.V.ClipOff();
        e.V.ResetWindow();
      }
      if (done) break;
    }
  }
};

}  // namespace

// The state is made on first use and then stays with the battle's record, so pictures and firing
// points loaded for one volley serve the next.
beamState& beamOf(Game& g) {
  tactical& tc = tacticalOf(g);
  if (!tc.beam) tc.beam = std::make_shared<beamState>();
  return *tc.beam;
}

tship tspAny(Game& g, int i) {
  if (i >= 0 && i < tacticalOf(g).n) return tsp(g, i);
  logOnce(g, "a combat record read past the array (missile number)");
  static tshipBytes zero;
  // The buffer is shared by all out-of-range calls and is cleared each time, so nothing written
  // through an earlier view shows up in this one.
  zero.fill(0);
  return tship(zero);
}

int shipSizeToShieldSize(int size) {
  // The results stay within 0 to 3 because they also index the reflection table, which has four
  // entries.
  static constexpr int kSizes[6] = {0, 1, 1, 2, 3, 3};
  return size >= 0 && size < 6 ? kSizes[size] : 0;
}

int shieldDiameter(Game& g, int shieldSize) {
  if (shieldSize < 0 || shieldSize > 7) return 0;
  return g.exe->u8(kShieldDiameters + static_cast<unsigned>(shieldSize));
}

int reflDiameter(Game& g, int shieldSize) {
  if (shieldSize < 0 || shieldSize > 3) return 0;
  return g.exe->u8(kReflDiameters + static_cast<unsigned>(shieldSize));
}

int planetShieldSize(Game& g) {
  const tactical& tc = tacticalOf(g);
  if (tc.def == kVeydranSide || tc.colony < 0) return 2;
  return planetSizeToShieldSize(g.state->planet(g.state->colony(tc.colony).Planet).Size);
}

int planetSizeToShieldSize(int size) {
  // Planets use the upper half of the shield table, 4 to 7, and ships the lower half, so the two
  // can share it.
  static constexpr int kSizes[5] = {4, 5, 6, 7, 7};
  return size >= 0 && size < 5 ? kSizes[size] : 4;
}

void fadeoutSound(Game& g, int voice, int steps) {
  // fireWeapon stores voice 0 once a sound has been faded, and the range test makes a second fade
  // do nothing.
  if (!g.e || g.settings.Data[17] == 0 || voice < 1 || voice > 16) return;
  g.e->snd.FadeoutSound(voice, steps);
}

void pitchBendSound(Game& g, int voice, int amount) {
  if (!g.e) return;
  g.e->snd.PitchBendSound(voice, amount);
}

int nFirePoints(Game& g, int weapon, int shots) {
  int n = 0;
  // g.tc is tested first because beamOf needs a battle. The shot count gives 1 point for 10, 2 for
  // 11, 3 for 30, 4 for 60, 5 for 99 and 0 above that.
  if (shots < 11 || (g.tc && beamOf(g).firingReflected))
    n = 1;
  else if (shots < 30)
    n = 2;
  else if (shots < 60)
    n = 3;
  else if (shots < 99)
    n = 4;
  else if (shots == 99)
    n = 5;
  if (weapon == 27) n = std::max(n, 2);
  return n;
}

std::pair<int, int> calcFPOffsets(Game& g, int weapon, int shots, int owner, int picture,
                                  int facing, int arc, int point) {
  const int n = nFirePoints(g, weapon, shots);
  // With an odd number of points the last one fires from the ship's centre.
  if (n % 2 == 1 && point == n - 1) return {0, 0};
  const int colour = owner >= 0 && owner < 8 ? g.state->player(owner).Color : 0;
  const beamState& bs = beamOf(g);
  const auto& list = bs.fp[static_cast<std::size_t>(colour & 7)];
  // A picture has 16 bytes: four points, each a pair of little-endian 16-bit values. Picture 2
  // with point 1 and arc 3 starts at 32 + 0. A picture past the end of the list keeps the offset
  // 0, 0.
  const int h = picture * 16 + ((point + arc) % 4) * 4;
  std::int32_t dx = 0, dy = 0;
  if (h >= 0 && static_cast<std::size_t>(h) + 4 <= list.size()) {
    const auto at = static_cast<std::size_t>(h);
    dx = static_cast<std::int16_t>(list[at] | list[at + 1] << 8) - 26;
    dy = static_cast<std::int16_t>(list[at + 2] | list[at + 3] << 8) - 24;
  }
  // Facings count sixteenths of a turn, so facing 4 becomes 90 degrees.
  rotateCoordinates(g, -((facing * 360) >> 4), dx, dy);
  return {dx, dy};
}

void fireWeapon(Game& g, int x1, int y1, int x2, int y2, int, int targetFacing, int weapon,
                int frame, int slot, int targetSize, int result, int pierced, bool targetIsMissile,
                int firePoint, int reflState, int attackerSize, int mods) {
  // fx is a local copy, so the changes the mods make below last for this call alone.
  std::optional<beamFX> fx = beamFXFor(weapon);
  if (!fx) return;
  beamState& bs = beamOf(g);
  const bool onScreen = shown(g);
  const bool classic = weaponHasBrellStuff(weapon);
  const std::size_t side = static_cast<std::size_t>(slot & 1);
  if (!classic) {
    beamFX& r = *fx;
    // Slot 0 owns colours 144 to 159 and slot 1 160 to 175, so two weapons can show different
    // colours at once. The fragment is added again only when the slot's row changes.
    if (bs.oldColor[side] != r[fxPaletteRow]) {
      bs.oldColor[side] = r[fxPaletteRow];
      if (onScreen) addWeaponPaletteFragment(g, r[fxPaletteRow], 144 + 16 * (slot & 1), 16);
    }
    if (mods & 0x02) r[fxLineStyle] = std::min<std::int16_t>(r[fxLineStyle] + 1, 2);
    if (mods & 0x80) {
      r[fxLength] /= 2;
      r[fxSpeed] *= 2;
    }
    // The order of the mods matters where they meet: style 2 with both 0x02 and 0x04 is held at 2
    // and then lowered to 1. Likewise a length of 640 is first halved by 0x80, and 0x10 can then
    // double it back.
    if (mods & 0x04) r[fxLineStyle] = std::max<std::int16_t>(r[fxLineStyle] - 1, 0);
    if (mods & 0x08) r[fxBoost] = 1;
    if ((mods & 0x10) && r[fxLength] != 640) r[fxLength] *= 2;
    if (mods & 0x20) r[fxFullCore] = 0;
    if (mods & 0x40) r[fxBoost] = 1;
  }
  // The three beams of a triple weapon are the same beam at frame, frame + 1 and frame + 2.
  const int beams = (*fx)[fxTriple] != 0 && attackerSize != -1 ? 3 : 1;
  const brellRecord record = classic ? brellStruct(g, weapon, mods) : brellRecord{};
  for (int k = 0; k < beams; ++k)
    drawGenericBeam(g, x1, y1, x2, y2, targetFacing, 144 + 16 * (slot & 1), *fx, frame + k,
                    targetSize, result, pierced, targetIsMissile, reflState, attackerSize,
                    classic ? &record : nullptr);
  if (!onScreen || slot < 0 || slot > 1 || firePoint < 0 || firePoint > 4) return;
  int& voice = bs.weaponSound[side][static_cast<std::size_t>(firePoint)];
  if (frame == 0 || frame == firePoint) {
    voice = zelPlaySound(g, (*fx)[fxSound]);
  } else if (!(bs.shipFiring[side] && frame < bs.maxFrames - 1)) {
    fadeoutSound(g, voice, 10);
    voice = 0;
  }
}

void beamSFXPlay(Game& g, int attacker, int ax, int ay, int target, int tx, int ty, beamRecs& recs,
                 bool targetIsMissile) {
  // The draws for aim and flicker must not alter the battle's later random results, so the state
  // is kept here and put back at the end.
  const std::uint32_t seed = g.state->Random.Get();
  beamState& bs = beamOf(g);
  bs.pierced = false;
  if (!bs.fpLoaded) volleyFatal(loadFPData(g));
  const bool onScreen = shown(g);
  if (onScreen && tacticalOf(g).scr->shieldRemap)
    engine::RestoreGlassRemapBlock(*g.e, *tacticalOf(g).scr->shieldRemap);
  beamPic(g, shieldAnims(0, 0, true, false));
  bs.oldColor = {-1, -1};
  const int first = recs[0].weapon;
  // The first record decides for the whole volley: a weapon with a nonzero byte 12 plays nothing
  // here, except weapon 46.
  if (first != 46 && combatWeaponU8(g, first, 12) != 0) return;

  volley v{g, attacker, ax, ay, target, tx, ty, recs, targetIsMissile, {}};
  const tship A = tspAny(g, attacker);
  v.attackerFacing = A.u8(tsFacing);
  v.attackerSize = A.u8(tsSize);
  // A missile slot number must not be looked up as a ship, so for missiles the facing, size and
  // centre offset stay 0.
  if (!targetIsMissile) {
    const tship T = tspAny(g, target);
    v.targetFacing = T.u8(tsFacing);
    v.targetSize = T.u8(tsSize);
  }
  const int ca = shipCenterOffsets(g, attacker).first;
  v.acx = ax + ca;
  v.acy = ay + ca;
  const int ct = targetIsMissile ? 0 : shipCenterOffsets(g, target).first;
  v.tcx = tx + ct;
  v.tcy = ty + ct;
  // The larger of the two axis distances, not the straight line: 80 across and 30 down counts as
  // 80.
  v.distance = std::max(std::abs(tx - ax), std::abs(ty - ay));
  v.slot[0].rec = 0;
  // schedule sets the repeats for later records, but record 0 is placed by hand and needs its own.
  v.slot[0].repeat = (recs[0].mods & 0x80) != 0 ? 3 : 0;
  v.slot[1].rec = kIdle;
  v.onScreen = onScreen;
  v.run();

  // The effect state outlives the volley, so hits, voices and displays are cleared here for the
  // next one.
  bs.shipFiring = {false, false};
  bs.shipHitNow = {false, false};
  for (auto& row : bs.weaponSound) row.fill(0);
  bs.shieldSound = 0;
  bs.shieldDisplay = 0;
  bs.reflDisplay = 0;
  if (onScreen) g.e->V.ClipOff();
  g.state->Random.Set(seed);
}

}  // namespace starmantle::game
