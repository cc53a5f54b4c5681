#pragma once

// Checked reads of the classic data's small tables. The rules index them
// with values from the saved game; an index outside the table is a damaged
// save, served as 0 and logged once with the classic routine's name rather
// than read from whatever lies beside the table. The rules read them in
// their loops, so the read inlines and only the log is a call.

#include <cstdint>
#include <string_view>

#include "game/core/exe_image.h"
#include "game/core/game.h"

namespace starmantle::game {

// Logs once that index is outside the table at address, naming routine.
[[gnu::cold, gnu::noinline]] void logOutsideTable(Game& g, std::uint32_t address, int index,
                                                  std::string_view routine);

// Byte index of the table of count entries of size bytes at address, or
// nothing (logged once, naming routine) when index is outside it.
inline std::uint8_t tableU8(Game& g, std::uint32_t address, int count, int index,
                            std::string_view routine) {
  if (index < 0 || index >= count) {
    logOutsideTable(g, address, index, routine);
    return 0;
  }
  return g.exe->u8(address + static_cast<std::uint32_t>(index));
}
inline std::int8_t tableI8(Game& g, std::uint32_t address, int count, int index,
                           std::string_view routine) {
  return static_cast<std::int8_t>(tableU8(g, address, count, index, routine));
}
// The 16-bit field at offset of record index (records of size bytes).
inline std::uint16_t recordU16(Game& g, std::uint32_t address, int size, int count, int index,
                               int offset, std::string_view routine) {
  if (index < 0 || index >= count) {
    logOutsideTable(g, address, index, routine);
    return 0;
  }
  return g.exe->u16(address + static_cast<std::uint32_t>(index * size + offset));
}
inline std::int16_t recordI16(Game& g, std::uint32_t address, int size, int count, int index,
                              int offset, std::string_view routine) {
  return static_cast<std::int16_t>(recordU16(g, address, size, count, index, offset, routine));
}

}  // namespace starmantle::game
