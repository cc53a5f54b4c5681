// Stand-ins for the main screen and galaxy map until that area is built,
// each doing the least its callers need. The area's issue deletes this file.
#include <fmt/format.h>

#include <string>
#include <utility>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/text.h"
#include "engine/text_input.h"
#include "game/core/game.h"
#include "game/core/screens.h"
#include "game/core/state.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/remote/services.h"
#include "gfx/picture.h"
#include "host/system.h"

namespace starmantle::game {

namespace {

// The stand-in's page: what it stands for, the game it would show and the
// keys that work on it, so that a user who lands here is not left guessing.
Result<void> drawMainScreenStandIn(Game& g) {
  engine::Engine& e = *g.e;
  e.V.Fill(0, 0, 639, 479, 0);
  if (!e.text) return fail("main screen: no font");
  const State& s = *g.state;
  const Player& me = s.player(s.PlayerNum);
  font::Printer& p = e.text->P;
  constexpr engine::ColorSet kTitle{152, 152, 152, 152, 152, 152, 152, 152};
  const std::pair<int, std::string> lines[] = {
      {4, "Main screen (not built yet)"},
      {2, fmt::format("Stardate {}.{}: the {}, {} empires, {} stars", s.Stardate / 10,
                      s.Stardate % 10, save::CString(me.RaceName), s.NumPlayers, s.NumStars)},
      {2, "G: game menu (save, load, options, quit)"},
      {2, "Esc: main menu"},
  };
  int y = 180;
  for (const auto& [style, text] : lines) {
    p.SetStyle(style, kTitle);
    if (auto r = e.text->PrintCentered(320, y, text); !r) return r;
    y += p.LineFeed() + (style == 4 ? 12 : 4);
  }
  return {};
}

}  // namespace

// Stand-in for the main screen: says which game it would show, then keeps
// the window going until Escape leads back to the main menu or G opens the
// game popup.
Result<void> mainScreen(Game& g) {
  const State& s = *g.state;
  const Player& me = s.player(s.PlayerNum);
  Logf(g, "main screen is not ported yet: stardate {}, {} of {} empires, {} stars", s.Stardate,
       save::CString(me.RaceName), s.NumPlayers, s.NumStars);
  engine::Engine& e = *g.e;
  host::System& sys = *g.sys;
  for (;;) {
    engine::MarkTime(e);
    if (sys.Controlled()) {
      sys.PublishFields({});
      if (sys.StateWanted()) sys.PublishState(e.ControlState ? e.ControlState() : agentState(g));
      if (auto act = sys.TakeAct())
        sys.ActDone(e.ControlAct ? e.ControlAct(*act) : agentAct(g, *act));
    }
    while (auto key = sys.PopKey()) {
      if (engine::biosWord(*key) == 0x011B) {  // Escape
        g.currentScreen = kScreenMainMenu;
        return {};
      }
      // G, the game button's key, opens the game popup on its main page.
      if (key->Code == 'g' || key->Code == 'G') {
        g.screenData[0] = 0;
        g.currentScreen = kScreenGamePopup;
        g.returnScreen = kScreenMain;
        return {};
      }
    }
    e.V.SetPageOff();
    if (auto r = drawMainScreenStandIn(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::ReleaseTime(e, 3); !r) return r;
  }
}

// Stand-in: the main screen's pictures and nebulas are drawn by the main
// screen, which is not here yet.
Result<void> loadMainScreenPictures(Game&) { return {}; }
Result<void> loadNebulaPictures(Game&, const State&) { return {}; }
// Stand-in: the main screen keeps no working values yet.
void dorvinDefaults(Game&) {}

// Stand-in: there are no ship-stack icons without the galaxy map.
void buildShipIcons(Game&) {}
void setShipIconXYs(Game&) {}
int shipIconCount(Game&) { return 0; }
std::vector<std::int16_t> stackFirstShips(Game&) { return {}; }
int iconOfStack(Game&, int) { return -1; }

void reloadFleetBoxData(Game&) {}
// Stand-in: the boxes of the main screen are logged.
Result<void> doSystemPopup(Game& g, int star) {
  Logf(g, "system display of star {} is not ported", star);
  return {};
}
Result<void> doFleetPopup(Game& g, int icon, int) {
  Logf(g, "fleet box of icon {} is not ported", icon);
  return {};
}
// Stand-in: the auto-select rule comes with the colony screens.
int lastColonySelected(Game&, int, int) { return -1; }
void setRelocationPointer(Game&, bool) {}

// Stand-in: the galaxy map is not drawn yet.
Result<void> drawMiniMainScreen(Game&) { return {}; }
Result<void> drawMainMainScreen(Game&) { return {}; }

// Stand-in: centres the popup, keeps the screen's auto function and refresh
// mode and draws the backdrop through it; no home-star focus, no nesting
// limit beyond the kept stack.
Result<void> doPopupSetup(Game& g, int, const gfx::Picture& pic) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  mp.keptAuto.push_back({e.f.GetAutoFunction(), e.f.autoActive, e.V.RefreshMode()});
  e.V.SetRefreshStencil();
  mp.width = pic.Width;
  mp.height = pic.Height;
  mp.x = 320 - pic.Width / 2;
  mp.y = 240 - pic.Height / 2;
  engine::clearPressFlags(e);
  engine::SetInputDelay(e, 3);
  engine::SetMouseList(e, engine::defaultPointerList());
  e.V.ResetWindow();
  e.V.ClipOff();
  e.V.CopyOffToBack();
  e.V.SetPageOff();
  if (auto r = mainpupsTestedExecuteAutofunction(g); !r) return r;
  mp.fullDraw = true;
  return {};
}

// Stand-in: gives back what doPopupSetup and the popup kept.
void doPopupCleanup(Game& g) {
  engine::Engine& e = *g.e;
  mainPopups& mp = *g.mp;
  if (!mp.fieldSaves.empty()) {
    engine::RestoreFieldStats(e, mp.fieldSaves.back());
    mp.fieldSaves.pop_back();
  }
  e.f.DeactivateAutoFunction();
  std::int64_t refresh = engine::kRefreshFull;
  if (!mp.keptAuto.empty()) {
    e.f.PutAutoFunction(mp.keptAuto.back().fn);
    if (mp.keptAuto.back().active) e.f.ActivateAutoFunction();
    refresh = mp.keptAuto.back().refresh;
    mp.keptAuto.pop_back();
  }
  e.V.CopyBackToOff();
  g.fullDrawScreen = true;
  if (refresh == engine::kRefreshStencil) {
    e.V.SetRefreshStencil();
  } else if (refresh == engine::kRefreshDifferential) {
    e.V.SetRefreshDifferential();
  } else {
    e.V.SetRefreshFull();
  }
  e.f.DeactivateHelpList();
}

// Stand-in: runs the kept auto functions, outermost first.
Result<void> mainpupsTestedExecuteAutofunction(Game& g) {
  for (const auto& k : g.mp->keptAuto) {
    if (k.fn) {
      if (auto r = k.fn.Run(); !r) return r;
    }
  }
  g.fullDrawScreen = false;
  return {};
}

}  // namespace starmantle::game
