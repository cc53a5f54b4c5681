// Stand-in for the main menu (screen 10) until the menu itself is built:
// the menu's background in palette 5 and its six choices as hidden fields
// over their rows with their hot keys, drawn lit; no fade, opening
// animation, credits or highlighting.
#include <array>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/saved_game.h"
#include "game/core/screens.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

struct Choice {
  char key;
  int y1, y2;
};

// Continue, Load, New game, Multiplayer, Hall of fame, Quit.
constexpr std::array<Choice, 6> kChoices{{{'c', 172, 193},
                                          {'l', 195, 215},
                                          {'n', 217, 238},
                                          {'m', 240, 260},
                                          {'h', 262, 283},
                                          {'q', 285, 306}}};

// Acts on a choice letter; false when the letter chooses nothing.
Result<bool> choose(Game& g, char letter) {
  switch (letter) {
    case 'c': {
      auto loaded = loadGame(g, 9);
      if (!loaded) return fail(loaded.error());
      afterMainMenuLoad(g, *loaded, 207);
      return true;
    }
    case 'l': {
      auto loaded = doMainmenuLoadScreen(g);
      if (!loaded) return fail(loaded.error());
      if (*loaded) {
        afterMainMenuLoad(g, true, 208);
      } else {
        g.currentScreen = kScreenMainMenu;  // the menu again, with its fields
      }
      return true;
    }
    case 'n':
      g.currentScreen = kScreenNewGame;
      g.returnScreen = kScreenMain;
      return true;
    case 'm':
      g.currentScreen = kScreenMultiplayer;
      g.returnScreen = kScreenMainMenu;
      return true;
    case 'h':
      g.currentScreen = kScreenHallOfFame;
      g.returnScreen = kScreenMainMenu;
      return true;
    case 'q':
      g.currentScreen = kScreenQuit;
      return true;
    default:
      return false;
  }
}

}  // namespace

void afterMainMenuLoad(Game& g, bool loaded, int text) {
  if (loaded && g.gameType != 2 && g.gameType != 3) {
    g.currentScreen = g.gameType == 1 ? kScreenHotseatPlayer : kScreenReports;
    return;
  }
  if (loaded && !g.hStrings.empty()) {
    // The animated warning box stands in as a log line.
    const auto n = static_cast<std::size_t>(text);
    Log(g, g.hStrings[n < g.hStrings.size() ? n : 0]);
  }
  g.currentScreen = kScreenMainMenu;
}

Result<void> MainMenuScreen(Game& g) {
  g.gameType = 0;
  g.panMainMenuPanel = false;
  g.fullDrawScreen = false;
  auto background = cached(g, "MAINMENU.LBX", 2);
  if (!background) return fail(background.error());
  engine::Engine& e = *g.e;
  if (auto r = engine::LoadPalette(e, 5, 0, 255); !r) return r;
  std::array<std::shared_ptr<gfx::Picture>, kChoices.size()> lit;
  for (std::size_t i = 0; i < kChoices.size(); ++i) {
    auto p = cached(g, "MAINMENU.LBX", static_cast<int>(3 + 3 * i + 1));
    if (!p) return fail(p.error());
    lit[i] = *p;
  }
  engine::ClearFields(e);
  std::array<std::int64_t, kChoices.size()> fields{};
  for (std::size_t i = 0; i < kChoices.size(); ++i) {
    const Choice& c = kChoices[i];
    auto n = engine::AddHiddenField(e, 415, c.y1, 567, c.y2, std::string(1, c.key), 41);
    if (!n) return fail(n.error());
    fields[i] = *n;
  }
  for (;;) {
    engine::MarkTime(e);
    auto d = engine::GetInput(e);
    if (!d) return fail(d.error());
    for (std::size_t i = 0; i < kChoices.size(); ++i) {
      if (*d != fields[i]) continue;
      auto chosen = choose(g, kChoices[i].key);
      if (!chosen) return fail(chosen.error());
      if (*chosen) {
        engine::ClearFields(e);
        return {};
      }
    }
    e.V.SetPageOff();
    e.V.Fill(0, 0, 639, 479, 0);
    if (auto r = engine::Draw(e, 0, 0, **background); !r) return r;
    for (std::size_t i = 0; i < kChoices.size(); ++i) {
      if (auto r = engine::Draw(e, 415, kChoices[i].y1, *lit[i]); !r) return r;
    }
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::ReleaseTime(e, 3); !r) return r;
  }
}

}  // namespace starmantle::game
