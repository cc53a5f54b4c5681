// Draws arbitrary bytes as a picture through the boxes' remapped drawing,
// clipped and not, and fills, frames and lattices with coordinates from
// the same bytes; then reads them as a help record table. The first 8
// bytes choose the place, the clip window and the fills; the rest is the
// picture entry. Nothing may read or write outside a page.
#include <cstdint>

#include "engine/engine.h"
#include "game/core/box_draw.h"
#include "game/core/help_record.h"
#include "gfx/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace starmantle;
  if (size < 8) return 0;
  static engine::Engine e;
  for (int i = 0; i < 256; ++i) e.remapS.picture[i] = static_cast<std::uint8_t>(255 - i);
  const std::int64_t x = static_cast<std::int8_t>(data[0]) * 6;
  const std::int64_t y = static_cast<std::int8_t>(data[1]) * 5;
  const std::int64_t wx = data[2] * 2, wy = data[3];
  e.V.SetWindow(wx, wy, 639 - wx / 3, 479 - wy / 3);
  if (data[4] & 1) {
    e.V.ClipOn();
  } else {
    e.V.ClipOff();
  }
  e.V.refresh = (data[4] & 2) ? engine::kRefreshStencil : engine::kRefreshFull;
  e.V.SetPageOff();

  const ByteSpan rest(data + 8, size - 8);
  if (auto parsed = gfx::ParseOwned(Bytes(rest.begin(), rest.end()))) {
    for (int i = 0; i < 3 && i < parsed->Frames + 1; ++i) (void)game::remapDraw(e, x, y, *parsed);
  }
  const std::int64_t w = static_cast<std::int8_t>(data[5]) * 6;
  const std::int64_t h = static_cast<std::int8_t>(data[6]) * 5;
  game::triInterlacedFill(e.V, x, y, x + w, y + h, 1, 2, 3);
  game::drawHighlightBox(e.V, x, y, w, h, 4, 5, 6, 7);
  game::drawDarkenedBox(e, x, y, w, h, 8);
  (void)game::diagonalLineFill(e.V, x, y, x + w, y + h, data[7], 9, 10);

  const auto n = static_cast<std::int8_t>(data[7]) % 12;
  (void)game::helpChain(0, game::kHelpRecordSize, rest, n);
  (void)game::parseHelpRecord(rest);
  return 0;
}
