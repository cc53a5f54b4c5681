// The shield and reflection-field flashes of a volley, the muzzle bursts
// and hit explosions, and the floating damage numbers.
#include "game/combatview/shield_hits.h"

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/input_scan.h"
#include "game/combat/geometry.h"
#include "game/combat/record.h"
#include "game/combatview/beampics.h"
#include "game/combatview/draw.h"
#include "game/combatview/explode.h"
#include "game/core/main_menu.h"
#include "game/combat/tactical.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/angle.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Facings index the first two tables by two bytes each. The colour tables lie back to back, 27
// bytes apart.
constexpr std::uint32_t kBaseTurns = 0xA6606, kFlipMethods = 0xA6626;  // 16 int16 by facing
constexpr std::uint32_t kDamageColours = 0xA659F, kAbsorbedColours = 0xA65BA,
                        kBioColours = 0xA65D5;  // 27 bytes: nine colour triples by age

// An entry that cannot be read counts as 0 frames, which makes a fading flash end at its next
// step, since any counter has then reached the limit.
int frameCount(Game& g, int entry) {
  auto pic = cached(g, "BEAMS.LBX", entry);
  if (!pic) {
    logOnce(g, "Beam_SFX_: BEAMS.LBX entry " + std::to_string(entry) + " cannot be read; no flash");
    return 0;
  }
  return (*pic)->Frames;
}

}  // namespace

// Compares the two ships' centres in pixels, 20 to a grid cell. The y difference is taken the
// other way round from the x difference because screen y grows downwards.
int getSFXDrawShieldFacing2(Game& g, int a, int b) {
  const tship A = tspAny(g, a), B = tspAny(g, b);
  const int ca = shipCenterOffsets(g, a).first, cb = shipCenterOffsets(g, b).first;
  const int angle = getAngle(g, (A.u8(tsGridX) * 20 + ca) - (B.u8(tsGridX) * 20 + cb),
                             (B.u8(tsGridY) * 20 + cb) - (A.u8(tsGridY) * 20 + ca));
  // Sectors are 22 degrees wide, so 16 of them end at 352. The second term folds the rest back to
  // 0: 90 gives 4, while 355 gives 16 - 16 = 0.
  return angle / 22 - (angle / 352) * 16;
}

// States: 0 idle, 1 starting, 2 held, 3 fading. A single hit sets state 1 with the counter at 0,
// reaches state 2 at count 4 and state 3 at count 7, then counts on to the strip's end and goes
// idle.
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
        // While hits go on the counter circles through 4, 5 and 6, which holds the flash at its
        // middle frames.
        if (bs.fCtr > 6) bs.fCtr = 4;
      } else if (bs.fCtr > 6) {
        bs.shieldDisplay = 3;
      }
      break;
    case 3:
      // Entry 67 is the plain flash of turn 0 and size 0; its frame count sets the length for
      // every size and kind.
      if (++bs.fCtr >= frameCount(g, 67)) bs.shieldDisplay = 0;
      break;
    default:
      bs.shieldDisplay = 0;
      break;
  }
}

void adjustReflectionFieldDisplayStatus(Game& g) {
  beamState& bs = beamOf(g);
  // Once the field's own state is 0 a running flash stops at once, without the fading steps.
  if (bs.reflState == 0 && bs.reflDisplay != 0) {
    bs.reflDisplay = 0;
    return;
  }
  switch (bs.reflDisplay) {
    case 0:
      // Unlike the shield, a positive reflState starts the flash even without a hit in this pass.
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
      // reflState is cleared along with the display; left positive, it would start the flash again
      // in the next pass.
      if (++bs.reflFCtr >= frameCount(g, 89)) bs.reflDisplay = bs.reflState = 0;
      break;
    default:
      bs.reflDisplay = 0;
      break;
  }
}

void addDamageMessageToQueue(Game& g, const damageMsg& m) {
  beamState& bs = beamOf(g);
  // When the queue is full the new number is dropped and the older ones stay.
  if (bs.nMsgs >= kDamageMsgs) return;
  bs.msgs[static_cast<std::size_t>(bs.nMsgs++)] = m;
}

