#pragma once

#include "base/bytes.h"

namespace starmantle::testkit {

// A font entry for text layout tests. Every glyph is one column: a pixel of
// colour entry 1 on its top row and, below it, the byte's eight bits (bit 0
// first) in colour entry 2, so the printed bytes and their places can be
// read back from the pixels. Style s: height 9 + s, letter spacing 1,
// vertical spacing 2; glyphs 4 + s wide, the space 3 + s (without a
// glyph), "i" 2, "W" 7 + s and "-" 3.
Bytes textTestFont();

// The width of byte c in style s of that font.
int textTestFontWidth(int style, int c);

}  // namespace starmantle::testkit
