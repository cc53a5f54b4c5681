/*
 * Plays pictures frame by frame at the page origin, and also changes the palette and the cursor
 * images. A picture is opened into e.fileAnim or one of the three slots of e.multi, and each
 * successful draw then steps its CurrentFrame. The position lives in the picture itself, so two
 * slots with the same picture share it. The stencil draws write the back page along with the
 * current one. The saved palette and the colour cycle are single states held in the engine.
 */
#include "engine/fileanim.h"

#include <algorithm>
#include <cstdlib>

#include "base/log.h"
#include "engine/engine.h"
#include "engine/palette.h"

namespace starmantle::engine {

namespace {

constexpr int kCursorSide = 24;
constexpr size_t kCursorBytes = 576;

Result<gfx::Picture*> slotPicture(Engine& e, int64_t slot) {
  // The range comes first because slot indexes e.multi. A null slot is an error here, although
  // OpenMultiFileAnimation accepts a null picture.
  if (slot < 0 || slot > 2) return fail("Max 3 file animations");
  if (e.multi[slot] == nullptr) return failf("file animation slot {} is empty", slot);
  return e.multi[slot];
}

// Draws a sprite frame at the page origin onto both the back page and the
// current page, 0 included, and marks each row from its leftmost column to
// one past its rightmost.
Result<void> drawBackDiff(Engine& e, const gfx::Picture& pic) {
  Video& v = e.V;
  uint8_t* back = v.EditBack();
  uint8_t* page = v.Current();
  std::array<int, kPageHeight> left, right;
  // -1 stands for a row without pixels, so a row that starts at column 0 is still marked.
  left.fill(-1);
  right.fill(-1);
  auto rendered = pic.Render(pic.CurrentFrame, [&](int row, int col, uint8_t c) {
    int64_t i = int64_t{row} * kPageWidth + col;
    if (i < 0 || i >= kPageSize) return;
    back[i] = c;
    page[i] = c;
    if (row >= 0 && row < kPageHeight) {
      if (left[row] < 0 || col < left[row]) left[row] = col;
      if (col > right[row]) right[row] = col;
    }
  });
  // A failed render marks no rows, though pixels drawn before the failure stay on both pages.
  if (!rendered) return rendered;
  for (int row = 0; row < kPageHeight; ++row) {
    if (left[row] >= 0) v.AddSquare(left[row], row, right[row] + 1, row);
  }
  return {};
}

// Leaves the frame alone, because its two callers step it by different rules. They also pass their
// own message for glass pictures.
Result<void> drawAtOrigin(Engine& e, gfx::Picture& pic, const char* glassError) {
  Video& v = e.V;
  if (pic.Mask & gfx::kHasPalette) setAnimationPalette(e, pic);
  if (v.marking()) v.AddSquare(0, 0, pic.Width - 1, pic.Height - 1);
  if (pic.Mask & gfx::kGlass) return fail(glassError);
  auto drawn = drawAtOnPage(e, 0, 0, pic, pic.CurrentFrame);
  if (!drawn) return drawn;
  // A Background picture counts as covering the whole page, whatever its own width and height.
  if (pic.Kind() == gfx::Kind::Background && v.marking()) {
    v.AddSquare(0, 0, kPageWidth - 1, kPageHeight - 1);
  }
  return {};
}

}  // namespace

// Gives the frame after c without changing the picture. At the end, advance mode goes back to
// RepeatFrame and other pictures hold the last frame. With 10 frames and RepeatFrame 4, frame 9 is
// followed by 4; with RepeatFrame 9 it is followed by 0, as the loop would otherwise stand still.
int stencilNext(const gfx::Picture& p, int c) {
  int next = c + 1;
  if (next < p.Frames) return next;
  if (p.Mask & gfx::kAdvanceMode) return p.RepeatFrame == p.Frames - 1 ? 0 : p.RepeatFrame;
  return p.Frames - 1;
}

void stencilAdvance(gfx::Picture& p) { p.CurrentFrame = stencilNext(p, p.CurrentFrame); }

void OpenFileAnimation(Engine& e, gfx::Picture* pic) { e.fileAnim = pic; }

gfx::Picture* FileAnimation(Engine& e) { return e.fileAnim; }

int64_t FileAnimationFrame(Engine& e) {
  return e.fileAnim != nullptr ? e.fileAnim->CurrentFrame : 0;
}

void SetFileAnimationFrame(Engine& e, int64_t n) {
  if (e.fileAnim == nullptr) return;
  gfx::Picture& p = *e.fileAnim;
  // A number past the end selects the last frame: 12 in a picture of 10 frames gives 9.
  p.CurrentFrame = static_cast<int>(n >= p.Frames ? p.Frames - 1 : n);
}

void DrawPalette(Engine& e, const gfx::Picture& pic) {
  if (pic.Mask & gfx::kHasPalette) setAnimationPalette(e, pic);
}

void SetFadeSpeedPercent(Engine& e, int64_t n) { e.fadeStep = n; }

Result<void> DrawFileAnimation(Engine& e, gfx::Picture& pic) {
  auto drawn = drawAtOrigin(e, pic, "glassed file animations are not ported");
  if (!drawn) return drawn;
  // Stepped only after a good draw, so a failed call leaves the same frame for the next one.
  stencilAdvance(pic);
  return {};
}

Result<void> DrawFileAnimationStencil(Engine& e) {
  if (e.fileAnim == nullptr) return fail("Draw_File_Animation_Stencil without a file animation");
  gfx::Picture& pic = *e.fileAnim;
  Video& v = e.V;
  // Drawn onto the back page as well, so the rows need copying to the
  // screen but no restoring: differential refresh for the draw, except on
  // the last frame.
  int64_t mode = v.refresh;
  if (pic.CurrentFrame + 1 != pic.Frames) v.refresh = kRefreshDifferential;
  // The lambda gathers the early returns, so the refresh mode is put back whether the draw worked
  // or not.
  auto result = [&]() -> Result<void> {
    if (pic.Mask & gfx::kHasPalette) setAnimationPalette(e, pic);
    if ((pic.Mask & gfx::kGlass) || pic.Kind() != gfx::Kind::Sprite) {
      return failf("Draw_File_Animation_Stencil of a {}-kind picture", int(pic.Kind()));
    }
    return drawBackDiff(e, pic);
  }();
  v.refresh = mode;
  if (!result) return result;
  stencilAdvance(pic);
  return {};
}

Result<void> OpenMultiFileAnimation(Engine& e, int64_t slot, gfx::Picture* pic) {
  if (slot < 0 || slot > 2) return fail("Max 3 file animations");
  e.multi[slot] = pic;
  // Slot 0 doubles as the single file animation, so opening it replaces a picture set by
  // OpenFileAnimation.
  if (slot == 0) e.fileAnim = pic;
  return {};
}

Result<void> DrawMultiFileAnimation(Engine& e, int64_t slot) {
  auto pic = slotPicture(e, slot);
  if (!pic) return fail(pic.error());
  auto drawn = drawAtOrigin(e, **pic, "glassed multi-file animations are not ported");
  if (!drawn) return drawn;
  gfx::advanceFrame(**pic);
  return {};
}

Result<void> DrawMultiFileAnimationStencil(Engine& e, int64_t slot) {
  auto found = slotPicture(e, slot);
  if (!found) return fail(found.error());
  gfx::Picture& pic = **found;
  if (pic.Mask & gfx::kHasPalette) setAnimationPalette(e, pic);
  // With marking on, the whole picture rectangle is marked in addition to the row spans from
  // drawBackDiff. The refresh mode is left alone, unlike in DrawFileAnimationStencil.
  if (e.V.marking()) e.V.AddSquare(0, 0, pic.Width - 1, pic.Height - 1);
  if (pic.Kind() != gfx::Kind::Sprite)
    return fail("Differential File Animation Can not be a bitmap");
  auto drawn = drawBackDiff(e, pic);
  if (!drawn) return drawn;
  stencilAdvance(pic);
  return {};
}

void DrawMultiFileAnimationPalette(Engine& e, int64_t slot) {
  auto pic = slotPicture(e, slot);
  // A bad or empty slot changes no palette, and the error is dropped because there is no result to
  // carry it.
  if (pic) DrawPalette(e, **pic);
}

// There is one saved copy, so a second save replaces the first.
void SavePalette(Engine& e) { e.savedPalette = e.V.Palette; }

void RestorePalette(Engine& e) {
  e.V.Palette = e.savedPalette;
  e.V.SetPaletteChanges(0, 255);
}

void RefreshPalette(Engine& e) { e.V.refreshPalette(); }

// Writes the cycle's present colour, then moves the cycle one step. The channel with the largest
// difference carries the position and the other two follow in proportion: from 0, 0, 0 to 40, 20,
// 10, a position of 20 gives 20, 10, 5.
void CyclePaletteColor(Engine& e, int64_t index, int64_t r1, int64_t g1, int64_t b1, int64_t r2,
                       int64_t g2, int64_t b2, int64_t step) {
  if (index < 0 || index > 255) {
    logOnce("CyclePaletteColor: colour out of range: ignored");
    return;
  }
  // Calls for different colours share this state, so each of them moves the same position on.
  CycleState& cy = e.cycle;
  cy.step = static_cast<int32_t>(step);
  std::array<int64_t, 3> from = {r1, g1, b1}, to = {r2, g2, b2};
  int64_t dr = std::abs(r2 - r1), dg = std::abs(g2 - g1), db = std::abs(b2 - b1);
  // Ties go to red first, then to green.
  int k = (dr >= dg && dr >= db) ? 0 : (dg >= db ? 1 : 2);
  // After a reset the cycle starts at the first colour, which is what this call then writes.
  if (cy.direction == -1) {
    cy.direction = 0;
    cy.value = static_cast<int32_t>(from[k]);
  }
  int64_t v = cy.value;
  std::array<uint8_t, 3> out{};
  for (int j = 0; j < 3; ++j) {
    if (j == k) {
      out[j] = static_cast<uint8_t>(v);
    } else if (to[k] == from[k]) {
      // Equal colours on the cycled channel: nothing to interpolate along.
      out[j] = static_cast<uint8_t>(from[j]);
    } else {
      // Multiplying before dividing matters in integers: 10 * 20 / 40 is 5, while 20 / 40 alone
      // would be 0.
      out[j] =
          static_cast<uint8_t>(from[j] + (to[j] - from[j]) * (v - from[k]) / (to[k] - from[k]));
    }
  }
  // updateCycle: bounce between the two ends.
  if (cy.direction == 0) {
    v += cy.step;
    // Here from[k] is the low end and to[k] the high end. With a high end of 40, value 38 and step
    // 5, 43 becomes 39 and the cycle turns downwards. The new value shows at the next call, as out
    // is already worked out.
    if (v > to[k]) {
      v = to[k] - 1;
      cy.direction = 1;
    }
  } else {
    v -= cy.step;
    if (v < from[k]) {
      v = from[k] + 1;
      cy.direction = 0;
    }
  }
  cy.value = static_cast<int32_t>(v);
  Color& c = e.V.Palette[index];
  c.R = out[0];
  c.G = out[1];
  c.B = out[2];
  // The DAC copy holds three bytes a colour, so colour 10 starts at byte 30.
  std::copy(out.begin(), out.end(), e.V.DAC.begin() + 3 * index);
}

void ResetCyclePaletteColor(Engine& e) { e.cycle.direction = -1; }

void SetCycleDirection(Engine& e, int64_t d) { e.cycle.direction = static_cast<int32_t>(d); }

void ClearMouseImage(Engine& e, int64_t n) {
  auto& images = e.f.mouseImages;
  // Images are numbered from 1, so image n needs n * 576 bytes; with fewer, nothing is cleared.
  if (n < 1 || images.size() < kCursorBytes * static_cast<size_t>(n)) return;
  std::fill_n(images.begin() + static_cast<std::ptrdiff_t>(kCursorBytes * (n - 1)), kCursorBytes,
              0);
}

void DrawBitmapToMouse(Engine& e, int64_t x, int64_t y, const gfx::Picture& bitmap, int64_t n) {
  auto& images = e.f.mouseImages;
  if (n < 1 || images.size() < kCursorBytes * static_cast<size_t>(n)) return;
  ByteSpan pixels = bitmap.Pixels();
  if (bitmap.Kind() != gfx::Kind::Bitmap || pixels.empty()) return;
  int64_t w = static_cast<int16_t>(bitmap.Width), h = static_cast<int16_t>(bitmap.Height);
  // Clips at the right and bottom edges: a bitmap 10 wide at x = 20 keeps 4 columns.
  int64_t cw = x + w <= kCursorSide ? w : kCursorSide - x;
  int64_t ch = y + h <= kCursorSide ? h : kCursorSide - y;
  uint8_t* image = images.data() + kCursorBytes * (n - 1);
  for (int64_t r = 0; r < ch; ++r) {
    for (int64_t c = 0; c < cw; ++c) {
      uint8_t p = pixels[r * w + c];
      int64_t i = x + c + kCursorSide * (y + r);
      // Colour 0 is transparent and leaves the old cursor pixel, so a fresh image needs
      // ClearMouseImage first.
      if (p != 0 && i >= 0 && i < static_cast<int64_t>(kCursorBytes)) image[i] = p;
    }
  }
}

}  // namespace starmantle::engine
