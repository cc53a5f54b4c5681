#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "base/error.h"
#include "gfx/picture.h"

namespace starmantle::engine {

class Engine;

// Loads colours first..last of palette n (entry n + 1 of "FONTS.LBX") and
// flags them; an entry longer than 1024 bytes also brings the cursor images.
Result<void> LoadPalette(Engine& e, int64_t n, int64_t first, int64_t last);
// Takes a picture's palette chunk into the palette, flagging what differs.
void setAnimationPalette(Engine& e, const gfx::Picture& pic);
void SetPaletteChanges(Engine& e, int64_t first, int64_t last);
void ClearPaletteChanges(Engine& e, int64_t first, int64_t last);

// One sixtieth of a second on the host.
Result<void> vsync(Engine& e);
// Shows the palette darkened by p percent (0 full colour, 100 black).
Result<void> darken(Engine& e, int64_t p);
Result<void> DarkenPalette(Engine& e, int64_t p);
// Fades to black and blanks the pages; nothing unless at full colour.
Result<void> FastFadeOut(Engine& e);
// Fades from the current darkening back to full colour.
Result<void> FastFadeIn(Engine& e);
// Fades out, loads palette n, lets draw compose the new screen on the off
// page and fades it in. started, when given, is set at once.
Result<void> FadeIntoScreen(Engine& e, const std::function<Result<void>()>& draw, bool* started,
                            int64_t n);
void SetFadePercent(Engine& e, int64_t p);
int64_t FadePercent(Engine& e);

// Reveals a rectangle of the off page in n frames of interleaved rows.
Result<void> BlindsFade(Engine& e, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t n);

// The gray shade (0..levels - 1) of every palette colour by brightness;
// inverted when invert is 1.
std::array<uint8_t, 256> establishColorGradient(Engine& e, int64_t levels, int64_t invert);
// Turns the off page into shades: even rows from base0 with levels0 shades,
// odd rows from base1 with levels1.
void InterlacedGrayScaleOffPage(Engine& e, int64_t base0, int64_t levels0, int64_t base1,
                                int64_t levels1, int64_t invert);
// Maps a bitmap's pixels to table[shade]; the table holds at least levels
// entries.
void GrayScaleBitmap(Engine& e, gfx::Picture& pic, int64_t levels, std::span<const uint8_t> table,
                     int64_t invert);

}  // namespace starmantle::engine
