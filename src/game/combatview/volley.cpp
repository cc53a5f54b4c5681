// The weapon-fire effects of a volley: their passes, flashes, damage
// numbers and missile kills. Drawing comes with the combat screen; these
// are the rules that run with or without one.
#include "game/combatview/volley.h"

#include <algorithm>
#include <cstdlib>

#include "game/combat/geometry.h"
#include "game/combat/missiles.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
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
constexpr std::uint32_t kBeamRecords = 0xA6646;       // 22 records of 11 int32
constexpr int kIdle = -1, kFinished = -1000;
// A volley that has not ended after this many passes is given up; the
// classic data cannot make one run so long.
constexpr int kMaxPasses = 20000;

enum fxField : int {
  fxLength = 5,
  fxSpeed = 3,
  fxFullCore = 13,
  fxLineStyle = 18,
  fxTriple = 21,
};
enum brellField : int { brBoltType = 7, brLength = 8, brSpeed = 9 };

int frameCount(Game& g, int entry) {
  auto pic = cached(g, "BEAMS.LBX", entry);
  if (!pic) {
    logOnce(g, "Beam_SFX_: BEAMS.LBX entry " + std::to_string(entry) + " cannot be read; no flash");
    return 0;
  }
  return (*pic)->Frames;
}

// A record of the battle for the facing and size of a volley's ends.
tship tspAny(Game& g, int i) {
  if (i >= 0 && i < tacticalOf(g).n) return tsp(g, i);
  logOnce(g, "a combat record read past the array (missile number)");
  static tshipBytes zero;
  zero.fill(0);
  return tship(zero);
}

struct slotState {
  int rec = kIdle;
  int frame = 0;
  int aimX = 0, aimY = 0;
  int repeat = 0;
};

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

  beamRec16 rec(int i) const {
    return i >= 0 && i < kBeamRecs ? recs[static_cast<std::size_t>(i)] : beamRec16{};
  }
  int draw(int n) { return static_cast<int>(g.state->Random.Random(static_cast<unsigned>(n))); }

  void aim(slotState& s, const beamRec16& r) {
    int K = 0;
    s.aimX = s.aimY = 0;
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
    const int points = attacker == 0 || tspAny(g, attacker).u8(tsOwner) >= 8 || bs.reflState == 2
                           ? 1
                           : nFirePoints(g, r.weapon, r.shots);
    if (s.frame == 0) aim(s, r);
    // Firing-point offsets only move where a beam is drawn.
    for (int i = 0; i < points; ++i)
      fireWeapon(g, acx, acy, tcx + s.aimX, tcy + s.aimY, attackerFacing, targetFacing, r.weapon,
                 s.frame, v, targetSize, r.result, r.pierced, isMissile, i, bs.reflState,
                 attackerSize, r.mods);
  }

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
        moveOn = rec(o.rec).weapon <= 0 || o.frame <= 8;
      }
    }
    if (!moveOn) {
      const tactical& tc = tacticalOf(g);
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
      if (rec(n + 1).refl != 0) bs.reflDisplay = bs.reflState = 1;
    } else if (o.rec == kFinished &&
               (bs.shipHitNow[static_cast<std::size_t>(1 - v)] || s.rec < 0)) {
      playBack(v, n);
    } else {
      s.rec = kFinished;
      bs.reflDisplay = bs.reflState = 1;
    }
  }

  void playBack(int v, int n) {
    beamState& bs = beamOf(g);
    bs.shieldHitNow = false;
    bs.shieldDisplay = 0;
    beamRecs copy{};
    copy[0] = rec(n);
    bs.reflState = 2;
    bs.firingReflected = true;
    beamSFXPlay(g, target, tx, ty, attacker, ax, ay, copy, false);
    bs.firingReflected = false;
    bs.reflDisplay = 0;
    slot[1 - v].rec = kFinished;
    last = n;
    playedBack = true;
  }

  void flashes() {
    beamState& bs = beamOf(g);
    if (isMissile) {
      bs.shieldDisplay = 0;
      bs.reflDisplay = 0;
      return;
    }
    adjustShieldDisplayStatus(g);
    if (bs.reflDisplay != 0) adjustReflectionFieldDisplayStatus(g);
  }

  void numbers() {
    beamState& bs = beamOf(g);
    for (int v = 0; v < 2; ++v) {
      slotState& s = slot[v];
      if (s.rec < 0 || s.rec >= kBeamRecs) continue;
      beamRec16& r = recs[static_cast<std::size_t>(s.rec)];
      if (!bs.shipHitNow[static_cast<std::size_t>(v)] || (r.dmg <= 0 && r.abs <= 0)) continue;
      if (!isMissile) {
        const bool right = (getSFXDrawShieldFacing2(g, target, attacker) + 4) % 16 < 8;
        addDamageIndicatorForShip(g, tx, ty, target, right, r.dmg, r.abs);
        zelPlaySound(g, 29);
        r.dmg = -1;
        r.abs = -1;
        continue;
      }
      zelPlaySound(g, 28);
      if (r.dmg > 0) {
        addDamageIndicatorForMissile(g, tcx + 8, tcy - 8, r.dmg);
        tmissile m = msl(g, target);
        m.set16(tmCount, m.i16(tmCount) - r.dmg);
        if (m.i16(tmCount) <= 0) killMissile(g, target);
      }
      r.dmg = -1;
    }
  }

  void run() {
    beamState& bs = beamOf(g);
    for (int pass = 0;; ++pass) {
      if (pass == kMaxPasses) {
        logOnce(g, "Beam_SFX_: a volley that would not end is given up");
        break;
      }
      playedBack = false;
      for (int v = 0; v < 2; ++v) {
        if (slot[v].rec >= 0) fire(v);
        schedule(v);
        if (slot[0].rec < 0 && slot[1].rec < 0) bs.shieldHitNow = bs.reflHitNow = false;
      }
      const bool done = slot[0].rec < 0 && slot[1].rec < 0 && bs.shieldDisplay == 0 &&
                        bs.reflDisplay == 0 && bs.nMsgs == 0 && !playedBack;
      if (done) bs.reflState = 0;
      flashes();
      numbers();
      drawDamageMessageQueue(g);
      if (done) break;
    }
  }
};

}  // namespace

