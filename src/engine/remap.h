#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/error.h"
#include "engine/glass.h"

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

}  // namespace starmantle::engine
