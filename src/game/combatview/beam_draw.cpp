// One beam of a volley for one frame: its head, tail and stop, its line
// by style, burst, head picture and hit explosion, and its colours.
#include "game/combatview/beam_draw.h"

#include <algorithm>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/fileanim.h"
#include "engine/palette.h"
#include "game/colony/colony_screen.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/combatview/beampics.h"
#include "game/combatview/bolt.h"
#include "game/combatview/shield_hits.h"
#include "game/combatview/volley.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/angle.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kBeamRecords = 0xA6646;    // 22 records of 11 int32
constexpr std::uint32_t kBoltSpan = 0x182475;      // the bolts' colour span, int16
constexpr std::uint32_t kRampPercents = 0x182490;  // seven int32 percentages
// The blend weights and the glow scales lie in the same 240-byte row of a level, the scales 80
// bytes after the weights.
constexpr std::uint32_t kBlendWeights = 0x1824E0;  // four int32 per level, rows of 240 bytes
constexpr std::uint32_t kGlowScales = 0x182530;    // three int32 per level, same rows

// Turns a failed draw into an exception, so callers need not pass a Result on.
void fatal(const Result<void>& r) {
  if (!r) throw Fatal("beams: " + r.error().message());
}

// Beams draw only while the battle is shown on a combat screen.
bool beamsShown(Game& g) {
  // A true answer also means that g.e is set, which the palette calls in drawBeam2 rely on.
  const tactical& tc = tacticalOf(g);
  return g.e && tc.scr && effectsShown(g);
}

}  // namespace

// The 22 values are positional: their order must match the fx indices used in drawGenericBeam. The
// set is returned by value, so a caller may change its copy, and a weapon with no case gives
// nullopt.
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

// This must name the same weapons as the cases of brellStruct, which returns an all-zero record
// for any other.
bool weaponHasBrellStuff(int weapon) {
  return (weapon >= 1 && weapon <= 12) || weapon == 41 || weapon == 42;
}

// Picks one of the 22 records by weapon and by two bits of mods, then reads its eleven numbers
// from the executable image. A weapon with no case yields zeros without a read.
brellRecord brellStruct(Game& g, int weapon, int mods) {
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
      // The one weapon for which bit 0x100 counts: both bits give record 0, 0x10 alone 1, 0x100
      // alone 2 and neither 3.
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
  brellRecord r{};
  if (record < 0) return r;
  for (int i = 0; i < 11; ++i)
    r[static_cast<std::size_t>(i)] = g.exe->i32(kBeamRecords + 44u * static_cast<unsigned>(record) +
                                                4u * static_cast<unsigned>(i));
  return r;
}

// Moves (x, y) n pixels towards (x2, y2), counted on the longer axis. A count of zero or less
// leaves the point, and one that reaches the end lands exactly on it, so callers can test for
// arrival by equality.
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
  // Bisects between the start and the end, halving both axes together. From (0, 0) to (100, 50)
  // with n = 25 the midpoint (50, 25) is too far, and the next, 50 - 25 and 25 - 12, gives (25,
  // 13).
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

