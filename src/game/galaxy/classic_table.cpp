/*
 * Builds the log line for a bad table index, giving the routine, the index and the table's address
 * in hexadecimal.
 */
#include "game/galaxy/classic_table.h"

#include <fmt/format.h>

#include "game/core/log.h"

namespace starmantle::game {

void logOutsideTable(Game& g, std::uint32_t address, int index, std::string_view routine) {
  logOnce(g, fmt::format("{}: index {} is outside the table at {:#x}", routine, index, address));
}

}  // namespace starmantle::game
