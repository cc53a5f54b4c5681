// The special weapons' effects: pictures stretched along the line between
// two ships (transporters, gyro destabilizer, stasis beam, black-hole
// generator, stellar converter, tractor beam), falling bombs, the lightning
// field, anti-missile rockets, the plasma web's flight and the dissolve of
// a teleporting ship. Without a combat screen nothing is drawn or waited
// for, but what an effect owns beyond its pictures still happens: the gyro
// destabilizer's turns of its target, the sounds started even then and the
// damage numbers.
#include "game/combatview/special_fx.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/glass.h"
#include "engine/palette.h"
#include "game/combat/geometry.h"
#include "game/combat/move.h"
#include "game/combat/ship_stats.h"
#include "game/combat/tactical.h"
#include "game/combatview/anim.h"
#include "game/combatview/bolt.h"
#include "game/combatview/draw.h"
#include "game/combatview/explode.h"
#include "game/combatview/fields.h"
#include "game/combatview/shield_hits.h"
#include "game/combatview/volley.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"
#include "game/galaxy/angle.h"
#include "game/netgame/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// The largest start position is 254 and a group reads four entries from it, so vanishBitmap
// reaches index 257 at most; 260 bytes cover that without wrapping inside a group.
constexpr std::uint32_t kDissolveTable = 0x189024;  // 260 bytes
constexpr int kTransporters = 35;
constexpr int kBiological = 0x80;  // bit of the weapon flags byte (18)

// Dereferences the screen unchecked: callers first make sure there is one, through combatDrawing
// or a test of scr.
combatScreen& specialFxScrOf(Game& g) { return *tacticalOf(g).scr; }
// Hands out the picture itself, not a copy, so a CurrentFrame set through the reference stays set.
// A picture that can't be had ends in a run error, not a null.
gfx::Picture& specialFxSfx(Game& g, int n) {
  auto p = sfxPic(g, n);
  if (!p) raiseRunError(p.error());
  return **p;
}

// A frame (held to the last) of a picture as a glass one-frame bitmap.
gfx::Picture glassFrame(gfx::Picture& pic, int frame) {
  // Held to the last frame: frame 9 of an 8-frame picture gives 7, and a picture without frames
  // gives 0. The source's CurrentFrame is changed too; only the copy is made glass.
  pic.CurrentFrame = std::clamp(frame, 0, std::max(pic.Frames - 1, 0));
  gfx::Picture out;
  out.DrawPictureToBitmap(pic);
  out.SetGlassed();
  return out;
}

// A picture without a palette of its own leaves the current one in force.
void takePalette(Game& g, const gfx::Picture& pic) {
  if (pic.Palette) engine::setAnimationPalette(*g.e, pic);
}

// Puts the shield's glass block back in force. Effects that load a block of their own call this
// once their picture is drawn, because glass drawing reads whichever block was restored last.
void shieldRemap(Game& g) {
  if (auto& r = specialFxScrOf(g).shieldRemap) engine::RestoreGlassRemapBlock(*g.e, *r);
}

// Centres the view on a record that is not wholly visible.
void showWhole(Game& g, int rec) {
  // Centring moves the view's corner, from which view pixels are counted, so effects call this
  // before they work out any ship centre.
  if (shipCompletelyOnScreen(g, rec)) return;
  const tship t = tsp(g, rec);
  fxMust(snapCenterCombatScreen(g, t.u8(tsGridX), t.u8(tsGridY)));
}

// A record drawn at its own place in the view.
void drawAtPlace(Game& g, int rec) {
  const tship t = tsp(g, rec);
  const tactical& tc = tacticalOf(g);
  // A cell is 20 pixels wide and high: a record in column 14 with the view starting at column 10
  // is drawn at x 80.
  fxMust(drawShip(g, rec, (t.u8(tsGridX) - tc.curX) * 20, (t.u8(tsGridY) - tc.curY) * 20));
}

// Voice 0 stands for no sound to fade, as in drawGyroSpecialEffect before its first sound.
void fade(Game& g, int voice) {
  if (voice != 0) fadeoutSound(g, voice, 10);
}

