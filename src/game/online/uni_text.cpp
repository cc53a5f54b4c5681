/*
 * Turns UTF-8 into code points, code points into FreeType glyph masks, and masks into pixels of
 * one palette colour on the current page. Measuring, wrapping and printing all decode with
 * uniDecode and take advances from uniFont::glyph, so they agree on widths, also for invalid bytes
 * and characters the font lacks. Glyphs are rendered once and cached per font under its mutex.
 */
#include "game/online/uni_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "crash/crash.h"
#include "engine/engine.h"
#include "game/core/game.h"
#include "game/online/record.h"

// The embedded font (b12 of the efont Unicode fonts, BSD-3; docs/NOTICE.md).
extern "C" const unsigned char starmantle_lobby_font[];
extern "C" const unsigned char starmantle_lobby_font_end[];

namespace starmantle::game {
namespace {

FT_Face faceOf(void* p) { return static_cast<FT_Face>(p); }

}  // namespace

Result<std::unique_ptr<uniFont>> uniFont::open(Bytes data) {
  std::unique_ptr<uniFont> f(new uniFont());
  // FreeType reads the font from this memory without copying it, so the bytes must be in the
  // object before the face is made and live as long as the face.
  f->data_ = std::move(data);
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return fail("freetype: cannot start");
  // Handing the library over at once, and the face below, lets the destructor free them on the
  // later failure returns.
  f->lib_ = lib;
  FT_Face face = nullptr;
  if (const FT_Error e = FT_New_Memory_Face(lib, f->data_.data(),
                                            static_cast<FT_Long>(f->data_.size()), 0, &face)) {
    return failf("freetype: cannot read the font (error {})", e);
  }
  f->face_ = face;
  const FT_Error sized = FT_IS_SCALABLE(face)        ? FT_Set_Pixel_Sizes(face, 0, 12)
                         : face->num_fixed_sizes > 0 ? FT_Select_Size(face, 0)
                                                     : FT_Err_Invalid_Pixel_Size;
  if (sized != 0) return failf("freetype: no 12-pixel size (error {})", sized);
  return f;
}

uniFont& uniFont::lobby() {
  // The static is set up once, even with several threads calling. If the setup throws, it stays
  // unset and the next call tries again.
  static uniFont* font = [] {
    const Bytes packed(starmantle_lobby_font, starmantle_lobby_font_end);
    auto raw = crash::gunzip(packed);
    if (!raw) throw Fatal("lobby font: " + raw.error().text());
    auto f = open(std::move(*raw));
    if (!f) throw Fatal("lobby font: " + f.error().text());
    return f->release();  // kept for the run
  }();
  return *font;
}

uniFont::~uniFont() {
  // The face goes before its library, which would otherwise free it first; data_ is destroyed only
  // after this body, so the face's bytes are still there.
  if (face_) FT_Done_Face(faceOf(face_));
  if (lib_) FT_Done_FreeType(static_cast<FT_Library>(lib_));
}

bool uniFont::render(std::int32_t r, uniGlyph& out) {
  FT_Face face = faceOf(face_);
  const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(r));
  // Index 0 is the font's missing-glyph shape. It counts as a failure so that glyph() can
  // substitute "?", and "?" itself is let through because it is the substitute.
  if (index == 0 && r != '?') return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
  const FT_GlyphSlot s = face->glyph;
  if (s->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(s, FT_RENDER_MODE_MONO) != 0) {
    return false;
  }
  const FT_Bitmap& b = s->bitmap;
  out.x0 = s->bitmap_left;
  // FreeType counts bitmap_top upward from the baseline, while page rows grow downward: a top of 6
  // becomes y0 = -6.
  out.y0 = -s->bitmap_top;
  out.w = static_cast<int>(b.width);
  out.h = static_cast<int>(b.rows);
  // The advance is in 1/64 pixel, and adding 32 rounds it to the nearest pixel: 384 gives 416 >> 6
  // = 6.
  out.adv = static_cast<int>((s->advance.x + 32) >> 6);
  out.mask.assign(static_cast<std::size_t>(out.w * out.h), 0);
  for (int y = 0; y < out.h; ++y) {
    // Rows are stepped by pitch, not width, because FreeType may pad them.
    const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
    for (int x = 0; x < out.w; ++x) {
      std::uint8_t v = 0;
      if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Mono rows hold eight pixels a byte, leftmost in the highest bit: x = 10 is bit 5 of byte
        // 1.
        v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
      } else if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
        v = row[x];
      }
      out.mask[static_cast<std::size_t>(y * out.w + x)] = v;
    }
  }
  return true;
}

// The returned reference stays valid for the font's life: entries are never erased, and an
// unordered_map does not move its elements when it grows.
const uniGlyph& uniFont::glyph(std::int32_t r) {
  {
    // The mutex is not recursive, so this lock ends with its block, before the "?" lookup takes it
    // again.
    std::lock_guard lock(mu_);
    if (auto it = glyphs_.find(r); it != glyphs_.end()) return it->second;
    uniGlyph g;
    if (render(r, g)) return glyphs_.emplace(r, std::move(g)).first->second;
  }
  // Not in the font: it prints and measures as a question mark.
  uniGlyph q = glyph('?');
  std::lock_guard lock(mu_);
  // If another thread stored r in the meantime, emplace keeps that entry and returns it.
  return glyphs_.emplace(r, std::move(q)).first->second;
}

