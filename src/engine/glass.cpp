/*
 * Recolours pixels through 256-entry tables to give translucent tints. The palette is first listed
 * by red, nearest-colour searches walk that list, and buildGlassTables uses them to turn each
 * 4-byte percentage-and-tint record into a table that the fill and bitmap functions apply. All of
 * it shares the engine's Glass state, so a change to the palette or to a record shows only after
 * UpdateGlassRemapColors. Searches through FindClosestColor need a list sorted from the same
 * palette.
 */
#include "engine/glass.h"

#include <algorithm>

#include "base/log.h"
#include "engine/engine.h"

namespace starmantle::engine {

namespace {

// Two 6-bit colours differ by at most 3 * 63 * 63 = 11907, so for targets within 0..63 this limit
// shuts out no colour.
constexpr int64_t kFarAway = 13000;  // a colour this far off is never taken
// For a 6-bit target the windows span the full range by the seventh pass, so later passes repeat
// the same search.
constexpr int kPasses = 25;

int64_t redAt(const Glass& g, int64_t r) { return g.redIndex[std::clamp<int64_t>(r, 0, 64)]; }

}  // namespace

void sortPaletteList(Glass& g, const PaletteColors& palette) {
  // Insertion sort of colours 0..254 by red: each colour goes before the
  // first listed colour whose red is greater, so ties keep colour order.
  int count = 0;
  for (int c = 0; c < 255; ++c) {
    int pos = 0;
    while (pos < count && palette[g.sorted[pos]].R <= palette[c].R) ++pos;
    std::copy_backward(g.sorted.begin() + pos, g.sorted.begin() + count,
                       g.sorted.begin() + count + 1);
    g.sorted[pos] = static_cast<uint8_t>(c);
    ++count;
  }
  // Slot 255 is filled but not searched, because the greatest end position, redIndex[64], is 255
  // and exclusive.
  g.sorted[255] = 255;

  g.redIndex[0] = 0;
  g.redIndex[64] = 255;
  for (int r = 1; r < 64; ++r) {
    // A red that no colour has takes over the start of the next lower red present, or 0, so a
    // range starting there begins early rather than missing colours.
    g.redIndex[r] = g.redIndex[r - 1];
    for (int pos = 0; pos < 255; ++pos) {
      if (palette[g.sorted[pos]].R == r) {
        g.redIndex[r] = static_cast<int16_t>(pos);
        break;
      }
    }
  }
}

uint8_t findClosestColor(const Glass& g, const PaletteColors& palette, int64_t r, int64_t gr,
                         int64_t b) {
  int64_t rLo = r, rHi = r, gLo = gr, gHi = gr, bLo = b, bHi = b;
  for (int pass = 0; pass < kPasses; ++pass) {
    rLo = std::max<int64_t>(rLo - 10, 0);
    // Red opens to 64, not 63, because redIndex[64] is the end of the list and the red range
    // excludes its upper end. Green and blue are compared inclusively, so 63 is enough for them.
    rHi = rHi > 52 ? 64 : rHi + 10;
    gLo = std::max<int64_t>(gLo - 10, 0);
    gHi = gHi > 52 ? 63 : gHi + 10;
    bLo = std::max<int64_t>(bLo - 10, 0);
    bHi = bHi > 52 ? 63 : bHi + 10;

    int64_t best = kFarAway;
    int found = 0;
    for (int64_t pos = redAt(g, rLo); pos < redAt(g, rHi); ++pos) {
      int c = g.sorted[pos];
      const Color& k = palette[c];
      if (k.G < gLo || k.G > gHi || k.B < bLo || k.B > bHi) continue;
      int64_t dr = k.R - r, dg = k.G - gr, db = k.B - b;
      int64_t d = dr * dr + dg * dg + db * db;
      // The strict comparison keeps the first of equally near colours: lower red, then lower
      // number. Colour 0 is skipped because 0 in found means that nothing qualified.
      if (d < best && c != 0) {
        best = d;
        found = c;
      }
    }
    // The first pass with a hit ends the search even if a nearer colour lies outside the windows.
    // For target (30, 30, 30), a compared colour at distance 162 beats (30, 41, 30) at distance
    // 121, whose green is outside 20..40.
    if (found != 0) return static_cast<uint8_t>(found);
  }
  return 0;
}

void buildGlassTables(Glass& g, const PaletteColors& palette) {
  // The changes to entry 0 go into a copy, so the stored records stay as loaded or set.
  std::array<uint8_t, 64> entries = g.fontGlass;
  // Entry 0 is the standard darkening, whatever the font says.
  entries[0] = 50;
  entries[1] = entries[2] = entries[3] = 0;
  sortPaletteList(g, palette);
  for (int t = 0; t < 16; ++t) {
    int64_t p = entries[4 * t];
    int64_t tr = entries[4 * t + 1], tg = entries[4 * t + 2], tb = entries[4 * t + 3];
    ColorTable& table = g.tables[t];
    // At 100 percent the source colour drops out of the mix, so one search serves the whole table.
    if (p == 100) {
      table.fill(findClosestColor(g, palette, tr, tg, tb));
      continue;
    }
    for (int c = 0; c < 256; ++c) {
      // The identity table is written without a search, which could not return 0 or 255 for those
      // colours.
      if (p == 0) {
        table[c] = static_cast<uint8_t>(c);
        continue;
      }
      const Color& k = palette[c];
      // Integer division drops the fraction: at 25 percent, red 20 mixed with tint red 63 gives
      // (1500 + 1575) / 100 = 30.
      table[c] =
          findClosestColor(g, palette, (k.R * (100 - p) + tr * p) / 100,
                           (k.G * (100 - p) + tg * p) / 100, (k.B * (100 - p) + tb * p) / 100);
    }
  }
}

void tintFill(Video& v, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const ColorTable& table) {
  int64_t xa = x1, ya = y1, xb = x2, yb = y2;
  if (!v.clipRect(xa, ya, xb, yb)) return;
  if (v.marking()) v.AddSquare(xa, ya, xb, yb);
  // clipRect may leave coordinates beyond the page, so the loops, whose ends are inclusive, are
  // held to its pixels.
  xa = std::max<int64_t>(xa, 0);
  ya = std::max<int64_t>(ya, 0);
  xb = std::min<int64_t>(xb, kPageWidth - 1);
  yb = std::min<int64_t>(yb, kPageHeight - 1);
  for (int64_t y = ya; y <= yb; ++y) {
    uint8_t* row = v.Current() + y * kPageWidth;
    // Pixels are mapped in place, so filling the same area twice tints it twice.
    for (int64_t x = xa; x <= xb; ++x) row[x] = table[row[x]];
  }
}

namespace {

constexpr size_t kFontGlassBytes = 64;

// The font's glass table is the head of entry 0 of the font archive.
void loadFontGlass(Engine& e) {
  if (e.glass.fontGlassLoaded) return;
  // Set before the checks, so a failed load is not tried again on each call.
  e.glass.fontGlassLoaded = true;
  if (e.fonts == nullptr) return;
  auto entry = e.fonts->Entry(0);
  if (!entry || entry->size() < kFontGlassBytes) {
    logOnce("glass: the font entry holds no glass table; tints are off");
    return;
  }
  std::copy(entry->begin(), entry->begin() + kFontGlassBytes, e.glass.fontGlass.begin());
}

}  // namespace

void SortPaletteList(Engine& e) { sortPaletteList(e.glass, e.V.Palette); }

uint8_t FindClosestColor(Engine& e, int64_t r, int64_t g, int64_t b) {
  return findClosestColor(e.glass, e.V.Palette, r, g, b);
}

void UpdateGlassRemapColors(Engine& e) {
  loadFontGlass(e);
  buildGlassTables(e.glass, e.V.Palette);
}

void SetGlassRemapColor(Engine& e, int64_t entry, int64_t percent, int64_t r, int64_t g,
                        int64_t b) {
  if (entry < 0 || entry > 15) {
    logOnce("SetGlassRemapColor: entry out of range: ignored");
    return;
  }
  // The font's table must be in place first, or a later first load would overwrite this record.
  loadFontGlass(e);
  uint8_t* rec = &e.glass.fontGlass[4 * entry];
  rec[0] = static_cast<uint8_t>(percent);
  rec[1] = static_cast<uint8_t>(r);
  rec[2] = static_cast<uint8_t>(g);
  rec[3] = static_cast<uint8_t>(b);
}

const GlassTables& GlassRemap(Engine& e) { return e.glass.tables; }

GlassBlock SaveGlassRemapBlock(Engine& e) {
  // Loads first so that the block holds the font's records even if nothing has asked for them yet.
  loadFontGlass(e);
  return GlassBlock{e.glass.tables, e.glass.fontGlass};
}

void RestoreGlassRemapBlock(Engine& e, const GlassBlock& block) {
  e.glass.tables = block.tables;
  e.glass.fontGlass = block.fontGlass;
  // Marks the records as loaded, or the next loadFontGlass could replace the restored ones with
  // the font's.
  e.glass.fontGlassLoaded = true;
}

void TintFill(Engine& e, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t table) {
  if (table < 0 || table > 15) {
    logOnce("TintFill: glass table out of range: ignored");
    return;
  }
  tintFill(e.V, x1, y1, x2, y2, e.glass.tables[table]);
}

void TintBitmap(Engine& e, gfx::Picture& pic, int64_t table) {
  if (table < 0 || table > 15) {
    logOnce("TintBitmap: glass table out of range: ignored");
    return;
  }
  if (pic.Kind() != gfx::Kind::Bitmap) return;
  const ColorTable& t = e.glass.tables[table];
  for (uint8_t& p : pic.MutablePixels())
    if (p != 0) p = t[p];
}

gfx::Picture ScreenBitmapCapture(Engine& e, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  int64_t w = x2 - x1 + 1;
  int64_t h = std::max<int64_t>(y2 - y1 + 1, 0);
  // Zero-filled, so the parts of the rectangle that lie off the page come out as colour 0.
  Bytes pixels(static_cast<size_t>(w * h), 0);
  for (int64_t row = 0; row < h; ++row) {
    int64_t y = y1 + row;
    if (y < 0 || y >= kPageHeight) continue;
    for (int64_t col = 0; col < w; ++col) {
      int64_t x = x1 + col;
      if (x >= 0 && x < kPageWidth)
        pixels[row * w + col] = e.V.CurrentPage()[static_cast<size_t>(y * kPageWidth + x)];
    }
  }
  return gfx::NewBitmap(static_cast<int>(w), static_cast<int>(h), pixels);
}

}  // namespace starmantle::engine
