/*
 * Renders single characters through FreeType and composes lines of them into a grid of one-byte
 * colour indexes. open() loads a regular and a bold face, which all later calls share. label()
 * measures the line with width() to centre it, then fetches each bitmap from glyph(); nothing is
 * cached, so every use renders anew.
 */
#include "fakegame/typeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <filesystem>
#include <string>

namespace starmantle::fakegame {

struct Typeface::Faces {
  FT_Library lib = nullptr;
  FT_Face regular = nullptr;
  FT_Face bold = nullptr;
  // The faces go before the library that owns them. The null checks let open() fail halfway and
  // still release what it had loaded.
  ~Faces() {
    if (regular) FT_Done_Face(regular);
    if (bold) FT_Done_Face(bold);
    if (lib) FT_Done_FreeType(lib);
  }
};

Typeface::Typeface(std::unique_ptr<Faces> f) : faces_(std::move(f)) {}
// Defined here because unique_ptr needs the complete Faces to delete it.
Typeface::~Typeface() = default;

Result<std::shared_ptr<const Typeface>> Typeface::open() {
  const char* env = std::getenv("FAKEGAME_FONT_DIR");
  const std::filesystem::path dir =
      env && *env ? std::filesystem::path(env) : "/usr/share/fonts/truetype/dejavu";
  auto faces = std::make_unique<Faces>();
  if (FT_Init_FreeType(&faces->lib) != 0) return fail("fakegame: FreeType does not start");
  for (auto [face, name] : {std::pair{&faces->regular, "DejaVuSans.ttf"},
                            std::pair{&faces->bold, "DejaVuSans-Bold.ttf"}}) {
    const std::string path = (dir / name).string();
    if (FT_New_Face(faces->lib, path.c_str(), 0, face) != 0)
      return failf("fakegame: no font {} (Debian's fonts-dejavu-core, see scripts/install-deps)",
                   path);
  }
  return std::shared_ptr<const Typeface>(new Typeface(std::move(faces)));
}

Typeface::Glyph Typeface::glyph(char c, int ppem, bool bold) const {
  FT_Face face = bold ? faces_->bold : faces_->regular;
  Glyph g;
  // The size is state of the shared face, so it is set on every call. A failure here or in loading
  // yields an empty glyph with advance 0.
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) return g;
  if (FT_Load_Char(face, static_cast<unsigned char>(c),
                   FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
    return g;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& b = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(b.width);
  g.rows = static_cast<int>(b.rows);
  // The advance is in 64ths of a pixel, rounded to the nearest: 608 (9.5 pixels) gives 10.
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  g.on.resize(static_cast<std::size_t>(g.width * g.rows));
  for (int y = 0; y < g.rows; ++y) {
    // Rows lie pitch bytes apart, which may exceed the inked width. The leftmost pixel is the
    // highest bit: x = 10 is bit 5 of byte 1.
    const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
    for (int x = 0; x < g.width; ++x)
      g.on[static_cast<std::size_t>(y * g.width + x)] = ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
  }
  return g;
}

int Typeface::width(std::string_view text, int ppem, bool bold) const {
  int w = 0;
  for (char c : text) w += glyph(c, ppem, bold).advance;
  return w;
}

void Typeface::label(Bytes& px, int w, int h, std::string_view text, int ppem, bool bold,
                     std::uint8_t ink, std::uint8_t shadow, int cx, int cy) const {
  const int capTop = glyph('H', ppem, bold).top;
  // With capitals 10 high and cy 50 the base line is 55, so they fill rows 45 to 54.
  const int base = cy + capTop / 2;
  auto put = [&](int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < w && y >= 0 && y < h) px[static_cast<std::size_t>(y * w + x)] = colour;
  };
  // The whole line's shadow comes before any ink, or a letter's shadow could cover its left
  // neighbour.
  for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
    const int d = pass == 0 ? 1 : 0;
    int pen = cx - width(text, ppem, bold) / 2;
    for (char c : text) {
      const Glyph g = glyph(c, ppem, bold);
      for (int y = 0; y < g.rows; ++y) {
        for (int x = 0; x < g.width; ++x) {
          if (g.at(x, y)) put(pen + g.left + x + d, base - g.top + y + d, pass == 0 ? shadow : ink);
        }
      }
      pen += g.advance;
    }
  }
}

}  // namespace starmantle::fakegame
