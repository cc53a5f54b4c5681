#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/error.h"
#include "engine/glass.h"
#include "gfx/picture.h"

namespace starmantle::engine {

inline constexpr int64_t kPoolColors = 512;

// The remap state: the table that sends a picture's own colours to the
// current palette, ten dimming tables, and the pool of colours that palette
// reduction cuts down.
struct Remap {
  ColorTable picture{};
  std::array<ColorTable, 10> dim{};
  // 4-byte records: a byte nobody reads, then 6-bit red, green, blue.
  std::array<uint8_t, kPoolColors * 4> pool{};
  int64_t poolCount = 0;
};

// Reduces count colours (4-byte records: flag, red, green, blue) to n by the
// classic median cut and writes the result as records with flag 1 at
// positions first..first + n - 1 of the same array. Fewer distinct colours
// than n leave the last result repeated.
Result<void> reducePalette(std::span<uint8_t> colours, int64_t first, int64_t count, int64_t n);

class Engine;

// Empties the colour pool.
void ClearReducedPaletteGroups(Engine& e);
// Appends the colours of a picture's palette chunk to the pool.
Result<void> AddReducedPaletteGroup(Engine& e, const gfx::Picture& pic);
// Reduces the pool to n colours when it holds more, then writes pool
// entries 0..n - 1 into palette colours a..a + n - 1, flagged.
Result<void> CompressReducedPaletteGroups(Engine& e, int64_t a, int64_t n);
// Builds the table that sends a picture's own colours to the palette.
Result<void> CalculatePictureRemapColors(Engine& e, const gfx::Picture& pic);
const ColorTable& PictureRemap(Engine& e);
// Builds the ten dimming tables: table k dims by percentages[k].
void CalculateRemapGrayPalettes(Engine& e, const std::array<int64_t, 10>& percentages);
// Draws a sprite's current frame through the picture table, dimmed where
// the mask frame holds 1..10; size (else the picture) gives the rectangle
// that clipping and marking use.
Result<void> RemapDrawWithMask(Engine& e, int64_t x, int64_t y, gfx::Picture& pic,
                               gfx::Picture* mask, const gfx::Picture* size = nullptr);

}  // namespace starmantle::engine
