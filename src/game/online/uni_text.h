#pragma once

// Unicode text for the lobby screens: an embedded pixel font covering Latin
// and CJK, measured, wrapped and printed in one palette colour.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::game {

struct Game;

// Rows of lobby text are 14 pixels high with the baseline 11 below the top.
inline constexpr int kUniRowHeight = 14;
inline constexpr int kUniBaseline = 11;

struct uniGlyph {
  int x0 = 0, y0 = 0;  // the bitmap's top-left from the pen on the baseline
  int w = 0, h = 0;
  std::vector<std::uint8_t> mask;  // coverage 0..255, w x h
  int adv = 0;
};

class uniFont {
 public:
  // A face from font file bytes (any format FreeType reads), at 12 pixels
  // for outline fonts and at its first size for bitmap fonts.
  static Result<std::unique_ptr<uniFont>> open(Bytes data);
  // The embedded lobby font, made on first use; a font that does not read
  // is fatal ("lobby font: ...").
  static uniFont& lobby();
  ~uniFont();
  uniFont(const uniFont&) = delete;
  uniFont& operator=(const uniFont&) = delete;

  // The glyph of code point r, rendered on first use; a character the font
  // lacks is served as "?".
  const uniGlyph& glyph(std::int32_t r);

 private:
  uniFont() = default;
  bool render(std::int32_t r, uniGlyph& out);

  std::mutex mu_;
  Bytes data_;
  void* lib_ = nullptr;
  void* face_ = nullptr;
  std::unordered_map<std::int32_t, uniGlyph> glyphs_;
};

// The code points of UTF-8 text; a byte that is not valid UTF-8 is U+FFFD.
std::vector<std::int32_t> uniDecode(std::string_view text);
std::string uniEncode(const std::vector<std::int32_t>& text);
// Unicode white space.
bool uniSpace(std::int32_t r);
// The text without Unicode white space at either end.
std::string uniTrim(std::string_view s);

// The font the game prints lobby text with (the lobby font unless a test
// set another in the game's online record).
uniFont& uniFontOf(Game& g);

int uniWidth(std::string_view text, uniFont& f = uniFont::lobby());
// The width of bold text: one more pixel per character.
int uniBoldWidth(std::string_view text, uniFont& f = uniFont::lobby());
std::vector<std::string> uniWrap(std::string_view text, int width, uniFont& f = uniFont::lobby());

// Prints text into the current page with its row's top at y from x, up to
// the right limit (inclusive); returns the x after the last character
// printed. bold is 0 or 1.
int uniPrintStyle(Game& g, int x, int y, int right, std::string_view text, std::uint8_t colour,
                  int bold);

}  // namespace starmantle::game
