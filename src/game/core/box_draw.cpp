/*
 * Draws sprites through a colour table and fills or frames boxes on the current page. The sprite
 * entry points differ in the area they allow and share one walker, which decodes the frame and
 * stores the pixels; remapDraw chooses between them by comparing the picture with the clip window.
 * The box functions build on line drawing and tinting, with the order of the lines deciding who
 * owns the corners. Coordinates are 64-bit here and are cut to 16 bits for the line calls.
 */
#include "game/core/box_draw.h"

#include <algorithm>

#include "engine/glass.h"
#include "engine/line.h"
#include "engine/remap.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

using engine::kPageHeight;
using engine::kPageWidth;

// More pairs than any real frame holds: a frame whose row moves never reach
// the picture's height is cut off here.
constexpr std::int64_t kMaxPairs = 1'048'577;

Error frameDoesNotEnd() { return Error("remap sprite frame does not end"); }

// The bounds are inclusive and must lie inside the page, since the walker stores pixels without a
// further check.
struct Visible {
  std::int64_t x1, y1, x2, y2;
};

// Walks a sprite frame's pairs from (x, y) and stores remapped run pixels
// that fall in vis. With clipped, the walk ends after the last visible row;
// otherwise it reads every pair down to the picture's height.
Result<void> walkRemapped(engine::Video& v, std::int64_t x, std::int64_t y, const gfx::Picture& pic,
                          ByteSpan frame, const engine::ColorTable& remap, const Visible& vis,
                          bool clipped) {
  const auto size = static_cast<std::int64_t>(frame.size());
  // Bytes 2 and 3 give the first row and the pairs start at byte 4. A frame too short for that
  // starts at row 0 and fails at the first pair.
  std::int64_t row = size >= 4 ? base::loadU16(&frame[2]) : 0;
  std::int64_t col = 0;
  std::int64_t pos = 4;
  for (std::int64_t pairs = 0; row < pic.Height; ++pairs) {
    if (clipped && y + row > vis.y2) break;
    // Guards both against data that ends early and against row moves that go on without reaching
    // the height.
    if (pairs >= kMaxPairs || pos + 4 > size) return tl::unexpected(frameDoesNotEnd());
    auto n = static_cast<std::int16_t>(base::loadU16(&frame[pos]));
    auto s = static_cast<std::int16_t>(base::loadU16(&frame[pos + 2]));
    if (n <= 0) {
      // A count of 0 ends the row: the second value is the number of rows to move, and the column
      // starts again at 0.
      if (n == 0) {
        row += s;
        col = 0;
      } else {
        col += s;  // a negative count holds no pixels
      }
      pos += 4;
      continue;
    }
    col += s;
    const std::int64_t py = y + row;
    if (py >= vis.y1 && py <= vis.y2) {
      std::uint8_t* line = v.Current() + py * kPageWidth;
      // Cuts the run to the visible columns before storing. A run starting at column -3 with x1 =
      // 0 begins at its pixel 3.
      const std::int64_t first = std::max<std::int64_t>(0, vis.x1 - (x + col));
      const std::int64_t last = std::min<std::int64_t>(n - 1, vis.x2 - (x + col));
      for (std::int64_t i = first; i <= last; ++i) {
        const std::int64_t at = pos + 4 + i;
        // A run cut short by the end of the frame stops here, and the check on the next pair then
        // reports the error.
        if (at >= size) break;
        line[x + col + i] = remap[frame[at]];
      }
    }
    col += n;
    // Heads lie on even offsets from the frame's start.
    pos += 4 + 2 * ((n + 1) / 2);
  }
  return {};
}

}  // namespace

Result<void> remapSprite(engine::Video& v, std::int64_t x, std::int64_t y, const gfx::Picture& pic,
                         ByteSpan frame, const engine::ColorTable& remap) {
  // Ignores the clip window and keeps to the page.
  return walkRemapped(v, x, y, pic, frame, remap, {0, 0, kPageWidth - 1, kPageHeight - 1}, false);
}

