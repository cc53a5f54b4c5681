/*
 * Builds a font of six styles for bytes 32 to 255, taking each width from textTestFontWidth so
 * that the font and the widths a test expects cannot drift apart.
 */
#include "testkit/text_font.h"

#include "testkit/font_writer.h"

namespace starmantle::testkit {

int textTestFontWidth(int style, int c) {
  if (c == ' ') return 3 + style;
  if (c == 'i') return 2;
  if (c == 'W') return 7 + style;
  if (c == '-') return 3;
  return 4 + style;
}

Bytes textTestFont() {
  FontSpec spec;
  for (int s = 0; s < 6; ++s) {
    FontStyleSpec& st = spec.styles[static_cast<std::size_t>(s)];
    st.height = static_cast<std::int16_t>(9 + s);
    st.hSpacing = 1;
    st.vSpacing = 2;
    st.widths[' '] = static_cast<std::uint8_t>(textTestFontWidth(s, ' '));
    for (int c = 33; c < 256; ++c) {
      Glyph g;
      g.width = static_cast<std::uint8_t>(textTestFontWidth(s, c));
      // This row and the eight bit rows fill style 0's height of 9 exactly; style 5 gets five
      // empty rows more.
      g.rows.push_back({1});
      for (int bit = 0; bit < 8; ++bit)
        g.rows.push_back({static_cast<std::uint8_t>((c >> bit & 1) ? 2 : 0)});
      while (static_cast<int>(g.rows.size()) < st.height) g.rows.push_back({});
      st.glyphs[static_cast<std::uint8_t>(c)] = g;
    }
  }
  return fontEntry(spec);
}

}  // namespace starmantle::testkit
