#pragma once

// Single-line printing into a box of a given width, on the engine's printer
// alone, so that it can be tested without a Game. The Game's forms (with
// the squeeze minima of the classic data) are in services.h.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.h"

namespace starmantle::engine {
class Text;
}

namespace starmantle::game {

// Prints text left-aligned at x (mode 0 or any other), right-aligned to end
// on x + width - 1 (1) or centred on x + width / 2 (2). Nothing for a width
// outside 10..640 or a position off the screen.
Result<void> printStringVosk(engine::Text& t, std::int64_t x, std::int64_t y, std::int64_t width,
                             std::string_view text, std::int64_t mode);

// Prints a text fitted into width: a text too wide first narrows the space
// glyph down to its style's minimum in minSpace, then the letter spacing
// down to 1, then takes the next smaller style (moved down by half the
// difference of the heights), and so on to style 0, where it may overflow.
// The printer's style, colours, shadow, spacing and space width are put
// back afterwards.
Result<void> squeezePrintTyp(engine::Text& t, std::span<const std::uint8_t> minSpace,
                             std::int64_t x, std::int64_t y, std::string_view text,
                             std::int64_t width, std::int64_t mode);

}  // namespace starmantle::game
