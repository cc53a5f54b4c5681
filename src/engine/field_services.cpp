#include "engine/field_services.h"

#include "engine/engine.h"

// A stand-in until the engine has its text printer: no printer (labels and
// text fields print nothing, texts measure 0).
namespace starmantle::engine {

bool hasPrinter(Engine&) { return false; }
std::int64_t printerStyle(Engine&) { return 0; }
ColorSet printerNormal(Engine&) { return {}; }
void setPrinterStyle(Engine&, std::int64_t, const ColorSet&, int) {}
void setPrinterCurrent(Engine&, const ColorSet&) {}
void setPrinterHighlight(Engine&, const ColorSet&) {}
void resetPrinterCurrent(Engine&) {}
std::int64_t textWidth(Engine&, std::string_view) { return 0; }
std::int64_t glyphHeight(Engine&) { return 0; }
Result<void> printCentered(Engine&, std::int64_t, std::int64_t, std::string_view) { return {}; }
Result<void> printAt(Engine&, std::int64_t, std::int64_t, std::string_view) { return {}; }
void playFieldSound(Engine& e, std::int64_t n) {
  if (n > 0 && n <= INT32_MAX) e.snd.PlaySound(static_cast<int>(n));
}

}  // namespace starmantle::engine
