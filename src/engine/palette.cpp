/*
 * Fills the 256-colour palette from the font archive or a picture, shows it darkened for fades,
 * and maps pixels to shades by brightness. Loading changes the stored colours and their flags;
 * darken scales them for display and leaves the stored ones alone. fadePercent carries the level
 * from one fade to the next: FastFadeOut acts only when it is 0, FastFadeIn only when it is not.
 * An error ends a sequence at the step where it occurs.
 */
#include "engine/palette.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"

namespace starmantle::engine {

namespace {

constexpr int kPaletteBytes = 1024;
constexpr int64_t kVsyncNs = 16'666'666;

}  // namespace

// All checks come before the first write, so a failed load leaves the palette and cursor images as
// they were.
Result<void> LoadPalette(Engine& e, int64_t n, int64_t first, int64_t last) {
  if (first < 0 || last > 255 || first > last) {
    return failf("LoadPalette: colours {}..{} out of range", first, last);
  }
  if (e.fonts == nullptr) return fail("LoadPalette: no font archive");
  auto entry = e.fonts->Entry(static_cast<int>(n + 1));
  if (!entry) return fail(entry.error());
  ByteSpan b = *entry;
  // Records are indexed from colour 0, so last = 20 needs 84 bytes whatever first is.
  if (static_cast<int64_t>(b.size()) < (last + 1) * 4) {
    return failf("palette entry {} too short", n + 1);
  }
  for (int64_t i = first; i <= last; ++i) {
    e.V.Palette[i] = Color{b[4 * i], b[4 * i + 1], b[4 * i + 2], b[4 * i + 3]};
  }
  if (b.size() > kPaletteBytes) e.f.mouseImages.assign(b.begin() + kPaletteBytes, b.end());
  // Must follow the copy, which puts the stored flag byte into Changed.
  e.V.SetPaletteChanges(static_cast<int>(first), static_cast<int>(last));
  return {};
}

void setAnimationPalette(Engine& e, const gfx::Picture& pic) {
  if (!pic.Palette) return;
  ByteSpan raw = pic.Palette->Raw;
  for (size_t k = 0; 4 * (k + 1) <= raw.size(); ++k) {
    int64_t c = pic.Palette->Start + static_cast<int64_t>(k);
    if (c < 0 || c > 255) break;
    Color& have = e.V.Palette[c];
    const uint8_t* rec = &raw[4 * k];
    // The flag byte takes part in the comparison, so a record with equal colours but another flag
    // byte is still written and flagged.
    if (rec[0] == have.Changed && rec[1] == have.R && rec[2] == have.G && rec[3] == have.B) {
      continue;
    }
    have = Color{1, rec[1], rec[2], rec[3]};
  }
}

void SetPaletteChanges(Engine& e, int64_t first, int64_t last) {
  // Limited before the narrowing to int: a last of 4294967301 becomes 256 instead of wrapping to
  // 5.
  e.V.SetPaletteChanges(static_cast<int>(std::max<int64_t>(first, -1)),
                        static_cast<int>(std::min<int64_t>(last, 256)));
}

void ClearPaletteChanges(Engine& e, int64_t first, int64_t last) {
  e.V.ClearPaletteChanges(static_cast<int>(std::max<int64_t>(first, -1)),
                          static_cast<int>(std::min<int64_t>(last, 256)));
}

Result<void> vsync(Engine& e) { return e.Sys->Sleep(std::chrono::nanoseconds(kVsyncNs)); }

Result<void> darken(Engine& e, int64_t p) {
  for (int i = 0; i < 2; ++i) {
    auto r = vsync(e);
    if (!r) return r;
  }
  e.V.DarkenPalette(p);
  return present(e, false);
}

Result<void> DarkenPalette(Engine& e, int64_t p) { return darken(e, p); }

Result<void> FastFadeOut(Engine& e) {
  if (e.fadePercent != 0) return {};
  e.V.SetRefreshFull();
  // A step of 0 or less would never reach black.
  int64_t step = e.fadeStep > 0 ? e.fadeStep : 10;
  for (int64_t s = 0; s <= 100; s += step) {
    auto r = darken(e, s);
    if (!r) return r;
    // Set only once the step has been shown, so a failed step leaves the last level reached.
    e.fadePercent = s;
    ZelUpdate(e);
  }
  e.V.SetPageBack();
  e.V.Fill(0, 0, kPageWidth - 1, kPageHeight - 1, 0);
  e.V.CopyBackToOff();
  // Dropped before the toggle, so the blank page comes up with the display still dark.
  e.V.ClearPaletteChanges(0, 255);
  auto r = TogglePages(e);
  if (!r) return r;
  e.V.SetRefreshStencil();
  return {};
}

Result<void> FastFadeIn(Engine& e) {
  if (e.fadePercent == 0) return {};
  e.V.SetRefreshFull();
  for (int64_t p = e.fadePercent; p >= 0; p -= 10) {
    auto r = darken(e, p);
    if (!r) return r;
    e.fadePercent = p;
    ZelUpdate(e);
  }
  e.V.SetRefreshStencil();
  return {};
}

Result<void> FadeIntoScreen(Engine& e, const std::function<Result<void>()>& draw, bool* started,
                            int64_t n) {
  e.f.DisableDrawAllFields();
  if (started != nullptr) *started = true;
  e.V.ClearPaletteChanges(0, 255);
  SetMouseList(e, hiddenPointerList());
  // The old screen has to be dark before the load, or it would fade out in the new palette's
  // colours.
  if (auto r = FastFadeOut(e); !r) return r;
  if (auto r = LoadPalette(e, n, 0, 255); !r) return r;
  e.V.SetPaletteChanges(0, 255);
  e.V.refreshPalette();
  if (auto r = vsync(e); !r) return r;
  // Shows the new palette as black, so that draw can compose the screen unseen.
  if (auto r = darken(e, 100); !r) return r;
  SetMouseList(e, defaultPointerList());
  e.V.SetPageOff();
  if (draw) {
    if (auto r = draw(); !r) return r;
  }
  if (auto r = FastFadeIn(e); !r) return r;
  if (auto r = TogglePages(e); !r) return r;
  e.f.EnableDrawAllFields();
  return {};
}

void SetFadePercent(Engine& e, int64_t p) {
  e.fadePercent = p;
  if (p == 0) SetMouseList(e, defaultPointerList());
}

int64_t FadePercent(Engine& e) { return e.fadePercent; }

Result<void> BlindsFade(Engine& e, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t n) {
  auto steps = static_cast<int16_t>(n);
  if (steps <= 0) return {};
  int64_t savedMode = e.V.refresh, savedDump = e.V.dump;
  e.V.refresh = kRefreshDifferential;
  e.V.dump = 2;
  auto top = static_cast<int16_t>(y1), bottom = static_cast<int16_t>(y2);
  for (int64_t i = 0; i < steps; ++i) {
    // Marks are cleared each frame, so a toggle brings over only its own rows. With 3 steps from
    // row 0, the frames take rows 0, 3, 6, then 1, 4, 7, then 2, 5, 8.
    e.V.clearScan();
    // Counted wide, so a bottom near the 16-bit limit cannot wrap the walk.
    for (int64_t y = top + i; y <= bottom; y += steps) e.V.AddSquare(x1, y, x2, y);
    auto r = TogglePages(e);
    if (!r) return r;
  }
  e.V.refresh = savedMode;
  e.V.dump = savedDump;
  return {};
}

std::array<uint8_t, 256> establishColorGradient(Engine& e, int64_t levels, int64_t invert) {
  auto lv = static_cast<int16_t>(levels);
  std::array<uint8_t, 256> out{};
  for (int i = 0; i < 256; ++i) {
    const Color& c = e.V.Palette[i];
    int64_t brightness = c.R + c.G + c.B / 2;
    // With components up to 63 the brightness is at most 63 + 63 + 31 = 157, so dividing by 158
    // keeps the shade below levels: 32 * 157 / 158 is 31. Inverted, that becomes 32 - 31 - 1 = 0.
    int64_t shade = lv * brightness / 158;
    if (invert == 1) shade = lv - shade - 1;
    out[i] = static_cast<uint8_t>(shade);
  }
  return out;
}

void InterlacedGrayScaleOffPage(Engine& e, int64_t base0, int64_t levels0, int64_t base1,
                                int64_t levels1, int64_t invert) {
  for (int pass = 0; pass < 2; ++pass) {
    auto base = static_cast<int16_t>(pass == 0 ? base0 : base1);
    auto shades = establishColorGradient(e, pass == 0 ? levels0 : levels1, invert);
    std::array<uint8_t, 256> map{};
    for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(base + shades[i]);
    // The passes touch separate rows, so no pixel is mapped twice.
    for (int y = pass; y < kPageHeight; y += 2) {
      uint8_t* row = e.V.EditOff() + y * kPageWidth;
      for (int x = 0; x < kPageWidth; ++x) row[x] = map[row[x]];
    }
  }
}

void GrayScaleBitmap(Engine& e, gfx::Picture& pic, int64_t levels, std::span<const uint8_t> table,
                     int64_t invert) {
  if (pic.Kind() != gfx::Kind::Bitmap) return;
  auto shades = establishColorGradient(e, levels, invert);
  std::array<uint8_t, 256> map{};
  // Shades past the end of the table become 0, so a short table is never read beyond its end.
  for (int i = 0; i < 256; ++i) map[i] = shades[i] < table.size() ? table[shades[i]] : 0;
  for (uint8_t& p : pic.MutablePixels()) p = map[p];
}

}  // namespace starmantle::engine
