// Stand-ins for information, reports and score until that area is built,
// each doing the least its callers need. The area's issue deletes this
// file.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/diplomacy/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mainscreen_loop.h"
#include "game/galaxy/services.h"
#include "game/newgame/generation.h"
#include "game/report/services.h"
#include "lbx/archive.h"

namespace starmantle::game {

Result<void> endOfGameHiScore(Game& g, int player) {
  Logf(g, "end-of-game score of player {} is not ported", player);
  return {};
}

// Stand-in: the stardate as the side panel prints it.
std::string stardateString(Game& g) {
  return fmt::format("{}.{}", g.state->Stardate / 10, g.state->Stardate % 10);
}

namespace {
constexpr std::uint32_t kRaceStuff = 0x178EFC;  // the specials' names' archive
}  // namespace

// Stand-in until the race report: the whole rule, which the race selection
// needs.
Result<std::string> specialAbilityName(Game& g, int n) {
  const std::string name = archiveName(g, kRaceStuff);
  auto a = archive(g, name);
  if (!a) return fail(a.error());
  auto names = (*a)->Entry(8 + g.settings.Language());
  if (!names) return fail(wrap(name, names.error()));
  return nthText(*names, std::max(n, 0)).value_or(std::string());
}

}  // namespace starmantle::game
