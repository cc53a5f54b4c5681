// Explosions, monster deaths and spherical blasts, and the lasting device
// effects drawn on a record (energy absorber, black hole, stasis ball,
// plasma web). Without a screen the record still leaves the battle and the
// random draws are made; only the drawing and the waits are left out.
#include "game/combatview/explode.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "engine/engine.h"
#include "engine/glass.h"
#include "game/combat/geometry.h"
#include "game/combat/move.h"
#include "game/combat/tactical.h"
#include "game/combatview/draw.h"
#include "game/combatview/fields.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/netgame/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kBlastRadii = 0xAB756;  // + 50 x kind + 2 x frame
constexpr int kBlastFrames = 25;
constexpr int kExplodeViewBottom = 350;
constexpr int kMonsterStrips = 224;  // the E string naming the death strips' archive
constexpr int kBlankSize = 5;        // hull sizes above this have no lasting effect pictures

combatScreen& explodeScrOf(Game& g) { return *tacticalOf(g).scr; }

// World pixels to view pixels. The view's corner is kept in cells of 20 pixels, so x 250 under
// curX 10 becomes 50; places outside the view are left to the clip window.
int viewX(Game& g, int x) { return x - tacticalOf(g).curX * 20; }
int viewY(Game& g, int y) { return y - tacticalOf(g).curY * 20; }

// The picture of an effect; a failure ends the run.
gfx::Picture& sfx(Game& g, int n) {
  auto p = sfxPic(g, n);
  if (!p) raiseRunError(p.error());
  return **p;
}

void setFrame(gfx::Picture& p, int frame) {
  // A frame past the strip shows the last one, which the closing pass of sphericalSFXFrames relies
  // on. The inner max keeps the bounds in order for a strip with no frames, where the result is 0.
  p.CurrentFrame = std::clamp(frame, 0, std::max(p.Frames - 1, 0));
}

// The record's view position (its grid corner less the view's).
std::pair<int, int> recordView(Game& g, int rec) {
  const tship t = tsp(g, rec);
  return {viewX(g, t.u8(tsGridX) * 20), viewY(g, t.u8(tsGridY) * 20)};
}

int centre(Game& g, int rec) { return shipCenterOffsets(g, rec).first; }

void useRemap(Game& g, const std::optional<engine::GlassBlock>& block) {
  if (block) engine::RestoreGlassRemapBlock(*g.e, *block);
}

// A one-frame bitmap drawn through the translucency tables, placed by the
// box of its non-zero pixels around (x, y).
void drawGlassAround(Game& g, gfx::Picture& bitmap, int x, int y) {
  bitmap.SetGlassed();
  const gfx::Picture::Box box = bitmap.ActualSize();
  if (box.Width <= 0 || box.Height <= 0) return;
  fxMust(engine::Draw(*g.e, x - box.Width / 2, y - box.Height / 2, bitmap));
}

}  // namespace

Result<picturePtr> sfxPic(Game& g, int n) {
  auto name = cmbtLBX(g, kCmbtSfxLBX);
  if (!name) return fail(name.error());
  return cached(g, *name, n);
}

int fxStep(Game& g) {
  const tactical& tc = tacticalOf(g);
  return tc.speedx2 == 1 || tc.netFlag != 0 ? 2 : 1;
}

bool combatDrawing(Game& g) {
  const tactical& tc = tacticalOf(g);
  return g.e && tc.scr && tc.onScreen == 1 && tc.superFast == 0;
}

void fxMust(const Result<void>& r) {
  if (!r) raiseRunError(r.error());
}

void fxClipToView(Game& g) {
  g.e->V.SetWindow(0, 0, 639, kExplodeViewBottom);
  g.e->V.ClipOn();
}

void fxClipOff(Game& g) {
  g.e->V.ClipOff();
  g.e->V.ResetWindow();
}

void fxBeginFrame(Game& g) {
  // The mark precedes the drawing so that the wait in fxEndFrame counts the drawing time too, and
  // a slow frame is not followed by a full wait.
  engine::MarkTime(*g.e);
  g.e->V.SetPageOff();
  fxClipToView(g);
}

void fxEndFrame(Game& g, int ticks) {
  fxClipOff(g);
  fxMust(engine::TogglePages(*g.e));
  fxMust(engine::ReleaseTime(*g.e, ticks));
}

