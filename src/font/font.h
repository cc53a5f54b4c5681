#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

// The classic bitmap font (six styles of up to 256 glyphs) and printing of
// byte strings with it.
namespace starmantle::font {

inline constexpr std::size_t kHeadSize = 9116;
inline constexpr int kStyles = 6;

struct Style {
  int Height = 0;
  int HSpacing = 0;
  int VSpacing = 0;
  std::array<std::uint8_t, 256> Widths{};
  std::array<std::uint32_t, 256> Offsets{};  // into the glyph data

  int LineFeed() const { return Height + VSpacing; }
};

class Font {
 public:
  std::array<std::uint8_t, 64> Glass{};
  std::array<font::Style, kStyles> Styles{};

  // The glyph data: a view of the entry's bytes after the head.
  ByteSpan glyphs() const { return glyphs_; }

 private:
  friend Result<Font> Parse(ByteSpan entry, std::shared_ptr<const void> owner);
  ByteSpan glyphs_;
  std::shared_ptr<const void> owner_;
};

// Parses a font entry; the font views the bytes (owner may keep them alive).
Result<Font> Parse(ByteSpan entry, std::shared_ptr<const void> owner = nullptr);
Result<Font> ParseOwned(Bytes entry);

// Glyph value v (1..8) is drawn in entry v - 1; entry 0 is the edge colour.
using Colors = std::array<std::uint8_t, 8>;

// An inclusive clip rectangle.
struct Window {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// A pixel target: rows of Stride bytes, H rows. Printing clips to Stride
// columns and H rows and never writes outside Pix.
struct Target {
  std::span<std::uint8_t> Pix;
  int Stride = 0;
  int H = 0;
};

// One text context: a style, colour sets that control bytes switch between,
// letter spacing and the outline passes. Control bytes in a text change
// Current for the rest of that print and after it.
class Printer {
 public:
  explicit Printer(std::shared_ptr<const font::Font> f) : Font(std::move(f)) {}

  std::shared_ptr<const font::Font> Font;
  int Style = 0;
  Colors Current{};
  Colors Normal{};
  Colors Highlight{};
  Colors Special{};
  int Shadow = 0;
  std::uint8_t OutlineColor = 0;
  std::uint8_t AliasOutlineColor = 0;
  int Spacing = 0;
  std::optional<Window> Clip;

  void SetStyle(int s, const Colors& colours);
  void SetStyleShadow(int s, const Colors& colours, int shadow);
  void SetSpacing(int n);
  void SetVSpacing(int n);
  void SetLF(int n);
  void SetSpaceWidth(int w);
  int SpaceWidth();
  void SetOutlineColor(std::uint8_t outline, std::uint8_t alias);
  void SetAliasColor(std::uint8_t c);
  int Height();
  int LineFeed();
  int VSpacing();
  bool noAlias() const { return noAlias_; }

  // The width in pixels of all the text's lines together.
  int Width(std::string_view text);

  // One pass of layout: returns the pen's x after the text.
  Result<int> String(Target t, int x, int y, bool setColours, std::string_view text, int justify);
  Result<int> ClippedString(Target t, int x, int y, bool setColours, const Window& w,
                            std::string_view text, int justify);
  Result<void> StringToBitmap(Target t, int x, int y, bool setColours, std::string_view text,
                              int justify);

  // The outline passes and the text, clipped to Clip when it is set.
  Result<void> Display(Target t, int x, int y, std::string_view text, int justify = 0);
  Result<void> DisplayToBitmap(Target t, int x, int y, std::string_view text, int justify = 0);
  Result<void> ToBitmap(Target t, int x, int y, std::string_view text);
  Result<void> FullToBitmap(Target t, int x, int y, int width, std::string_view text);
  Result<void> CenteredToBitmap(Target t, int x, int y, std::string_view text);
  Result<void> RightToBitmap(Target t, int x, int y, std::string_view text);

 private:
  void load(int s);
  void cur();
  const font::Style& style() const;
  // Extra pixels for each space of a justified text.
  struct Justify {
    int each = 0, more = 0, spaces = 0;
    int extra(int index) const { return index < spaces ? each + (index < more ? 1 : 0) : 0; }
  };
  Justify justification(std::string_view text, int justify);
  Result<int> glyph(Target t, int x, int y, std::uint8_t b);
  Result<int> clippedGlyph(Target t, int x, int y, std::uint8_t b, const Window& w);
  Result<void> draw16(Target t, std::uint8_t b, int x, int firstCol, int lastCol, int top,
                      int skipRows, int rows);
  // Runs through the text's control bytes for every layout; glyphFn(pen, y,
  // byte) draws one glyph and returns the pen after it.
  template <class GlyphFn>
  Result<int> layout(int x, int y, bool setColours, bool bitmap, std::string_view text, int justify,
                     GlyphFn&& glyphFn);
  template <class Pass>
  Result<void> passes(int x, int y, Pass&& pass);

  // A glyph's coloured pixels as its data lays them out, read once: row,
  // column from the pen and colour index 0..7; overrun when the data ends
  // before the last row does.
  struct Dot {
    std::int32_t col;
    std::int16_t row;
    std::uint8_t colour;
  };
  struct Dots {
    std::vector<Dot> dots;
    std::int32_t minCol = 0, maxCol = -1;
    bool overrun = false;
    bool read = false;
    std::size_t pos = 0;  // where it was read, and how many rows
    int height = 0;
  };
  // Glyph b of the current style, read at offset pos of the font's glyph
  // data, Height rows.
  const Dots& dotsOf(std::uint8_t b, std::size_t pos, int height);
  // Glyphs read so far, of cacheFont_ only (copies of a printer share them).
  std::shared_ptr<const font::Font> cacheFont_;
  std::shared_ptr<std::array<std::array<Dots, 256>, kStyles>> dots_;

  bool noAlias_ = false;
  bool loaded_ = false;
  std::array<std::uint8_t, 256> widths_{};
  int vSpacing_ = 0;
  int height_ = 0;
  int lineFeed_ = 0;
};

}  // namespace starmantle::font