// The battle view at the start of an effect's frame.
void viewFrame(Game& g) {
  // The battle is drawn before the clip is set, so what the effect adds afterwards lies over the
  // battle and stays inside the view.
  fxBeginFrame(g);
  fxMust(drawMainCombatScreen(g));
  fxClipToView(g);
}

// (max + min / 2) of the two distances: the classic distance estimate.
int estimate(int dx, int dy) {
  dx = std::abs(dx);
  dy = std::abs(dy);
  // For 60 and 30 this gives 75, where the true distance is about 67; it is never below the true
  // one.
  return std::max(dx, dy) + std::min(dx, dy) / 2;
}

std::uint32_t isqrt(std::uint64_t v) {
  // The root in floating point may land one off after rounding, so the two loops correct it down
  // or up until r is the largest whole number whose square fits in v.
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return static_cast<std::uint32_t>(r);
}

}  // namespace

// Adds the ship's centre offsets to its cell's corner and takes off the view's corner. The result
// holds only until the view scrolls.
std::pair<int, int> shipCenterDrawXY(Game& g, int rec) {
  const tship t = tsp(g, rec);
  const tactical& tc = tacticalOf(g);
  const auto c = shipCenterOffsets(g, rec);
  return {t.u8(tsGridX) * 20 + c.first - tc.curX * 20, t.u8(tsGridY) * 20 + c.second - tc.curY * 20};
}

// Works backwards: it finds the screen box the turned picture can cover, then turns each pixel of
// that box back into the unturned, stretched picture to look up its colour. This leaves no holes,
// which plotting the picture's own pixels forward could. It draws on the current page and obeys
// the clip window.
void drawBitmapLine(Game& g, int x1, int y1, int x2, int y2, const gfx::Picture& pic) {
  if (!g.e) return;
  const int W = pic.Width, H = pic.Height;
  // Width is a divisor below, and two equal points give no direction.
  if (W <= 0 || H <= 0 || (x1 == x2 && y1 == y2) || pic.Kind() != gfx::Kind::Bitmap) return;
  const ByteSpan texels = pic.Pixels();
  const std::int64_t dx = x2 - x1, dy = y2 - y1;
  const std::uint64_t sum = static_cast<std::uint64_t>(dx * dx + dy * dy);
  // 4294836225 is 65535 squared, so longer lines are capped at length 65535 without taking the
  // root.
  const int len = sum >= 4'294'836'225ull ? 65535 : static_cast<int>(isqrt(sum));
  const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const int A = getAngle(g, x2 - x1, y2 - y1);
  const int hw = W / 2, hh = H / 2;
  // The unturned picture lies centred on the line's midpoint and is widened by half the missing
  // length at each end. Width 20 on a line from x 0 to 100 gives xmin 50 - 10 - 40 = 0 and xmax 50
  // + 9 + 40 = 99. The height is not stretched.
  const int xmin = cx - hw - (len - W) / 2, xmax = cx + (W - hw - 1) + (len - W) / 2;
  const int ymin = cy - hh, ymax = cy + (H - hh - 1);
  // The stretch in percent: length 100 over width 20 gives 500. It falls to 0 when the line is
  // shorter than a hundredth of the width, and it is a divisor below.
  const int s = len * 100 / W;
  if (s == 0) return;

  // Starts inside out, with the far page corner as minimum and the near one as maximum, so that
  // the corners below can only widen it.
  std::int64_t bx1 = 639, by1 = 479, bx2 = 0, by2 = 0;
  // Corners turned both ways go into the box. It may be larger than the picture needs, which costs
  // only time, as pixels outside the picture are skipped in the loop.
  for (const int angle : {-A, A}) {
    for (const auto& [px, py] : {std::pair{xmin, ymin}, {xmax, ymin}, {xmin, ymax}, {xmax, ymax}}) {
      std::int32_t rx = px - cx, ry = py - cy;
      rotateCoordinates(g, angle, rx, ry);
      bx1 = std::min<std::int64_t>(bx1, rx + cx);
      by1 = std::min<std::int64_t>(by1, ry + cy);
      bx2 = std::max<std::int64_t>(bx2, rx + cx);
      by2 = std::max<std::int64_t>(by2, ry + cy);
    }
  }
  engine::Video& v = g.e->V;
  if (!v.clipRect(bx1, by1, bx2, by2)) return;
  // Held to the page as well, since the loop writes straight into the page buffer by index.
  bx1 = std::max<std::int64_t>(bx1, 0);
  by1 = std::max<std::int64_t>(by1, 0);
  bx2 = std::min<std::int64_t>(bx2, engine::kPageWidth - 1);
  by2 = std::min<std::int64_t>(by2, engine::kPageHeight - 1);
  if (bx1 > bx2 || by1 > by2) return;
  // While marking is on, the box is reported as a changed area of the page.
  if (v.marking()) v.AddSquare(bx1, by1, bx2, by2);
  const bool glass = (pic.Mask & gfx::kGlass) != 0;
  const engine::GlassTables& tables = engine::GlassRemap(*g.e);
  for (std::int64_t py = by1; py <= by2; ++py) {
    for (std::int64_t px = bx1; px <= bx2; ++px) {
      std::int32_t rx = static_cast<std::int32_t>(px - cx), ry = static_cast<std::int32_t>(py - cy);
      // Turned by -A about the midpoint, the pixel lands in the unturned rectangle if it belongs
      // to the picture; the test below drops the others.
      rotateCoordinates(g, -A, rx, ry);
      if (cx + rx < xmin || cx + rx > xmax || cy + ry < ymin || cy + ry > ymax) continue;
      // Undoes the stretch along the row and adds the row's start. With width 20 and s 500, rx -50
      // gives column -10 + 10 = 0 and rx 49 gives 9 + 10 = 19.
      const std::int64_t at = static_cast<std::int64_t>(rx) * 100 / s + hw +
                              static_cast<std::int64_t>(W) * (hh + ry);
      // On a line much shorter than the picture the column can fall outside it: width 30 and
      // length 1 give s 3, and rx -1 becomes column -33 + 15 = -18. Such an index must not reach
      // the buffer.
      if (at < 0 || at >= static_cast<std::int64_t>(texels.size())) {
        logOnce(g, "Draw_Bitmap_Line_ reads past its bitmap");
        continue;
      }
      const std::uint8_t t = texels[static_cast<std::size_t>(at)];
      // Colour 0 is transparent.
      if (t == 0) continue;
      std::uint8_t& below = v.Current()[py * engine::kPageWidth + px];
      // In a glass picture the colours 240 to 255 choose remap tables 0 to 15, which recolour what
      // is already on the page; lower colours are written as they are.
      below = glass && t >= 240 ? tables[u((t + 16) % 256)][below] : t;
    }
  }
}