void destroyShipFX(Game& g, int rec, int x, int y, int kind) {
  tship t = tsp(g, rec);
  // A ship partly outside the view is first brought to its middle. snapCenterCombatScreen takes
  // cells, so pixel 200 becomes cell 10; the 7 ticks let the new view be seen before the effect
  // starts.
  if (combatDrawing(g) && !shipCompletelyOnScreen(g, rec)) {
    engine::MarkTime(*g.e);
    fxMust(snapCenterCombatScreen(g, x / 20, y / 20));
    fxMust(engine::ReleaseTime(*g.e, 7));
  }
  if (t.u8(tsBuilder) > 9) {
    monsterDeathFX(g, rec, x, y);
  } else if (kind == 1) {
    shipExplosionFX(g, rec, x, y);
  } else {
    // The state changes only after the blast, because its frames still show the centre ship and
    // skip a record already in state 5.
    doSphericalSFX(g, rec, x, y, kind, damageFromShipExploding(g, rec));
    t.set8(tsState, 5);
    return;
  }
  assignCombatGrids(g, tacticalOf(g).cur);
  if (combatDrawing(g)) fxMust(refreshCombatScreenFull(g));
}

void shipExplosionFX(Game& g, int rec, int x, int y) {
  tship t = tsp(g, rec);
  const int size = t.u8(tsSize);
  const bool drawn = combatDrawing(g);
  std::int16_t kept = -1;
  if (drawn) {
    // The record is named in dontDrawShip for the whole strip because the loop draws the ship
    // itself until the half-way frame; the value found here is put back at the end.
    kept = explodeScrOf(g).dontDrawShip;
    explodeScrOf(g).dontDrawShip = static_cast<std::int16_t>(rec);
  }
  t.set16(tsWebDamage, 0);
  if (drawn) {
    g.e->V.SetPageBack();
    fxMust(fullDrawCombatScreen(g));
    g.e->V.CopyBackToOff();
  }
  // The sound makes a random draw, so it comes before the return for a battle without a screen;
  // otherwise the random sequence would depend on what is shown.
  playShipExplosionSFX(g, size);
  if (!drawn) {
    // Half-way through the strip the record leaves the battle; without a
    // screen nothing else of the strip shows.
    t.set8(tsState, 5);
    return;
  }
  struct place {
    int picture, dx, dy;
  };
  const place p = size == 0   ? place{3, -12, -9}
                  : size <= 2 ? place{4, -23, -20}
                  : size <= 5 ? place{5, -47, -44}
                              : place{0, 0, 0};
  gfx::Picture& strip = sfx(g, p.picture);
  const int frames = strip.Frames;
  for (int s = 0; s < frames; s += fxStep(g)) {
    if (s >= frames / 2) t.set8(tsState, 5);
    fxBeginFrame(g);
    fxMust(drawMainCombatScreen(g));
    fxClipToView(g);
    if (t.u8(tsState) == 0) fxMust(drawShip(g, rec, viewX(g, x), viewY(g, y)));
    setFrame(strip, s);
    fxMust(engine::Draw(*g.e, viewX(g, x + p.dx), viewY(g, y + p.dy), strip));
    fxEndFrame(g);
  }
  // A strip without frames still ends the record.
  t.set8(tsState, 5);
  explodeScrOf(g).dontDrawShip = kept;
}

void playShipExplosionSFX(Game& g, int size) {
  const int c = static_cast<int>(g.state->Random.Random(3)) - 1 + size;
  if (c == 0) {
    zelPlaySound(g, 29);
  } else if (c == 5) {
    zelPlaySound(g, 30);
    zelPlaySound(g, 43);
  } else {
    zelPlaySound(g, 24);
  }
}

int monsterStrip(int builder, int size) {
  static constexpr int kStrips[5] = {71, 73, 69, 75, 77};
  if (builder < 10 || builder > 14) return -1;
  return kStrips[builder - 10] + (size == 2 ? 1 : 0);
}

