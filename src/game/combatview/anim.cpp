// Move, turn, cloak and fighter animations, the darkening of cloaked ships
// and the playing out of the damage numbers.
#include "game/combatview/anim.h"

#include <algorithm>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_draw.h"
#include "game/combat/geometry.h"
#include "game/combat/tactical.h"
#include "game/combatview/draw.h"
#include "game/combatview/explode.h"
#include "game/combatview/fields.h"
#include "game/combatview/panels.h"
#include "game/combatview/shield_hits.h"
#include "game/combatview/special_fx.h"
#include "game/combatview/volley.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"
#include "game/design/services.h"
#include "game/galaxy/angle.h"
#include "game/netgame/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr int kEngineSound = 31, kCloakSound = 10, kWarpOutSound = 52;
constexpr int kWarpFlash = 42;  // effects picture
// The battle view takes the upper 350 lines of the screen; the panels lie below.
constexpr int kViewBottom = 350;

// Needs a combat screen: the pointer is followed unchecked, so functions that can run without one
// test for it first.
combatScreen& scrOf(Game& g) { return *tacticalOf(g).scr; }
void nextShipFrame(combatScreen& sc) {
  // The counter goes back to 0 after 31999, well before a 16-bit value would overflow. It only
  // drives picture frames, so the jump does no harm.
  sc.shipFrame = static_cast<std::int16_t>(sc.shipFrame >= 31999 ? 0 : sc.shipFrame + 1);
}

// Every salvo in flight aimed at the record, drawn at its place in the
// view.
void drawMissilesAt(Game& g, int rec, bool anywhere) {
  const tactical& tc = tacticalOf(g);
  for (int m = 0; m < kTmissiles; ++m) {
    const tmissile s = msl(g, m);
    // A weapon of 0 or less marks an empty slot. A target number may also mean another salvo, so
    // the flag is tested before it is taken for a record.
    if (s.i16(tmWeapon) <= 0 || s.i16(tmTarget) != rec || s.u8(tmTargetIsMissile) != 0) continue;
    // Salvo places are in pixels of the whole field, while curX and curY are the view's first
    // column and row at 20 pixels each: x 250 with curX 10 is drawn at 50.
    fxMust(drawMissile(g, m, s.i16(tmX) - tc.curX * 20, s.i16(tmY) - tc.curY * 20, anywhere));
  }
}

}  // namespace

// Opens a move that moveShipEnd must close: until then the record is left out of the main screen,
// the shields flag is 0 and fields are not drawn. Between the two, moveShipFrame draws the ship at
// each step.
void moveShipStart(Game& g, int rec) {
  tactical& tc = tacticalOf(g);
  if (!tc.scr || !g.e) return;
  combatScreen& sc = scrOf(g);
  engine::Engine& e = *g.e;
  sc.dontDrawShip = static_cast<std::int16_t>(rec);
  sc.savedShields = tc.shieldsFlag;
  tc.shieldsFlag = 0;
  if (tc.superFast == 0) startShipEngineSFX(g);
  // Fields are disabled on this path too, because moveShipEnd enables them whether or not anything
  // was drawn.
  if (!combatDrawing(g)) {
    e.f.DisableDrawAllFields();
    return;
  }
  e.V.SetPageOff();
  fxMust(fullDrawCombatScreen(g));
  fxMust(sc.statusDisplay != 0 ? drawSpecialStatusDisplay(g) : drawWeaponStatusDisplay(g, -1, -1));
  interlacedFill(g, 401, 362, 489, 374, 0, 199);
  interlacedFill(g, 401, 379, 488, 467, 0, 199);
  fxMust(drawInternalsDisplay(g, 401, 379));
  sc.lastShipStatus = kStatusInternals;
  sc.activeMissiles = 0;
  fxMust(drawMainCombatScreen(g));
  sc.activeMissiles = 1;
  fxMust(engine::drawVisibleFieldsOn(e, false));
  // The finished picture without the ship becomes the background of the move. moveShipFrame
  // redraws the main screen only when tractor beams are involved, so its other frames rely on this
  // copy.
  e.V.CopyOffToBack();
  e.f.DisableDrawAllFields();
}

