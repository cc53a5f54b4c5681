#pragma once

// Renaming stars: the home star once on the first turn, and a star the
// player colonises. The entry field is only as wide as the name can grow
// on the most zoomed-out map without running into its neighbours' names.

#include <cstdint>
#include <string>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// Returns 1 when the new name was accepted, 0 when cancelled.
Result<std::int16_t> changeStarNamePopup(Game& g, int x, int y, int star, bool flag);
Result<void> changeHomeStarName(Game& g);
Result<std::int16_t> doChangeStarName(Game& g, int x, int y, int star, const std::string& prompt,
                                      bool flag);

// Where the star's name stands on the map at the most zoomed-out scale:
// its left end, baseline and width in pixels.
struct starNamePlace {
  int x = 0, y = 0, w = 0;
  bool operator==(const starNamePlace&) const = default;
};
starNamePlace starNameInfo(Game& g, int star);
std::int16_t maxPixelWidthStarNameCanBe(Game& g, int star);

// The accepted text written into a 15-byte star name: at most 13
// characters stored, byte 14 (star 0's game option flags) kept; an empty
// text keeps the old name.
void storeStarName(std::array<std::uint8_t, 15>& name, const std::string& text);

}  // namespace starmantle::game
