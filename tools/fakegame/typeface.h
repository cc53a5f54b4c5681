#pragma once

// Text of a free outline font drawn through FreeType at generation time:
// the synthetic font's glyphs and the labels of the invented pictures.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::fakegame {

// DejaVu Sans and DejaVu Sans Bold (Debian's fonts-dejavu-core), rendered
// one bit deep with the font's hinting, so that small sizes stay crisp in
// a 256-colour picture.
class Typeface {
 public:
  // Opens both faces from the folder in FAKEGAME_FONT_DIR, else Debian's
  // /usr/share/fonts/truetype/dejavu.
  static Result<std::shared_ptr<const Typeface>> open();
  ~Typeface();
  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;

  // One glyph at ppem pixels to the em: its bitmap (rows x width, true where
  // inked) placed left and top of the pen on the base line, and the pen's
  // advance. A character without a glyph in the face is empty.
  struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<bool> on;
    bool at(int x, int y) const { return on[static_cast<std::size_t>(y * width + x)]; }
  };
  Glyph glyph(char c, int ppem, bool bold) const;

  // The pixel width of a line of text.
  int width(std::string_view text, int ppem, bool bold) const;

  // Draws a line of text into a w x h grid of colour indexes, centred on
  // (cx, cy) (cy the middle of its capital letters): ink, and with shadow
  // (unless 0) one pixel to the lower right first, so that it reads on any
  // ground.
  void label(Bytes& px, int w, int h, std::string_view text, int ppem, bool bold, std::uint8_t ink,
             std::uint8_t shadow, int cx, int cy) const;

 private:
  struct Faces;
  explicit Typeface(std::unique_ptr<Faces> f);
  std::unique_ptr<Faces> faces_;
};

}  // namespace starmantle::fakegame
