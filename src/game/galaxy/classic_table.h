#pragma once

// Checked reads of the classic data's small tables. The rules index them
// with values from the saved game; an index outside the table is a damaged
// save, served as 0 and logged once with the classic routine's name rather
// than read from whatever lies beside the table.

#include <cstdint>
#include <string_view>

namespace starmantle::game {

struct Game;

// Byte index of the table of count entries of size bytes at address, or
// nothing (logged once, naming routine) when index is outside it.
std::uint8_t tableU8(Game& g, std::uint32_t address, int count, int index,
                     std::string_view routine);
std::int8_t tableI8(Game& g, std::uint32_t address, int count, int index, std::string_view routine);
// The 16-bit field at offset of record index (records of size bytes).
std::uint16_t recordU16(Game& g, std::uint32_t address, int size, int count, int index, int offset,
                        std::string_view routine);
std::int16_t recordI16(Game& g, std::uint32_t address, int size, int count, int index, int offset,
                       std::string_view routine);

}  // namespace starmantle::game
