// The formatting markup interpreter and printer on arbitrary bytes: the
// input picks the frame, the justification and the printer's state, and the
// rest is the text. Printing must keep to the page or the bitmap, whatever
// the text says.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/paragraphs.h"
#include "engine/text.h"
#include "engine/video.h"
#include "font/font.h"
#include "testkit/text_font.h"

using namespace starmantle;

namespace {

std::shared_ptr<const font::Font> fuzzFont() {
  static const auto f =
      std::make_shared<const font::Font>(*font::ParseOwned(testkit::textTestFont()));
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  static engine::Video video;
  engine::Paragraphs para;
  static const std::string name =
      "Vel\x18"
      "B1s";  // a variable text with an item in it
  std::int16_t count = static_cast<std::int16_t>(data[0] - 128);
  para.SetVarSint(1, &count);
  para.SetVarText(2, &name);
  para.Variables[3] = data[1];

  engine::Text text(fuzzFont(), video, para);
  text.P.SetStyle(data[2] % 6, {1, 2, 3, 4, 5, 6, 7, 8});
  text.P.Shadow = data[2] / 6 % 6;
  text.P.Highlight = {9, 10, 11, 12, 13, 14, 15, 16};
  text.P.Special = {17, 18, 19, 20, 21, 22, 23, 24};

  std::int64_t x = data[3] * 3 % 660;
  std::int64_t y = data[4] * 2;
  std::int64_t width = 10 + data[5] * 3 % 640;
  std::int64_t mode = data[5] % 5;
  std::string_view body(reinterpret_cast<const char*>(data + 6), size - 6);

  (void)text.PrintFormatted(x, y, width, body, mode);
  (void)text.FormattedMaxWidth(width, body, mode);

  std::vector<std::uint8_t> pix(37 * 23);
  font::Target bitmap{pix, 37, 23};
  (void)text.PrintFormattedToBitmap(x % 40, y % 30, width, body, mode, bitmap);
  (void)text.PrintParagraph(x, y, width, body, mode);
  return 0;
}
