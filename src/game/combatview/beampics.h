#pragma once

// The weapon-fire effects' pictures of BEAMS.LBX (muzzle bursts, hit
// explosions, shield pictures, the mauler head), the firing points of
// FIREPTS.LBX, and the 16 brightening tables that map each palette colour to
// a lighter colour of the same palette, built in hue, lightness and
// saturation. maskBrightenBitmap lights a ship bitmap with a glow bitmap.

#include <cstdint>
#include <vector>

#include "base/error.h"
#include "game/combatview/screen.h"

namespace starmantle::game {

struct Game;

// The classic archive names of the beam pictures and the firing points.
inline constexpr std::uint32_t kFirePtsLBX = 0x182A3B;
// The lightness increases of the 16 brightening tables: 30, 34, ... 90.
inline constexpr int kBrightenLevels = 16;

// BEAMS.LBX entry n through the picture cache; a failure is fatal.
picturePtr beamPic(Game& g, int n);
// Everything above into the battle's beamState; called by the combat
// screen's set-up.
Result<void> loadCombatBeamStuff(Game& g);
// FIREPTS.LBX entry 0's first eight records into beamState.fp.
Result<void> loadFPData(Game& g);
// The brightening tables from the engine's current palette.
void createBrightenBitmapPalettes(Game& g, const std::array<int, kBrightenLevels>& levels);

// Colour arithmetic on 6-bit channels; hue in degrees (-1 for a grey),
// lightness and saturation in thousandths.
struct hls {
  int h = 0, l = 0, s = 0;
  bool operator==(const hls&) const = default;
};
struct rgb6 {
  int r = 0, g = 0, b = 0;
  bool operator==(const rgb6&) const = default;
};
hls rgbToHLS(int r, int g, int b);
rgb6 hlsToRGB(int h, int l, int s);
int hlsValue(int low, int high, int hue);

// Lights ship by glow placed with its top-left at (x, y) of ship: a glow
// pixel base + k (k 0..15) turns the ship pixel into brighten[k] of it.
// Returns the positions in ship's pixels of the pixels left unlit because
// the glow pixel was outside the 16 levels.
std::vector<int> maskBrightenBitmap(Game& g, int x, int y, gfx::Picture& ship,
                                    const gfx::Picture& glow, int base);

}  // namespace starmantle::game
