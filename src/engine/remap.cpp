/*
 * Builds colour tables for showing pictures under a palette that is not their own, and draws
 * sprites through them. Palettes are pooled by AddReducedPaletteGroup, then
 * CompressReducedPaletteGroups cuts the pool down and writes it into the engine's palette. The
 * picture and dimming tables are computed from that palette, so they must be rebuilt after it
 * changes. RemapDrawWithMask sends each pixel through the picture table first and then, where the
 * mask asks for it, through a dimming table.
 */
#include "engine/remap.h"

#include <algorithm>

#include "base/bytes.h"
#include "engine/engine.h"

namespace starmantle::engine {

namespace {

constexpr int64_t kMaxRuns = 1'048'576;

struct Window {
  int64_t x1, y1, x2, y2;
};

// Walks a sprite frame's runs and calls plot(row, column, pixel index in the
// run, the run's skip, colour) for each pixel, in the rows and columns the
// window keeps (a window reaching past the page keeps everything).
template <class Plot>
Result<void> walkSprite(const gfx::Picture& pic, ByteSpan frame, int64_t frameOffset, int64_t x,
                        int64_t y, const Window& win, Plot&& plot) {
  auto runsOut = [](int64_t pos) { return failf("sprite frame runs out at byte {}", pos); };
  if (frame.size() < 4) return runsOut(0);
  int64_t size = static_cast<int64_t>(frame.size());
  // The frame's second 16-bit word is the row its first run belongs to.
  int64_t row = base::loadU16(&frame[2]);
  int64_t col = 0;
  int64_t pos = 4;
  for (int64_t runs = 0; row < pic.Height; ++runs) {
    if (runs >= kMaxRuns) return fail("sprite frame does not end");
    // Rows only increase, so nothing below the window needs decoding; stopping here counts as
    // success.
    if (y + row > win.y2) break;
    if (pos + 4 > size) return runsOut(pos);
    int64_t n = base::loadU16(&frame[pos]);
    int64_t s = base::loadU16(&frame[pos + 2]);
    // A zero-length run moves down by s rows and returns to column 0.
    if (n == 0) {
      row += s;
      col = 0;
      pos += 4;
      continue;
    }
    if (pos + 4 + n > size) return runsOut(pos);
    col += s;
    // Rows above the window are still decoded, because col and pos must advance to reach the
    // visible ones.
    if (y + row >= win.y1) {
      for (int64_t i = 0; i < n; ++i) {
        int64_t px = x + col + i;
        if (px >= win.x1 && px <= win.x2) plot(row, col + i, i, s, frame[pos + 4 + i]);
      }
    }
    col += n;
    // Pair heads start at even offsets from the start of the picture entry.
    int64_t next = pos + 4 + n;
    // Pads to an even offset. With frameOffset 0, pos 4 and n 3 the pixels end at 11, so the next
    // head is at 12.
    if ((frameOffset + pos + n) & 1) ++next;
    pos = next;
  }
  return {};
}

}  // namespace

// Only the count is reset; the pool bytes stay and are overwritten as new colours are added.
void ClearReducedPaletteGroups(Engine& e) { e.remapS.poolCount = 0; }

Result<void> AddReducedPaletteGroup(Engine& e, const gfx::Picture& pic) {
  if (!(pic.Mask & gfx::kHasPalette) || !pic.Palette) {
    return fail("Add_Reduced_Palette_Group: picture has no palette");
  }
  Remap& r = e.remapS;
  ByteSpan raw = pic.Palette->Raw;
  // Visits whole 4-byte records, so a shorter remainder at the end is ignored.
  for (size_t k = 0; 4 * (k + 1) <= raw.size(); ++k) {
    if (r.poolCount >= kPoolColors) return fail("Add_Reduced_Palette_Group: too many colours");
    uint8_t* out = &r.pool[4 * r.poolCount];
    out[0] = 0;
    std::copy(&raw[4 * k + 1], &raw[4 * k + 4], out + 1);
    ++r.poolCount;
    // The colour that fills the pool stays; the rest of the picture's do not.
    if (r.poolCount >= kPoolColors) return fail("Add_Reduced_Palette_Group: too many colours");
  }
  return {};
}

Result<void> CompressReducedPaletteGroups(Engine& e, int64_t a, int64_t n) {
  Remap& r = e.remapS;
  if (a < 0 || n < 0 || a + n > 256) {
    return failf("Compress_Reduced_Palette_Groups: colours {}..{} out of range", a, a + n - 1);
  }
  // A pool that already fits is copied as it stands, in the order the colours were added.
  if (r.poolCount > n) {
    auto reduced = reducePalette(r.pool, 0, r.poolCount, n);
    if (!reduced) return reduced;
  }
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t* c = &r.pool[4 * i];
    e.V.Palette[a + i] = Color{1, c[1], c[2], c[3]};
  }
  return {};
}

