// Single-line printing into a box: aligned, and squeezed to fit its width.
#include "game/design/text_helpers.h"

#include "engine/engine.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/design/services.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kMinSpace = 0x183684;  // one byte per style 0..5

}  // namespace

Result<void> printStringVosk(engine::Text& t, std::int64_t x, std::int64_t y, std::int64_t width,
                             std::string_view text, std::int64_t mode) {
  if (width < 10 || width > 640 || x < 0 || x >= engine::kPageWidth || y < 0 ||
      y >= engine::kPageHeight)
    return {};
  switch (mode) {
    case engine::JustifyRight:
      return t.PrintRight(x + width - 1, y, text);
    case engine::JustifyCentre:
      return t.PrintCentered(x + width / 2, y, text);
    default:
      return t.Print(x, y, text);
  }
}

Result<void> squeezePrintTyp(engine::Text& t, std::span<const std::uint8_t> minSpace,
                             std::int64_t x, std::int64_t y, std::string_view text,
                             std::int64_t width, std::int64_t mode) {
  font::Printer& p = t.P;
  // A text that already fits leaves here with no printer setting touched, so nothing needs putting
  // back on this path.
  if (p.Width(text) <= width) return printStringVosk(t, x, y, width, text, mode);

  const int savedSpacing = p.Spacing;
  const int savedShadow = p.Shadow;
  const int savedStyle = p.Style;
  const int savedSpace = p.SpaceWidth();
  const font::Colors savedCurrent = p.Current;
  const int h0 = p.Height();
  std::int64_t dy = 0;
  auto tooWide = [&] { return p.Width(text) > width; };
  // Each pass squeezes within one style and then steps down one style, so the loop ends at style 0
  // at the latest.
  for (;;) {
    // One pixel at a time, so the space stays as wide as the box allows. A style without an entry
    // in minSpace skips this step, which keeps the index in range.
    while (p.Style >= 0 && static_cast<std::size_t>(p.Style) < minSpace.size() &&
           p.SpaceWidth() > minSpace[static_cast<std::size_t>(p.Style)] && tooWide())
      p.SetSpaceWidth(p.SpaceWidth() - 1);
    while (tooWide() && p.Spacing >= 2) p.Spacing -= 1;
    if (!tooWide() || p.Style <= 0) break;
    p.SetStyle(p.Style - 1, p.Normal);
    // Measured from the starting height, not added up per step: from height 12 down to 10 the text
    // moves 1 row, from 12 to 11 none.
    dy = (h0 - p.Height()) / 2;
  }

  p.Shadow = savedShadow;
  // The result is held rather than returned at once, so that a failed print also gets the
  // printer's settings put back.
  auto printed = printStringVosk(t, x, y + dy, width, text, mode);

  // The style first: loading it resets the metrics put back after it.
  if (p.Style != savedStyle) p.SetStyle(savedStyle, p.Normal);
  p.Spacing = savedSpacing;
  p.SetSpaceWidth(savedSpace);
  p.Current = savedCurrent;
  p.Shadow = savedShadow;
  return printed;
}

Result<void> printStringVosk(Game& g, std::int64_t x, std::int64_t y, std::int64_t width,
                             std::string_view text, std::int64_t mode) {
  if (!g.e || !g.e->text) return {};
  return printStringVosk(*g.e->text, x, y, width, text, mode);
}

Result<void> squeezePrintTyp(Game& g, std::int64_t x, std::int64_t y, std::string_view text,
                             std::int64_t width, std::int64_t mode) {
  // Without an engine or its text printer this counts as success with nothing printed.
  if (!g.e || !g.e->text) return {};
  return squeezePrintTyp(*g.e->text, g.exe->bytes(kMinSpace, 6), x, y, text, width, mode);
}

}  // namespace starmantle::game
