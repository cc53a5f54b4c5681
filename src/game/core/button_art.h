#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "engine/video.h"

namespace starmantle::game {

// The built-in button art: four faces of 24 rows (normal, lit, pressed and
// one the game does not use), one under the other. Across a face, columns
// 0-23 are the left end, 24-31 a middle piece that repeats, 32-55 the
// right end.
inline constexpr int kButtonArtWidth = 56;
inline constexpr int kButtonArtHeight = 96;
inline constexpr int kButtonFaceHeight = 24;

// The art as 8-bit RGBA (not premultiplied), row by row.
struct ButtonArtImage {
  std::vector<std::uint8_t> rgba;  // kButtonArtWidth x kButtonArtHeight x 4
};

// Decodes a PNG of the art's size and layout; "not NRGBA" for a picture
// stored in any other pixel layout.
Result<ButtonArtImage> decodeButtonArt(ByteSpan png);

// The built-in art, decoded on the first call; a failure is fatal
// ("button art: ..."), since the bytes are part of the program.
const ButtonArtImage& builtinButtonArt();

// The palette entry 1 to 255 nearest to a 6-bit colour, by
// 3 dr^2 + 4 dg^2 + 2 db^2; the lowest index wins a tie.
std::uint8_t nearestColor(const engine::PaletteColors& pal, int r, int g, int b);

// The art converted to one palette.
struct ButtonArt {
  engine::PaletteColors pal{};  // the palette it was built for, marks included
  std::array<std::int16_t, kButtonArtWidth * kButtonArtHeight> pix{};  // index, or -1: transparent
};

ButtonArt convertButtonArt(const ButtonArtImage& art, const engine::PaletteColors& pal);

// The kept art when it was made for exactly this palette, else a new
// conversion that replaces it.
const ButtonArt& buttonArtFor(std::unique_ptr<ButtonArt>& kept, const engine::PaletteColors& pal);

// Draws a button of face 0-3, 24 rows high and width wide (at least 48) at
// (x, y) on the current page, in the video's current palette. What falls
// off the page is left out.
void drawButtonArt(engine::Video& v, std::unique_ptr<ButtonArt>& kept, int x, int y, int width,
                   int face);

}  // namespace starmantle::game
