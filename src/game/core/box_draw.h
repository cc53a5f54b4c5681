#pragma once

// Drawing helpers that the boxes and many screens share: pictures drawn
// through the picture remap table (so a picture made for another palette
// shows in the nearest colours of the current one), three-colour row fills,
// bevelled and darkened frames and a lattice of diagonal lines. All draw on
// the engine's current page.

#include <cstdint>

#include "base/bytes.h"
#include "base/error.h"
#include "engine/engine.h"

namespace starmantle::game {

// Draws the picture's current frame through the engine's picture remap
// table and advances the frame. A picture wholly outside the clip window
// (clipping on) draws nothing and keeps its frame; only sprites remap.
Result<void> remapDraw(engine::Engine& e, std::int64_t x, std::int64_t y, gfx::Picture& pic);

// The sprite walkers under remapDraw. Every pixel byte goes through remap,
// 0 included; pixel bytes past the frame and positions off the page are
// skipped. The clipped form keeps to the clip window and the picture's
// rectangle.
Result<void> remapSprite(engine::Video& v, std::int64_t x, std::int64_t y, const gfx::Picture& pic,
                         ByteSpan frame, const engine::ColorTable& remap);
Result<void> remapClippedSprite(engine::Video& v, std::int64_t x, std::int64_t y,
                                const gfx::Picture& pic, ByteSpan frame,
                                const engine::ColorTable& remap);

// Fills the rectangle (either corner order) row by row in c1, c2, c3 in
// turn, counted from the first row filled; cut to the clip window when
// clipping is on.
void triInterlacedFill(engine::Video& v, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                       std::int64_t y2, std::uint8_t c1, std::uint8_t c2, std::uint8_t c3);

// A two-pixel bevelled frame of (x, y)-(x + w, y + h): c1 outer left and
// bottom, c2 inner left and bottom, c3 inner top and right, c4 outer top
// and right.
void drawHighlightBox(engine::Video& v, std::int64_t x, std::int64_t y, std::int64_t w,
                      std::int64_t h, std::uint8_t c1, std::uint8_t c2, std::uint8_t c3,
                      std::uint8_t c4);

// Darkens the inside and draws a bevelled frame in c..c + 3, the whole
// shifted 2 pixels right and down from (x, y).
void drawDarkenedBox(engine::Engine& e, std::int64_t x, std::int64_t y, std::int64_t w,
                     std::int64_t h, std::uint8_t c);

// Darkens a rectangle through the first tint table, cut to the clip window
// when clipping is on.
void darkenFill(engine::Engine& e, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                std::int64_t y2);

// A lattice of diagonal lines in c1, each with c2 neighbours left and right,
// spaced s apart (16 when s does not divide both 640 and 480), inside the
// rectangle. Returns whether clipping was on; the clip window is kept.
bool diagonalLineFill(engine::Video& v, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                      std::int64_t y2, std::int64_t s, std::uint8_t c1, std::uint8_t c2);

// Keeps the clip window and the clipping switch, and puts them back when it
// goes, whatever way the drawing between ended.
class keptClip {
 public:
  explicit keptClip(engine::Video& v)
      : v_(v), on_(v.Clipping), x1_(v.WinX1), y1_(v.WinY1), x2_(v.WinX2), y2_(v.WinY2) {}
  ~keptClip() {
    v_.WinX1 = x1_;
    v_.WinY1 = y1_;
    v_.WinX2 = x2_;
    v_.WinY2 = y2_;
    v_.Clipping = on_;
  }
  keptClip(const keptClip&) = delete;
  keptClip& operator=(const keptClip&) = delete;
  bool wasOn() const { return on_; }

 private:
  engine::Video& v_;
  bool on_;
  std::int64_t x1_, y1_, x2_, y2_;
};

// The top-left corner of a text box frame for h pixels of text: the box is
// h + 85 high, placed for the main screen's map (screen 0) or centred on
// the page.
struct BoxCorner {
  int x = 0;
  int y = 0;
  bool operator==(const BoxCorner&) const = default;
};
BoxCorner textBoxCorner(int screen, int h);

}  // namespace starmantle::game
