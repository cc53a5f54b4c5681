// Small drawing and pointer helpers that screens of many areas share:
// pointer and help lists kept in the classic data, a picture as the mouse
// pointer, rows of two colours and nested frames.
#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/input_scan.h"
#include "engine/line.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/design/services.h"
#include "gfx/picture.h"

namespace starmantle::game {

std::vector<engine::MouseRegion> exeMouseList(Game& g, std::uint32_t address, int n) {
  std::vector<engine::MouseRegion> list;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t a = address + static_cast<std::uint32_t>(12 * i);
    list.push_back({g.exe->i16(a), g.exe->i16(a + 2), g.exe->i16(a + 4), g.exe->i16(a + 6),
                    g.exe->i16(a + 8), g.exe->i16(a + 10)});
  }
  return list;
}

Result<void> voskPictureToMouse(Game& g, gfx::Picture& pic) {
  if (!g.e) return {};
  engine::Engine& e = *g.e;
  gfx::Picture bitmap =
      gfx::NewBlankBitmap(std::max<int>(pic.Width, 1), std::max<int>(pic.Height, 1));
  bitmap.DrawPictureToBitmap(pic);
  engine::ClearMouseImage(e, 1);
  engine::DrawBitmapToMouse(e, 0, 0, bitmap, 1);
  engine::SetMouseList(e, engine::defaultPointerList());
  engine::checkMouseShape(e);
  return {};
}

void setHelpListAt(Game& g, std::uint32_t address, int count) {
  if (!g.e) return;
  g.e->f.DeactivateHelpList();
  g.e->f.SetHelpList(helpListAt(g, address, count));
}

void interlacedFill(Game& g, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                    std::uint8_t a, std::uint8_t b) {
  if (!g.e) return;
  engine::Video& v = g.e->V;
  if (v.Clipping) {
    x1 = std::max(x1, v.WinX1), y1 = std::max(y1, v.WinY1);
    x2 = std::min(x2, v.WinX2), y2 = std::min(y2, v.WinY2);
  }
  if (x2 < x1 || y2 < y1) return;
  if (v.marking()) v.AddSquare(x1, y1, x2, y2);
  // Columns and rows off the page are left out apart, so that a row never
  // spills into the next one.
  for (std::int64_t y = std::max<std::int64_t>(y1, 0); y <= y2 && y < engine::kPageHeight; ++y) {
    const std::uint8_t c = (y - y1) % 2 == 0 ? a : b;
    for (std::int64_t x = std::max<std::int64_t>(x1, 0); x <= x2 && x < engine::kPageWidth; ++x)
      v.put(y * engine::kPageWidth + x, c);
  }
}

void box(Game& g, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, int n,
         std::uint8_t colour) {
  if (!g.e) return;
  engine::Video& v = g.e->V;
  const auto line = [&](std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    engine::Line(v, static_cast<std::int16_t>(ax), static_cast<std::int16_t>(ay),
                 static_cast<std::int16_t>(bx), static_cast<std::int16_t>(by), colour);
  };
  for (int i = 0; i < n; ++i) {
    const std::int64_t l = x + i, t = y + i, r = x + w - i - 1, bt = y + h - i - 1;
    line(l, t, r, t);
    line(l, t, l, bt);
    line(r, t, r, bt);
    line(l, bt, r, bt);
  }
}

}  // namespace starmantle::game