std::vector<std::int32_t> uniDecode(std::string_view s) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    std::size_t n = 0;
    std::int32_t r = 0;
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1, r = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2, r = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3, r = b & 0x07;
    }
    std::size_t j = 1;
    // j passes n only when all continuation bytes were there. E4 B8 80 starts with r = 4, then
    // gives 0x138 and 0x4E00.
    for (; n > 0 && j <= n && i + j < s.size(); ++j) {
      const auto c = static_cast<std::uint8_t>(s[i + j]);
      if ((c & 0xC0) != 0x80) break;
      r = r << 6 | (c & 0x3F);
    }
    // Short sequences, overlong forms, surrogates and values past U+10FFFF
    // are one invalid byte each.
    const bool valid = n > 0 && j > n && !(n == 2 && r < 0x800) &&
                       !(n == 3 && (r < 0x10000 || r > 0x10FFFF)) && !(r >= 0xD800 && r <= 0xDFFF);
    if (!valid) {
      // Only the lead byte is consumed, so decoding resumes at the very next byte and a valid
      // character after a bad one survives.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(r);
    i += n + 1;
  }
  return out;
}

std::string uniTrim(std::string_view s) {
  std::vector<std::int32_t> t = uniDecode(s);
  std::size_t a = 0, b = t.size();
  while (a < b && uniSpace(t[a])) ++a;
  while (b > a && uniSpace(t[b - 1])) --b;
  return uniEncode(
      {t.begin() + static_cast<std::ptrdiff_t>(a), t.begin() + static_cast<std::ptrdiff_t>(b)});
}

// Values are encoded unchecked. An invalid byte that uniDecode turned into U+FFFD comes out as
// that character's three bytes, not as the original byte.
std::string uniEncode(const std::vector<std::int32_t>& text) {
  std::string out;
  for (std::int32_t r : text) {
    const auto u = static_cast<std::uint32_t>(r);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | u >> 6);
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | u >> 12);
      out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | u >> 18);
      out += static_cast<char>(0x80 | (u >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

bool uniSpace(std::int32_t r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

uniFont& uniFontOf(Game& g) {
  if (g.online && g.online->font) return *g.online->font;
  return uniFont::lobby();
}

int uniWidth(std::string_view text, uniFont& f) {
  int w = 0;
  for (std::int32_t r : uniDecode(text)) w += f.glyph(r).adv;
  return w;
}

int uniBoldWidth(std::string_view text, uniFont& f) {
  return uniWidth(text, f) + static_cast<int>(uniDecode(text).size());
}

std::vector<std::string> uniWrap(std::string_view text, int width, uniFont& f) {
  std::vector<std::string> lines;
  std::vector<std::int32_t> rest = uniDecode(text);
  while (!rest.empty()) {
    int sum = 0;
    std::size_t end = rest.size(), next = rest.size();
    std::ptrdiff_t lastSpace = -1;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == ' ') lastSpace = static_cast<std::ptrdiff_t>(i);
      sum += f.glyph(rest[i]).adv;
      // The first character is taken whatever its width, so each round shortens the rest and the
      // loop ends.
      if (sum > width && i > 0) {
        // A space at index 0 is no break, since the line before it would be empty; the text is
        // then cut at the character that did not fit.
        if (lastSpace > 0) {
          end = static_cast<std::size_t>(lastSpace);
          next = end + 1;
        } else {
          end = next = i;
        }
        break;
      }
    }
    lines.push_back(uniEncode({rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(end)}));
    std::size_t skip = next;
    while (skip < rest.size() && uniSpace(rest[skip])) ++skip;
    rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(skip));
  }
  return lines;
}

int uniPrintStyle(Game& g, int x, int y, int right, std::string_view text, std::uint8_t colour,
                  int bold) {
  engine::Video& v = g.e->V;
  uniFont& f = uniFontOf(g);
  for (std::int32_t r : uniDecode(text)) {
    const uniGlyph& gl = f.glyph(r);
    // The limit is inclusive: at x = 16 an advance of 6 ends at 22, which fits a right of 21 but
    // not 20. Printing stops at the first character that does not fit, even if a narrower one
    // follows.
    if (x + gl.adv + bold > right + 1) break;
    for (int row = 0; row < gl.h; ++row) {
      const int py = y + kUniBaseline + gl.y0 + row;
      if (py < 0 || py >= engine::kPageHeight) continue;
      for (int col = 0; col < gl.w; ++col) {
        if (gl.mask[static_cast<std::size_t>(row * gl.w + col)] < 128) continue;
        // Bold sets each pixel again one column to the right, which is why its characters advance
        // one pixel more.
        for (int b = 0; b <= bold; ++b) {
          const int px = x + gl.x0 + col + b;
          if (px < 0 || px >= engine::kPageWidth) continue;
          v.Current()[py * engine::kPageWidth + px] = colour;
        }
      }
    }
    x += gl.adv + bold;
  }
  if (v.RefreshMode() > 1) {
    v.AddSquare(0, y, engine::kPageWidth - 1, std::min(y + kUniRowHeight, engine::kPageHeight - 1));
  }
  return x;
}

}  // namespace starmantle::game
