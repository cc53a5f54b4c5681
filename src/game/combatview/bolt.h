#pragma once

// Lightning-bolt lines: lines whose colour runs along a ramp inside a 16
// colour row and flickers pixel by pixel, thin, cored or seven lines wide,
// with stars at the ends and stripes along the length. The flicker draws on
// the game's random source and puts it back, so bolts leave no trace in the
// game. They draw into the engine's current page; the caller sets the
// window and clipping. rotateCoordinates turns a point by whole degrees in
// the classic fixed point.

#include <cstdint>

namespace starmantle::game {

struct Game;

inline constexpr int kBoltBuffer = 4096;

// One segment; the colour of pixel i of the line walk is entry i mod 1024 of
// the built ramp.
void boltSegment(Game& g, int x1, int y1, int x2, int y2, int base, int span, int chance,
                 int jitter, int low, int high, int stripes, int phase, int boost);
// The options of a bolt, in the order of the beam effect record.
struct boltOptions {
  int phase = 0, stars = 0, plainStart = 0, boost = 0, fullCore = 0, stripes = 0, noSides = 0;
};
// A thin or cored bolt: stars, two side lines, the core.
void boltLine(Game& g, int x1, int y1, int x2, int y2, int base, int span, int chance, int jitter,
              const boltOptions& o, int coreTop, int coreBase, int sideTop, int sideBase);
// A wide bolt: two outer lines, four inner lines, the core.
void wideBoltLine(Game& g, int x1, int y1, int x2, int y2, int base, int span, int chance,
                  int jitter, const boltOptions& o, int coreTop, int coreBase, int innerTop,
                  int innerBase, int outerTop, int outerBase);
// Turns (x, y) in place by angle degrees: 90 makes it (-y, x).
void rotateCoordinates(Game& g, int angle, std::int32_t& x, std::int32_t& y);

}  // namespace starmantle::game