// Compares each pixel with an entry of a fixed table, starting at a random position, and keeps
// those that reach the percentage. Shares of 0 and below or 100 and above return before the random
// draw, so they leave the game's random sequence as it was.
gfx::Picture vanishBitmap(Game& g, const gfx::Picture& pic, int percent) {
  gfx::Picture whole;
  whole.DrawPictureToBitmap(pic);
  const int W = whole.Width, H = whole.Height;
  if (percent >= 100) return gfx::NewBlankBitmap(W, H);
  if (percent <= 0) return whole;
  const int draw = static_cast<int>(g.state->Random.Random(500));
  // Turns the draw into an even position from 0 to 254: 1 gives 0, 128 gives 254 and 129 gives 0
  // again.
  int at = 2 * ((draw - 1) % 128);
  const auto table = g.exe->bytes(kDissolveTable, 260);
  const ByteSpan src = whole.Pixels();
  gfx::Picture out = gfx::NewBlankBitmap(W, H);
  auto dst = out.MutablePixels();
  const int count = (W * H) & 0xFFFF;
  // Rounded up, so 10 pixels make 3 groups; the check in the loop drops the last group's surplus.
  const int groups = (count + 3) / 4;
  const int perRow = W / 4;
  for (int j = 0; j < groups; ++j) {
    for (int i = 0; i < 4; ++i) {
      const std::size_t p = u(4 * j + i);
      if (p >= dst.size() || static_cast<int>(p) >= count) continue;
      // The higher the percentage, the fewer entries reach it. At 50 an entry of 50 keeps its
      // pixel and one of 49 leaves it blank.
      if (table[u(at + i)] >= percent && p < src.size()) dst[p] = src[p];
    }
    at = (at + 4) % 256;
    // A picture narrower than 4 pixels has no whole group in a row, and the test for 0 keeps it
    // out of the modulo.
    if (perRow > 0 && (j + 1) % perRow == 0) {
      // After each row the position jumps by the square of the groups left, counting the one just
      // done, so that rows don't repeat one pattern. In a 4 x 2 picture the first row ends with k
      // = 2, a jump of 4 beyond the usual 4. Clearing the lowest bit keeps the position even.
      const int k = groups - j;
      at = ((at + k * k) % 256) & ~1;
    }
  }
  return out;
}