Result<void> CalculatePictureRemapColors(Engine& e, const gfx::Picture& pic) {
  if (!pic.Palette) return fail("Calculate_Picture_Remap_Colors: picture has no palette");
  SortPaletteList(e);
  ColorTable& t = e.remapS.picture;
  // Starts from identity, so indices outside the picture's palette chunk map to themselves.
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  ByteSpan raw = pic.Palette->Raw;
  for (size_t k = 0; 4 * (k + 1) <= raw.size(); ++k) {
    // Start shifts the chunk's first colour to its index; the mask wraps anything past 255 back to
    // 0.
    int64_t c = (pic.Palette->Start + static_cast<int64_t>(k)) & 255;
    t[c] = FindClosestColor(e, raw[4 * k + 1], raw[4 * k + 2], raw[4 * k + 3]);
  }
  return {};
}

const ColorTable& PictureRemap(Engine& e) { return e.remapS.picture; }

void CalculateRemapGrayPalettes(Engine& e, const std::array<int64_t, 10>& percentages) {
  SortPaletteList(e);
  for (int k = 0; k < 10; ++k) {
    // The percentage is what gets removed: 30 keeps 70, and a component of 63 becomes 70 * 63 /
    // 100 = 44.
    int64_t keep = 100 - percentages[k];
    for (int c = 0; c < 256; ++c) {
      const Color& col = e.V.Palette[c];
      e.remapS.dim[k][c] =
          FindClosestColor(e, keep * col.R / 100, keep * col.G / 100, keep * col.B / 100);
    }
  }
}

Result<void> RemapDrawWithMask(Engine& e, int64_t x, int64_t y, gfx::Picture& pic,
                               gfx::Picture* mask, const gfx::Picture* size) {
  Video& v = e.V;
  const gfx::Picture& sz = size != nullptr ? *size : pic;
  bool clipped = false;
  if (v.Clipping) {
    int64_t right = x + sz.Width - 1, bottom = y + sz.Height - 1;
    // A rectangle wholly outside the window succeeds at once, with nothing marked and no frame
    // advanced.
    if (x > v.WinX2 || y > v.WinY2 || right < v.WinX1 || bottom < v.WinY1) return {};
    clipped = x < v.WinX1 || y < v.WinY1 || right > v.WinX2 || bottom > v.WinY2;
  }
  // Both frames are fetched before marking or drawing, so a failure here leaves the page
  // untouched.
  auto frame = pic.Frame(pic.CurrentFrame);
  if (!frame) return fail(frame.error());
  ByteSpan maskFrame;
  if (mask != nullptr) {
    auto mf = mask->Frame(mask->CurrentFrame);
    if (!mf) return fail(mf.error());
    maskFrame = *mf;
  }
  const gfx::Picture& marked = clipped ? sz : pic;
  if (v.marking()) v.AddSquare(x, y, x + marked.Width - 1, y + marked.Height - 1);
  if (pic.Kind() != gfx::Kind::Sprite) {
    return clipped ? failf("Remap clipped draw not supported for kind {}", int(pic.Kind()))
                   : failf("Remap draw not supported for kind {}", int(pic.Kind()));
  }

  const Remap& r = e.remapS;
  int64_t width = pic.Width;
  // The extreme bounds make every window test in walkSprite pass for an unclipped draw.
  Window win = clipped ? Window{v.WinX1, v.WinY1, v.WinX2, v.WinY2}
                       : Window{INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX};
  auto plot = [&](int64_t row, int64_t col, int64_t i, int64_t skip, uint8_t c) {
    uint8_t colour = r.picture[c];
    // The mask is addressed by the run's own skip, as the classic does.
    int64_t m = skip + row * width + i;
    // Without a mask maskFrame is empty, so this test fails for each pixel and none is dimmed.
    if (m >= 0 && m < static_cast<int64_t>(maskFrame.size())) {
      uint8_t dim = maskFrame[m];
      // Mask value 1 selects table 0 and 10 selects table 9; other values leave the colour alone.
      // The lookup uses the already remapped colour, since the dimming tables are indexed by
      // palette colour.
      if (dim >= 1 && dim <= 10) colour = r.dim[dim - 1][colour];
    }
    v.put((y + row) * kPageWidth + x + col, colour);
  };
  auto walked = walkSprite(pic, *frame, pic.Offsets[pic.CurrentFrame], x, y, win, plot);
  // An error part-way leaves the pixels already plotted on the page and skips the frame advance.
  if (!walked) return walked;
  // Animation moves on only after a complete unclipped draw; a clipped one shows the same frame
  // next time unless the caller changes it.
  if (!clipped) {
    gfx::advanceFrame(pic);
    if (mask != nullptr) gfx::advanceFrame(*mask);
  }
  return {};
}

}  // namespace starmantle::engine