// At most one engine loop runs: while engineSound holds a voice, another call does nothing. Voice
// 0 means no sound was started, and a later call may try again.
void startShipEngineSFX(Game& g) {
  if (!tacticalOf(g).scr) return;
  combatScreen& sc = scrOf(g);
  if (sc.engineSound != 0) return;
  const int voice = zelPlaySound(g, kEngineSound);
  sc.engineSound = voice;
  if (voice != 0) g.e->snd.LoopSound(voice, -1);
}

void endShipEngineSFX(Game& g) {
  if (!tacticalOf(g).scr) return;
  combatScreen& sc = scrOf(g);
  if (g.e && sc.engineSound != 0) g.e->snd.FadeoutSound(static_cast<int>(sc.engineSound), 10);
  // The voice is forgotten even without an engine to fade it, so the next move can start its own.
  sc.engineSound = 0;
}

// x and y are the ship's place in pixels of the field, not of the screen. Beams in tractors move
// with the ship, so with any of them the main screen is drawn anew before the ship goes on top.
void moveShipFrame(Game& g, int rec, int x, int y, const std::vector<int>& tractors) {
  if (!combatDrawing(g)) return;
  engine::Engine& e = *g.e;
  const tactical& tc = tacticalOf(g);
  fxClipToView(g);
  e.V.SetPageOff();
  if (!tractors.empty()) {
    for (const int i : tractors) drawMovingTractor(g, i, x, y);
    fxMust(drawMainCombatScreen(g));
  }
  // The clip is set again so that the ship is cut at the view's edge whatever the redraw above
  // left behind.
  fxClipToView(g);
  fxMust(drawShip(g, rec, x - tc.curX * 20, y - tc.curY * 20));
  drawMissilesAt(g, rec, false);
  engine::PaceNextToggle(e, 120);
  fxMust(engine::TogglePages(e));
  nextShipFrame(scrOf(g));
  fxClipOff(g);
}

void moveShipEnd(Game& g) {
  tactical& tc = tacticalOf(g);
  if (!tc.scr || !g.e) return;
  combatScreen& sc = scrOf(g);
  sc.dontDrawShip = -1;
  // Puts back the flag moveShipStart saved; without that call before it, an old value would come
  // back.
  tc.shieldsFlag = sc.savedShields;
  g.e->f.EnableDrawAllFields();
  if (tc.superFast == 0) endShipEngineSFX(g);
}

// Unlike a move, a turn redraws the main screen for each frame, together with the tractor beams of
// all records in battle. The ship is then drawn over it at the given place.
void rotateShipFrame(Game& g, int rec, int x, int y) {
  if (!combatDrawing(g)) return;
  engine::Engine& e = *g.e;
  const tactical& tc = tacticalOf(g);
  e.V.SetPageOff();
  for (int i = 0; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    // 255 means that the record's tractor beam holds nothing.
    if (t.u8(tsState) == 0 && t.u8(tsTractorTarget) != 255) drawContinuingTractor(g, i);
  }
  fxMust(drawMainCombatScreen(g));
  fxClipToView(g);
  fxMust(drawShip(g, rec, x - tc.curX * 20, y - tc.curY * 20));
  fxClipOff(g);
  drawMissilesAt(g, rec, true);
  fxMust(engine::TogglePages(e));
  fxMust(engine::ReleaseTime(e, 1));
}

// Fills a table of 256 colours by 16 levels, indexed colour * 16 + level. Colours that fall below
// the start of their ramp become 0: colour 50 lies in the ramp from 48, so level 2 gives 48 and
// level 3 gives 0.
void createShipDarkenMap(Game& g) {
  if (!tacticalOf(g).scr) return;
  std::array<std::uint8_t, 4096>& map = scrOf(g).darkenMap;
  for (int c = 0; c < 256; ++c) {
    for (int e = 0; e < 16; ++e) {
      int v = 0;
      // The first 32 colours are one ramp and drop two steps a level, so colour 20 is 0 from level
      // 10 on.
      if (c < 32) {
        v = std::max(c - 2 * e, 0);
      } else if (c < 64 || (c >= 96 && c < 128)) {
        v = c - e < (c & ~15) ? 0 : c - e;
      } else if (c < 80) {
        v = c - e / 2 < (c & ~7) ? 0 : c - e / 2;
      }
      map[u(c * 16 + e)] = static_cast<std::uint8_t>(v);
    }
  }
}

