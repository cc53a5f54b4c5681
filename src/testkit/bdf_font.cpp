/*
 * Writes a BDF font as text: a fixed header, the glyph count, then a record for each glyph with
 * its metrics and a bitmap of hex rows.
 */
#include "testkit/bdf_font.h"

#include <fmt/format.h>

namespace starmantle::testkit {

std::string bdfFont(const std::vector<BdfGlyph>& glyphs) {
  std::string s =
      "STARTFONT 2.1\n"
      "FONT -starmantle-tiny-medium-r-normal--12-120-75-75-p-60-iso10646-1\n"
      "SIZE 12 75 75\n"
      "FONTBOUNDINGBOX 16 16 0 -4\n"
      "STARTPROPERTIES 3\n"
      "FONT_ASCENT 10\n"
      "FONT_DESCENT 2\n"
      "DEFAULT_CHAR 63\n"
      "ENDPROPERTIES\n";
  s += fmt::format("CHARS {}\n", glyphs.size());
  for (const BdfGlyph& g : glyphs) {
    // The scalable width is in thousandths of the 12-point size: an advance of 6 gives 6000 / 12 =
    // 500.
    s += fmt::format("STARTCHAR u{:04X}\nENCODING {}\nSWIDTH {} 0\nDWIDTH {} 0\nBBX {} {} {} {}\n",
                     g.code, g.code, g.adv * 1000 / 12, g.adv, g.w, g.h, g.x, g.y);
    s += "BITMAP\n";
    // Rows are padded to whole bytes. A glyph 11 wide takes two: eight set bits, then three at the
    // top of the second, so each row reads FFE0.
    const int bytes = (g.w + 7) / 8;
    for (int row = 0; row < g.h; ++row) {
      for (int b = 0; b < bytes; ++b) {
        const int bits = std::min(8, g.w - 8 * b);
        s += fmt::format("{:02X}", (0xFF << (8 - bits)) & 0xFF);
      }
      s += "\n";
    }
    s += "ENDCHAR\n";
  }
  return s + "ENDFONT\n";
}

std::string tinyBdfFont() {
  return bdfFont({
      {'?', 5, 4, 6, 0, 0},
      {'A', 6, 5, 8, 0, 0},
      {'W', 8, 7, 8, 0, 0},
      {' ', 3, 0, 0, 0, 0},
      {'_', 4, 4, 1, 0, -1},
      {'T', 3, 2, 14, 0, -3},
      {0x4E00, 12, 11, 10, 0, -1},
  });
}

}  // namespace starmantle::testkit
