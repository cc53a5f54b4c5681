/*
 * Passes the fields' style, colour, measuring and printing requests to the printer in e.text, and
 * their sound requests to e.snd. Each printer call tests e.text first, so field code runs the same
 * way with or without a font. The style and colours set here stay in that one shared printer until
 * the next change.
 */
#include "engine/field_services.h"

#include "engine/engine.h"

// The fields' view of the engine's text printer. Without a printer (before
// SetFont) labels and text fields print nothing and texts measure 0.
namespace starmantle::engine {

bool hasPrinter(Engine& e) { return e.text != nullptr; }
std::int64_t printerStyle(Engine& e) { return e.text ? e.text->P.Style : 0; }
ColorSet printerNormal(Engine& e) { return e.text ? e.text->P.Normal : ColorSet{}; }

void setPrinterStyle(Engine& e, std::int64_t style, const ColorSet& colors, int shadow) {
  // The range is tested on the 64-bit value, before the cast to int. A style outside it leaves the
  // printer as it was.
  if (!e.text || style < 0 || style >= font::kStyles) return;
  e.text->P.SetStyleShadow(static_cast<int>(style), colors, shadow);
}

void setPrinterCurrent(Engine& e, const ColorSet& colors) {
  if (e.text) e.text->P.Current = colors;
}

void setPrinterHighlight(Engine& e, const ColorSet& colors) {
  if (e.text) e.text->P.Highlight = colors;
}

void resetPrinterCurrent(Engine& e) {
  if (e.text) e.text->P.Current = e.text->P.Normal;
}

std::int64_t textWidth(Engine& e, std::string_view text) {
  return e.text ? e.text->P.Width(text) : 0;
}

std::int64_t glyphHeight(Engine& e) { return e.text ? e.text->P.Height() : 0; }

Result<void> printCentered(Engine& e, std::int64_t x, std::int64_t y, std::string_view text) {
  if (!e.text) return {};
  return e.text->PrintCentered(x, y, text);
}

Result<void> printAt(Engine& e, std::int64_t x, std::int64_t y, std::string_view text) {
  if (!e.text) return {};
  return e.text->Print(x, y, text);
}

void playFieldSound(Engine& e, std::int64_t n) {
  // The upper bound keeps the cast to int from turning a huge number into some other entry.
  if (n > 0 && n <= INT32_MAX) e.snd.PlaySound(static_cast<int>(n));
}

}  // namespace starmantle::engine
