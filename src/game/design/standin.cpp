// Stand-ins for ship design and research until that area is built, each
// doing the least its callers need. The area's issue deletes this file.
#include <fmt/format.h>

#include <algorithm>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/design/services.h"

namespace starmantle::game {

// Stand-in: the weapon table's rating (+12) decides, the later weapon on
// ties; the design area's own rating comes with it.
int bestWeapon(Game& g, int player, int fallback, std::span<const int> kinds) {
  constexpr std::uint32_t kWeaponTable = 0x17F80D;  // 46 x 28 bytes
  const Player* p = g.state->playerAt(player);
  if (p == nullptr) return fallback;
  int best = fallback;
  int bestRating = -32768;
  for (int w = 1; w < 46; ++w) {
    const std::uint32_t at = kWeaponTable + static_cast<std::uint32_t>(w) * 28;
    const int app = g.exe->i16(at);
    if (std::ranges::find(kinds, g.exe->u8(at + 2)) == kinds.end()) continue;
    if (app < 0 || app >= static_cast<int>(p->AppStatus.size()) ||
        p->AppStatus[static_cast<std::size_t>(app)] != 3)
      continue;
    const int rating = g.exe->i16(at + 12);
    if (rating >= bestRating) best = w, bestRating = rating;
  }
  return best;
}

// Stand-in: the spare designs are left as saved.
void fixSpareDesigns(Game&) {}

// Stand-in: an empty text, logged once per rule.
Result<std::string> rulTextMax(Game& g, int n, int) {
  logOnce(g, fmt::format("rule text {} is not ported", n));
  return std::string();
}

// Stand-in: strategic designs carry no weapons or specials.
void updateStrategicDesignWeaponsSpecials(Game&, save::Design&, int, int) {}

// Stand-in: the design stays as it is, logged once.
void autoDesignShip(Game& g, int, save::Design&, int, bool) {
  logOnce(g, "Auto_Design_Ship_ is not ported");
}

}  // namespace starmantle::game
