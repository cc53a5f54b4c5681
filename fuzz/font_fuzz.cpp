// Parses a font and prints a text with it in every way: unclipped, clipped,
// into a bitmap, with outline passes. Layout of the input: style, shadow,
// x, y, text length n, n text bytes, then the font entry.
#include <cstdint>
#include <memory>
#include <string_view>

#include "font/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace starmantle;
  if (size < 5) return 0;
  const int style = data[0] % 6;
  const int shadow = data[1] % 6;
  const int x = static_cast<std::int8_t>(data[2]);
  const int y = static_cast<std::int8_t>(data[3]) / 2;
  const std::size_t n = data[4];
  if (size < 5 + n) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 5), n);
  auto f = font::ParseOwned(Bytes(data + 5 + n, data + size));
  if (!f) return 0;
  static Bytes pix(160 * 100);
  const font::Target t{pix, 160, 100};
  font::Printer p(std::make_shared<const font::Font>(std::move(*f)));
  p.SetStyleShadow(style, font::Colors{1, 2, 3, 4, 5, 6, 7, 8}, shadow);
  (void)p.Width(text);
  (void)p.Display(t, x, y, text, data[1]);
  p.Clip = font::Window{10, 10, 150, 90};
  (void)p.Display(t, x, y, text);
  (void)p.DisplayToBitmap(t, x, y, text, data[2]);
  (void)p.RightToBitmap(t, x, y, text);
  p.SetLF(data[3]);
  (void)p.ClippedString(t, x, y, true, font::Window{0, 0, 159, 99}, text, 0);
  return 0;
}