void addDamageIndicatorForShip(Game& g, int x, int y, int rec, bool right, int dmg, int abs) {
  if (dmg < 1 && abs < 1) return;
  const int z = tspAny(g, rec).u8(tsSize);
  const int c = shipCenterOffsets(g, rec).first;
  damageMsg m;
  // Starts the number beside the ship's centre, 8 pixels out and up for each size step. With x =
  // 100, centre offset 20 and size 2 it starts at 136 on the right or 104 on the left.
  m.x = static_cast<std::int16_t>(x + c + (right ? 8 * z : -8 * z));
  m.y = static_cast<std::int16_t>(y + c - 8 * z);
  m.dmg = static_cast<std::int16_t>(dmg);
  m.abs = static_cast<std::int16_t>(abs);
  m.right = right ? 1 : 0;
  addDamageMessageToQueue(g, m);
}

void addDamageIndicatorForMissile(Game& g, int x, int y, int dmg) {
  if (dmg <= 0) return;
  // The initialiser goes by position: the amount is third here and fifth for biological damage, so
  // the order of damageMsg's fields matters to both.
  addDamageMessageToQueue(g, damageMsg{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                     static_cast<std::int16_t>(dmg), 0, 0, 0, 1});
}

void addDamageIndicatorForBiological(Game& g, int x, int y, int bio) {
  if (bio <= 0) return;
  addDamageMessageToQueue(g, damageMsg{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, 0,
                     static_cast<std::int16_t>(bio), 0, 1});
}

void drawDamageMessageQueue(Game& g) {
  beamState& bs = beamOf(g);
  for (int i = 0; i < bs.nMsgs; ++i) {
    auto& m = bs.msgs[static_cast<std::size_t>(i)];
    fxMust(drawDamageIndicator(g, m.x, m.y, m.dmg, m.abs, m.bio, m.right == 1, m.age));
    // A number is drawn before it ages and leaves after age 8, so one queued at age 0 shows nine
    // times, once for each colour triple.
    if (++m.age <= 8) continue;
    // The entry that moves into place i waits for the next pass.
    std::move(bs.msgs.begin() + i + 1, bs.msgs.begin() + kDamageMsgs, bs.msgs.begin() + i);
    --bs.nMsgs;
  }
}


// With turns 0 to 4 and sizes 0 to 3 the blocks are 67 to 86 plain, 109 to 128 pierced and 129 to
// 132 enveloping; size 4 starts at 133. An enveloping hit wins over a pierced one: size 2, turn 3
// gives 80, 122 or 131.
int shieldAnims(int turn, int size, bool pierced, bool enveloping) {
  if (size > 3) return 113 + 5 * size + turn;
  if (enveloping) return 129 + size;
  if (pierced) return 109 + 5 * size + turn;
  return 67 + 5 * size + turn;
}

// Works as a pair with rotToRotMethod: this picks the drawn turn, the other how to flip it, so a
// few pictures serve 16 facings. The mask folds other values in, 16 to 0 and -1 to 15.
int rotToBaseRot(Game& g, int facing) {
  return g.exe->i16(kBaseTurns + 2u * static_cast<unsigned>(facing & 15));
}

int rotToRotMethod(Game& g, int facing) {
  return g.exe->i16(kFlipMethods + 2u * static_cast<unsigned>(facing & 15));
}

gfx::Picture& shieldHitFlip(gfx::Picture& pic, gfx::Picture& scratch, int method, bool glass) {
  switch (method) {
    case 1:
      // A flip reads one bitmap and writes another, so the picture is first copied to the scratch
      // and flipped back from there. Method 2 needs no copy, as its first flip already fills the
      // scratch.
      scratch.CopyBitmapToBitmap(pic);
      pic.FlipBitmap(scratch, 1);
      break;
    case 2:
      scratch.FlipBitmap(pic, 1);
      pic.FlipBitmap(scratch, 2);
      break;
    case 3:
      scratch.CopyBitmapToBitmap(pic);
      pic.FlipBitmap(scratch, 2);
      break;
    default:
      break;
  }
  if (glass) pic.SetGlassed();
  return pic;
}

