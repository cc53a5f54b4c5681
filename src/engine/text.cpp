/*
 * Prints and measures text: single lines, wrapped paragraphs, paragraphs in markup, and paragraphs
 * squeezed into a box. Plain paragraphs share one wrapping loop, paragraphVosk, which hands
 * finished lines to a hook for drawing; with a null hook it only measures, so print and measure
 * break lines alike. Markup goes through formatted() instead. Sizes come back in the shared
 * paragraph record, so a measure must be read before the next paragraph overwrites it.
 */
#include "engine/text.h"

#include <algorithm>
#include <array>
#include <set>

#include "engine/engine.h"
#include "engine/video.h"

namespace starmantle::engine {

namespace {

constexpr std::size_t kLineBuffer = 200;  // bytes with the terminating zero

// Both callers answer a refusal with success and do nothing, so the paragraph record then keeps
// its earlier values.
bool paragraphArgsOk(std::int64_t x, std::int64_t y, std::int64_t width) {
  return width >= 10 && width <= 640 && x >= 0 && x < kPageWidth && y >= 0 && y < kPageHeight;
}

}  // namespace

Text::Text(std::shared_ptr<const font::Font> font, Video& video, Paragraphs& para,
           const ColorTable* remap)
    : P(std::move(font)), video_(video), para_(para), remap_(remap) {}

Result<void> Text::display(std::int64_t x, std::int64_t y, std::string_view text, std::int64_t w) {
  // The clip is set afresh for each line and removed before the result is checked, so that a
  // failed print leaves none behind for the bitmap printers, which use P directly.
  if (video_.Clipping)
    P.Clip = font::Window{static_cast<int>(video_.WinX1), static_cast<int>(video_.WinY1),
                          static_cast<int>(video_.WinX2), static_cast<int>(video_.WinY2)};
  else
    P.Clip.reset();
  font::Target page{std::span<std::uint8_t>(video_.Current(), kPageSize), kPageWidth, kPageHeight};
  auto r = P.Display(page, static_cast<int>(x), static_cast<int>(y), text, static_cast<int>(w));
  P.Clip.reset();
  if (!r) return r;
  if (video_.marking()) {
    // d is the margin allowed for the shadow, added on each side of the dirty square before it is
    // cut to the page. With Shadow 3, x 20 and a text 30 wide, the square runs from 18 to 52.
    std::int64_t d = P.Shadow == 0 ? 0 : (P.Shadow == 3 || P.Shadow == 5) ? 2 : 1;
    std::int64_t right = x + d + (w != 0 ? w : P.Width(text));
    video_.AddSquare(std::max<std::int64_t>(x - d, 0), std::max<std::int64_t>(y - d, 0),
                     std::min<std::int64_t>(right, kPageWidth - 1),
                     std::min<std::int64_t>(y + d + P.Height(), kPageHeight - 1));
  }
  return {};
}

Result<void> Text::PrintCentered(std::int64_t x, std::int64_t y, std::string_view text) {
  return display(x - P.Width(text) / 2, y, text, 0);
}

Result<void> Text::PrintRight(std::int64_t x, std::int64_t y, std::string_view text) {
  return display(x - P.Width(text) + 1, y, text, 0);
}

// Turns a left edge and width into the anchor each printer expects: x 20 and width 120 give a
// right edge of 139 and a centre of 80.
Result<void> Text::drawVosk(std::int64_t x, std::int64_t y, std::int64_t width,
                            std::string_view line, std::int64_t mode) {
  switch (mode) {
    case JustifyLeft:
      return Print(x, y, line);
    case JustifyRight:
      return PrintRight(x + width - 1, y, line);
    case JustifyCentre:
      return PrintCentered(x + width / 2, y, line);
    case JustifyFull:
      return display(x, y, line, std::max<std::int64_t>(width, 0));
    default:
      return {};
  }
}

// The hook draws first, so a line whose hook fails does not count towards MaxWidth. Right and full
// justified lines count as the whole width, the others as their own.
Result<void> Text::printStringVosk(std::int64_t x, std::int64_t y, std::int64_t width,
                                   std::string_view line, std::int64_t mode, const LineHook& hook) {
  if (!paragraphArgsOk(x, y, width)) return {};
  if (hook) {
    auto r = hook(x, y, width, line, mode);
    if (!r) return r;
  }
  std::int64_t w = (mode == JustifyRight || mode == JustifyFull) ? width : P.Width(line);
  if (w > para_.MaxWidth) para_.MaxWidth = static_cast<std::uint16_t>(w);
  return {};
}

// Gathers bytes in buf until one overflows the width, then cuts at the last break point, or at the
// overflowing byte when there is none; what followed the break is read again for the next line.
// Bytes 10 and 13 each end a line, so the pair gives a line and then an empty one.
Result<void> Text::paragraphVosk(std::int64_t x, std::int64_t y, std::int64_t width,
                                 std::string_view text, std::int64_t mode, const LineHook& hook) {
  if (!paragraphArgsOk(x, y, width)) return {};
  para_.MaxWidth = 0;
  const std::int64_t height = P.Height();
  const std::int64_t lineFeed = P.LineFeed() - tighten_;
  const std::int64_t spacing = P.Spacing;
  const std::int64_t hyphen = P.Width("-");

  std::array<char, kLineBuffer> buf{};
  std::size_t n = 0;    // bytes in the line buffer
  std::size_t i = 0;    // read index
  std::int64_t l = 0;   // line width so far
  std::size_t t = 0;    // break point: read index ...
  std::size_t u = 0;    // ... and buffer length
  int m = 0;            // break byte, 0 for none
  bool broken = false;  // a break point was recorded on this line
  std::int64_t lineY = y;
  std::set<std::size_t> retried;

  auto byteAt = [&](std::size_t k) -> int {
    return k < text.size() ? static_cast<std::uint8_t>(text[k]) : 0;
  };
  auto resetLine = [&] {
    l = 0;
    t = u = 0;
    m = 0;
    broken = false;
  };
  auto emit = [&](std::int64_t lineMode) -> Result<void> {
    if (n + 1 > kLineBuffer) return fail("paragraph: line longer than 200 bytes");
    return printStringVosk(x, lineY, width, std::string_view(buf.data(), n), lineMode, hook);
  };

  for (;;) {
    int b = byteAt(i);
    if (b == 0) break;
    if (b == 9) b = ' ';
    if (b == ' ') {
      t = i;
      u = n;
      m = ' ';
      broken = true;
    } else if (b == 8 && l + hyphen - spacing <= width) {
      // Byte 8 lets a word be split with a hyphen, but only where the hyphen fits: with l 114,
      // hyphen 6 and spacing 1, the line would end at 119, within a width of 120.
      t = i;
      u = n;
      m = 8;
      broken = true;
    }
    int end = -1;
    if (b == 10 || b == 13) {
      end = 13;
    } else if (b < 32) {
      ++i;
      continue;
    } else {
      const char c = static_cast<char>(b);
      // l includes the spacing after the last glyph, which need not fit, so it is left out of the
      // test. With spacing 1, width 10 and glyphs of P.Width 6, the first gives 5 and the second
      // 11, which overflows.
      auto v = static_cast<std::uint16_t>(l + P.Width(std::string_view(&c, 1)) - spacing);
      if (b != ' ' && v > width) {
        // A break point with nothing before it on the line would give an
        // empty line; the line is cut where it overflows instead.
        if (broken && u != 0) {
          // In "ab cd" with the d overflowing, i and n both return to 2: "ab" goes out and c is
          // read again.
          i = t;
          n = u;
          end = m;
        } else {
          end = 0;
        }
      } else {
        if (n + 1 >= kLineBuffer) return fail("paragraph: line longer than 200 bytes");
        buf[n++] = static_cast<char>(b);
        ++i;
        l = v + spacing;
        continue;
      }
    }

    while (n > 1 && buf[n - 1] == ' ') --n;
    // Trimming stops at one byte, so n is 0 without a line end only when the first glyph is wider
    // than the line. A second try at the same index would end the same way, hence the error.
    if (n == 0 && end != 13) {
      if (!retried.insert(i).second)
        return fail("paragraph: line cannot advance (the original hangs)");
      resetLine();
      continue;
    }
    if (n == 0) {
      ++i;
    } else if (end == 8) {
      if (n + 1 >= kLineBuffer) return fail("paragraph: line longer than 200 bytes");
      buf[n++] = '-';
    } else if (end != 0 && end <= 32) {
      ++i;
    }
    if (auto r = emit(mode); !r) return r;
    retried.clear();
    lineY += lineFeed;
    n = 0;
    if (lineY > kPageHeight - 1 - height) break;
    resetLine();
  }
  if (n > 0) {
    // The text left after the last break is not stretched, while a line closed by 10 or 13 still
    // is.
    if (auto r = emit(mode == JustifyFull ? JustifyLeft : mode); !r) return r;
  }
  // Counts down to the bottom of the line at lineY, printed or not: three lines of height 9 with a
  // line feed of 11 give 31, and a closing 13 adds another 11.
  para_.MaxHeight = static_cast<std::int16_t>(lineY + height - y);
  return {};
}

Result<void> Text::PrintParagraph(std::int64_t x, std::int64_t y, std::int64_t width,
                                  std::string_view text, std::int64_t mode) {
  return paragraphVosk(
      x, y, width, text, mode,
      [this](std::int64_t lx, std::int64_t ly, std::int64_t w, std::string_view line,
             std::int64_t m) { return drawVosk(lx, ly, w, line, m); });
}

Result<void> Text::PrintParagraphToBitmap(std::int64_t x, std::int64_t y, std::int64_t width,
                                          std::string_view text, std::int64_t mode,
                                          const font::Target& target) {
  // The hook writes straight to the target, without the clip and dirty marking of display. The
  // page still sets the limits for the start point and the last line, whatever the target's size.
  return paragraphVosk(x, y, width, text, mode,
                       [this, &target](std::int64_t lx, std::int64_t ly, std::int64_t w,
                                       std::string_view line, std::int64_t m) -> Result<void> {
                         switch (m) {
                           case JustifyLeft:
                             return P.ToBitmap(target, lx, ly, line);
                           case JustifyRight:
                             return P.RightToBitmap(target, lx + w - 1, ly, line);
                           case JustifyCentre:
                             return P.CenteredToBitmap(target, lx + w / 2, ly, line);
                           case JustifyFull:
                             return P.FullToBitmap(target, lx, ly, w, line);
                           default:
                             return {};
                         }
                       });
}

// Measures from the top of the page and stops where the page is full. A width outside 10 to 640
// measures nothing and returns the previous paragraph's height.
Result<std::int16_t> Text::ParagraphMaxHeight(std::int64_t width, std::string_view text) {
  if (auto r = paragraphVosk(0, 0, width, text, JustifyLeft, nullptr); !r) return fail(r.error());
  return para_.MaxHeight;
}

Result<std::uint16_t> Text::ParagraphMaxWidth(std::int64_t width, std::string_view text,
                                              std::int64_t mode) {
  if (auto r = paragraphVosk(0, 0, width, text, mode, nullptr); !r) return fail(r.error());
  return para_.MaxWidth;
}

Result<void> Text::PrintFormatted(std::int64_t x, std::int64_t y, std::int64_t width,
                                  std::string_view text, std::int64_t justification) {
  auto r = formatted(context(), x, y, width, text, justification, nullptr, true);
  if (!r) return fail(r.error());
  return {};
}

Result<void> Text::PrintFormattedToBitmap(std::int64_t x, std::int64_t y, std::int64_t width,
                                          std::string_view text, std::int64_t justification,
                                          const font::Target& target) {
  auto r = formatted(context(), x, y, width, text, justification, &target, true);
  if (!r) return fail(r.error());
  return {};
}

Result<std::int16_t> Text::FormattedMaxHeight(std::int64_t width, std::string_view text) {
  auto r = formatted(context(), 0, 0, width, text, JustifyLeft, nullptr, false);
  if (!r) return fail(r.error());
  return para_.LastFormattedMaxHeight();
}

Result<std::int16_t> Text::FormattedMaxWidth(std::int64_t width, std::string_view text,
                                             std::int64_t justification) {
  auto r = formatted(context(), 0, 0, width, text, justification, nullptr, false);
  if (!r) return fail(r.error());
  return para_.LastFormattedMaxWidth();
}

Result<void> Text::SqueezePrintParagraph(std::int64_t x, std::int64_t y, std::int64_t width,
                                         std::int64_t boxHeight, std::string_view text,
                                         std::int64_t mode, bool centre,
                                         std::span<const std::uint8_t> minSpace) {
  return squeeze(x, y, width, boxHeight, text, mode, centre, minSpace, false);
}

Result<void> Text::SqueezePrintFormattedParagraph(std::int64_t x, std::int64_t y,
                                                  std::int64_t width, std::int64_t boxHeight,
                                                  std::string_view text, std::int64_t mode,
                                                  bool centre,
                                                  std::span<const std::uint8_t> minSpace) {
  return squeeze(x, y, width, boxHeight, text, mode, centre, minSpace, true);
}

// Measures and tightens in turn until the text fits or no step is left, in which case it is
// printed too tall. Within a style the spaces shrink first, then the lines of plain text move
// closer; after that the style drops by one and the next pass measures again.
Result<void> Text::squeeze(std::int64_t x, std::int64_t y, std::int64_t width,
                           std::int64_t boxHeight, std::string_view text, std::int64_t mode,
                           bool centre, std::span<const std::uint8_t> minSpace, bool markup) {
  P.Height();  // loads the style
  const std::int64_t savedSpace = P.SpaceWidth();
  const std::int64_t savedSpacing = P.Spacing;
  const std::int64_t savedVSpacing = P.VSpacing();
  const std::int64_t savedStyle = P.Style;
  const std::int64_t savedShadow = P.Shadow;
  bool styleChanged = false;
  // The line feed is the squeeze's own business: back to full on every way out.
  struct Untighten {
    int& t;
    ~Untighten() { t = 0; }
  } untighten{tighten_};

  auto measure = [&]() -> Result<std::int64_t> {
    if (markup) return FormattedMaxHeight(width, text);
    return ParagraphMaxHeight(width, text);
  };

  std::int64_t h = 0;
  for (;;) {
    auto m = measure();
    if (!m) return fail(m.error());
    h = *m;
    if (h <= boxHeight) break;
    bool changed = false;
    // minSpace gives the narrowest space per style number; a style past its end is not narrowed. A
    // limit of 3 with a space width of 5 allows two steps, each measured.
    while (h > boxHeight && P.Style >= 0 && static_cast<std::size_t>(P.Style) < minSpace.size() &&
           minSpace[static_cast<std::size_t>(P.Style)] < P.SpaceWidth()) {
      P.SetSpaceWidth(P.SpaceWidth() - 1);
      changed = true;
      if (m = measure(); !m) return fail(m.error());
      h = *m;
    }
    // Tighter lines: the vertical spacing, and the line feed of plain
    // paragraphs with it, so that the measure and the print both see it.
    // The markup takes its line feed from the font, so it has no such step.
    while (!markup && h > boxHeight && P.VSpacing() > 2) {
      P.SetVSpacing(P.VSpacing() - 1);
      ++tighten_;
      changed = true;
      if (m = measure(); !m) return fail(m.error());
      h = *m;
    }
    if (h > boxHeight && P.Style > 0) {
      P.SetStyle(P.Style - 1, P.Current);
      tighten_ = 0;  // the new style brings its own vertical spacing
      styleChanged = true;
      changed = true;
    }
    if (!changed) break;
  }

  std::int64_t at = centre ? y - h / 2 : y;
  // The result is held until the settings are restored, so a failed print restores them too.
  // tighten_ must still apply here, or the lines would print further apart than measured.
  auto printed =
      markup ? PrintFormatted(x, at, width, text, mode) : PrintParagraph(x, at, width, text, mode);

  // The style first, since setting it reloads the metrics restored after it.
  if (styleChanged) P.SetStyle(savedStyle, P.Normal);
  P.SetSpaceWidth(savedSpace);
  P.Spacing = savedSpacing;
  P.SetVSpacing(savedVSpacing);
  if (styleChanged) P.Shadow = savedShadow;
  return printed;
}

// Replaces the printer outright: styles, colours and spacing set on the old one are gone, and
// references to it no longer hold.
void SetFont(Engine& e, std::shared_ptr<const font::Font> font) {
  e.text = std::make_unique<Text>(std::move(font), e.V, e.para, &e.remapS.picture);
}

}  // namespace starmantle::engine