// The darkness at step s of each kind: 1 and 4 rise, 2 and 5 fall, 3 holds at 6. They fit the
// lengths in cloakFrames: kind 2 starts at 6 and is down to 1 at its last step, 23; kind 5 goes
// from 12 to 1 over 36 steps.
int plasmaDarkenLevel(int s, int kind) {
  switch (kind) {
    case 1:
      return std::min(s / 4, 6);
    case 2:
      return s / 4 < 7 ? 6 - s / 4 : 0;
    case 3:
      return 6;
    case 4:
      return std::min(s / 3, 20);
    case 5:
      return s / 3 < 13 ? 12 - s / 3 : 0;
    default:
      return 0;
  }
}

// Darkens the bitmap in place through a moving plasma pattern: the pattern's pixel and the level
// for the step together choose the column of darkenMap. createShipDarkenMap must have filled that
// map before.
void plasmaDarken(Game& g, gfx::Picture& bitmap, int step, int kind) {
  const tactical& tc = tacticalOf(g);
  if (!tc.scr || !scrOf(g).darkenPlasma) {
    logOnce(g, "Plasma_Darken_ before the darken picture is loaded");
    return;
  }
  const int level = plasmaDarkenLevel(step, kind);
  // Level 0 returns before the map is used, so the picture keeps its own colours. Only a bitmap of
  // a single frame is changed.
  if (level == 0 || bitmap.Kind() != gfx::Kind::Bitmap || bitmap.Frames != 1) return;
  combatScreen& sc = scrOf(g);
  gfx::Picture& plasma = *sc.darkenPlasma;
  // The pattern repeats after 16 steps; the clamp keeps the frame valid if the picture has fewer.
  plasma.CurrentFrame = std::clamp(step % 16, 0, std::max(plasma.Frames - 1, 0));
  gfx::Picture pattern;
  pattern.DrawPictureToBitmap(plasma);
  const auto m = pattern.Pixels();
  auto px = bitmap.MutablePixels();
  // Only the area both pictures cover is darkened; a bitmap larger than the pattern keeps its
  // colours outside it.
  const int w = std::min(bitmap.Width, pattern.Width), h = std::min(bitmap.Height, pattern.Height);
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      const std::size_t at = u(row * bitmap.Width + col), mat = u(row * pattern.Width + col);
      if (at >= px.size() || mat >= m.size()) continue;
      const int mv = m[mat];
      // Up to 4 the level scales the pattern, above it the level darkens all pixels alike. With a
      // pattern value of 10, level 2 gives 5, level 4 gives 10 and level 6 gives 12, so the two
      // rules meet at 4. The map has no column past 15, hence the cap below.
      const int e = level > 4 ? level + mv - 4 : level * mv / 4;
      px[at] = sc.darkenMap[u(px[at] * 16 + std::min(e, 15))];
    }
  }
}

// Kind 3 has no frames, since its darkness does not change over time; drawCloak returns at once
// for it.
int cloakFrames(int kind) {
  switch (kind) {
    case 1:
    case 2:
      return 24;
    case 4:
      return 60;
    case 5:
      return 36;
    default:
      return 0;
  }
}

void drawCloak(Game& g, int rec, int kind) {
  if (!combatDrawing(g) || !shipOnScreen(g, rec)) return;
  const int frames = cloakFrames(kind);
  if (frames == 0) return;
  combatScreen& sc = scrOf(g);
  const tactical& tc = tacticalOf(g);
  // The main screen leaves the record out while its darkened bitmap is drawn in its place. The
  // reset after the loop matters: otherwise the ship would stay missing from later frames.
  sc.dontDrawShip = static_cast<std::int16_t>(rec);
  zelPlaySound(g, kCloakSound);
  const tship t = tsp(g, rec);
  const auto [ox, oy] = getDrawShipOffsets(g, rec);
  // fxStep sets how many steps a frame covers, so a larger step shortens the animation while s
  // still runs through the same range.
  for (int s = 0; s < frames; s += fxStep(g)) {
    fxBeginFrame(g);
    fxMust(drawMainCombatScreen(g));
    fxMust(drawShipToBitmap(g, rec, kind, s));
    fxClipToView(g);
    fxMust(engine::Draw(*g.e, ox + (t.u8(tsGridX) - tc.curX) * 20,
                        oy + (t.u8(tsGridY) - tc.curY) * 20, sc.drawShipBitmap));
    fxEndFrame(g);
  }
  sc.dontDrawShip = -1;
}

