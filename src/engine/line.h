#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/video.h"

namespace starmantle::engine {

// Lines and dots on the current page. Coordinates are classic 16-bit
// values; with clipping on, lines keep to the clip window. In the marking
// refresh modes (differential and stencil) every pixel drawn is marked dirty.

// A solid line.
void Line(Video& v, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

// A line in a repeating pattern of 8 colours: colours[counter & 7], the
// counter growing by one per pixel, so the pattern runs on across lines.
void MultiColoredLine(Video& v, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                      const std::array<uint8_t, 8>& colours, int64_t& counter);

// A pattern line whose pattern runs from (x1, y1) towards (x2, y2) whichever
// way the walk goes.
void DirectionalMultiColoredLine(Video& v, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                 int64_t phase, const std::array<uint8_t, 8>& colours);

// A line whose colours come from a table of at least 1024 entries,
// table[counter & 1023], the counter growing by one per pixel.
void PlasmaLine(Video& v, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                std::span<const uint8_t> table, int64_t& counter);

// The walker under all of them: calls plot(offset) once per pixel in drawing
// order. The plot decides what to store (put keeps to the page).
void line(Video& v, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
          const std::function<void(int64_t offset)>& plot);

// Clips a line to the clip window; false when nothing of it lies inside.
bool clipLine(const Video& v, int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);

// One dot, kept to the window when clipping is on.
void Dot(Video& v, int64_t x, int64_t y, uint8_t colour);

// A rectangle outline of the given thickness, drawn inward with lines.
void Box(Video& v, int64_t x, int64_t y, int64_t w, int64_t h, int64_t thickness, uint8_t colour);

}  // namespace starmantle::engine
