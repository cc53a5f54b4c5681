#include "game/galaxy/classic_table.h"

#include <fmt/format.h>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"

namespace starmantle::game {
namespace {

bool inside(Game& g, std::uint32_t address, int count, int index, std::string_view routine) {
  if (index >= 0 && index < count) return true;
  logOnce(g, fmt::format("{}: index {} is outside the table at {:#x}", routine, index, address));
  return false;
}

}  // namespace

std::uint8_t tableU8(Game& g, std::uint32_t address, int count, int index,
                     std::string_view routine) {
  if (!inside(g, address, count, index, routine)) return 0;
  return g.exe->u8(address + static_cast<std::uint32_t>(index));
}

std::int8_t tableI8(Game& g, std::uint32_t address, int count, int index,
                    std::string_view routine) {
  return static_cast<std::int8_t>(tableU8(g, address, count, index, routine));
}

std::uint16_t recordU16(Game& g, std::uint32_t address, int size, int count, int index, int offset,
                        std::string_view routine) {
  if (!inside(g, address, count, index, routine)) return 0;
  return g.exe->u16(address + static_cast<std::uint32_t>(index * size + offset));
}

std::int16_t recordI16(Game& g, std::uint32_t address, int size, int count, int index, int offset,
                       std::string_view routine) {
  return static_cast<std::int16_t>(recordU16(g, address, size, count, index, offset, routine));
}

}  // namespace starmantle::game