// The moving record's place comes from x and y, in battle-field pixels, because while it slides
// its cell doesn't tell where it is drawn. Any other record is placed by its cell.
std::pair<int, int> tractorEnd(Game& g, int rec, int moving, int x, int y) {
  if (rec != moving) return shipCenterDrawXY(g, rec);
  const tactical& tc = tacticalOf(g);
  const auto c = shipCenterOffsets(g, rec);
  return {x + c.first - tc.curX * 20, y + c.second - tc.curY * 20};
}

Result<gfx::Picture> tractorBitmap(Game& g, int frame) {
  combatScreen& sc = specialFxScrOf(g);
  if (!sc.tractorPic) return fail(Error("tractor beam: no tractor picture is loaded"));
  // Leaves the tractor's glass block in force for the caller's drawing; tractorLine puts the
  // shield's back.
  if (sc.tractorRemap) engine::RestoreGlassRemapBlock(*g.e, *sc.tractorRemap);
  return glassFrame(*sc.tractorPic, frame);
}

namespace {

void tractorLine(Game& g, int rec, int moving, int x, int y, int frame) {
  // The record must hold a target: 255 means none and is not a record to look up.
  // drawContinuingTractors filters it out; the other callers rely on theirs.
  const int held = tsp(g, rec).u8(tsTractorTarget);
  auto beam = tractorBitmap(g, frame);
  if (!beam) raiseRunError(beam.error());
  const auto [x1, y1] = tractorEnd(g, rec, moving, x, y);
  const auto [x2, y2] = tractorEnd(g, held, moving, x, y);
  fxClipToView(g);
  drawBitmapLine(g, x1, y1, x2, y2, *beam);
  // Only after the line is drawn, which still needs the tractor's glass block.
  shieldRemap(g);
}

}  // namespace

void drawContinuingTractor(Game& g, int rec) {
  if (!g.e || !tacticalOf(g).scr) return;
  // No record has number -1, so both ends are placed by their cells and the zeros go unused. The
  // beam stands still on frame 6.
  tractorLine(g, rec, -1, 0, 0, 6);
}

void drawContinuingTractors(Game& g) {
  if (!g.e || !tacticalOf(g).scr) return;
  const tactical& tc = tacticalOf(g);
  const int skip = specialFxScrOf(g).dontDrawShip;
  for (int i = 0; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    const int held = t.u8(tsTractorTarget);
    // A beam is left out if either of its ends is the record missing from the view; otherwise it
    // would start or end in empty space.
    if (t.u8(tsState) == 0 && i != skip && held != 255 && held != skip) drawContinuingTractor(g, i);
  }
}

void drawMovingTractor(Game& g, int rec, int x, int y) {
  if (!g.e || !tacticalOf(g).scr) return;
  // Cycles through frames 4, 5 and 6. The record on the move is the battle's current one, which
  // may be either the holder or the held ship.
  tractorLine(g, rec, tacticalOf(g).cur, x, y, 4 + specialFxScrOf(g).shipFrame % 3);
}

