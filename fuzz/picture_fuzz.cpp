// Parses arbitrary bytes as a picture and draws every frame into a page in
// each way the engine does. The first four bytes choose the position and the
// clip window; the rest is the picture entry.
#include <cstdint>
#include <cstdlib>

#include "gfx/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace starmantle;
  if (size < 4) return 0;
  const int x = static_cast<std::int8_t>(data[0]) * 4;
  const int y = static_cast<std::int8_t>(data[1]) * 4;
  const int x1 = data[2], y1 = data[3] % 200;
  auto p = gfx::ParseOwned(Bytes(data + 4, data + size));
  if (!p) return 0;
  static Bytes page(640 * 480);
  static gfx::GlassTables tables{};
  const int frames = p->Frames < 8 ? p->Frames : 8;
  for (int f = 0; f < frames; ++f) {
    (void)p->DrawAt(page, 640, x, y, f);
    (void)p->DrawGlassAt(page, 640, x, y, f, tables, (f & 1) != 0);
    (void)p->DrawClipped(page, 640, x, y, f, x1, y1, 639 - x1, 479 - y1);
    (void)p->DrawClippedGlass(page, 640, x, y, f, tables, x1, y1, 639, 479);
    gfx::Canvas c = p->NewCanvas();
    (void)p->Draw(c, f);
  }
  (void)p->FrameData();
  (void)p->Pixels();

  // The bitmap operations on the same input. A picture is at most a page,
  // so no header makes them allocate more than that.
  gfx::Picture target = gfx::NewBitmap(16, 16, page);
  (void)target.AddPicture(x / 8, y / 8, *p);
  target.MaskOut(x / 8, y / 8, *p, (x1 & 1) != 0);
  (void)p->ReplaceColor(1, 2);
  const Bytes table(16, 7);
  p->ReplaceColorRange(table, 240, 16);
  p->MaskOutColors(240, 255);
  (void)p->ActualSize();
  p->SetGlassed();
  gfx::Picture b;
  b.DrawPictureToBitmap(*p);
  b.Outline(*p, 9, true);
  b.FlipBitmap(*p, x1 & 3);
  (void)b.ReduceBitmap(*p, 1 + x1 % 100, 1 + y1 % 100);
  b.CopyBitmapToBitmap(*p);
  p->Outline(*p, 5, false);
  p->FlipBitmap(*p, 2);
  return 0;
}
