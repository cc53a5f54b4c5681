#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "base/error.h"
#include "engine/formatted.h"
#include "engine/paragraphs.h"
#include "font/font.h"

namespace starmantle::engine {

class Engine;
class Video;

// Justification of a paragraph: 0 left, 1 right, 2 centred, 3 full. Other
// values measure but print nothing.
inline constexpr std::int64_t JustifyLeft = 0;
inline constexpr std::int64_t JustifyRight = 1;
inline constexpr std::int64_t JustifyCentre = 2;
inline constexpr std::int64_t JustifyFull = 3;

// Receives one finished line of a plain paragraph: x, y, width, the line's
// bytes and the justification.
using LineHook = std::function<Result<void>(std::int64_t x, std::int64_t y, std::int64_t width,
                                            std::string_view line, std::int64_t mode)>;

// The engine's one text printer: the font printer bound to the engine's
// current page, clip window and dirty marking, with the word-wrapped
// paragraph printers, the squeeze into a box and the formatting markup on
// top. Every caller shares its style, colours, spacing and shadow.
class Text {
 public:
  Text(std::shared_ptr<const font::Font> font, Video& video, Paragraphs& para,
       const ColorTable* remap = nullptr);
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;

  font::Printer P;

  // One line at x, y on the current page, fully justified to w when w is
  // not 0; marks what it printed dirty in the marking refresh modes.
  Result<void> display(std::int64_t x, std::int64_t y, std::string_view text, std::int64_t w);
  Result<void> Print(std::int64_t x, std::int64_t y, std::string_view text) {
    return display(x, y, text, 0);
  }
  Result<void> PrintCentered(std::int64_t x, std::int64_t y, std::string_view text);
  Result<void> PrintRight(std::int64_t x, std::int64_t y, std::string_view text);

  // Plain word-wrapped paragraphs. The measures are left in the paragraph
  // record (MaxHeight, MaxWidth).
  Result<void> PrintParagraph(std::int64_t x, std::int64_t y, std::int64_t width,
                              std::string_view text, std::int64_t mode);
  Result<void> PrintParagraphToBitmap(std::int64_t x, std::int64_t y, std::int64_t width,
                                      std::string_view text, std::int64_t mode,
                                      const font::Target& target);
  Result<std::int16_t> ParagraphMaxHeight(std::int64_t width, std::string_view text);
  Result<std::uint16_t> ParagraphMaxWidth(std::int64_t width, std::string_view text,
                                          std::int64_t mode);
  Result<void> paragraphVosk(std::int64_t x, std::int64_t y, std::int64_t width,
                             std::string_view text, std::int64_t mode, const LineHook& hook);
  Result<void> printStringVosk(std::int64_t x, std::int64_t y, std::int64_t width,
                               std::string_view line, std::int64_t mode, const LineHook& hook);
  Result<void> drawVosk(std::int64_t x, std::int64_t y, std::int64_t width, std::string_view line,
                        std::int64_t mode);

  // Fits a paragraph into a box of height boxHeight by narrowing the space
  // width, then the line spacing, then stepping to smaller styles; prints
  // it at y, or centred on y with centre.
  Result<void> SqueezePrintParagraph(std::int64_t x, std::int64_t y, std::int64_t width,
                                     std::int64_t boxHeight, std::string_view text,
                                     std::int64_t mode, bool centre,
                                     std::span<const std::uint8_t> minSpace);
  Result<void> SqueezePrintFormattedParagraph(std::int64_t x, std::int64_t y, std::int64_t width,
                                              std::int64_t boxHeight, std::string_view text,
                                              std::int64_t mode, bool centre,
                                              std::span<const std::uint8_t> minSpace);

  // Paragraphs in the formatting markup.
  Result<void> PrintFormatted(std::int64_t x, std::int64_t y, std::int64_t width,
                              std::string_view text, std::int64_t justification);
  Result<void> PrintFormattedToBitmap(std::int64_t x, std::int64_t y, std::int64_t width,
                                      std::string_view text, std::int64_t justification,
                                      const font::Target& target);
  Result<std::int16_t> FormattedMaxHeight(std::int64_t width, std::string_view text);
  Result<std::int16_t> FormattedMaxWidth(std::int64_t width, std::string_view text,
                                         std::int64_t justification);

  void SetHighlightColors(const font::Colors& c) { P.Highlight = c; }
  void SetSpecialColors(const font::Colors& c) { P.Special = c; }

  Paragraphs& para() { return para_; }
  Video& video() { return video_; }

 private:
  Result<void> squeeze(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t boxHeight,
                       std::string_view text, std::int64_t mode, bool centre,
                       std::span<const std::uint8_t> minSpace, bool markup);
  FormattedContext context() { return {P, para_, video_, remap_}; }

  Video& video_;
  Paragraphs& para_;
  const ColorTable* remap_;
  // Pixels a squeeze takes off the line feed of plain paragraphs.
  int tighten_ = 0;
};

// Makes the engine's text printer on the font: bound to the engine's pages,
// paragraph record and picture remap table.
void SetFont(Engine& e, std::shared_ptr<const font::Font> font);

}  // namespace starmantle::engine