// Plays the warp-out: a flash opens on the record's own side, left for the attacker and right for
// the defender, and the ship slides into it. The ship is drawn from a bitmap made once before the
// loop.
void retreatJump(Game& g, int rec) {
  if (!combatDrawing(g)) return;
  combatScreen& sc = scrOf(g);
  const tactical& tc = tacticalOf(g);
  const tship t = tsp(g, rec);
  const bool left = t.u8(tsOwner) == tc.att;
  if (const int voice = zelPlaySound(g, kWarpOutSound); voice != 0)
    pitchBendSound(g, voice, 5000 - 2500 * t.u8(tsSize));
  auto flashPic = sfxPic(g, kWarpFlash);
  if (!flashPic) raiseRunError(flashPic.error());
  gfx::Picture& flash = **flashPic;
  auto shipPic = combatShipPicture(g, rec);
  if (!shipPic) raiseRunError(shipPic.error());
  // A record without a picture counts as 0 wide, which puts the flash close to its centre.
  const int w = *shipPic ? (*shipPic)->Width : 0;
  fxMust(drawShipToBitmap(g, rec, 0, 0));
  sc.dontDrawShip = static_cast<std::int16_t>(rec);

  const auto [cx, cy] = shipCenterDrawXY(g, rec);
  const int W = flash.Width, H = flash.Height;
  // With cx 300, a ship 60 wide and a flash 100 wide, the flash starts at 300 - 58 - 100 = 142 on
  // the left or at 300 + 30 + 31 = 361 on the right. The lines that follow keep it inside the
  // view.
  int fx = std::max(left ? cx - (w / 2 + 28) - W : cx + w / 2 + 31, 4);
  if (fx + W > 640) fx = 630 - W;
  int fy = std::max(cy - H / 2, 4);
  if (fy + H > kViewBottom) fy = kViewBottom - 4 - H;
  const auto [ox, oy] = getDrawShipOffsets(g, rec);
  const int sx = (t.u8(tsGridX) - tc.curX) * 20 + ox, sy = (t.u8(tsGridY) - tc.curY) * 20 + oy;
  // The ship shows only between the flash and where it stood.
  const int clipX1 = left ? fx + W : 0, clipX2 = left ? 639 : fx - 1;
  // Network games and the fast setting show every third frame. The distance below is multiplied by
  // the same step, so the ship still covers about the same ground.
  const int step = tc.speedx2 == 1 || tc.netFlag != 0 ? 3 : 1;
  int distance = 0;
  for (int f = 0; f < flash.Frames; f += step) {
    fxBeginFrame(g);
    fxMust(drawMainCombatScreen(g));
    fxClipToView(g);
    flash.CurrentFrame = f;
    fxMust(engine::Draw(*g.e, fx, fy, flash));
    // The window hides the part of the ship that has reached the flash, so it seems to vanish into
    // it. It is set after the flash is drawn, which needs the whole view.
    g.e->V.SetWindow(std::max(clipX1, 0), 0, std::min(clipX2, 639), kViewBottom);
    if (clipX1 <= clipX2)
      fxMust(engine::Draw(*g.e, sx + (left ? -distance : distance), sy, sc.drawShipBitmap));
    fxEndFrame(g);
    distance += (f < 5 ? (left ? 9 : 10) : 8) * step;
  }
  sc.dontDrawShip = -1;
}

// How many fighters are drawn for a salvo: 3 still show as 1, 10 as 2, and 36 or more as 9.
int fighterGroupSize(int count) { return std::clamp(count / 4, 1, 9); }