namespace {

// Frame (frame mod its count) of a flash picture in a fresh d x d bitmap.
gfx::Picture flashBitmap(gfx::Picture& pic, int d, int frame) {
  gfx::Picture out = gfx::NewBlankBitmap(d, d);
  // Guards the modulo: a strip without frames gives a blank bitmap.
  if (pic.Frames > 0) {
    pic.CurrentFrame = frame % pic.Frames;
    (void)out.AddPicture(0, 0, pic);
  }
  return out;
}

// Starts a flash's sound on its first frame, or fades it at its last.
void flashSound(Game& g, int& voice, int frame, int frames, int bend) {
  const beamState& bs = beamOf(g);
  // Voice 0 means that no sound is running. The test keeps a repeated first frame from starting a
  // second one, and clearing the voice after the fade lets the next flash sound again.
  if (frame == 0 && voice == 0) {
    voice = zelPlaySound(g, bs.reflState != 0 ? 42 : 38);
    pitchBendSound(g, voice, bend);
  } else if (frame >= frames - 1 && voice != 0) {
    fadeoutSound(g, voice, 10);
    voice = 0;
  }
}

}  // namespace

Result<void> drawShieldHit(Game& g, int x, int y, int target, bool pierced, bool enveloping,
                           int facing, int frame) {
  beamState& bs = beamOf(g);
  if (bs.shieldDisplay == 0) return {};
  const tactical& tc = tacticalOf(g);
  const bool planet = target == 0;
  const int hull = planet ? 0 : tspAny(g, target).u8(tsSize);
  const int size = planet ? planetShieldSize(g) : shipSizeToShieldSize(hull);
  const int d = shieldDiameter(g, size);
  // Has to come before the screen's record is dereferenced below, since a battle can run without
  // one.
  if (!combatDrawing(g)) return {};
  engine::Engine& e = *g.e;
  combatScreen& sc = *tc.scr;
  gfx::Picture& P = *beamPic(g, shieldAnims(rotToBaseRot(g, facing), size, pierced, enveloping));
  // Bigger hulls sound lower, by 2500 a size step: hull 2 bends by -5000, the planet by a fixed
  // -15000.
  flashSound(g, bs.shieldSound, frame, P.Frames, planet ? -15000 : -2500 * hull);
  gfx::Picture glow = flashBitmap(P, d, frame);
  gfx::Picture scratch;
  shieldHitFlip(glow, scratch, rotToRotMethod(g, facing), true);

  gfx::Picture lit;
  if (planet) {
    if (sc.planet) lit.DrawPictureToBitmap(*sc.planet);
  } else {
    if (auto r = drawShipToBitmap(g, target, 0, 0); !r) return r;
    // Works on a copy, so brightening does not touch the shared work bitmap.
    lit.CopyBitmapToBitmap(sc.drawShipBitmap);
  }
  const auto c = shipCenterOffsets(g, target);
  const std::pair<int, int> offsets = getDrawShipOffsets(g, target);
  // (x, y) is the flash's corner, so this goes to its centre and back by the ship's own centre
  // offset. With x = 100, d = 60, centre offset 20 and no draw offset the ship lands at 110.
  const int px = x + d / 2 - c.first + offsets.first, py = y + d / 2 - c.second + offsets.second;
  const gfx::Picture::Box box = lit.ActualSize();
  // Centres the glow on the picture; the offsets turn negative when the flash is the larger one.
  // An empty picture, as when no planet is loaded, is not brightened.
  if (box.Width > 0 &&
      !maskBrightenBitmap(g, box.Width / 2 - d / 2, box.Height / 2 - d / 2, lit, glow, 240).empty())
    logOnce(g, "Mask_Brighten_Bitmap: a level past the brighten palettes");
  fxClipToView(g);
  // The steps sit in a lambda so that a failure in any of them still reaches the line that lifts
  // the clipping. The lit ship goes first, because the translucent glow has to lie over it.
  auto r = [&]() -> Result<void> {
    if (auto q = engine::Draw(e, px, py, lit); !q)
      return q;
    if (auto q = engine::Draw(e, x, y, glow); !q) return q;
    if (auto q = engine::ScanInput(e); !q) return fail(q.error());
    return {};
  }();
  fxClipOff(g);
  return r;
}

