/*
 * Runs the engine's frame: pictures are drawn on the current page, then TogglePages adds the
 * fields, flips the pages, hands the result to the host and, when asked, waits for the frame's due
 * time. Draw and DrawNoGlass share one path that sends a picture to the plain, glass or clipped
 * routine, marks the touched area for the differential copy and advances the animation. The time
 * mark, the pacing state and the last drawn picture live in the Engine, so calls depend on what
 * ran before them. Errors come back as Results, except a field drawing error, which is kept for
 * the input poll.
 */
#include "engine/engine.h"

#include <algorithm>

#include "engine/field_draw.h"
#include "engine/input_scan.h"
#include "engine/palette.h"

namespace starmantle::engine {

namespace {

// A 6-bit colour register component as 8 bits: 63 becomes 255.
uint8_t vga(uint8_t v) {
  // The top two bits are repeated at the bottom so the range reaches full white: 32 gives 128 | 2
  // = 130, where a plain shift would end at 252 for 63.
  v &= 63;
  return static_cast<uint8_t>((v * 4) | (v / 16));
}

}  // namespace

std::unique_ptr<Engine> New(host::System& sys, const lbx::Archive& fonts) {
  auto e = std::make_unique<Engine>();
  e->Sys = &sys;
  e->fonts = &fonts;
  e->fadeStep = 10;
  e->snd.mixer = &sys.Audio;
  // Both callbacks hold pointers into the engine, so it must stay at its heap address; moving the
  // unique_ptr is fine, moving the Engine itself is not.
  e->soundUpdate = [snd = &e->snd] { snd->soundUpdate(); };
  e->DrawFields = [eng = e.get()] { return drawVisibleFieldsErr(*eng); };
  sortPaletteList(e->glass, e->V.Palette);
  return e;
}

void ZelUpdate(Engine& e) {
  SoundUpdate(e);
  if (e.NetUpdate) e.NetUpdate();
}

void SoundUpdate(Engine& e) {
  if (e.soundUpdate) e.soundUpdate();
}

Result<void> TogglePages(Engine& e) {
  // Taken and cleared before anything can fail, so a request never carries over to a later toggle.
  int64_t fps = e.paceFPS;
  e.paceFPS = 0;
  // On a virtual clock a paced toggle is handed over with Flip and not paced at all.
  bool latest = fps > 0 && !e.Sys->Virtual();
  ZelUpdate(e);
  if (e.DrawFields && e.f.drawFieldsEnabled) {
    const bool back = e.V.OnBackPage();
    e.V.SetPageOff();
    auto r = e.DrawFields();
    // Kept for the next input poll, which hands it to the screen.
    if (!r && !e.f.drawErr) e.f.drawErr = r.error();
    if (back) e.V.SetPageBack();
  }
  host::MouseState m = e.Sys->Mouse();
  e.V.flip(m.X, m.Y);
  auto shown = present(e, latest);
  // The hook runs even when the hand-over failed; the error is returned after it.
  if (e.OnToggle) e.OnToggle();
  if (!shown) return shown;
  if (latest) return pace(e, fps);
  return {};
}

void PaceNextToggle(Engine& e, int64_t fps) { e.paceFPS = fps; }

Result<void> pace(Engine& e, int64_t fps) {
  if (fps <= 0) return {};
  int64_t period = 1'000'000'000 / fps;
  int64_t now = e.Sys->Elapsed().count();
  // More than four periods late: start again from now rather than catch up
  // with a burst of frames.
  if (e.pacedAt == 0 || now - e.pacedAt > 4 * period) e.pacedAt = now;
  // Due times advance from the last due time, not from now, so small delays don't add up: at 120
  // frames a second each is 8,333,333 ns after the one before.
  e.pacedAt += period;
  if (e.pacedAt - now > 0) return e.Sys->Sleep(std::chrono::nanoseconds(e.pacedAt - now));
  return {};
}

Result<void> present(Engine& e, bool latest) {
  for (int i = 0; i < 256; ++i) {
    e.page.Palette[i] =
        gfx::Color{vga(e.V.DAC[3 * i]), vga(e.V.DAC[3 * i + 1]), vga(e.V.DAC[3 * i + 2]), 255};
  }
  auto cursor = cursorImage(e);
  e.page.Cursor.assign(cursor.begin(), cursor.end());
  // The visible page itself goes over as the frame's pixels: the host
  // shares the buffer, and the next flip leaves a shared buffer alone.
  e.page.Pix = e.V.Screen;
  auto handed = latest ? e.Sys->FlipLatest(e.page) : e.Sys->Flip(e.page);
  // Gives up this extra hold on the visible page, which would otherwise keep it counted as shared
  // after the host is done with it.
  e.page.Pix.reset();
  return handed;
}

int64_t Ticks(Engine& e) { return ticksOf(e.Sys->Elapsed().count()); }

void MarkTime(Engine& e) { e.mark = Ticks(e); }

Result<void> ReleaseTime(Engine& e, int64_t n) {
  int64_t speed = e.Sys->AnimSpeed();
  // A positive speed shortens the wait and a negative one lengthens it: for n = 3, speed 3 returns
  // at once and speed -3 waits 6 ticks.
  int64_t target = n - speed;
  for (;;) {
    int64_t elapsed = Ticks(e) - e.mark;
    // A mark in the future gives a negative elapsed time and ends the wait instead of prolonging
    // it.
    if (elapsed < 0 || elapsed >= target) return {};
    int64_t wait = (n + e.mark - speed) * kTickNs - e.Sys->Elapsed().count();
    // At least a millisecond, so the loop can't spin on tiny or negative waits near the tick
    // boundary.
    wait = std::max<int64_t>(wait, 1'000'000);
    auto slept = e.Sys->Sleep(std::chrono::nanoseconds(wait));
    if (!slept) return slept;
  }
}

int64_t MouseButton(Engine& e) { return e.Sys->Mouse().Buttons & 3; }

Point Pointer(Engine& e) {
  host::MouseState m = e.Sys->Mouse();
  return Point{m.X, m.Y};
}

Result<void> Draw(Engine& e, int64_t x, int64_t y, gfx::Picture& pic) {
  return draw(e, x, y, pic, false);
}

Result<void> DrawNoGlass(Engine& e, int64_t x, int64_t y, gfx::Picture& pic) {
  return draw(e, x, y, pic, true);
}

Result<void> draw(Engine& e, int64_t x, int64_t y, gfx::Picture& pic, bool noGlass) {
  Video& v = e.V;
  e.header = &pic;
  if (pic.Mask & gfx::kHasPalette) setAnimationPalette(e, pic);
  int64_t right = x + pic.Width - 1, bottom = y + pic.Height - 1;
  if (v.Clipping) {
    if (x > v.WinX2 || y > v.WinY2 || right < v.WinX1 || bottom < v.WinY1) {
      // An animation keeps running while its picture is out of the window.
      gfx::advanceFrame(pic);
      return {};
    }
    if (x < v.WinX1 || y < v.WinY1 || right > v.WinX2 || bottom > v.WinY2) {
      return drawClipped(e, x, y, pic);
    }
  }
  bool background = pic.Kind() == gfx::Kind::Background;
  if (v.marking()) {
    if (pic.Width == 0 || pic.Height == 0) return {};
    // A background is marked after drawing, as the whole page, because it ignores x and y.
    if (!background) v.AddSquare(x, y, right, bottom);
  }
  auto drawn = (pic.Mask & gfx::kGlass)
                   ? pic.DrawGlassAt(currentPage(e), kPageWidth, static_cast<int>(x),
                                     static_cast<int>(y), pic.CurrentFrame, e.glass.tables, noGlass)
                   : drawAtOnPage(e, x, y, pic, pic.CurrentFrame);
  // A failed draw leaves the frame where it was.
  if (!drawn) return drawn;
  if (background && v.marking()) v.AddSquare(0, 0, kPageWidth - 1, kPageHeight - 1);
  gfx::advanceFrame(pic);
  return {};
}

Result<void> drawClipped(Engine& e, int64_t x, int64_t y, gfx::Picture& pic) {
  Video& v = e.V;
  if (pic.Kind() == gfx::Kind::Background) return fail("Screen Background can't be clipped");
  if (pic.Kind() == gfx::Kind::RefreshMask) return fail("Refresh Mask can't be drawn");
  // Marks the full rectangle, not the part inside the window; the copy may be larger than needed
  // but never too small.
  if (v.marking()) v.AddSquare(x, y, x + pic.Width - 1, y + pic.Height - 1);
  int x1 = static_cast<int>(v.WinX1), y1 = static_cast<int>(v.WinY1);
  int x2 = static_cast<int>(v.WinX2), y2 = static_cast<int>(v.WinY2);
  int px = static_cast<int>(x), py = static_cast<int>(y);
  auto drawn =
      (pic.Mask & gfx::kGlass)
          ? pic.DrawClippedGlass(currentPage(e), kPageWidth, px, py, pic.CurrentFrame,
                                 e.glass.tables, x1, y1, x2, y2)
          : pic.DrawClipped(currentPage(e), kPageWidth, px, py, pic.CurrentFrame, x1, y1, x2, y2);
  if (!drawn) return drawn;
  gfx::advanceFrame(pic);
  return {};
}

Result<void> drawAtOnPage(Engine& e, int64_t x, int64_t y, const gfx::Picture& pic, int frame) {
  if (pic.Kind() == gfx::Kind::Background) {
    Video::Repaint r = e.V.RepaintCurrent();
    if (!r.under.empty()) {
      // When there is a page underneath, the picture is laid over it into the new buffer, so its
      // gaps still show the old pixels.
      return pic.DrawBackgroundOver(gfx::Pixels8(r.page, kPageSize), r.under.data(), frame);
    }
    return pic.DrawAt(gfx::Pixels8(r.page, kPageSize), kPageWidth, 0, 0, frame);
  }
  return pic.DrawAt(currentPage(e), kPageWidth, static_cast<int>(x), static_cast<int>(y), frame);
}

gfx::Picture* AnimationHeader(Engine& e) { return e.header; }

}  // namespace starmantle::engine
