#include "engine/field_services.h"

#include "engine/engine.h"

// Stand-ins until the engine has its text printer and sound slots: no
// printer (labels and text fields print nothing, texts measure 0) and no
// field sounds.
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
void playFieldSound(Engine&, std::int64_t) {}

}  // namespace starmantle::engine
