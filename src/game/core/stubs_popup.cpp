// Stand-ins for the main screen's popup frame and records, and for the
// turn rules and network services the popups call, each doing the least
// its callers here need (popup_frame.h).
#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/core/game.h"
#include "game/core/popup_frame.h"
#include "gfx/picture.h"

namespace starmantle::game {

mainScreenState& mainScreenRecord(Game& g) {
  if (!g.ms) g.ms = std::make_unique<mainScreenState>();
  return *g.ms;
}

mainPopupState& mainPopup(Game& g) {
  if (!g.mp) g.mp = std::make_unique<mainPopupState>();
  return *g.mp;
}

// Stand-in: centres the popup, keeps the screen's auto function and refresh
// mode and draws the backdrop through it; no home-star focus, no nesting
// limit beyond the kept stack.
Result<void> doPopupSetup(Game& g, int, const gfx::Picture& pic) {
  engine::Engine& e = *g.e;
  mainPopupState& mp = mainPopup(g);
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
  mainPopupState& mp = mainPopup(g);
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
  for (const auto& k : mainPopup(g).keptAuto) {
    if (k.fn) {
      if (auto r = k.fn.Run(); !r) return r;
    }
  }
  g.fullDrawScreen = false;
  return {};
}

// Stand-in: the galaxy map is not drawn yet.
Result<void> drawMainMainScreen(Game&) { return {}; }

// Stand-in: the colony rules are not here yet.
void doPlayerColonyCalculations(Game&, int) {}

// Stand-ins: there are no network games yet.
Result<void> sendDropOutInfo(Game&, int, int) { return {}; }
void netUninit(Game&) {}

}  // namespace starmantle::game
