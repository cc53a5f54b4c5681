/*
 * Turns a PNG held in the program into palette indices and draws buttons of varying width from
 * them. The picture is decoded once to RGBA, then converted for one palette into a grid where -1
 * means see-through. The caller owns that conversion, and it is reused until the palette differs.
 * Drawing widens a button by repeating the middle columns, without scaling.
 */
#include "game/core/button_art.h"

#include <png.h>

#include <algorithm>
#include <unordered_map>

#include "base/log.h"

namespace starmantle::game {

namespace {

const std::uint8_t kButtonArtPng[] = {
#include "game/core/button_art_png.inc"
};

// The art's column for column j of a button w wide: the left end, the
// middle piece repeated, then the right end.
int artColumn(int j, int w) {
  // For w = 100, column 75 takes 24 + 75 % 8 = 27, and column 76 begins the right end at 56 - 100
  // + 76 = 32. Below w = 48 the two ends would not both fit, so the caller raises w first.
  if (j < 24) return j;
  if (j < w - 24) return 24 + j % 8;
  return kButtonArtWidth - w + j;
}

}  // namespace

Result<ButtonArtImage> decodeButtonArt(ByteSpan png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    Error e(image.message);
    png_image_free(&image);
    return fail(e);
  }
  // Only straight 8-bit RGBA, as the art is drawn; libpng would convert
  // anything, which would hide a wrong picture.
  if (image.format != PNG_FORMAT_RGBA) {
    png_image_free(&image);
    return fail("not NRGBA");
  }
  if (image.width != kButtonArtWidth || image.height != kButtonArtHeight) {
    png_image_free(&image);
    return failf("{}x{} instead of {}x{}", image.width, image.height, kButtonArtWidth,
                 kButtonArtHeight);
  }
  ButtonArtImage art;
  art.rgba.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which is the layout the 4 * i indexing of the
  // conversion relies on.
  if (!png_image_finish_read(&image, nullptr, art.rgba.data(), 0, nullptr)) {
    Error e(image.message);
    png_image_free(&image);
    return fail(e);
  }
  return art;
}

const ButtonArtImage& builtinButtonArt() {
  // If decoding throws, the static stays unset and a later call tries again.
  static const ButtonArtImage art = [] {
    auto a = decodeButtonArt(ByteSpan(kButtonArtPng, sizeof kButtonArtPng));
    if (!a) throw Fatal("button art: " + a.error().text());
    return std::move(*a);
  }();
  return art;
}

std::uint8_t nearestColor(const engine::PaletteColors& pal, int r, int g, int b) {
  int best = 1;
  long bestDist = -1;
  for (int i = 1; i < 256; ++i) {
    long dr = pal[i].R - r, dg = pal[i].G - g, db = pal[i].B - b;
    long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (bestDist < 0 || d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  return std::uint8_t(best);
}

ButtonArt convertButtonArt(const ButtonArtImage& art, const engine::PaletteColors& pal) {
  ButtonArt out;
  out.pal = pal;
  // Too few bytes for all 5376 pixels gives a wholly transparent button instead of a read past the
  // end.
  if (art.rgba.size() < 4 * out.pix.size()) {
    out.pix.fill(-1);
    return out;
  }
  // Each distinct colour of the art is matched once.
  std::unordered_map<std::uint32_t, std::int16_t> seen;
  for (std::size_t i = 0; i < out.pix.size(); ++i) {
    const std::uint8_t* p = &art.rgba[4 * i];
    if (p[3] < 128) {
      out.pix[i] = -1;
      continue;
    }
    // Eight bits become the palette's six, so 200 turns into 50. The three values then fill
    // separate 6-bit fields of the key, and different colours cannot share one.
    int r = p[0] >> 2, g = p[1] >> 2, b = p[2] >> 2;
    std::uint32_t key = std::uint32_t(r << 12 | g << 6 | b);
    auto [it, added] = seen.try_emplace(key, 0);
    if (added) it->second = nearestColor(pal, r, g, b);
    out.pix[i] = it->second;
  }
  return out;
}

namespace {
bool samePalette(const engine::PaletteColors& a, const engine::PaletteColors& b) {
  return std::equal(a.begin(), a.end(), b.begin(),
                    [](const engine::Color& x, const engine::Color& y) {
                      return x.Changed == y.Changed && x.R == y.R && x.G == y.G && x.B == y.B;
                    });
}
}  // namespace

const ButtonArt& buttonArtFor(std::unique_ptr<ButtonArt>& kept, const engine::PaletteColors& pal) {
  // The returned reference points into kept and dies when a later call with another palette
  // replaces it.
  if (!kept || !samePalette(kept->pal, pal)) {
    kept = std::make_unique<ButtonArt>(convertButtonArt(builtinButtonArt(), pal));
  }
  return *kept;
}

void drawButtonArt(engine::Video& v, std::unique_ptr<ButtonArt>& kept, int x, int y, int width,
                   int face) {
  if (face < 0 || face >= kButtonArtHeight / kButtonFaceHeight) {
    base::logOnce("button art: no such face");
    return;
  }
  const ButtonArt& art = buttonArtFor(kept, v.Palette);
  int w = std::max(width, 48);
  for (int i = 0; i < kButtonFaceHeight; ++i) {
    int py = y + i;
    if (py < 0 || py >= engine::kPageHeight) continue;
    // Row 3 of face 2 is art row 51, so it starts at index 51 * 56 = 2856.
    const std::int16_t* row = &art.pix[(kButtonFaceHeight * face + i) * kButtonArtWidth];
    std::uint8_t* page = v.Current() + py * engine::kPageWidth;
    for (int j = 0; j < w; ++j) {
      int px = x + j;
      if (px < 0 || px >= engine::kPageWidth) continue;
      std::int16_t c = row[artColumn(j, w)];
      if (c != -1) page[px] = std::uint8_t(c);
    }
  }
  // The corners are inclusive and not cut to the page.
  if (v.marking()) v.AddSquare(x, y, x + w - 1, y + kButtonFaceHeight - 1);
}

}  // namespace starmantle::game