// Works out where head and tail stand on this frame, draws what lies between, and leaves in the
// beam state what the frame touched. The state is kept up even when nothing is shown. fx is a
// copy, so the changes made to it here do not reach the caller.
void drawGenericBeam(Game& g, int x1, int y1, int x2, int y2, int targetFacing, int colourBase,
                     beamFX fx, int frame, int targetSize, int result, int pierced,
                     bool targetIsMissile, int reflState, int attackerSize,
                     const brellRecord* classic) {
  beamState& bs = beamOf(g);
  // Cleared before the early returns, so a frame that ends early reports no ship hit; the firing,
  // shield and reflection flags keep their earlier values then.
  bs.shipHitNow = {false, false};
  // The angle is taken from target to shooter with y negated, in steps of 22; adding 8 of the 16
  // directions turns it half round. An angle of 45 gives 2 + 8 = 10.
  const int burstDir = (getAngle(g, x1 - x2, y2 - y1) / 22 + 8) % 16;
  // The colour base selects the slot, 0 or 1, used for the hit and firing flags, the burst and the
  // explosion.
  const std::size_t s = colourBase == 144 ? 0 : 1;
  const bool fighter = attackerSize == -1;
  if (fighter) {
    fx[fxLineStyle] = 0;
    fx[fxLength] = std::min<std::int16_t>(fx[fxLength], 20);
    fx[fxSpeed] = 5;
    fx[fxBurstKind] = 1;
  }
  const bool boltType2 = classic != nullptr && (*classic)[brBoltType] == 2;
  // Comes after the fighter settings, so the length and speed of a classic record win over them.
  if (classic != nullptr) {
    fx[fxLength] = static_cast<std::int16_t>((*classic)[brLength]);
    fx[fxSpeed] = static_cast<std::int16_t>((*classic)[brSpeed]);
  }
  const int length = fx[fxLength];
  // Distance on the longer axis, the same measure that quonInterpolateLine steps by.
  const int dist = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  // Compared unsigned, as the classic code does: a negative length is long.
  const int reach = static_cast<unsigned>(length) > 60u ? length : 60;
  // The path has to let the tail run out too. With length 45 the reach is 60, so a distance of 100
  // gives a travel of 160, while a distance of 40 is doubled to 80.
  const int travel =
      static_cast<unsigned>(dist) < static_cast<unsigned>(reach) ? 2 * dist : dist + reach;
  const int f0 = fighter ? 2 : 3;
  int speed = fx[fxSpeed];
  // The speed is a divisor for the frame count and for the explosion frame, so it must be at least
  // 1.
  if (speed <= 0) {
    logOnce(g, "Draw_Generic_Beam_: a beam of speed 0 moves one pixel a frame");
    speed = 1;
  }
  bs.maxFrames = static_cast<std::int16_t>(std::max(f0, travel / speed));
  // Long flights are played at double speed, doubled once. A travel of 160 at speed 10 would take
  // 16 frames; at speed 20 it takes 8. Everything below uses the doubled speed.
  if (bs.maxFrames > 6) {
    speed *= 2;
    bs.maxFrames = static_cast<std::int16_t>(std::max(f0, travel / speed));
  }
  // maxFrames is already set here, so a caller can compare its frame with it even when nothing is
  // drawn.
  if (frame >= bs.maxFrames) return;
  const bool shown = beamsShown(g);
  // A ship's first frame shows just the muzzle burst; a fighter's beam starts at once.
  if (frame == 0 && !fighter) {
    if (shown) fatal(drawShipBurst(g, x1, y1, burstDir, fx[fxBurstKind], 0, static_cast<int>(s)));
    return;
  }
  const int h = boltType2 ? dist : std::clamp(speed * frame, 0, dist);
  int px = x1, py = y1;
  quonInterpolateLine(px, py, x2, y2, h);
  // The last two frames count as a hit even if the head has not arrived, so that the explosion
  // gets its frames: with 8 frames these are 6 and 7.
  if ((px == x2 && py == y2) || frame >= bs.maxFrames - 2) bs.shipHitNow[s] = true;
  int stop = 0;
  // An unpierced beam stops short of the target by a third of the shield's diameter, or of the
  // reflection's when reflState is 1. Otherwise bs.pierced is set, and as this function does not
  // clear it, later frames of the beam go right through.
  if (result != 0 && pierced == 0 && !bs.pierced && !fighter)
    stop = shieldDiameter(g, shipSizeToShieldSize(targetSize)) / 3;
  else if (reflState == 1 && pierced == 0 && !bs.pierced && !fighter)
    stop = reflDiameter(g, shipSizeToShieldSize(targetSize)) / 3;
  else
    bs.pierced = true;
  // Held below the beam's length, so that the stopped head does not fall back behind the tail.
  stop = std::min(stop, length - 1);
  int hx = x1, hy = y1;
  if (h - stop > 0) quonInterpolateLine(hx, hy, x2, y2, h - stop);
  // The tail follows the unclamped head by the beam's length: at speed 20, frame 4 and length 45
  // the head is at 80 and the tail at 35. A classic bolt of type 2 spans the whole distance from
  // the start.
  const int tail = boltType2 ? 0 : std::max(0, std::min(speed * frame - length, dist));
  int tx = x1, ty = y1;
  quonInterpolateLine(tx, ty, x2, y2, tail);
  // A beam thrown back starts at the edge of the reflection around the ship it leaves, not at its
  // centre. A fighter's size of -1 is no ship size, so 0 stands in for it.
  if (reflState == 2)
    quonInterpolateLine(tx, ty, x2, y2,
                        reflDiameter(g, shipSizeToShieldSize(fighter ? 0 : attackerSize)) / 3);
  const int ox = classic != nullptr && reflState == 2 ? tx : x1;
  const int oy = classic != nullptr && reflState == 2 ? ty : y1;
  if (shown) {
    // Reversed beams swap the ends given to the line routines; the head picture and the hit tests
    // still use the true head.
    const bool swap = fx[fxReversed] != 0 && classic == nullptr;
    const int ax = swap ? hx : tx, ay = swap ? hy : ty, bx = swap ? tx : hx, by = swap ? ty : hy;
    if (classic != nullptr) {
      drawBeam2(g, ox, oy, x2, y2, tx, ty, hx, hy, frame, colourBase, *classic);
    } else if (ax != bx || ay != by) {
      const int span = g.exe->i16(kBoltSpan);
      const boltOptions o{fx[fxStripePhase], fx[fxStars],   fx[fxPlainStart], fx[fxBoost],
                          fx[fxFullCore],    fx[fxStripes], fx[fxNoSides]};
      const int A = fx[fxColourA], B = fx[fxColourB], C = fx[fxColourC], D = fx[fxColourD];
      const int chance = fx[fxJitterChance], jitter = fx[fxJitterSize];
      switch (fx[fxLineStyle]) {
        case 0:
          // The plain style has a single colour pair, so it takes the larger value of each of the
          // two pairs.
          boltLine(g, ax, ay, bx, by, colourBase, span, chance, jitter, o, 0, 0, std::max(A, C),
                   std::max(B, D));
          break;
        case 1:
          boltLine(g, ax, ay, bx, by, colourBase, span, chance, jitter, o, A, B, C, D);
          break;
        default:
          // The wide line gets a middle pair halfway between the other two: 15 and 7 give 11.
          wideBoltLine(g, ax, ay, bx, by, colourBase, span, chance, jitter, o, A, B, (A + C) / 2,
                       (B + D) / 2, C, D);
          break;
      }
    }
    if (classic == nullptr && fx[fxHeadPicture] != 0 && !bs.shipHitNow[s] && bs.mauler)
      fatal(drawCentered(g, hx, hy, *bs.mauler));
  }
  // The ship counts as firing during the first three frames and for as long as the tail has not
  // left the origin. The flag is set whether or not the burst is drawn.
  if (frame < 3 || (tx == ox && ty == oy)) {
    if (shown && !fighter)
      fatal(drawShipBurst(g, ox, oy, burstDir, fx[fxBurstKind], frame, static_cast<int>(s)));
    bs.shipFiring[s] = true;
  } else {
    bs.shipFiring[s] = false;
  }
  if (bs.shipHitNow[s] && !fighter && shown && (pierced != 0 || result != 0)) {
    // Cycles through five pictures from about the time of impact and ends on picture 6 in the last
    // frame. With distance 100 and speed 20, 110 / 20 is 5, so frame 6 gives 0. Frame 5 gives -1,
    // which is why the absolute value is passed on.
    const int o =
        frame < bs.maxFrames - 1 ? (frame - (dist + 10) / speed - 1) % 5 : frame - bs.maxFrames + 7;
    fatal(drawShipExplosion(g, x2, y2, targetIsMissile ? 0 : targetFacing, std::abs(o),
                            static_cast<int>(s)));
  }
  // The hit tests use a square of half the diameter around the target. A head stopped at a third
  // of the diameter therefore lies inside it.
  const int sd = shieldDiameter(g, shipSizeToShieldSize(targetSize)) / 2;
  const int rd = reflDiameter(g, shipSizeToShieldSize(targetSize)) / 2;
  bs.shieldHitNow = result != 0 && std::abs(hx - x2) <= sd && std::abs(hy - y2) <= sd;
  bs.reflHitNow = reflState == 1 && std::abs(hx - x2) <= rd && std::abs(hy - y2) <= rd;
}

