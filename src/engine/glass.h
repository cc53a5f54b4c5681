#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/video.h"
#include "gfx/picture.h"

namespace starmantle::engine {

using ColorTable = std::array<uint8_t, 256>;
using GlassTables = gfx::GlassTables;

// The translucency state: the 16 tables that send each palette colour to the
// colour nearest to it mixed with a tint, the font's glass table they are
// built from, and the red-sorted palette list that nearest-colour searches
// walk.
struct Glass {
  GlassTables tables{};
  // 16 entries of 4 bytes: percentage, then the tint's 6-bit red, green, blue.
  std::array<uint8_t, 64> fontGlass{};
  bool fontGlassLoaded = false;
  std::array<uint8_t, 256> sorted{};  // colours 0..254 by red; the last is not searched
  std::array<int16_t, 65> redIndex{};
};

// A saved copy of the tables and the font's glass table.
struct GlassBlock {
  GlassTables tables{};
  std::array<uint8_t, 64> fontGlass{};
};

// Rebuilds the red-sorted list and red index from the palette.
void sortPaletteList(Glass& g, const PaletteColors& palette);

// The palette colour other than 0 nearest to (r, g, b) by the classic
// widening-window search over the sorted list; 0 when none is found.
uint8_t findClosestColor(const Glass& g, const PaletteColors& palette, int64_t r, int64_t gr,
                         int64_t b);

// Rebuilds the 16 tables from the font's glass table and the palette.
void buildGlassTables(Glass& g, const PaletteColors& palette);

// Maps every pixel of a rectangle of the current page through a table.
void tintFill(Video& v, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const ColorTable& table);

class Engine;

// The same on the engine's palette and tables.
void SortPaletteList(Engine& e);
uint8_t FindClosestColor(Engine& e, int64_t r, int64_t g, int64_t b);
// Rebuilds the 16 tables from the font's glass table and the current palette.
void UpdateGlassRemapColors(Engine& e);
// Writes entry 0..15 of the font's glass table; callers rebuild afterwards.
void SetGlassRemapColor(Engine& e, int64_t entry, int64_t percent, int64_t r, int64_t g, int64_t b);
const GlassTables& GlassRemap(Engine& e);
GlassBlock SaveGlassRemapBlock(Engine& e);
void RestoreGlassRemapBlock(Engine& e, const GlassBlock& block);
// Tints a rectangle of the current page through glass table 0..15.
void TintFill(Engine& e, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t table);
// Maps the non-zero pixels of a bitmap's first frame through glass table 0..15.
void TintBitmap(Engine& e, gfx::Picture& pic, int64_t table);
// A one-frame bitmap holding a rectangle of the current page.
gfx::Picture ScreenBitmapCapture(Engine& e, int64_t x1, int64_t y1, int64_t x2, int64_t y2);

}  // namespace starmantle::engine
