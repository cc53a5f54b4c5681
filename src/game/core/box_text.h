#pragma once

// Text helpers of the boxes and screens: font styles with colours sent
// through the picture remap table, fitted styles, drop-shadow printing and
// paragraphs centred in a box's height. All print with the engine's one
// text printer on its current page.

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::font {
class Printer;
}

namespace starmantle::game {

struct Game;

// Sets the printer's style with the colours mapped through the picture
// remap table, no shadow.
font::Printer& setRemapFontStyle(Game& g, int style, const engine::ColorSet& colours);

// Steps down from the first style to the last and, within each, from the
// first letter spacing to 1, until the text is narrower than limit; when
// nothing fits, the last style with spacing 1. A shadow below 0 is none.
void setFittedFontStyle(Game& g, std::string_view text, int firstStyle, int firstSpacing,
                        int shadow, int limit, int lastStyle, const engine::ColorSet& colours);

// Prints with a one-pixel shadow in colour s down and right.
Result<void> printShadowDown(Game& g, std::int64_t x, std::int64_t y, std::uint8_t s,
                             std::string_view text);
Result<void> printCenteredShadowDown(Game& g, std::int64_t x, std::int64_t y, std::uint8_t s,
                                     std::string_view text);
// Switches the style, keeping the colours and the shadow.
void changeFontStyle(Game& g, int style);
// Prints a plain paragraph centred in a box h high.
Result<void> printParagraphCenteredVertically(Game& g, std::int64_t x, std::int64_t y,
                                              std::int64_t w, std::int64_t h, std::string_view text,
                                              std::int64_t mode);

}  // namespace starmantle::game