void monsterDeathFX(Game& g, int rec, int x, int y) {
  tship t = tsp(g, rec);
  t.set16(tsWebDamage, 0);
  // Set before the drawing test and before the first frame: the record leaves the battle with or
  // without a screen, and what the loop shows of it comes from the strip.
  t.set8(tsState, 5);
  if (!combatDrawing(g)) return;
  engine::Engine& e = *g.e;
  e.V.SetPageBack();
  fxMust(fullDrawCombatScreen(g));
  const int n = monsterStrip(t.u8(tsBuilder), t.u8(tsSize));
  picturePtr strip;
  if (n < 0) {
    logOnce(g, fmt::format("Monster_Death_FX_: builder {} has no death strip; it only vanishes",
                           t.u8(tsBuilder)));
  } else {
    std::string name = eStr(g, kMonsterStrips);
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    auto pic = cached(g, name, n);
    if (!pic) raiseRunError(pic.error());
    strip = *pic;
  }
  combatScreen& sc = explodeScrOf(g);
  const auto [ox, oy] = getDrawShipOffsets(g, rec);
  for (int s = 0; s < 16; s += fxStep(g)) {
    fxBeginFrame(g);
    fxMust(drawMainCombatScreen(g));
    if (strip) {
      fxMust(shipFrameBitmaps(g, *strip, t.u8(tsFacing), 16, s, false));
      if (t.u8(tsOwner) == tacticalOf(g).def) {
        std::array<std::uint8_t, 32> shift{};
        for (int i = 0; i < 32; ++i) shift[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(96 + i);
        sc.drawShipBitmap.ReplaceColorRange(shift, 32, 32);
      }
      fxClipToView(g);
      fxMust(engine::Draw(e, ox + viewX(g, x), oy + viewY(g, y), sc.drawShipBitmap));
    }
    fxEndFrame(g);
  }
  e.V.SetPageOff();
  fxMust(drawMainCombatScreen(g));
  fxMust(engine::TogglePages(e));
}

int blastRadius(Game& g, int kind, int frame) {
  if (kind < 0 || kind > 4) return 0;
  // The blast loop runs one pass beyond the picture's frames, so a 25-frame picture asks for frame
  // 25. Unclamped, that would read the first radius of the next kind.
  if (frame >= kBlastFrames) {
    logOnce(g, "Spherical_SFX_Frames_: a blast frame past the radius table takes its last radius");
    frame = kBlastFrames - 1;
  }
  return g.exe->i16(kBlastRadii + 50u * static_cast<unsigned>(kind) +
                    2u * static_cast<unsigned>(frame));
}

namespace {

// Whether a record the blast reaches shakes at a frame.
bool blastShakes(Game& g, const sphereHit& h, int kind, int frame, int r) {
  // For kinds 0 to 2 the shaking travels outwards ring by ring: ring 1 at frames 0 to 4, ring 2 at
  // 1 to 6, ring 3 at 5 to 12, ring 4 from 9 on. Kind 2 also goes through the distance test below,
  // kinds 3 and 4 only through that.
  if (kind <= 2) {
    switch (h.ring) {
      case 1:
        if (frame < 5) return true;
        break;
      case 2:
        if (frame >= 1 && frame <= 6) return true;
        break;
      case 3:
        if (frame >= 5 && frame <= 12) return true;
        break;
      case 4:
        if (frame > 8) return true;
        break;
      default:
        break;
    }
  }
  if (kind < 2) return false;
  const std::int32_t r2 = r * r;
  // Squared pixels are compared, so no root is needed. A hull of size 2 adds 50 to the reach: at r
  // 60 it shakes up to 3650. From r 85 on the record must also lie at least 625 inside, so at r
  // 100 the limit is 9375.
  return h.d2 <= r2 + 25 * tsp(g, h.j).u8(tsSize) && (r < 85 || h.d2 <= r2 - 625);
}

}  // namespace

void sphericalSFXFrames(Game& g, int rec, int x, int y, int kind, const gfx::Picture& pic,
                        const std::vector<sphereHit>& hits) {
  const bool drawn = combatDrawing(g);
  const int bx = viewX(g, x), by = viewY(g, y);
  const int c = centre(g, rec);
  gfx::Picture blast = pic;
  auto drawCentre = [&](int f) {
    if (tsp(g, rec).u8(tsState) == 5) return;
    if (kind <= 2) {
      if (drawn) fxMust(drawShip(g, rec, bx, by));
    } else if (kind == 3) {
      drawShipCollapsing(g, rec, bx, by, 100 - 10 * f, f);
    } else {
      // Kind 4 starts above 100 so that the cap in drawShipCollapsing holds the ship near full
      // size at first: frame 4 gives 100, frame 5 gives 92, and frame 17 gives -4, which ends the
      // record.
      drawShipCollapsing(g, rec, bx, by, 132 - 8 * f, f);
    }
  };
  if (drawn) {
    explodeScrOf(g).dontDrawShip = static_cast<std::int16_t>(rec);
    g.e->V.SetPageBack();
    fxMust(drawMainCombatScreen(g));
    g.e->V.CopyBackToOff();
  }
  // The bound is inclusive: a 10-frame picture gives frames 0 to 10, and kind 3 needs that frame
  // 10 to come down to 0 percent.
  for (int f = 0; f <= pic.Frames; f += fxStep(g)) {
    if (drawn) fxBeginFrame(g);
    // A collapsing ship lies under the blast and the shaken records, the ship of kinds 0 to 2 on
    // top of them. This also runs without a screen, as the collapse is what takes the record out.
    if (kind > 2) drawCentre(f);
    const int r = blastRadius(g, kind, f);
    // The random draws are made record by record, x before y, so the order of hits is part of the
    // random sequence.
    for (const sphereHit& h : hits) {
      int sx = 0, sy = 0;
      if (blastShakes(g, h, kind, f, r)) {
        // The shake's offsets are drawn whether a screen shows them or not.
        sx = static_cast<int>(g.state->Random.Random(5)) - 3;
        sy = static_cast<int>(g.state->Random.Random(5)) - 3;
      }
      if (drawn) {
        const auto [vx, vy] = recordView(g, h.j);
        fxMust(drawShip(g, h.j, vx + sx, vy + sy));
      }
    }
    if (drawn) {
      combatScreen& sc = explodeScrOf(g);
      // Kinds 0 and 1 and kinds 3 and 4 bring their own translucency tables for this one picture;
      // the shield tables are put back at once for the drawing that follows.
      if (kind <= 1) useRemap(g, sc.pulsarRemap);
      if (kind >= 3) useRemap(g, sc.warpCoreRemap);
      setFrame(blast, f);
      fxMust(engine::Draw(*g.e, bx + c - blast.Width / 2, by + c - blast.Height / 2, blast));
      if (kind != 2) useRemap(g, sc.shieldRemap);
    }
    if (kind <= 2) drawCentre(f);
    if (drawn) fxEndFrame(g);
  }
  if (drawn) explodeScrOf(g).dontDrawShip = -1;
}

void drawShipCollapsing(Game& g, int rec, int x, int y, int percent, int frame) {
  percent = std::min(percent, 99);
  tship t = tsp(g, rec);
  // Tested before the screen, so the record also ends where nothing is drawn.
  if (percent <= 1) {
    t.set8(tsState, 5);
    return;
  }
  if (!combatDrawing(g)) return;
  combatScreen& sc = explodeScrOf(g);
  sc.combatBitmap = gfx::NewBlankBitmap(kWorkBitmap, kWorkBitmap);
  sc.drawShipBitmap = gfx::NewBlankBitmap(kWorkBitmap, kWorkBitmap);
  // The facing is raised without a wrap: 16 shows facing 0 upside down,
  // and past it nothing is composed.
  const int facing = t.u8(tsFacing);
  const int raised = facing + frame;
  if (raised <= 15) {
    // The facing is lent to the record for the composing and put back before fxMust can end the
    // run, so a failure does not leave the ship turned.
    t.set8(tsFacing, raised);
    auto r = drawShipToBitmap(g, rec, 0, 0);
    t.set8(tsFacing, facing);
    fxMust(r);
  } else if (raised == 16) {
    t.set8(tsFacing, 0);
    auto r = drawShipToBitmap(g, rec, 0, 0);
    t.set8(tsFacing, facing);
    fxMust(r);
    sc.shipBitmap.FlipBitmap(sc.drawShipBitmap, 2);
    sc.drawShipBitmap.CopyBitmapToBitmap(sc.shipBitmap);
  }
  fxMust(sc.combatBitmap.ReduceBitmap(sc.drawShipBitmap, percent, percent));
  const int c = centre(g, rec);
  fxMust(engine::Draw(*g.e, x + c - sc.combatBitmap.Width / 2, y + c - sc.combatBitmap.Height / 2,
                      sc.combatBitmap));
}

void drawEnergyAbsorber(Game& g, int rec, int x, int y) {
  const int size = tsp(g, rec).u8(tsSize);
  if (size > kBlankSize || !g.e || !tacticalOf(g).scr) return;
  static constexpr int kPictures[6] = {51, 50, 50, 49, 48, 48};
  gfx::Picture& p = sfx(g, kPictures[size]);
  const combatScreen& sc = explodeScrOf(g);
  const int frames = std::max(p.Frames, 1);
  setFrame(p, rec == sc.dontDrawShip ? 1 : (sc.shipFrame / 2 + rec) % frames);
  const int c = centre(g, rec);
  fxMust(engine::Draw(*g.e, x + c - p.Width / 2, y + c - p.Height / 2, p));
}

void drawBHG(Game& g, int rec, int dx, int dy) {
  const tship t = tsp(g, rec);
  const int size = t.u8(tsSize);
  if (size > kBlankSize || !g.e || !tacticalOf(g).scr) return;
  combatScreen& sc = explodeScrOf(g);
  gfx::Picture& p = sfx(g, 46 - (size + 1) / 2);
  if (p.Frames <= 0) return;
  setFrame(p, (sc.shipFrame / 2) % 8 + (t.u8(tsBhgTurns) != 1 ? 8 : 0));
  gfx::Picture bitmap;
  bitmap.DrawPictureToBitmap(p);
  useRemap(g, sc.bhgRemap);
  const auto [vx, vy] = recordView(g, rec);
  const int c = centre(g, rec);
  drawGlassAround(g, bitmap, vx + c + dx, vy + c + dy);
  useRemap(g, sc.shieldRemap);
}

void drawStasisBall(Game& g, int rec, int percent, int dx, int dy) {
  const tship t = tsp(g, rec);
  const int size = t.u8(tsSize);
  if (size > kBlankSize || !g.e || !tacticalOf(g).scr) return;
  const int f = t.u8(tsFacing) % 16;
  // Five pictures serve 16 facings, with some mirrored: facing 6 is picture 2 flipped by mode 0,
  // facing 14 is picture 2 flipped by mode 3, facing 11 is picture 3 as stored. A flip of -1 means
  // none.
  int v = f, flip = -1;
  if (f >= 5 && f <= 8) {
    v = 8 - f;
    flip = 0;
  } else if (f >= 9 && f <= 12) {
    v = f - 8;
  } else if (f >= 13) {
    v = 16 - f;
    flip = 3;
  }
  const int base = size == 0 ? 53 : size <= 2 ? 58 : size == 3 ? 63 : 9;
  gfx::Picture& p = sfx(g, base + v);
  p.CurrentFrame = 0;
  gfx::Picture bitmap;
  bitmap.DrawPictureToBitmap(p);
  if (flip >= 0) bitmap.FlipBitmap(bitmap, flip);
  if (percent != 100) {
    gfx::Picture shrunk;
    fxMust(shrunk.ReduceBitmap(bitmap, percent, percent));
    bitmap = std::move(shrunk);
  }
  const auto [vx, vy] = recordView(g, rec);
  const int c = centre(g, rec);
  drawGlassAround(g, bitmap, vx + c + dx, vy + c + dy);
}

int plasmaWebPicture(int size, int facing) {
  // Five pictures per hull group, counted up from the lowest for facings 0 to 3 and 8 to 11 and
  // down for the rest: facing 5 at size 0 gives 31 + 4 - 1 = 34. Facings 4 and 12 count as 4, not
  // 0, and so fall on the lowest picture.
  const int gv = facing == 4 || facing == 12 ? 4 : facing % 4;
  const bool b = (facing & 4) != 0;
  static constexpr int kLow[6] = {31, 26, 26, 21, 16, 16};
  if (size < 0 || size > kBlankSize) return -1;
  const int low = kLow[size];
  return b ? low + 4 - gv : low + gv;
}

void drawPlasmaWeb(Game& g, int rec, int x, int y) {
  const tship t = tsp(g, rec);
  const int f = t.u8(tsFacing) % 16;
  const int n = plasmaWebPicture(t.u8(tsSize), f);
  if (n < 0 || !g.e || !tacticalOf(g).scr) return;
  combatScreen& sc = explodeScrOf(g);
  gfx::Picture& p = sfx(g, n);
  setFrame(p, sc.shipFrame % std::max(p.Frames, 1));
  gfx::Picture bitmap;
  bitmap.DrawPictureToBitmap(p);
  // plasmaWebPicture only picks the picture; the mirroring it counts on is done here. Facings 4 to
  // 7 flip by mode 0, 12 to 15 by mode 3, and the others are drawn as stored.
  if (f / 4 == 1) bitmap.FlipBitmap(bitmap, 0);
  if (f / 4 == 3) bitmap.FlipBitmap(bitmap, 3);
  bitmap.SetGlassed();
  useRemap(g, sc.plasmaWebRemap);
  const int c = centre(g, rec);
  fxMust(engine::Draw(*g.e, x + c - bitmap.Width / 2, y + c - bitmap.Height / 2, bitmap));
  useRemap(g, sc.shieldRemap);
}

}  // namespace starmantle::game
