// Stand-in for the main menu (screen 10) until the menu itself is built:
// the menu's background in palette 5 and its six choices by hot key or by a
// click on their rows; no fade, animation, credits or fields.
#include <array>

#include "game/core/game.h"
#include "game/core/screens.h"
#include "gfx/picture.h"
#include "host/screen.h"
#include "host/system.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

// Palette n is entry n + 1 of FONTS.LBX: 256 records of a flag and 6-bit
// red, green and blue.
Result<void> loadPalette(Game& g, int n, host::Palette& out) {
  auto fonts = archive(g, "FONTS.LBX");
  if (!fonts) return fail(fonts.error());
  auto e = (*fonts)->Entry(n + 1);
  if (!e) return fail(e.error());
  if (e->size() < 1024) return failf("palette entry {} too short", n + 1);
  for (std::size_t i = 0; i < 256; ++i) {
    auto c = [&](std::size_t k) {
      const unsigned v = (*e)[4 * i + k] & 63u;
      return static_cast<std::uint8_t>(v << 2 | v >> 4);
    };
    out[i] = {c(1), c(2), c(3), 255};
  }
  return {};
}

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
  host::Screen screen;
  if (auto r = loadPalette(g, 5, screen.Palette); !r) return r;
  if (auto r = (*background)->DrawAt(screen.Pix, host::ScreenWidth, 0, 0, 0); !r) return r;
  host::System& sys = *g.sys;
  for (;;) {
    if (sys.Controlled()) {
      sys.PublishFields({});
      if (sys.StateWanted()) sys.PublishState(agentState(g));
      if (auto act = sys.TakeAct()) sys.ActDone(agentAct(g, *act));
    }
    while (auto key = sys.PopKey()) {
      char letter = static_cast<char>(key->Code);
      if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
      auto chosen = choose(g, letter);
      if (!chosen) return fail(chosen.error());
      if (*chosen) return {};
    }
    if (sys.MouseBuffer()) {
      const host::Press p = sys.BufferedPress();
      for (const Choice& c : kChoices) {
        if ((p.Buttons & host::ButtonLeft) && p.X >= 415 && p.X <= 567 && p.Y >= c.y1 &&
            p.Y <= c.y2) {
          auto chosen = choose(g, c.key);
          if (!chosen) return fail(chosen.error());
          if (*chosen) return {};
        }
      }
    }
    if (auto r = sys.Flip(screen); !r) return r;
  }
}

}  // namespace starmantle::game