std::pair<int, int> transporterStart(Game& g, int sx, int sy, int tx, int ty) {
  int w = 0, h = 0;
  if (const tactical& tc = tacticalOf(g); tc.scr && tc.scr->planet) {
    w = tc.scr->planet->Width;
    h = tc.scr->planet->Height;
  }
  // The squared reach: 60 pixels without a planet. An 80 x 80 planet gives 1600 + 1600 + 3600 =
  // 6800, about 82 pixels.
  const std::int64_t reach = (w / 2) * (w / 2) + (h / 2) * (h / 2) + 3600;
  int px = sx, py = sy;
  while (true) {
    const std::int64_t e = estimate(px - tx, py - ty);
    // Compares squares, so no root is needed. On a level line of 300 pixels to that planet the
    // walk stops at 220, where 80 squared is 6400; at 200 it was still 10000.
    if (e * e <= reach || (px == tx && py == ty)) break;
    absoluteInterpolateLine(px, py, sx, sy, tx, ty, 20);
  }
  return {px, py};
}

void drawTransporterBombBeam(Game& g, int attacker, int x, int y) {
  if (!combatDrawing(g)) return;
  gfx::Picture& pic = specialFxSfx(g, 15);
  takePalette(g, pic);
  shieldRemap(g);
  const int voice = zelPlaySound(g, 20);
  combatScreen& sc = specialFxScrOf(g);
  // The attacker is left out of the view's own drawing and drawn after the beam instead, so that
  // it covers the beam's end.
  sc.dontDrawShip = static_cast<std::int16_t>(attacker);
  const auto [ax, ay] = shipCenterDrawXY(g, attacker);
  for (int j = 0; j < 8; ++j) {
    viewFrame(g);
    drawBitmapLine(g, ax, ay, x, y, glassFrame(pic, j % 3));
    drawAtPlace(g, attacker);
    fxEndFrame(g, 1);
  }
  // Without this the attacker would stay missing from later drawings of the view.
  sc.dontDrawShip = -1;
  shieldRemap(g);
  fade(g, voice);
}

void drawBombs(Game& g, int attacker, int target, int weapon, int damage) {
  const bool drawn = combatDrawing(g);
  // Pixels per frame: at fast effects the bomb covers the same way in half the frames.
  const int step = fxStep(g) == 2 ? 12 : 6;
  if (drawn) showWhole(g, attacker);
  const auto [tx, ty] = shipCenterDrawXY(g, target);
  auto [sx, sy] = shipCenterDrawXY(g, attacker);
  if (combatShipHasSpecial(g, attacker, kTransporters)) {
    // With transporters the fall starts near the planet and not at the ship; the beam shown first
    // joins the ship to that point.
    std::tie(sx, sy) = transporterStart(g, sx, sy, tx, ty);
    drawTransporterBombBeam(g, attacker, sx, sy);
  }
  const bool bio = (combatWeaponU8(g, weapon, 18) & kBiological) != 0;
  if (drawn) {
    const int facing = getFacing(g, sx, sy, tx, ty);
    auto name = cmbtLBX(g, kCmbtMislLBX);
    if (!name) raiseRunError(name.error());
    // Sixteen pictures a kind, one per facing: 144 to 159 for ordinary bombs, 160 to 175 for
    // biological ones. Facing 3 gives 147 or 163.
    auto pic = cached(g, *name, (bio ? 160 : 144) + facing % 16);
    if (!pic) raiseRunError(pic.error());
    gfx::Picture& bomb = **pic;
    g.e->V.SetPageBack();
    fxMust(fullDrawCombatScreen(g));
    int bx = sx, by = sy;
    // Ends only when the bomb stands exactly on the target, so the step must land there and not
    // pass it. With start and target equal there is no flight.
    while (bx != tx || by != ty) {
      viewFrame(g);
      absoluteInterpolateLine(bx, by, sx, sy, tx, ty, step);
      fxMust(engine::Draw(*g.e, bx - 17, by - 17, bomb));
      fxMust(engine::TogglePages(*g.e));
      fxMust(engine::ReleaseTime(*g.e, 1));
    }
  }
  // Queued before the blast, so the number already shows during the explosion's frames. It is
  // queued without a screen too.
  if (bio)
    addDamageIndicatorForBiological(g, tx + 8, ty - 8, damage);
  else
    addDamageIndicatorForMissile(g, tx + 8, ty - 8, damage);
  const int voice = zelPlaySound(g, 24);
  if (drawn) {
    gfx::Picture& blast = specialFxSfx(g, 7);
    for (int f = 0; f < blast.Frames; ++f) {
      viewFrame(g);
      blast.CurrentFrame = f;
      fxMust(engine::Draw(*g.e, tx - 12, ty - 12, blast));
      drawDamageMessageQueue(g);
      fxMust(engine::TogglePages(*g.e));
      fxMust(engine::ReleaseTime(*g.e, 1));
    }
    fxClipOff(g);
  }
  // The blast may be shorter than the life of a number, so the rest of the queue is run off here.
  drawDamageMessageQueueUntilDone(g);
  fade(g, voice);
}