// Draws a classic beam by its bolt type, then loads its colours. Types 0 and 1 run from tail to
// head; types 2 and 3 run from the origin to the target whatever the tail and head are, which
// serve there just to skip an empty beam.
void drawBeam2(Game& g, int ox, int oy, int x2, int y2, int tailX, int tailY, int headX, int headY,
               int frame, int colourBase, const brellRecord& r) {
  if (!beamsShown(g)) return;
  // Alternates between 0 and 1, which makes types 2 and 3 flicker from frame to frame.
  const int t = frame % 2;
  if (tailX != headX || tailY != headY) {
    switch (r[brBoltType]) {
      case 0: {
        const boltOptions o{frame, 0, 0, 1, 1, 0, 0};
        const int coreBase = frame == 0 ? 3 : frame == 1 ? 6 : 3;
        const int coreTop = frame <= 1 ? 10 : 12;
        // Frame 0 is drawn from head to tail, later ones from tail to head. From drawGenericBeam
        // just fighters arrive here with frame 0.
        if (frame == 0)
          boltLine(g, headX, headY, tailX, tailY, colourBase, 12, 30, 3, o, coreTop, coreBase, 4,
                   0);
        else
          boltLine(g, tailX, tailY, headX, headY, colourBase, 12, 30, 3, o, coreTop, coreBase, 4,
                   0);
        break;
      }
      case 1: {
        const boltOptions o{frame, 0, 1, r[brLength] >= 10 ? 1 : 0, 1, 0, 0};
        wideBoltLine(g, tailX, tailY, headX, headY, colourBase, 12, 50, 3, o, 12, 3,
                     2 * r[brWide] + 7, 1, 2, 0);
        break;
      }
      case 2: {
        auto& rnd = g.state->Random;
        // The end point jitters with the battle's own random state. The y offset is drawn before
        // x; swapping the two would give another picture from the same state.
        const int dy = static_cast<int>(rnd.Random(5)) - 3;
        const int dx = static_cast<int>(rnd.Random(5)) - 3;
        const boltOptions o{4 * frame, 0, 0, 0, 0, 1, 0};
        // Even frames use 12, 8 and 4, odd ones half of that.
        boltLine(g, ox, oy, x2 + dx, y2 + dy, colourBase, 12, 100, 4, o, 12 / (t + 1), 8 / (t + 1),
                 4 / (t + 1), 0);
        break;
      }
      case 3: {
        const boltOptions o{2 * frame, 0, 0, 0, 0, 1, 0};
        // Even frames give 10, 6 and 2, odd ones 7, 2 and 1.
        const int c = 21 / (t + 2), in = 5 / (2 * t + 1) + 1, out = 2 / (t + 1);
        wideBoltLine(g, ox, oy, x2, y2, colourBase, 16, 100, 3, o, c, c, in, in, out, out);
        break;
      }
      default:
        break;
    }
  }
  // The colours are set even when the beam has no length on this frame.
  setBeamColors(g, colourBase, r[brCoreR], r[brCoreG], r[brCoreB], r[brGlowR], r[brGlowG],
                r[brGlowB], r[brLevel]);
  // The refresh has to run while the new colours still count as changed; the changes are cleared
  // afterwards.
  engine::RefreshPalette(*g.e);
  engine::ClearPaletteChanges(*g.e, 0, 255);
}