Result<void> remapClippedSprite(engine::Video& v, std::int64_t x, std::int64_t y,
                                const gfx::Picture& pic, ByteSpan frame,
                                const engine::ColorTable& remap) {
  Visible vis{std::max(x, v.WinX1), std::max(y, v.WinY1), std::min(x + pic.Width - 1, v.WinX2),
              std::min(y + pic.Height - 1, v.WinY2)};
  // The window is limited to the page as well, so a window set beyond it cannot lead to stores
  // outside the page.
  vis.x1 = std::max<std::int64_t>(vis.x1, 0);
  vis.y1 = std::max<std::int64_t>(vis.y1, 0);
  vis.x2 = std::min<std::int64_t>(vis.x2, kPageWidth - 1);
  vis.y2 = std::min<std::int64_t>(vis.y2, kPageHeight - 1);
  return walkRemapped(v, x, y, pic, frame, remap, vis, true);
}

Result<void> remapDraw(engine::Engine& e, std::int64_t x, std::int64_t y, gfx::Picture& pic) {
  engine::Video& v = e.V;
  std::int64_t x2 = x + pic.Width - 1;
  std::int64_t y2 = y + pic.Height - 1;
  bool clipped = false;
  if (v.Clipping) {
    // A picture wholly outside the window counts as drawn, but its animation does not advance.
    if (x > v.WinX2 || y > v.WinY2 || x2 < v.WinX1 || y2 < v.WinY1) return {};
    clipped = x < v.WinX1 || y < v.WinY1 || x2 > v.WinX2 || y2 > v.WinY2;
    if (clipped) {
      x2 = std::min(x2, v.WinX2);
      y2 = std::min(y2, v.WinY2);
    }
  }
  if (pic.Kind() != gfx::Kind::Sprite) {
    return failf("Remap draw not support kind {}", static_cast<int>(pic.Kind()));
  }
  auto frame = pic.Frame(pic.CurrentFrame);
  if (!frame) return fail(frame.error());
  if (v.marking()) v.AddSquare(x, y, x2, y2);
  const engine::ColorTable& remap = engine::PictureRemap(e);
  auto drawn = clipped ? remapClippedSprite(v, x, y, pic, *frame, remap)
                       : remapSprite(v, x, y, pic, *frame, remap);
  if (!drawn) return drawn;
  // Reached only after a successful draw, so an error leaves the picture on the same frame.
  gfx::advanceFrame(pic);
  return {};
}

void triInterlacedFill(engine::Video& v, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                       std::int64_t y2, std::uint8_t c1, std::uint8_t c2, std::uint8_t c3) {
  std::int64_t xa = x1, ya = y1, xb = x2, yb = y2;
  if (!v.clipRect(xa, ya, xb, yb)) return;
  if (v.marking()) v.AddSquare(xa, ya, xb, yb);
  const std::uint8_t colours[3] = {c1, c2, c3};
  for (std::int64_t y = ya; y <= yb; ++y) {
    if (y < 0 || y >= kPageHeight) continue;
    // The colours are counted from the clipped top row: ya gets c1, ya + 1 gets c2, ya + 2 gets c3
    // and ya + 3 gets c1 again.
    const std::uint8_t c = colours[(y - ya) % 3];
    for (std::int64_t x = std::max<std::int64_t>(xa, 0); x <= std::min<std::int64_t>(xb, 639); ++x)
      v.Current()[y * kPageWidth + x] = c;
  }
}

