#pragma once

// Reading text back from a shot: the glyphs of a game directory's font,
// matched against the pixels of the printed colours.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/screen.h"

namespace starmantle::e2e {

// The colour of fakegame's palette 5 entry i, as the host shows it: entry i
// holds (i / 4, (i / 4 + 25) % 64, 63 - i / 8) in 6 bits (from 16 on).
std::array<std::uint8_t, 3> paletteFive(int i);
// The colour of entry i on the main screen, which shows colours 0 to 173
// of palette 0 (entry i holds (i / 4, i / 4, 63 - i / 8), but for the
// shared colours 0..15) over palette 5.
std::array<std::uint8_t, 3> mainScreenColour(int i);
// The colour of entry i on the main screen of a loaded game: the
// start-of-turn reports fade all of palette 0 in before it.
std::array<std::uint8_t, 3> loadedMainScreenColour(int i);

// The text printed in style s of the font in dir's FONTS.LBX, read from
// the pixels of the shot that have one of the colours (the colour set of
// the print), within the rows y1..y2. Every such pixel must belong to a
// glyph; an empty result when they do not make up a text.
std::string readText(const std::filesystem::path& dir, const host::DecodedPNG& shot, int style,
                     const std::vector<std::array<std::uint8_t, 3>>& colours, int y1, int y2);

// The height of style s of that font.
int fontHeight(const std::filesystem::path& dir, int style);

}  // namespace starmantle::e2e
