#pragma once

// Where the main screen of SAVE1.GAM, at map scale 20, shows what the tests
// click: stars 0 and 3, the human's fleet icon beside star 0, and the fleet
// box of twelve ships with the unload button (208 x 263), which goes to the
// lower right with its bottom on the map's.

namespace starmantle::e2e {

constexpr int kStar0X = 21 + 40 * 10 / 20, kStar0Y = 21 + 40 * 10 / 20;
constexpr int kStar3X = 21 + 250 * 10 / 20, kStar3Y = 21 + 40 * 10 / 20;
constexpr int kIconX = 48, kIconY = 33;
constexpr int kFleetBoxX = 527 - 208, kFleetBoxY = 421 - 263;
// The fleet box's select-all button below its grid.
constexpr int kAllX = kFleetBoxX + 16 + 10, kAllY = kFleetBoxY + 36 + 169 + 4 + 8;
// Star 0 at (40, 40) stands at screen point (41, 41), upper left, so the
// system display's 346 x 264 frame goes to the lower right corner of the map.
constexpr int kSysBoxX = 527 - 346, kSysBoxY = 421 - 264;

}  // namespace starmantle::e2e