void drawHighlightBox(engine::Video& v, std::int64_t x, std::int64_t y, std::int64_t w,
                      std::int64_t h, std::uint8_t c1, std::uint8_t c2, std::uint8_t c3,
                      std::uint8_t c4) {
  auto line = [&v](std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
                   std::uint8_t c) {
    engine::Line(v, static_cast<std::int16_t>(ax), static_cast<std::int16_t>(ay),
                 static_cast<std::int16_t>(bx), static_cast<std::int16_t>(by), c);
  };
  // The far edges are included, so x = 10 and w = 20 cover columns 10 to 30. The c1 and c2 lines
  // come later and take the bottom right corners; the outer top left corner stays c4, the inner
  // one becomes c2.
  const std::int64_t xr = x + w, yb = y + h;
  line(x, y, xr, y, c4);
  line(xr, y, xr, yb, c4);
  line(x + 1, y + 1, xr - 1, y + 1, c3);
  line(xr - 1, y + 1, xr - 1, yb - 1, c3);
  line(x, y + 1, x, yb, c1);
  line(x, yb, xr, yb, c1);
  line(x + 1, y + 1, x + 1, yb - 1, c2);
  line(x + 1, yb - 1, xr - 1, yb - 1, c2);
}

void darkenFill(engine::Engine& e, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                std::int64_t y2) {
  engine::TintFill(e, x1, y1, x2, y2, 0);
}

void drawDarkenedBox(engine::Engine& e, std::int64_t x, std::int64_t y, std::int64_t w,
                     std::int64_t h, std::uint8_t c) {
  auto s16 = [](std::int64_t v) -> std::int64_t { return static_cast<std::int16_t>(v); };
  // The tint goes first because the frame's inner lines lie on its edge. With x = 10 and w = 20 it
  // covers columns 13 to 31, and the frame runs from 12 to 32.
  darkenFill(e, s16(x + 3), s16(y + 3), s16(x + w + 1), s16(y + h + 1));
  drawHighlightBox(e.V, s16(x + 2), s16(y + 2), s16(w), s16(h), c, static_cast<std::uint8_t>(c + 1),
                   static_cast<std::uint8_t>(c + 2), static_cast<std::uint8_t>(c + 3));
}

bool diagonalLineFill(engine::Video& v, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                      std::int64_t y2, std::int64_t s, std::uint8_t c1, std::uint8_t c2) {
  // A spacing that is not positive or does not divide both page sides is replaced by 16, so the
  // line families below meet evenly.
  const std::int64_t d = (s <= 0 || kPageWidth % s != 0 || kPageHeight % s != 0) ? 16 : s;
  // Taken before the window is changed, so that the result tells whether the caller had clipping
  // on.
  const keptClip kept(v);
  v.SetWindow(
      static_cast<std::int16_t>(x1) < 0 ? 0 : x1, static_cast<std::int16_t>(y1) < 0 ? 0 : y1,
      std::min<std::int64_t>(x2, kPageWidth - 1), std::min<std::int64_t>(y2, kPageHeight - 1));
  v.ClipOn();
  auto triple = [&v, c1, c2](std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    auto at = [](std::int64_t n) { return static_cast<std::int16_t>(n); };
    engine::Line(v, at(ax - 1), at(ay), at(bx - 1), at(by), c2);
    engine::Line(v, at(ax + 1), at(ay), at(bx + 1), at(by), c2);
    // The middle line is drawn last and keeps its colour where it touches the side lines.
    engine::Line(v, at(ax), at(ay), at(bx), at(by), c1);
  };
  const std::int64_t n = kPageWidth / d, m = kPageHeight / d;
  // The first two loops draw the falling lines from the top and left edges, the last two the
  // rising ones. They cross the whole page, and the window cuts them to the box.
  for (std::int64_t k = 0; k < n; ++k) triple(k * d, 0, k * d + 480, 480);
  for (std::int64_t k = 0; k < m; ++k) triple(0, k * d, 480 - k * d, 480);
  for (std::int64_t k = 0; k < m; ++k) triple(k * d, 0, 0, k * d);
  for (std::int64_t k = 0; k < n; ++k) triple(k * d, 480, k * d + 480, 0);
  return kept.wasOn();
}

BoxCorner textBoxCorner(int screen, int h) {
  // With h = 200, high is 285: screen 0 gives y = 57 + 21 = 78 and the others 97. With h = 350
  // screen 0 would give 4 and is held at 5.
  const int high = h + 85;
  if (screen == 0) return {84, std::max(5, (400 - high) / 2 + 21)};
  return {130, (480 - high) / 2};
}

}  // namespace starmantle::game
