#include "screen_text.h"

#include <algorithm>

#include "fakegame/fakegame.h"
#include "font/font.h"
#include "lbx/archive.h"

namespace starmantle::e2e {
namespace {

font::Font load(const std::filesystem::path& dir) {
  auto entry = lbx::ReadEntry(dir / "FONTS.LBX", 0);
  if (!entry) return {};
  auto f = font::ParseOwned(std::move(*entry));
  return f ? *f : font::Font{};
}

// A glyph's inked pixels as rows of its width; empty for a byte without one.
std::vector<std::vector<bool>> glyphMask(const font::Font& f, int s, std::uint8_t b) {
  const font::Style& st = f.Styles[static_cast<std::size_t>(s)];
  const ByteSpan data = f.glyphs();
  std::size_t at = st.Offsets[b];
  const int w = st.Widths[b];
  std::vector<std::vector<bool>> rows(static_cast<std::size_t>(st.Height),
                                      std::vector<bool>(static_cast<std::size_t>(w)));
  if (at >= data.size()) return rows;
  for (auto& row : rows) {
    int col = 0;
    while (at < data.size()) {
      const std::uint8_t v = data[at++];
      if (v == 0x80) break;
      if (v > 0x80) {
        col += v - 0x80;
      } else {
        if (v != 0 && col < w) row[static_cast<std::size_t>(col)] = true;
        ++col;
      }
    }
  }
  return rows;
}

}  // namespace

namespace {

std::uint8_t vga(int v) { return static_cast<std::uint8_t>(v * 4 | v / 16); }

// Colours 0..15, the same in every palette of the fake game.
std::array<std::uint8_t, 3> lowColour(int i) {
  const std::array<std::uint8_t, 3> c = fakegame::lowColours()[static_cast<std::size_t>(i)];
  return {vga(c[0]), vga(c[1]), vga(c[2])};
}

}  // namespace

std::array<std::uint8_t, 3> paletteFive(int i) {
  if (i >= 0 && i < 16) return lowColour(i);
  const int v = i / 4;
  return {vga(v), vga((v + 25) % 64), vga(63 - v / 2)};
}

std::array<std::uint8_t, 3> mainScreenColour(int i) {
  if (i >= 174) return paletteFive(i);
  return loadedMainScreenColour(i);
}

std::array<std::uint8_t, 3> loadedMainScreenColour(int i) {
  if (i >= 0 && i < 16) return lowColour(i);
  const int v = i / 4;
  return {vga(v), vga(v), vga(63 - v / 2)};
}

int fontHeight(const std::filesystem::path& dir, int style) {
  return load(dir).Styles[static_cast<std::size_t>(style)].Height;
}

std::string readText(const std::filesystem::path& dir, const host::DecodedPNG& shot, int style,
                     const std::vector<std::array<std::uint8_t, 3>>& colours, int y1, int y2) {
  const font::Font f = load(dir);
  const font::Style& st = f.Styles[static_cast<std::size_t>(style)];
  const int h = st.Height;
  auto inked = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= shot.width || y >= shot.height || y < y1 || y > y2) return false;
    const std::uint8_t* p = &shot.rgba[static_cast<std::size_t>(4 * (y * shot.width + x))];
    return std::ranges::any_of(
        colours, [&](const auto& c) { return p[0] == c[0] && p[1] == c[1] && p[2] == c[2]; });
  };
  int left = shot.width, top = shot.height, right = -1, count = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (!inked(x, y)) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      ++count;
    }
  }
  if (right < 0) return "";
  std::vector<std::vector<std::vector<bool>>> masks(256);
  for (int b = 33; b < 256; ++b) masks[static_cast<std::size_t>(b)] = glyphMask(f, style, b);
  // Whether the glyph sits at (x, y) with nothing else inked in its box or
  // in the letter spacing after it, where no glyph draws.
  auto fits = [&](int b, int x, int y) {
    const auto& m = masks[static_cast<std::size_t>(b)];
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < st.Widths[b] + st.HSpacing; ++c) {
        const bool want =
            c < st.Widths[b] && m[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        if (want != inked(x + c, y + r)) return false;
      }
    }
    return true;
  };
  // The glyphs' boxes are unknown by up to a glyph's blank margin: try each
  // place of the first one, and keep the reading that explains every pixel.
  for (int y = top - h + 1; y <= top; ++y) {
    for (int x = left - 3; x <= left; ++x) {
      std::string text;
      int pen = x, covered = 0;
      while (pen <= right) {
        // The widest glyph that fits: a narrow one may match a wide one's stem.
        int found = -1;
        for (int b = 33; b < 256; ++b) {
          if (st.Widths[b] > 0 && st.Offsets[b] < f.glyphs().size() &&
              (found < 0 || st.Widths[b] > st.Widths[found]) && fits(b, pen, y))
            found = b;
        }
        if (found < 0) {
          // A space: nothing inked across it.
          const int w = st.Widths[' '];
          bool blank = w > 0;
          for (int c = 0; c < w && blank; ++c) {
            for (int r = 0; r < h && blank; ++r) blank = !inked(pen + c, y + r);
          }
          if (!blank) break;
          text += ' ';
          pen += w + st.HSpacing;
          continue;
        }
        for (const auto& row : masks[static_cast<std::size_t>(found)])
          covered += static_cast<int>(std::ranges::count(row, true));
        text += static_cast<char>(found);
        pen += st.Widths[found] + st.HSpacing;
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      while (!text.empty() && text.front() == ' ') text.erase(0, 1);
      if (covered == count && !text.empty()) return text;
    }
  }
  return "";
}

}  // namespace starmantle::e2e
