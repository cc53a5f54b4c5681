/*
 * Builds a font entry in two buffers, a fixed head of tables and a growing run of encoded glyph
 * rows, and joins them at the end. Each glyph's offset is the size of the row data at the moment
 * it is added, so it counts from the end of the head and includes the lead bytes.
 */
#include "testkit/font_writer.h"

namespace starmantle::testkit {

namespace {

// The row 0 0 2 0 2 0 becomes 0x82, 2, 0, 2, 0x80: a skip of two, a pixel, a single transparent
// pixel, a pixel and the row's end.
void encodeRow(ByteWriter& w, const std::vector<std::uint8_t>& row) {
  std::size_t end = row.size();
  while (end > 0 && row[end - 1] == 0) --end;  // trailing transparency is implied
  for (std::size_t i = 0; i < end;) {
    if (row[i] != 0) {
      w.u8(row[i++]);
      continue;
    }
    // A skip stops at 127 because 0x80 + 127 is 0xFF, the largest byte. A run of 200 becomes 0xFF
    // and 0xC9. No skip has length 0, which would read as the row's end.
    std::size_t j = i;
    while (j < end && row[j] == 0 && j - i < 127) ++j;
    if (j - i == 1) {
      w.u8(0);
    } else {
      w.u8(static_cast<std::uint8_t>(0x80 + (j - i)));
    }
    i = j;
  }
  w.u8(0x80);
}

}  // namespace

Bytes fontEntry(const FontSpec& spec) {
  ByteWriter head(9116);
  head.putAt(0, spec.glass);
  ByteWriter data;
  data.zeros(spec.lead);
  for (std::size_t s = 0; s < 6; ++s) {
    // The tables adjoin: widths end at 1436 + 6 * 256 = 2972, offsets at 2972 + 6 * 1024 = 9116.
    const FontStyleSpec& st = spec.styles[s];
    head.putU16At(1388 + 2 * s, static_cast<std::uint16_t>(st.height));
    head.putU16At(1404 + 2 * s, static_cast<std::uint16_t>(st.hSpacing));
    head.putU16At(1420 + 2 * s, static_cast<std::uint16_t>(st.vSpacing));
    // Order matters: this default comes first, glyphs replace it, and the raw offsets replace
    // both.
    for (std::size_t g = 0; g < 256; ++g) head.putU32At(2972 + 1024 * s + 4 * g, 0x00FFFFFF);
    for (const auto& [b, w] : st.widths) head.putU8At(1436 + 256 * s + b, w);
    for (const auto& [b, glyph] : st.glyphs) {
      head.putU8At(1436 + 256 * s + b, glyph.width);
      head.putU32At(2972 + 1024 * s + 4 * b, static_cast<std::uint32_t>(data.size()));
      // Writes exactly height rows: missing ones become a lone end byte, surplus ones are dropped.
      for (std::size_t r = 0; r < static_cast<std::size_t>(st.height); ++r) {
        encodeRow(data, r < glyph.rows.size() ? glyph.rows[r] : std::vector<std::uint8_t>{});
      }
    }
    for (const auto& [b, off] : st.offsets) head.putU32At(2972 + 1024 * s + 4 * b, off);
  }
  Bytes out = head.take();
  out.insert(out.end(), data.bytes().begin(), data.bytes().end());
  return out;
}

Bytes patternFontEntry() {
  FontSpec spec;
  auto& st = spec.styles[0];
  st.height = 8;
  st.hSpacing = 1;
  st.vSpacing = 2;
  for (int b = 33; b < 127; ++b) {
    Glyph g{6, {}};
    for (int r = 0; r < 8; ++r) {
      std::vector<std::uint8_t> row(6);
      // Glyph 33 starts with the row 0 2 2 0 2 2; each next row shifts the pattern by one.
      for (int c = 0; c < 6; ++c) row[static_cast<std::size_t>(c)] = ((b + r + c) % 3) ? 2 : 0;
      g.rows.push_back(row);
    }
    st.glyphs[static_cast<std::uint8_t>(b)] = g;
  }
  st.widths[' '] = 4;
  return fontEntry(spec);
}

}  // namespace starmantle::testkit