// Fills sixteen palette entries from colourBase: 0 to 6 a ramp of the core colour, 7 the core, 8
// to 11 blends of core and glow, 12 the glow and 13 to 15 scaled glow.
void setBeamColors(Game& g, int colourBase, int r, int gr, int b, int glowR, int glowG, int glowB,
                   int level) {
  if (!g.e) return;
  engine::Video& v = g.e->V;
  const std::array<int, 3> core{r, gr, b}, glow{glowR, glowG, glowB};
  // Components come in as 0 to 255 and are stored as 0 to 63, so 255 becomes 63. The index wraps
  // at 256 to stay inside the palette.
  auto store = [&](int index, const std::array<int, 3>& c) {
    engine::Color& k = v.Palette[static_cast<std::size_t>((colourBase + index) & 0xFF)];
    k = engine::Color{1, static_cast<std::uint8_t>(c[0] / 4), static_cast<std::uint8_t>(c[1] / 4),
                      static_cast<std::uint8_t>(c[2] / 4)};
  };
  for (int i = 0; i < 7; ++i) {
    const int p = g.exe->i32(kRampPercents + 4u * static_cast<unsigned>(i));
    store(i, {core[0] * p / 100, core[1] * p / 100, core[2] * p / 100});
  }
  store(7, core);
  store(12, glow);
  // The tables are read for levels 0 to 2. At any other level entries 8 to 11 and 13 to 15 keep
  // their colours, while the core, its ramp and the glow are already stored.
  if (level < 0 || level > 2) {
    logOnce(g, "Set_Beam_Colors_: a level past 2 leaves stale-stack colours");
    return;
  }
  const std::uint32_t row = 240u * static_cast<unsigned>(level);
  // The core's share is raised by 115 to 160 percent over the four entries, so the sum can pass
  // 255 and is capped. With core 200, glow 100, weight 50 and i = 1 it is (13000 + 5000) / 100 =
  // 180.
  for (int i = 0; i < 4; ++i) {
    const int m = g.exe->i32(kBlendWeights + row + 4u * static_cast<unsigned>(i));
    std::array<int, 3> c{};
    for (std::size_t k = 0; k < 3; ++k)
      c[k] = std::min((core[k] * m * (115 + 15 * i) / 100 + (100 - m) * glow[k]) / 100, 255);
    store(8 + i, c);
  }
  for (int j = 0; j < 3; ++j) {
    const int sc = g.exe->i32(kGlowScales + row + 4u * static_cast<unsigned>(j));
    std::array<int, 3> c{};
    for (std::size_t k = 0; k < 3; ++k) c[k] = std::min(glow[k] * sc / 100, 255);
    store(13 + j, c);
  }
}

