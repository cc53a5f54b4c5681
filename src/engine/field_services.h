#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "engine/engine.h"
#include "engine/fields.h"

namespace starmantle::engine {

// What the fields need of the engine's printer and sound. Without a printer nothing is
// printed and every text measures 0.
bool hasPrinter(Engine& e);
std::int64_t printerStyle(Engine& e);
ColorSet printerNormal(Engine& e);
// Style (its metrics loaded), normal and current colours, shadow kind.
void setPrinterStyle(Engine& e, std::int64_t style, const ColorSet& colors, int shadow);
void setPrinterCurrent(Engine& e, const ColorSet& colors);
void setPrinterHighlight(Engine& e, const ColorSet& colors);
// The current colours become the normal ones.
void resetPrinterCurrent(Engine& e);
std::int64_t textWidth(Engine& e, std::string_view text);
std::int64_t glyphHeight(Engine& e);
Result<void> printCentered(Engine& e, std::int64_t x, std::int64_t y, std::string_view text);
Result<void> printAt(Engine& e, std::int64_t x, std::int64_t y, std::string_view text);

// Plays entry n of the sound archive once; 0 plays nothing.
void playFieldSound(Engine& e, std::int64_t n);

}  // namespace starmantle::engine
