/*
 * Sets up the engine's one text printer and prints through it. The style setters leave the printer
 * changed for whatever prints next, so a caller sets a style first and then measures or prints.
 * The shadow printing borrows the printer's colours for one pass and hands them back.
 */
#include "game/core/box_text.h"

#include "engine/engine.h"
#include "engine/remap.h"
#include "engine/text.h"
#include "game/core/game.h"

namespace starmantle::game {

font::Printer& setRemapFontStyle(Game& g, int style, const engine::ColorSet& colours) {
  const engine::ColorTable& remap = engine::PictureRemap(*g.e);
  font::Colors mapped{};
  for (std::size_t i = 0; i < mapped.size(); ++i) mapped[i] = remap[colours[i]];
  font::Printer& p = g.e->text->P;
  p.SetStyle(style, mapped);
  return p;
}

void setFittedFontStyle(Game& g, std::string_view text, int firstStyle, int firstSpacing,
                        int shadow, int limit, int lastStyle, const engine::ColorSet& colours) {
  font::Printer& p = g.e->text->P;
  const int sh = shadow < 0 ? 0 : shadow;
  // From style 3, spacing 2 down to style 2 the order is 3/2, 3/1, 2/2, 2/1. A text exactly as
  // wide as limit does not fit.
  for (int s = firstStyle; s >= lastStyle; --s) {
    for (int sp = firstSpacing; sp >= 1; --sp) {
      p.SetStyleShadow(s, colours, sh);
      p.SetSpacing(sp);
      if (p.Width(text) < limit) return;
    }
  }
  // Also reached when the loops never ran, as with a first style below the last one.
  p.SetStyleShadow(lastStyle, colours, sh);
  p.SetSpacing(1);
}

Result<void> printShadowDown(Game& g, std::int64_t x, std::int64_t y, std::uint8_t s,
                             std::string_view text) {
  engine::Text& t = *g.e->text;
  const font::Colors kept = t.P.Current;
  font::Colors shadow = kept;
  for (std::size_t i = 1; i < shadow.size(); ++i) shadow[i] = s;
  t.P.Normal = t.P.Current = shadow;
  auto r = t.display(x + 1, y + 1, text, 0);
  // Put back before the result is looked at, so a failed shadow pass does not leave the text in
  // the shadow colour.
  t.P.Normal = t.P.Current = kept;
  if (!r) return r;
  return t.display(x, y, text, 0);
}

Result<void> printCenteredShadowDown(Game& g, std::int64_t x, std::int64_t y, std::uint8_t s,
                                     std::string_view text) {
  return printShadowDown(g, x - g.e->text->P.Width(text) / 2, y, s, text);
}

void changeFontStyle(Game& g, int style) {
  font::Printer& p = g.e->text->P;
  const font::Colors kept = p.Current;
  const int shadow = p.Shadow;
  p.SetStyleShadow(style, kept, shadow);
}

Result<void> printParagraphCenteredVertically(Game& g, std::int64_t x, std::int64_t y,
                                              std::int64_t w, std::int64_t h, std::string_view text,
                                              std::int64_t mode) {
  engine::Text& t = *g.e->text;
  auto m = t.ParagraphMaxHeight(w, text);
  if (!m) return fail(m.error());
  // With y 100, h 50 and text 20 high, top is 100 + 25 - 10 = 115; text 80 high starts above the
  // box, at 85.
  const auto half = static_cast<std::uint16_t>(h) / 2;
  const auto top = static_cast<std::int16_t>(y + half - *m / 2);
  return t.PrintParagraph(x, top, w, text, mode);
}

}  // namespace starmantle::game
