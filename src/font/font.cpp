/*
 * Decodes the fixed head of a font entry into numbers and tables, and keeps the glyph data as a
 * view whose bytes the owner can hold alive.
 */
#include "font/font.h"

namespace starmantle::font {

Result<Font> Parse(ByteSpan entry, std::shared_ptr<const void> owner) {
  // One check covers every read below: the last style's offsets end at 2972 + 6 * 1024 = 9116.
  if (entry.size() < kHeadSize) {
    return failf("font entry has {} bytes, the header alone needs {}", entry.size(), kHeadSize);
  }
  const std::uint8_t* b = entry.data();
  Font f;
  std::copy_n(b, f.Glass.size(), f.Glass.begin());
  for (int s = 0; s < kStyles; ++s) {
    Style& st = f.Styles[static_cast<std::size_t>(s)];
    st.Height = static_cast<std::int16_t>(base::loadU16(b + 1388 + 2 * s));
    st.HSpacing = static_cast<std::int16_t>(base::loadU16(b + 1404 + 2 * s));
    st.VSpacing = static_cast<std::int16_t>(base::loadU16(b + 1420 + 2 * s));
    std::copy_n(b + 1436 + 256 * s, 256, st.Widths.begin());
    for (int g = 0; g < 256; ++g)
      st.Offsets[static_cast<std::size_t>(g)] = base::loadU32(b + 2972 + 1024 * s + 4 * g);
  }
  f.glyphs_ = entry.subspan(kHeadSize);
  f.owner_ = std::move(owner);
  return f;
}

Result<Font> ParseOwned(Bytes entry) {
  // The bytes stay put on the heap while held is moved into the font, so view remains valid.
  auto held = std::make_shared<const Bytes>(std::move(entry));
  const ByteSpan view(*held);
  return Parse(view, std::move(held));
}

}  // namespace starmantle::font