void drawFighter(Game& g, int slot, int x, int y, bool anywhere) {
  if (!g.e || !tacticalOf(g).scr) return;
  engine::Engine& e = *g.e;
  const tactical& tc = tacticalOf(g);
  combatScreen& sc = scrOf(g);
  const tmissile m = msl(g, slot);
  const int c = fighterGroupSize(m.i16(tmCount));
  const missileOffsets at = missileCoords(g, slot, c, true);
  const int kind = missileKind(m.i16(tmWeapon));
  const int owner = m.u8(tmOwner), facing = m.u8(tmFacing) % 16;
  e.V.SetWindow(0, 0, 639, anywhere ? 479 : 350);
  e.V.ClipOn();
  for (int i = 0; i < c; ++i) {
    int jx = 0, jy = 0;
    if (!anywhere && sc.shipFrame % 3 == 0) {
      // The jiggle comes from a sequence of its own, seeded from the clock;
      // the game's random state is put back.
      random::Source& r = g.state->Random;
      const std::uint32_t saved = r.Get();
      const auto tens = e.Sys->Elapsed().count() / 10'000'000;
      // Adding i and slot gives each fighter its own seed, so the group does not jiggle as one
      // block.
      r.Set(static_cast<std::uint32_t>(tens + i + slot));
      jx = static_cast<int>(r.Random(3)) - 2;
      jy = static_cast<int>(r.Random(3)) - 2;
      r.Set(saved);
    }
    // Each kind has 16 pictures, one for each facing: kind 2 with facing 5 is entry 37. An owner
    // or entry outside the table yields no picture, and the fighter is logged and skipped.
    const int entry = kind * 16 + facing;
    gfx::Picture* pic = owner < kFighterSides && entry < kFighterPics
                            ? sc.fighter[u(owner)][u(entry)].get()
                            : nullptr;
    if (pic == nullptr) {
      logOnce(g, "Draw_Fighter_: no fighter picture for this owner");
      continue;
    }
    // Only salvos aimed at the current record are animated; adding the slot puts neighbouring
    // salvos out of step.
    const int frame = m.i16(tmTarget) == tc.cur ? (slot + sc.shipFrame) % 3 : 0;
    pic->CurrentFrame = std::clamp(frame, 0, std::max(pic->Frames - 1, 0));
    auto r = engine::Draw(e, x + jx + at.x[u(i)] - 12, y + jy + at.y[u(i)] - 12, *pic);
    if (!r) {
      // The clip is switched off before the error is raised, so it is not left on for later
      // drawing.
      fxClipOff(g);
      fxMust(r);
    }
  }
  fxClipOff(g);
}

// Draws one frame of the beams from all points to the target and tells whether another frame
// follows. The caller counts frame up from 0 until false comes back; the frame equal to maxFrames
// is still drawn. The game's random state is put back at the end, so drawing beams does not alter
// later rolls.
bool drawFighterBeam(Game& g, const std::vector<std::pair<int, int>>& points, int tx, int ty,
                     int weapon, int frame) {
  random::Source& r = g.state->Random;
  const std::uint32_t saved = r.Get();
  const bool screen = g.e && tacticalOf(g).scr;
  if (screen) fxClipToView(g);
  const beamState& bs = beamOf(g);
  bool more = true;
  for (const auto& [px, py] : points) {
    if (bs.maxFrames < frame) {
      more = false;
      break;
    }
    // Turns an angle into one of 16 facings, 22 degrees each, and adds half a turn: 90 gives 4 + 8
    // = 12. The target's facing is the same sum with the two ends swapped.
    const int attackerFacing = (getAngle(g, px - tx, ty - py) / 22 + 8) % 16;
    const int targetFacing = (getAngle(g, tx - px, py - ty) / 22 + 8) % 16;
    fireWeapon(g, px, py, tx, ty, attackerFacing, targetFacing, weapon, frame, 0, 0, 0, 0, true, 0,
               0, -1, 0);
  }
  if (more) more = frame < bs.maxFrames;
  if (screen) g.e->V.ClipOff();
  r.Set(saved);
  return more;
}

