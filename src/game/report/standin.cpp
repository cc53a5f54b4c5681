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

// Stand-in: of the reports only the audiences that computer empires ask
// for (each empire's pending statement, unless the player ignores it),
// then the main screen as after the last report.
Result<void> reportsScreen(Game& g) {
  State& s = *g.state;
  const int player = s.PlayerNum;
  if (g.e && g.gameType < 2 && player >= 0 && player < 8) {
    for (int i = 0; i < std::min<int>(s.NumPlayers, 8); ++i) {
      save::Player& other = s.Players[static_cast<std::size_t>(i)];
      const std::uint8_t statement = other.MessageFlags[static_cast<std::size_t>(player)];
      if (i == player || statement == 0) continue;
      if ((s.Players[static_cast<std::size_t>(player)].Ignoring >> i) & 1) continue;
      if (auto r = npcDiplomacyScreen(g, i, 0); !r) return r;
      other.MessageFlags[static_cast<std::size_t>(player)] = 0;
    }
  }
  g.currentScreen = kScreenMain;
  return {};
}

// Stand-in: the reset itself; the news step that calls it comes with the
// reports.
void initEvents(Game& g) {
  State& s = *g.state;
  for (auto& e : s.EventData) e = {255, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  s.LastEventYear = s.Stardate;
  s.EventDelayCount = 0;
}

Result<void> endOfGameHiScore(Game& g, int player) {
  Logf(g, "end-of-game score of player {} is not ported", player);
  return {};
}

// Stand-in: palette 0, the main screen's fields, and the map faded in.
Result<void> fadeIntoMainScreen(Game& g) {
  if (auto r = addMapFields(g); !r) return r;
  return fadeIntoScreen(
      g, [&g] { return drawMiniMainScreen(g); }, 0);
}

// Stand-in: each box's saved content back.
void restoreBoxes(Game& g) {
  for (std::size_t i = 0; i < g.ms->savedBoxes.size(); ++i) {
    if (g.ms->savedBoxes[i] != -1000) g.state->MoveableBoxes[i].Content = g.ms->savedBoxes[i];
  }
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
