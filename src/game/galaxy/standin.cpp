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
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mainscreen_draw.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/remote/services.h"
#include "game/turn/services.h"
#include "gfx/picture.h"
#include "host/system.h"

namespace starmantle::game {

namespace {

// The keys that work on the stand-in, printed across the button bar, so
// that a user who lands here is not left guessing.
Result<void> printStandInKeys(Game& g) {
  engine::Engine& e = *g.e;
  if (!e.text) return fail("main screen: no font");
  e.V.ResetWindow();
  e.V.ClipOff();
  e.V.Fill(22, 436, 527, 462, 0);
  constexpr engine::ColorSet kInk{152, 152, 152, 152, 152, 152, 152, 152};
  e.text->P.SetStyle(2, kInk);
  return e.text->PrintCentered(275, 443, "Map only: G game menu, Esc main menu");
}

}  // namespace

// Stand-in for the main screen: shows the galaxy map with its side panel,
// drawn every frame through the map's own frame drawing, until Escape leads
// back to the main menu, G opens the game popup or T ends the turn. The
// buttons, boxes and map clicks come with the main screen's loop.
Result<void> mainScreen(Game& g) {
  State& s = *g.state;
  const Player& me = s.player(s.PlayerNum);
  Logf(g, "main screen is not ported yet: stardate {}, {} of {} empires, {} stars", s.Stardate,
       save::CString(me.RaceName), s.NumPlayers, s.NumStars);
  engine::Engine& e = *g.e;
  host::System& sys = *g.sys;
  for (int i = 0; i < s.NumStars; ++i)
    s.Stars[static_cast<std::size_t>(i)].TwinkleFrame =
        s.Stars[static_cast<std::size_t>(i)].TwinkleEnd = -1;
  g.ms->nTwinklingStars = 0;
  g.ms->zoomState.zoomBoxIncrement = 1;
  g.ms->zoomCount = static_cast<std::int16_t>(zoomLevel(s));
  buildShipIcons(g);
  setShipIconXYs(g);
  e.f.AssignAutoFunction([&g] { return drawMainScreen(g); }, 1);
  e.f.DeactivateAutoFunction();
  e.V.SetRefreshStencil();
  e.V.SetPageOff();
  if (auto r = drawMainScreenFilled(g, true); !r) return r;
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
      // T, the turn button's key, ends the turn.
      if (key->Code == 't' || key->Code == 'T') return doNextTurnAt(g, false);
      // G, the game button's key, opens the game popup on its main page.
      if (key->Code == 'g' || key->Code == 'G') {
        g.screenData[0] = 0;
        g.currentScreen = kScreenGamePopup;
        g.returnScreen = kScreenMain;
        return {};
      }
    }
    e.V.SetPageOff();
    if (auto r = drawMainScreen(g); !r) return r;
    if (auto r = printStandInKeys(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::ReleaseTime(e, 1); !r) return r;
  }
}

void reloadFleetBoxData(Game&) {}
// Stand-in: the nebula pictures are drawn by the main screen, which is not
// here yet.
Result<void> loadNebulaPictures(Game&, const State&) { return {}; }

// Stand-in: the fleet box of the main screen is logged.
Result<void> doFleetPopup(Game& g, int icon, int) {
  Logf(g, "fleet box of icon {} is not ported", icon);
  return {};
}
void setRelocationPointer(Game&, bool) {}

// Stand-ins: the fleet box draws nothing, selects no ships and has no
// fields yet.
Result<void> drawFleetMovementBox(Game&) { return {}; }
void fleetBoxPaint(Game&) {}
void drawFleetBoxSelectedShipSeg(Game&) {}
void drawETADestinationLine(Game&, int) {}
bool someIconSelected(Game&) { return false; }
std::vector<std::int16_t> fleetBoxSelectedShipIDs(Game&, int) { return {}; }
void vanishFleetMovementBox(Game& g) { g.state->MoveableBoxes[2].Content = g.ms->boxOffFlag[2]; }
void setFleetMovementIconSelections(Game&, bool, bool) {}
int shipIconIDFromNodePtr(Game&, int) { return 0; }
int nodePtrFromShipStack(Game&, int) { return -1; }
Result<void> addFleetMovementBoxFields(Game&, bool) { return {}; }
Result<void> fleetBoxInput(Game&, std::int64_t, std::int64_t, bool&) { return {}; }
void clearFleetMovementBoxFields(Game&) {}
void closeFleetMovementBox(Game& g) { vanishFleetMovementBox(g); }
bool fleetBoxBringsToFront(Game&, std::int64_t) { return false; }

// Stand-in: the special info box comes with the main screen's popups and
// draws nothing until then.
Result<void> drawSystemSpecialPopup(Game&, int, int, int, int) { return {}; }
// Stand-in: the main screen's help list comes with its loop.
void setMainScreenHelpList(Game&) {}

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
