// Draws arbitrary bytes as a picture through every drawing path of the
// engine: plain, clipped and glass draws, remapped and masked draws, file
// animations onto both pages, palette take-over and reduction, tinting and
// gray shades, cursor images, and lines from the same bytes. The first 8
// bytes choose the place, the clip window, the refresh mode and a line; the
// rest is the picture entry. Nothing may read or write outside a page.
#include <cstdint>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/fileanim.h"
#include "engine/glass.h"
#include "engine/line.h"
#include "engine/palette.h"
#include "engine/remap.h"
#include "gfx/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace starmantle;
  using namespace starmantle::engine;
  if (size < 8) return 0;
  static Engine e;
  const int64_t x = static_cast<std::int8_t>(data[0]) * 5;
  const int64_t y = static_cast<std::int8_t>(data[1]) * 4;
  const int64_t wx = data[2] * 2, wy = data[3];
  const std::uint8_t mode = data[4] % 4;
  e.V.refresh = mode == 1 ? kRefreshFull : mode;
  e.V.SetWindow(wx, wy, 639 - wx / 2, 479 - wy / 2);
  if (data[5] & 1)
    e.V.ClipOn();
  else
    e.V.ClipOff();
  if (data[5] & 2)
    e.V.SetPageBack();
  else
    e.V.SetPageOff();

  auto parsed = gfx::ParseOwned(Bytes(data + 8, data + size));
  if (!parsed) return 0;
  gfx::Picture& p = *parsed;
  for (int i = 0; i < 3; ++i) {
    (void)Draw(e, x, y, p);
    (void)DrawNoGlass(e, x, y, p);
    (void)RemapDrawWithMask(e, x, y, p, &p);
  }
  setAnimationPalette(e, p);
  OpenFileAnimation(e, &p);
  (void)DrawFileAnimation(e, p);
  (void)DrawFileAnimationStencil(e);
  (void)OpenMultiFileAnimation(e, data[6] % 3, &p);
  (void)DrawMultiFileAnimation(e, data[6] % 3);
  (void)DrawMultiFileAnimationStencil(e, data[6] % 3);

  ClearReducedPaletteGroups(e);
  if (AddReducedPaletteGroup(e, p)) (void)CompressReducedPaletteGroups(e, 16, data[7] % 64);
  (void)CalculatePictureRemapColors(e, p);
  TintBitmap(e, p, data[7] % 16);
  static const std::uint8_t shades[256] = {};
  GrayScaleBitmap(e, p, data[7] % 32, shades, data[6] & 1);
  e.f.mouseImages.resize(2 * 576);
  DrawBitmapToMouse(e, x / 8, y / 8, p, 1 + (data[6] & 1));
  (void)ScreenBitmapCapture(e, x, y, x + p.Width % 64, y + p.Height % 64);

  int64_t counter = data[6];
  Line(e.V, static_cast<int16_t>(x * 7), static_cast<int16_t>(y * 9),
       static_cast<int16_t>(wx * 40 - 700), static_cast<int16_t>(wy * 3 - 200), data[7]);
  std::array<std::uint8_t, 8> colours{1, 2, 3, 4, 5, 6, 7, 8};
  MultiColoredLine(e.V, static_cast<int16_t>(p.Width), static_cast<int16_t>(p.Height),
                   static_cast<int16_t>(x), static_cast<int16_t>(y), colours, counter);
  Dot(e.V, x * 3, y * 3, data[7]);
  e.V.flip(x, y);
  return 0;
}
