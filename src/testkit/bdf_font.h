#pragma once

// A tiny BDF bitmap font for tests of the Unicode text: each glyph a solid
// rectangle, so tests can tell exactly which pixels it covers.

#include <cstdint>
#include <string>
#include <vector>

namespace starmantle::testkit {

struct BdfGlyph {
  std::int32_t code = 0;
  int adv = 0;
  int w = 0, h = 0;  // the rectangle, all pixels set
  int x = 0, y = 0;  // its bottom-left from the pen on the baseline (y up)
};

// The font text; ascent 10, descent 2.
std::string bdfFont(const std::vector<BdfGlyph>& glyphs);

// "?" 5 wide (4x6), "A" 6 (5x8), "W" 8 (7x8), " " 3, "_" 4 (4x1 under the
// baseline), "T" 3 (2x14 from 3 below the baseline: taller than a row)
// and U+4E00 12 (11x10).
std::string tinyBdfFont();

}  // namespace starmantle::testkit