// Plays a fighter attack: the view moves to the target, the beams run frame by frame, then the
// damage numbers play out. tx and ty come in as field pixels and count only for a ship; for a
// salvo they are replaced by its own place.
void fighterCombatSFX(Game& g, int slot, int tx, int ty, int damage, int absorbed) {
  tactical& tc = tacticalOf(g);
  const bool drawn = combatDrawing(g);
  tmissile m = msl(g, slot);
  const int target = m.i16(tmTarget);
  const bool atShip = m.u8(tmTargetIsMissile) == 0;
  if (atShip) {
    const tship t = tsp(g, target);
    if (drawn && !shipCompletelyOnScreen(g, target))
      fxMust(snapCenterCombatScreen(g, t.u8(tsGridX), t.u8(tsGridY)));
    // The view may just have moved, so curX and curY must be read after the snap, not before.
    tx -= tc.curX * 20;
    ty -= tc.curY * 20;
  } else {
    const tmissile s = msl(g, target);
    const int col = s.i16(tmX) / 20, row = s.i16(tmY) / 20;
    if (drawn && (col < tc.curX || col >= tc.curX + kViewColumns || row < tc.curY ||
                  row >= tc.curY + kViewRows))
      fxMust(snapCenterCombatScreen(g, col, row));
    tx = s.i16(tmX) - tc.curX * 20;
    ty = s.i16(tmY) - tc.curY * 20;
  }
  const int c = fighterGroupSize(m.i16(tmCount));
  const missileOffsets at = missileCoords(g, slot, c, true);
  const int beam = fighterTypeWord(g, m.u8(tmOwner) + 9);
  bool more = true;
  for (int i = 0; more; ++i) {
    const int vx = m.i16(tmX) - tc.curX * 20, vy = m.i16(tmY) - tc.curY * 20;
    if (drawn) {
      fxBeginFrame(g);
      const std::int16_t weapon = m.i16(tmWeapon);
      // With weapon 0 the slot counts as empty, so the main screen leaves this salvo out and
      // drawFighter can draw it on top. The weapon is put back before fxMust looks at the result,
      // so an error cannot leave the salvo emptied.
      m.set16(tmWeapon, 0);
      auto r = drawMainCombatScreen(g);
      m.set16(tmWeapon, weapon);
      fxMust(r);
      if (atShip) drawLeftOutTarget(g, target, tx, ty);
      fxClipOff(g);
    }
    std::vector<std::pair<int, int>> points;
    for (int k = 0; k < c; ++k) points.emplace_back(vx + at.x[u(k)] - 2, vy + at.y[u(k)] - 2);
    if (drawn) drawFighter(g, slot, vx, vy, true);
    more = drawFighterBeam(g, points, tx, ty, beam, i);
    if (drawn) fxEndFrame(g);
  }
  if (!atShip) {
    // A number is added only for real damage and while the queue has room.
    if (beamOf(g).nMsgs < kDamageMsgs && damage > 0)
      addDamageIndicatorForMissile(g, tx + 8, ty - 8, damage);
    drawDamageMessageQueueUntilDone(g);
    return;
  }
  const int centre = shipCenterOffsets(g, target).first;
  // tx and ty are the ship's centre; taking off the centre offset gives the corner of its picture.
  addDamageIndicatorForShip(g, tx - centre, ty - centre, target, true, damage, absorbed);
  drawDamageNumbersAtTarget(g, target, tx, ty);
}

// Draws the target only if the main screen is leaving it out at the moment, as during its own
// move; otherwise it is there already. It follows the screen pointer, so it may be called only
// when a screen exists.
void drawLeftOutTarget(Game& g, int target, int tx, int ty) {
  if (target != scrOf(g).dontDrawShip) return;
  const int c = shipCenterOffsets(g, target).first;
  fxClipToView(g);
  fxMust(drawShip(g, target, tx - c, ty - c));
}

void drawDamageNumbersAtTarget(Game& g, int target, int tx, int ty) {
  const bool drawn = combatDrawing(g);
  // The queue is worked off even when nothing is drawn, so no message stays for the next attack.
  // With an empty queue no frame is shown at all.
  while (beamOf(g).nMsgs != 0) {
    if (drawn) {
      fxBeginFrame(g);
      fxMust(drawMainCombatScreen(g));
      drawLeftOutTarget(g, target, tx, ty);
    }
    drawDamageMessageQueue(g);
    if (drawn) fxEndFrame(g);
  }
}

// Unlike drawDamageNumbersAtTarget this makes at least one pass, so one frame is shown even when
// no message was added.
void drawDamageMessageQueueUntilDone(Game& g) {
  const bool drawn = combatDrawing(g);
  do {
    if (drawn) {
      fxBeginFrame(g);
      fxMust(drawMainCombatScreen(g));
      fxClipToView(g);
    }
    drawDamageMessageQueue(g);
    if (drawn) {
      fxMust(engine::ReleaseTime(*g.e, 1));
      fxClipOff(g);
      fxMust(engine::TogglePages(*g.e));
    }
  } while (beamOf(g).nMsgs != 0);
}

}  // namespace starmantle::game
