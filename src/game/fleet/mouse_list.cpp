// Pointer lists kept in the classic data.
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/fleet/services.h"

namespace starmantle::game {

// An entry is six 16-bit values, 12 bytes in all, so entry 2 starts at address + 24. A count of
// zero or less gives an empty list.
std::vector<engine::MouseRegion> exeMouseList(Game& g, std::uint32_t address, int n) {
  std::vector<engine::MouseRegion> list;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t a = address + static_cast<std::uint32_t>(12 * i);
    list.push_back({g.exe->i16(a), g.exe->i16(a + 2), g.exe->i16(a + 4), g.exe->i16(a + 6),
                    g.exe->i16(a + 8), g.exe->i16(a + 10)});
  }
  return list;
}

}  // namespace starmantle::game