beamState& beamOf(Game& g) {
  tactical& tc = tacticalOf(g);
  if (!tc.beam) tc.beam = std::make_shared<beamState>();
  return *tc.beam;
}

std::optional<beamFX> beamFXFor(int weapon) {
  switch (weapon) {
    case 1:
      return beamFX{7, 0, 0, 45, 1, 1, 10, 0, 7, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 12, 1, 1};
    case 2:
      return beamFX{2, 40, 3, 45, 1, 2, 10, 0, 7, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 15, 1, 1};
    case 3:
      return beamFX{0, 10, 1, 55, 1, 90, 10, 7, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
    case 4:
      return beamFX{1, 50, 3, 45, 1, 60, 15, 7, 3, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 23, 0, 0};
    case 5:
      return beamFX{8, 40, 5, 40, 0, 640, 15, 10, 7, 0, 1, 1, 1, 1, 1, 0, 1, 0, 2, 9, 0, 0};
    case 6:
      return beamFX{3, 50, 3, 45, 1, 40, 15, 7, 3, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 14, 0, 0};
    case 7:
      return beamFX{6, 30, 5, 35, 1, 640, 7, 7, 3, 0, 1, 0, 1, 0, 0, 0, 0, 0, 2, 11, 0, 0};
    case 8:
      return beamFX{2, 30, 3, 45, 1, 90, 15, 7, 3, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 22, 0, 0};
    case 9:
    case 41:
      return beamFX{0, 15, 3, 50, 1, 90, 15, 7, 6, 2, 1, 0, 1, 0, 1, 0, 0, 0, 1, 19, 0, 0};
    case 10:
      return beamFX{0, 40, 3, 45, 1, 40, 15, 7, 3, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 2, 0, 0};
    case 11:
    case 42:
      return beamFX{6, 40, 3, 35, 1, 90, 15, 7, 3, 0, 1, 1, 1, 1, 0, 0, 0, 0, 2, 21, 0, 0};
    case 12:
      return beamFX{0, 50, 5, 50, 1, 60, 13, 10, 8, 0, 1, 1, 1, 1, 1, 0, 0, 0, 2, 13, 0, 0};
    case 13:
      return beamFX{2, 30, 3, 55, 1, 40, 15, 10, 10, 0, 1, 1, 1, 1, 1, 0, 0, 0, 2, 1, 0, 0};
    case 27:
    case 40:
    case 43:
      return beamFX{5, 30, 5, 40, 1, 20, 15, 10, 7, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 5, 0, 1};
    case 46:
      return beamFX{6, 10, 3, 50, 1, 40, 15, 10, 10, 7, 1, 1, 1, 1, 1, 1, 0, 0, 2, 18, 0, 0};
    default:
      return std::nullopt;
  }
}

bool weaponHasBrellStuff(int weapon) {
  return (weapon >= 1 && weapon <= 12) || weapon == 41 || weapon == 42;
}

std::array<std::int32_t, 11> brellStruct(Game& g, int weapon, int mods) {
  const bool b10 = (mods & 0x10) != 0, b100 = (mods & 0x100) != 0;
  int record = -1;
  switch (weapon) {
    case 1:
      record = 6;
      break;
    case 2:
      record = 7;
      break;
    case 3:
      record = b10 ? 8 : 9;
      break;
    case 4:
      record = b10 ? 10 : 11;
      break;
    case 5:
      record = b10 ? (b100 ? 0 : 1) : (b100 ? 2 : 3);
      break;
    case 6:
      record = b10 ? 4 : 5;
      break;
    case 7:
      record = b10 ? 12 : 13;
      break;
    case 8:
      record = b10 ? 14 : 15;
      break;
    case 9:
    case 41:
      record = b10 ? 16 : 17;
      break;
    case 10:
      record = 18;
      break;
    case 11:
    case 42:
      record = 19;
      break;
    case 12:
      record = b10 ? 20 : 21;
      break;
    default:
      break;
  }
  std::array<std::int32_t, 11> r{};
  if (record < 0) return r;
  for (int i = 0; i < 11; ++i)
    r[static_cast<std::size_t>(i)] = g.exe->i32(kBeamRecords + 44u * static_cast<unsigned>(record) +
                                                4u * static_cast<unsigned>(i));
  return r;
}

int shipSizeToShieldSize(int size) {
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

int getSFXDrawShieldFacing2(Game& g, int a, int b) {
  const tship A = tspAny(g, a), B = tspAny(g, b);
  const int ca = shipCenterOffsets(g, a).first, cb = shipCenterOffsets(g, b).first;
  const int angle = getAngle(g, (A.u8(tsGridX) * 20 + ca) - (B.u8(tsGridX) * 20 + cb),
                             (B.u8(tsGridY) * 20 + cb) - (A.u8(tsGridY) * 20 + ca));
  return angle / 22 - (angle / 352) * 16;
}

int nFirePoints(Game&, int weapon, int shots) {
  int n = 0;
  if (shots < 11)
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

void quonInterpolateLine(int& x, int& y, int x2, int y2, int n) {
  if (n <= 0) return;
  const int dx = x2 - x, dy = y2 - y;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  auto major = [&](int ox, int oy) { return std::abs(xMajor ? ox : oy); };
  if (n >= major(dx, dy)) {
    x = x2;
    y = y2;
    return;
  }
  if (dx == 0) {
    y += dy > 0 ? n : -n;
    return;
  }
  if (dy == 0) {
    x += dx > 0 ? n : -n;
    return;
  }
  int lowX = 0, lowY = 0, highX = dx, highY = dy;
  int tx = dx >> 1, ty = dy >> 1;
  // Each step halves the gap on the major axis, so 32 steps always end it.
  for (int step = 0; step < 32 && major(tx, ty) != n; ++step) {
    if (n < major(tx, ty)) {
      highX = tx;
      highY = ty;
      tx -= (tx - lowX) / 2;
      ty -= (ty - lowY) / 2;
    } else {
      lowX = tx;
      lowY = ty;
      tx += (highX - tx) / 2;
      ty += (highY - ty) / 2;
    }
  }
  x += tx;
  y += ty;
}

void drawGenericBeam(Game& g, int x1, int y1, int x2, int y2, int colourBase, beamFX fx, int frame,
                     int targetSize, int result, int pierced, bool, int reflState, int attackerSize,
                     const std::array<std::int32_t, 11>* classic) {
  beamState& bs = beamOf(g);
  bs.shipHitNow = {false, false};
  const std::size_t s = colourBase == 144 ? 0 : 1;
  const bool fighter = attackerSize == -1;
  if (fighter) {
    fx[fxLineStyle] = 0;
    fx[fxLength] = std::min<std::int16_t>(fx[fxLength], 20);
    fx[fxSpeed] = 5;
  }
  const bool boltType2 = classic != nullptr && (*classic)[brBoltType] == 2;
  if (classic != nullptr) {
    fx[fxLength] = static_cast<std::int16_t>((*classic)[brLength]);
    fx[fxSpeed] = static_cast<std::int16_t>((*classic)[brSpeed]);
  }
  const int dist = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  const int reach = static_cast<unsigned>(fx[fxLength]) > 60u ? fx[fxLength] : 60;
  const int travel =
      static_cast<unsigned>(dist) < static_cast<unsigned>(reach) ? 2 * dist : dist + reach;
  const int f0 = fighter ? 2 : 3;
  int speed = fx[fxSpeed];
  if (speed <= 0) {
    logOnce(g, "Draw_Generic_Beam_: a beam of speed 0 moves one pixel a frame");
    speed = 1;
  }
  bs.maxFrames = static_cast<std::int16_t>(std::max(f0, travel / speed));
  if (bs.maxFrames > 6) {
    speed *= 2;
    bs.maxFrames = static_cast<std::int16_t>(std::max(f0, travel / speed));
  }
  if (frame >= bs.maxFrames) return;
  if (frame == 0 && !fighter) return;
  const int h = boltType2 ? dist : std::clamp(speed * frame, 0, dist);
  if (h >= dist || frame >= bs.maxFrames - 2) bs.shipHitNow[s] = true;
  int stop = 0;
  if (result != 0 && pierced == 0 && !bs.pierced && !fighter)
    stop = shieldDiameter(g, shipSizeToShieldSize(targetSize)) / 3;
  else if (reflState == 1 && pierced == 0 && !bs.pierced && !fighter)
    stop = reflDiameter(g, shipSizeToShieldSize(targetSize)) / 3;
  else
    bs.pierced = true;
  stop = std::min(stop, fx[fxLength] - 1);
  int hx = x1, hy = y1;
  if (h - stop > 0) quonInterpolateLine(hx, hy, x2, y2, h - stop);
  const int tail = boltType2 ? 0 : std::max(0, std::min(speed * frame - fx[fxLength], dist));
  int burstX = x1, burstY = y1;
  int tailX = x1, tailY = y1;
  quonInterpolateLine(tailX, tailY, x2, y2, tail);
  if (reflState == 2) {
    quonInterpolateLine(tailX, tailY, x2, y2,
                        reflDiameter(g, shipSizeToShieldSize(fighter ? 0 : attackerSize)) / 3);
    if (classic != nullptr) burstX = tailX, burstY = tailY;
  }
  bs.shipFiring[s] = frame < 3 || (tailX == burstX && tailY == burstY);
  const int sd = shieldDiameter(g, shipSizeToShieldSize(targetSize)) / 2;
  const int rd = reflDiameter(g, shipSizeToShieldSize(targetSize)) / 2;
  bs.shieldHitNow = result != 0 && std::abs(hx - x2) <= sd && std::abs(hy - y2) <= sd;
  bs.reflHitNow = reflState == 1 && std::abs(hx - x2) <= rd && std::abs(hy - y2) <= rd;
}

void fireWeapon(Game& g, int x1, int y1, int x2, int y2, int, int, int weapon, int frame, int slot,
                int targetSize, int result, int pierced, bool targetIsMissile, int, int reflState,
                int attackerSize, int mods) {
  std::optional<beamFX> fx = beamFXFor(weapon);
  if (!fx) return;
  beamState& bs = beamOf(g);
  const bool classic = weaponHasBrellStuff(weapon);
  if (!classic) {
    bs.oldColor[static_cast<std::size_t>(slot & 1)] = (*fx)[0];
    beamFX& r = *fx;
    if (mods & 0x02) r[fxLineStyle] = std::min<std::int16_t>(r[fxLineStyle] + 1, 2);
    if (mods & 0x80) {
      r[fxLength] /= 2;
      r[fxSpeed] *= 2;
    }
    if (mods & 0x04) r[fxLineStyle] = std::max<std::int16_t>(r[fxLineStyle] - 1, 0);
    if ((mods & 0x10) && r[fxLength] != 640) r[fxLength] *= 2;
    if (mods & 0x20) r[fxFullCore] = 0;
  }
  const int beams = (*fx)[fxTriple] != 0 && attackerSize != -1 ? 3 : 1;
  const std::array<std::int32_t, 11> record =
      classic ? brellStruct(g, weapon, mods) : std::array<std::int32_t, 11>{};
  for (int k = 0; k < beams; ++k)
    drawGenericBeam(g, x1, y1, x2, y2, 144 + 16 * (slot & 1), *fx, frame + k, targetSize, result,
                    pierced, targetIsMissile, reflState, attackerSize, classic ? &record : nullptr);
}

void adjustShieldDisplayStatus(Game& g) {
  beamState& bs = beamOf(g);
  switch (bs.shieldDisplay) {
    case 0:
      if (bs.shieldHitNow) bs.shieldDisplay = 1, bs.fCtr = 0;
      break;
    case 1:
      if (++bs.fCtr > 3) bs.shieldDisplay = 2;
      break;
    case 2:
      ++bs.fCtr;
      if (bs.shieldHitNow) {
        if (bs.fCtr > 6) bs.fCtr = 4;
      } else if (bs.fCtr > 6) {
        bs.shieldDisplay = 3;
      }
      break;
    case 3:
      if (++bs.fCtr >= frameCount(g, 67)) bs.shieldDisplay = 0;
      break;
    default:
      bs.shieldDisplay = 0;
      break;
  }
}

void adjustReflectionFieldDisplayStatus(Game& g) {
  beamState& bs = beamOf(g);
  if (bs.reflState == 0 && bs.reflDisplay != 0) {
    bs.reflDisplay = 0;
    return;
  }
  switch (bs.reflDisplay) {
    case 0:
      if (bs.reflHitNow || bs.reflState > 0) bs.reflDisplay = 1, bs.reflFCtr = 0;
      break;
    case 1:
      if (++bs.reflFCtr > 3) bs.reflDisplay = 2;
      break;
    case 2:
      ++bs.reflFCtr;
      if (bs.reflHitNow) {
        if (bs.reflFCtr > 6) bs.reflFCtr = 4;
      } else if (bs.reflFCtr > 6) {
        bs.reflDisplay = 3;
      }
      break;
    case 3:
      if (++bs.reflFCtr >= frameCount(g, 89)) bs.reflDisplay = bs.reflState = 0;
      break;
    default:
      bs.reflDisplay = 0;
      break;
  }
}

namespace {

void queue(Game& g, const damageMsg& m) {
  beamState& bs = beamOf(g);
  if (bs.nMsgs >= kDamageMsgs) return;
  bs.msgs[static_cast<std::size_t>(bs.nMsgs++)] = m;
}

}  // namespace

void addDamageIndicatorForShip(Game& g, int x, int y, int rec, bool right, int dmg, int abs) {
  if (dmg < 1 && abs < 1) return;
  const int z = tspAny(g, rec).u8(tsSize);
  const int c = shipCenterOffsets(g, rec).first;
  damageMsg m;
  m.x = static_cast<std::int16_t>(x + c + (right ? 8 * z : -8 * z));
  m.y = static_cast<std::int16_t>(y + c - 8 * z);
  m.dmg = static_cast<std::int16_t>(dmg);
  m.abs = static_cast<std::int16_t>(abs);
  m.right = right ? 1 : 0;
  queue(g, m);
}

void addDamageIndicatorForMissile(Game& g, int x, int y, int dmg) {
  if (dmg <= 0) return;
  queue(g, damageMsg{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                     static_cast<std::int16_t>(dmg), 0, 0, 0, 1});
}

void addDamageIndicatorForBiological(Game& g, int x, int y, int bio) {
  if (bio <= 0) return;
  queue(g, damageMsg{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, 0,
                     static_cast<std::int16_t>(bio), 0, 1});
}

void drawDamageMessageQueue(Game& g) {
  beamState& bs = beamOf(g);
  for (int i = 0; i < bs.nMsgs; ++i) {
    auto& m = bs.msgs[static_cast<std::size_t>(i)];
    if (++m.age <= 8) continue;
    // The entry that moves into place i waits for the next pass.
    std::move(bs.msgs.begin() + i + 1, bs.msgs.begin() + kDamageMsgs, bs.msgs.begin() + i);
    --bs.nMsgs;
  }
}

void drawDamageMessageQueueUntilDone(Game& g) {
  while (beamOf(g).nMsgs > 0) drawDamageMessageQueue(g);
}

void beamSFXPlay(Game& g, int attacker, int ax, int ay, int target, int tx, int ty, beamRecs& recs,
                 bool targetIsMissile) {
  const std::uint32_t seed = g.state->Random.Get();
  beamState& bs = beamOf(g);
  bs.pierced = false;
  frameCount(g, 109);
  bs.oldColor = {-1, -1};
  const int first = recs[0].weapon;
  if (first != 46 && combatWeaponU8(g, first, 12) != 0) return;

  volley v{g, attacker, ax, ay, target, tx, ty, recs, targetIsMissile, {}};
  const tship A = tspAny(g, attacker);
  v.attackerFacing = A.u8(tsFacing);
  v.attackerSize = A.u8(tsSize);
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
  v.distance = std::max(std::abs(tx - ax), std::abs(ty - ay));
  v.slot[0].rec = 0;
  v.slot[0].repeat = (recs[0].mods & 0x80) != 0 ? 3 : 0;
  v.slot[1].rec = kIdle;
  v.run();

  bs.shipFiring = {false, false};
  bs.shipHitNow = {false, false};
  for (auto& row : bs.weaponSound) row.fill(0);
  bs.shieldSound = 0;
  bs.shieldDisplay = 0;
  bs.reflDisplay = 0;
  g.state->Random.Set(seed);
}

}  // namespace starmantle::game
