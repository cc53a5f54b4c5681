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

  // With bit 7 of the second byte, twelve more bytes damage the metrics of
  // the six styles as a hostile font entry could: heights anywhere in the
  // 16-bit range, vertical spacings in the 8-bit range (a squeeze narrows
  // them a pixel at a time).
  std::shared_ptr<const font::Font> f = fuzzFont();
  std::size_t head = 6;
  if ((data[1] & 0x80) != 0 && size >= head + 12) {
    auto damaged = std::make_shared<font::Font>(*f);
    for (std::size_t k = 0; k < font::kStyles; ++k) {
      damaged->Styles[k].Height = static_cast<std::int8_t>(data[head + 2 * k]) * 257;
      damaged->Styles[k].VSpacing = static_cast<std::int8_t>(data[head + 2 * k + 1]);
    }
    f = std::move(damaged);
    head += 12;
  }
  engine::Text text(f, video, para);
  text.P.SetStyle(data[2] % 6, {1, 2, 3, 4, 5, 6, 7, 8});
  text.P.Shadow = data[2] / 6 % 6;
  text.P.Highlight = {9, 10, 11, 12, 13, 14, 15, 16};
  text.P.Special = {17, 18, 19, 20, 21, 22, 23, 24};

  std::int64_t x = data[3] * 3 % 660;
  std::int64_t y = data[4] * 2;
  std::int64_t width = 10 + data[5] * 3 % 640;
  std::int64_t mode = data[5] % 5;
  std::string_view body(reinterpret_cast<const char*>(data + head), size - head);

  (void)text.PrintFormatted(x, y, width, body, mode);
  (void)text.FormattedMaxWidth(width, body, mode);

  std::vector<std::uint8_t> pix(37 * 23);
  font::Target bitmap{pix, 37, 23};
  (void)text.PrintFormattedToBitmap(x % 40, y % 30, width, body, mode, bitmap);
  (void)text.PrintParagraph(x, y, width, body, mode);
  static constexpr std::uint8_t kMinSpace[6] = {2, 2, 3, 3, 4, 4};
  (void)text.SqueezePrintFormattedParagraph(x, y, width, data[4] % 40, body, mode, true, kMinSpace);
  (void)text.SqueezePrintParagraph(x, y, width, data[3] % 40, body, mode, false, kMinSpace);
  return 0;
}