void drawGyroSpecialEffect(Game& g, int attacker, int target) {
  const bool drawn = combatDrawing(g);
  const int c = fxStep(g);
  tship t = tsp(g, target);
  // Stays null without a screen; the spin below uses it only after its check of drawn.
  gfx::Picture* line = nullptr;
  int ax = 0, ay = 0, tx = 0, ty = 0, voice = 0;
  if (drawn) {
    takePalette(g, specialFxSfx(g, 68));
    line = &specialFxSfx(g, 8);
    std::tie(ax, ay) = shipCenterDrawXY(g, attacker);
    std::tie(tx, ty) = shipCenterDrawXY(g, target);
    voice = zelPlaySound(g, 11);
    for (int f = 0; f < line->Frames; f += c) {
      viewFrame(g);
      drawBitmapLine(g, ax, ay, tx, ty, glassFrame(*line, f));
      // The ships go over the beam, hiding its ends.
      drawAtPlace(g, attacker);
      drawAtPlace(g, target);
      fxEndFrame(g, 1);
    }
    fade(g, voice);
  }
  // The second phase spins the target a facing per step, screen or not.
  voice = zelPlaySound(g, 11);
  const int steps = c == 2 ? 4 : 8;
  for (int step = 0; step < steps; ++step) {
    // Changes the battle record itself, not just the picture, so it must run before the check for
    // a screen. Facings run from 0 to 15: eight turns from 11 end at 3.
    t.set8(tsFacing, (t.u8(tsFacing) + 1) % 16);
    if (!drawn) continue;
    viewFrame(g);
    // Repeats the last three frames while the target turns: 5, 6, 7 for a picture of 8.
    drawBitmapLine(g, ax, ay, tx, ty, glassFrame(*line, line->Frames - 3 + step % 3));
    drawAtPlace(g, target);
    drawAtPlace(g, attacker);
    fxEndFrame(g, 2);
  }
  fade(g, voice);
}

void drawStasisBeam(Game& g, int attacker, int target) {
  if (!combatDrawing(g)) return;
  const int c = fxStep(g);
  showWhole(g, target);
  gfx::Picture& pic = specialFxSfx(g, 1);
  takePalette(g, pic);
  int voice = zelPlaySound(g, 10);
  combatScreen& sc = specialFxScrOf(g);
  sc.dontDrawShip = static_cast<std::int16_t>(attacker);
  const auto [ax, ay] = shipCenterDrawXY(g, attacker);
  const auto [tx, ty] = shipCenterDrawXY(g, target);
  for (int f = 0; f < pic.Frames; f += c) {
    viewFrame(g);
    drawBitmapLine(g, ax, ay, tx, ty, glassFrame(pic, f));
    drawAtPlace(g, attacker);
    fxEndFrame(g, 2);
  }
  // Reset before the second phase, so the attacker is back in the view while the ball grows.
  sc.dontDrawShip = -1;
  fade(g, voice);
  voice = zelPlaySound(g, 10);
  // Passes 0, 10 and so on to 90 to the ball's drawing; a step of 2 gives 0, 20, 40, 60 and 80.
  for (int d = 0; d < 10; d += c) {
    viewFrame(g);
    drawStasisBall(g, target, 10 * d, 0, 0);
    fxEndFrame(g, 1);
  }
  fade(g, voice);
}