// Copies count colours, starting at a row of 16 in the palette of beam picture 0, to the entries
// from colourBase on.
void addWeaponPaletteFragment(Game& g, int row, int colourBase, int count) {
  if (!g.e) return;
  picturePtr pic = beamPic(g, 0);
  engine::Video& v = g.e->V;
  for (int i = 0; i < count; ++i) {
    const int c = row * 16 + i;
    const auto& p = pic->Palette;
    // The picture's palette may begin at a later colour, so the position is relative to Start.
    // Colour 195 with Start 192 is entry 3, bytes 12 to 15, and all four bytes must be present; a
    // colour outside is logged and skipped, and the rest are still copied.
    const int at = p ? c - p->Start : -1;
    if (!p || at < 0 || 4 * (at + 1) > static_cast<int>(p->Raw.size())) {
      logOnce(g, "Get_Palette_Animation_Color: colour out of the picture's palette");
      continue;
    }
    const std::size_t k = static_cast<std::size_t>((colourBase + i) & 0xFF);
    const auto raw = p->Raw.subspan(static_cast<std::size_t>(4 * at), 4);
    // The first raw byte is left out. The components go in undivided and straight into the DAC as
    // well, so unlike setBeamColors this needs no palette refresh to fill it.
    v.Palette[k] = engine::Color{0, raw[1], raw[2], raw[3]};
    v.DAC[3 * k] = raw[1];
    v.DAC[3 * k + 1] = raw[2];
    v.DAC[3 * k + 2] = raw[3];
  }
}

}  // namespace starmantle::game