Result<void> drawReflectionFieldHit(Game& g, int x, int y, int hullSize, int facing, int frame) {
  beamState& bs = beamOf(g);
  const int size = shipSizeToShieldSize(hullSize);
  const int d = shieldDiameter(g, size);
  if (bs.reflDisplay == 0 || !combatDrawing(g)) return {};
  gfx::Picture& P = *beamPic(g, 89 + rotToBaseRot(g, facing) + 5 * size);
  // Comes before the method check, so the sound starts and fades even for a facing whose flash is
  // not drawn.
  flashSound(g, bs.reflSound, frame, P.Frames, -2500 * hullSize);
  const int method = rotToRotMethod(g, facing);
  if (method >= 4) return {};
  gfx::Picture glow = flashBitmap(P, d, frame);
  gfx::Picture scratch;
  shieldHitFlip(glow, scratch, method, true);
  return engine::Draw(*g.e, x, y, glow);
}

Result<void> drawDamageIndicator(Game& g, int x, int y, int dmg, int abs, int bio, bool right,
                                 int age) {
  if (!combatDrawing(g) || age >= 9 || age < 0) return {};
  engine::Engine& e = *g.e;
  // The three colour rows (absorbed, damage, biological) in one zeroed
  // buffer; a line's colours run on into the bytes after its row.
  std::array<std::uint8_t, 92> colours{};
  const std::uint32_t rows[3] = {kAbsorbedColours, kDamageColours, kBioColours};
  for (std::size_t k = 0; k < 3; ++k) {
    // Rows start 28 bytes apart but hold 27, which leaves a zero byte after each. Biological
    // damage at age 8 starts at 28 * 2 + 24 = 80, with 12 bytes of buffer left.
    const auto b = g.exe->bytes(rows[k], 27);
    std::copy(b.begin(), b.end(), colours.begin() + static_cast<std::ptrdiff_t>(28 * k));
  }
  // The number rises a pixel for each step of age and drifts outwards as much: from (100, 50) at
  // age 5 it is at (105, 45) on the right or (95, 45) on the left.
  const int h = right ? age : -age;
  const int ly = y - age;
  auto line = [&](int value, int row, int lx) -> Result<void> {
    if (value <= 0) return {};
    font::Colors c{};
    std::copy_n(colours.begin() + 28 * row + 3 * age, c.size(), c.begin());
    e.text->P.SetStyleShadow(1, c, 1);
    return e.text->Print(lx, ly, std::to_string(value));
  };
  fxClipToView(g);
  auto r = [&]() -> Result<void> {
    // Each kind has its own column, 10 pixels apart, so a hit that is partly absorbed shows both
    // numbers side by side. Amounts of 0 or less print nothing.
    if (auto q = line(dmg, 1, x + h); !q) return q;
    if (auto q = line(bio, 2, x + h - 10); !q) return q;
    return line(abs, 0, x + h - 20);
  }();
  g.e->V.ClipOff();
  return r;
}

Result<void> drawShipBurst(Game& g, int x, int y, int direction, int kind, int frame, int slot) {
  if (!combatDrawing(g)) return {};
  const beamState& bs = beamOf(g);
  // The masks keep all three indices inside the picture table whatever the caller passes.
  const auto& pic = bs.burst[static_cast<std::size_t>(kind & 1)][static_cast<std::size_t>(slot & 1)]
                            [static_cast<std::size_t>(direction & 15)];
  if (!pic || pic->Frames <= 0) return {};
  // Cycles through the first three frames; a shorter strip stays on its last one, so frame 5 shows
  // 2, or 1 when there are only two.
  pic->CurrentFrame = std::min(frame % 3, pic->Frames - 1);
  return engine::Draw(*g.e, x - pic->Width / 2, y - pic->Height / 2, *pic);
}

Result<void> drawShipExplosion(Game& g, int x, int y, int direction, int frame, int slot) {
  if (!combatDrawing(g)) return {};
  const beamState& bs = beamOf(g);
  const auto& pic =
      bs.explosion[static_cast<std::size_t>(slot & 1)][static_cast<std::size_t>(direction & 15)];
  // Longer strips cycle through all frames but the last: with five frames, frame 3 shows 3 and
  // frame 4 starts over at 0.
  if (!pic || pic->Frames <= 0) return {};
  // A strip of one frame shows that frame (the classic modulo would divide
  // by zero).
  pic->CurrentFrame = pic->Frames == 1 ? 0 : std::min(frame % (pic->Frames - 1), pic->Frames - 1);
  return engine::Draw(*g.e, x - 8, y - 8, *pic);
}

}  // namespace starmantle::game