void drawBHGShot(Game& g, int attacker, int target) {
  if (!combatDrawing(g)) return;
  gfx::Picture& pic = specialFxSfx(g, 47);
  takePalette(g, pic);
  const int voice = zelPlaySound(g, 10);
  const auto [ax, ay] = shipCenterDrawXY(g, attacker);
  const auto [tx, ty] = shipCenterDrawXY(g, target);
  // Twelve steps at normal speed, however many frames the picture has; the frames repeat when it
  // has fewer.
  for (int s = 0; s < 12; s += fxStep(g)) {
    fxBeginFrame(g);
    // A picture without frames has nothing to stretch.
    if (pic.Frames > 0) drawBitmapLine(g, ax, ay, tx, ty - pic.Height / 2, glassFrame(pic, s % pic.Frames));
    fxMust(drawMainCombatScreen(g));
    fxEndFrame(g, 1);
  }
  // Nothing above sets this, so a value left by the caller ends with the shot.
  specialFxScrOf(g).dontDrawShip = -1;
  fade(g, voice);
}

void drawStellarConverterShot(Game& g, int attacker, int target) {
  if (!combatDrawing(g)) return;
  showWhole(g, target);
  gfx::Picture& line = specialFxSfx(g, 40);
  gfx::Picture& impact = specialFxSfx(g, 41);
  if (line.Palette) {
    engine::setAnimationPalette(*g.e, line);
    // Shows the new palette at once, before the first frame is drawn.
    g.e->V.refreshPalette();
  }
  const int voice = zelPlaySound(g, 20);
  const auto [ax, ay] = shipCenterDrawXY(g, attacker);
  const auto [tx, ty] = shipCenterDrawXY(g, target);
  combatScreen& sc = specialFxScrOf(g);
  for (int s = 0; s < line.Frames; s += fxStep(g)) {
    viewFrame(g);
    drawBitmapLine(g, ax, ay, tx, ty, glassFrame(line, s));
    // The impact joins at step 9 with its own frame 0 and stays on its last frame if the line's
    // picture runs longer. With a step of 2 it first shows at step 10, on frame 1.
    if (s >= 9) {
      if (sc.converterRemap) engine::RestoreGlassRemapBlock(*g.e, *sc.converterRemap);
      impact.CurrentFrame = std::clamp(s - 9, 0, std::max(impact.Frames - 1, 0));
      fxMust(engine::Draw(*g.e, tx - 60, ty - 60, impact));
    }
    fxEndFrame(g, 2);
  }
  fade(g, voice);
}

void drawLightningField(Game& g, int rec, int, int x, int y) {
  if (!combatDrawing(g)) return;
  const tactical& tc = tacticalOf(g);
  showWhole(g, rec);
  combatScreen& sc = specialFxScrOf(g);
  // The caller may already have a ship left out of the view, so its value is kept and put back,
  // not reset to -1.
  const std::int16_t kept = sc.dontDrawShip;
  sc.dontDrawShip = static_cast<std::int16_t>(rec);
  const int voice = zelPlaySound(g, 4);
  gfx::Picture& pic = specialFxSfx(g, 0);
  for (int f = 0; f < 15; ++f) {
    viewFrame(g);
    drawAtPlace(g, rec);
    // The point comes in battle-field pixels, so the view's corner is taken off; 36 more moves
    // from the centre to the picture's corner.
    fxMust(engine::Draw(*g.e, x - 36 - tc.curX * 20, y - 36 - tc.curY * 20, pic));
    fxEndFrame(g, 1);
  }
  sc.dontDrawShip = kept;
  fade(g, voice);
}

