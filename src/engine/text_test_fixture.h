#pragma once

// The text tests' font and a reader of what was printed: every glyph of the
// font shows its byte in its pixels.

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/paragraphs.h"
#include "engine/text.h"
#include "engine/video.h"
#include "font/font.h"
#include "testkit/text_font.h"

namespace starmantle::engine::testing {

// The font of testkit::textTestFont, parsed once.
inline std::shared_ptr<const font::Font> testFont() {
  static const std::shared_ptr<const font::Font> font = [] {
    auto f = font::ParseOwned(testkit::textTestFont());
    if (!f) throw std::runtime_error(f.error().text());
    return std::make_shared<const font::Font>(std::move(*f));
  }();
  return font;
}

// The colour sets used by the tests: normal 10.., highlight 20.., special
// 30.., outline 40 with alias 41.
inline constexpr font::Colors kNormal = {10, 11, 12, 13, 14, 15, 16, 17};
inline constexpr font::Colors kHighlight = {20, 21, 22, 23, 24, 25, 26, 27};
inline constexpr font::Colors kSpecial = {30, 31, 32, 33, 34, 35, 36, 37};

// A printer context over a fresh page.
struct TextRig {
  TextRig();
  std::shared_ptr<const font::Font> font;
  Video video;
  Paragraphs para;
  Text text;
};

inline TextRig::TextRig() : font(testFont()), text(font, video, para) {
  text.P.SetStyle(0, kNormal);
  text.P.Highlight = kHighlight;
  text.P.Special = kSpecial;
  text.P.OutlineColor = 40;
  text.P.AliasOutlineColor = 41;
}

// The glyphs found in an 8-bit image, by rows then columns: "c@x,y" for each,
// with "h" or "s" appended for a glyph in the highlight or special colours.
inline std::string readGlyphs(const std::uint8_t* pix, int stride, int height) {
  std::vector<std::string> out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < stride; ++x) {
      int v = pix[y * stride + x];
      char set = 0;
      int base = 0;
      if (v == kNormal[0]) set = 'n', base = kNormal[1];
      if (v == kHighlight[0]) set = 'h', base = kHighlight[1];
      if (v == kSpecial[0]) set = 's', base = kSpecial[1];
      if (set == 0) continue;
      int c = 0;
      for (int bit = 0; bit < 8 && y + 1 + bit < height; ++bit)
        if (pix[(y + 1 + bit) * stride + x] == base) c |= 1 << bit;
      std::string g =
          fmt::format("{}@{},{}", c >= 32 && c < 127 ? static_cast<char>(c) : '?', x, y);
      if (set != 'n') g += set;
      out.push_back(g);
    }
  }
  std::string s;
  for (const auto& g : out) s += (s.empty() ? "" : " ") + g;
  return s;
}

inline std::string readPage(const Video& v) {
  return readGlyphs(v.CurrentPage().data(), kPageWidth, kPageHeight);
}

// Only the printed bytes, with "|" where the row changes.
inline std::string readPageText(const Video& v) {
  std::string s;
  int lastY = -1;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      int v0 = v.CurrentPage()[static_cast<std::size_t>(y * kPageWidth + x)];
      int base = v0 == kNormal[0]      ? kNormal[1]
                 : v0 == kHighlight[0] ? kHighlight[1]
                 : v0 == kSpecial[0]   ? kSpecial[1]
                                       : -1;
      if (base < 0) continue;
      int c = 0;
      for (int bit = 0; bit < 8 && y + 1 + bit < kPageHeight; ++bit)
        if (v.CurrentPage()[static_cast<std::size_t>((y + 1 + bit) * kPageWidth + x)] == base)
          c |= 1 << bit;
      if (lastY >= 0 && y != lastY) s += '|';
      lastY = y;
      s += static_cast<char>(c);
    }
  }
  return s;
}

}  // namespace starmantle::engine::testing
