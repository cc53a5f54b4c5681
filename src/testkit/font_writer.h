#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "base/bytes.h"

namespace starmantle::testkit {

// A glyph as rows of values: 0 transparent, 1 to 8 colour-set entries.
struct Glyph {
  std::uint8_t width = 0;
  std::vector<std::vector<std::uint8_t>> rows;
};

struct FontStyleSpec {
  std::int16_t height = 0;
  std::int16_t hSpacing = 0;
  std::int16_t vSpacing = 0;
  std::map<std::uint8_t, Glyph> glyphs;
  // Raw offsets into the glyph data that replace the written ones.
  std::map<std::uint8_t, std::uint32_t> offsets;
  // Widths for bytes without a glyph.
  std::map<std::uint8_t, std::uint8_t> widths;
};

struct FontSpec {
  std::array<std::uint8_t, 64> glass{};
  std::array<FontStyleSpec, 6> styles;
  // Bytes of glyph data to place before the glyphs (to move their offsets).
  std::size_t lead = 0;
};

// A font entry: the 9116-byte head and the glyph data. Glyphs are encoded
// row by row with skip bytes for runs of transparent pixels; a byte without
// a glyph gets an offset past the end of the data (it draws nothing).
Bytes fontEntry(const FontSpec& spec);

// A busy font for measuring print speed: style 0 only, 8 rows, glyphs 33 to
// 126 six columns wide with a pattern of colour 2, space 4 wide.
Bytes patternFontEntry();

}  // namespace starmantle::testkit
