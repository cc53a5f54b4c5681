#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "engine/paragraphs.h"
#include "font/font.h"

namespace starmantle::engine {

class Video;
using ColorTable = std::array<std::uint8_t, 256>;

// Where a formatted paragraph stopped reading: the text it was reading (the
// outer text or an inserted one) and the read position in it.
struct FormattedStop {
  std::string text;
  std::size_t pos = 0;
};

// What a formatted paragraph works on: the printer (whose record it saves
// and restores), the shared paragraph record, the page (drawn on and
// marked dirty) and the picture remap table of remapped styles.
struct FormattedContext {
  font::Printer& printer;
  Paragraphs& para;
  Video& video;
  const ColorTable* remap = nullptr;  // none: remapped styles keep their colours
};

// Lays out a paragraph of the formatting markup at x, y in the given width
// and justification (0 left, 1 right, 2 centred, 3 full) and, with draw,
// prints it: into target when given, else onto the current page. Out of
// range arguments do nothing. The box of what was laid out is left in the
// paragraph record's global block.
Result<FormattedStop> formatted(const FormattedContext& ctx, std::int64_t x, std::int64_t y,
                                std::int64_t width, std::string_view text,
                                std::int64_t justification, const font::Target* target, bool draw);

// The item-argument table: for each byte after an item code, whether the
// item reads an argument digit.
bool itemTakesArgument(std::uint8_t letter);

}  // namespace starmantle::engine