void drawAntiMissileRockets(Game& g, int rec, int x, int y, int missile) {
  if (!combatDrawing(g)) return;
  const tactical& tc = tacticalOf(g);
  const int c = shipCenterOffsets(g, rec).first;
  const int sx = x + c - tc.curX * 20, sy = y + c - tc.curY * 20;
  const tmissile m = msl(g, missile);
  // The missile's position is stored in battle-field pixels, unlike a ship's cell, so only the
  // view's corner is taken off.
  const int tx = m.i16(tmX) - tc.curX * 20, ty = m.i16(tmY) - tc.curY * 20;
  const int step = fxStep(g) == 2 ? 30 : 20;
  engine::Video& v = g.e->V;
  int px = sx, py = sy;
  while (px != tx || py != ty) {
    viewFrame(g);
    // A record left out of the view would be missing during the rocket's flight, so it is drawn
    // here.
    if (rec == specialFxScrOf(g).dontDrawShip) drawAtPlace(g, rec);
    absoluteInterpolateLine(px, py, sx, sy, tx, ty, step);
    // A 3 x 3 square whose corners are then filled with another colour, leaving a plus in colour
    // 25.
    v.Fill(px - 1, py - 1, px + 1, py + 1, 25);
    for (const auto& [cx, cy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
      v.Fill(px + cx, py + cy, px + cx, py + cy, 16);
    fxMust(engine::TogglePages(*g.e));
    fxMust(engine::ReleaseTime(*g.e, 1));
  }
  fxClipOff(g);
}

void antiMissileHits(Game& g, int rec, int, int, int hitX, int hitY, int n) {
  const bool drawn = combatDrawing(g);
  const int voice = zelPlaySound(g, 28);
  if (n > 0) addDamageIndicatorForMissile(g, hitX + 8, hitY - 8, n);
  // Fetched even without a screen, because its frame count sets how many passes the damage numbers
  // get below.
  gfx::Picture& pic = specialFxSfx(g, 7);
  for (int f = 0; f < pic.Frames; ++f) {
    if (drawn) {
      viewFrame(g);
      if (rec == specialFxScrOf(g).dontDrawShip) drawAtPlace(g, rec);
      pic.CurrentFrame = f;
      fxMust(engine::Draw(*g.e, hitX - 12, hitY - 12, pic));
    }
    drawDamageMessageQueue(g);
    if (drawn) {
      fxMust(engine::TogglePages(*g.e));
      fxMust(engine::ReleaseTime(*g.e, 1));
    }
  }
  if (drawn) fxClipOff(g);
  fade(g, voice);
}

void drawPlasmaWebShot(Game& g, int shooter, int target) {
  if (!combatDrawing(g)) return;
  const tactical& tc = tacticalOf(g);
  showWhole(g, target);
  const auto [ax, ay] = shipCenterDrawXY(g, shooter);
  const auto [tx, ty] = shipCenterDrawXY(g, target);
  // Speed here follows automatic combat alone, not fxStep as in the other effects.
  const bool fast = tc.autoCombat == 1;
  gfx::Picture& flight = specialFxSfx(g, 14);
  int voice = zelPlaySound(g, 27);
  // Start and end are both moved by 20, so the path runs between picture corners while the
  // picture's middle follows the line between the ships.
  int px = ax - 20, py = ay - 20;
  const int ex = tx - 20, ey = ty - 20;
  while (px != ex || py != ey) {
    viewFrame(g);
    absoluteInterpolateLine(px, py, ax - 20, ay - 20, ex, ey, fast ? 24 : 6);
    fxMust(engine::Draw(*g.e, px, py, flight));
    fxEndFrame(g, 1);
  }
  fade(g, voice);
  const int size = tsp(g, target).u8(tsSize);
  // The hit's picture grows with the target: size 0 takes 36, sizes 1 and 2 take 37, 3 takes 38, 4
  // and 5 take 39. Larger ones reuse 14, the picture of the flight.
  const int n = size == 0 ? 36 : size <= 2 ? 37 : size == 3 ? 38 : size <= 5 ? 39 : 14;
  gfx::Picture& hit = specialFxSfx(g, n);
  voice = zelPlaySound(g, 68);
  combatScreen& sc = specialFxScrOf(g);
  for (int f = 0; f < hit.Frames; f += fast ? 2 : 1) {
    viewFrame(g);
    // Switched for the hit alone and back again in each frame, since the next frame's battle view
    // is drawn with the shield's block.
    if (sc.plasmaWebRemap) engine::RestoreGlassRemapBlock(*g.e, *sc.plasmaWebRemap);
    hit.CurrentFrame = f;
    // Adding 20 gives the target's centre back; half the picture's size then centres hits of any
    // size on it.
    fxMust(engine::Draw(*g.e, ex + 20 - hit.Width / 2, ey + 20 - hit.Height / 2, hit));
    shieldRemap(g);
    fxEndFrame(g, 1);
  }
  fade(g, voice);
}

}  // namespace starmantle::game
