// Stand-ins for the main screen and galaxy map until that area is built,
// each doing the least its callers need. The area's issue deletes this file.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/keys.h"
#include "engine/text.h"
#include "engine/text_input.h"
#include "game/core/game.h"
#include "game/core/main_keys.h"
#include "game/core/screens.h"
#include "game/core/state.h"
#include "game/galaxy/boxmove.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mainscreen_draw.h"
#include "game/galaxy/mapitems.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/galaxy/sysdisplay.h"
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

// The placeholder's fields, rebuilt every frame: the turn and game buttons'
// areas with their keys, the moveable boxes' fields and the map grid.
Result<void> addPlaceholderFields(Game& g) {
  engine::Engine& e = *g.e;
  mainScreenFields& f = g.ms->fields;
  engine::ClearFields(e);
  setMainScreenFieldsToNull(g);
  auto next = engine::AddHiddenField(e, 544, 441, 583, 454, "T", 40);
  if (!next) return fail(next.error());
  f.next = *next;
  auto game = engine::AddHiddenField(e, 249, 5, 288, 18, "G", 41);
  if (!game) return fail(game.error());
  f.game = *game;
  if (auto r = addMoveableBoxFields(g); !r) return r;
  auto grid = engine::AddGridField(e, kMapX1, kMapY1, 1, 1, 506, 400, &g.gridX, &g.gridY, 0);
  if (!grid) return fail(grid.error());
  f.grid = *grid;
  return {};
}

}  // namespace

// Stand-in for the main screen: shows the galaxy map with its side panel,
// drawn every frame through the map's own frame drawing, with the map's
// clicks (the system display, the fleet box and its move orders) and the
// function keys, until Escape leads back to the main menu, G opens the game
// popup or T ends the turn. The other buttons come with the main screen's
// loop.
Result<void> mainScreen(Game& g) {
  State& s = *g.state;
  const Player& me = s.player(s.PlayerNum);
  Logf(g, "main screen is not ported yet: stardate {}, {} of {} empires, {} stars", s.Stardate,
       save::CString(me.RaceName), s.NumPlayers, s.NumStars);
  engine::Engine& e = *g.e;
  mainScreenState& ms = *g.ms;
  for (int i = 0; i < s.NumStars; ++i)
    s.Stars[static_cast<std::size_t>(i)].TwinkleFrame =
        s.Stars[static_cast<std::size_t>(i)].TwinkleEnd = -1;
  ms.nTwinklingStars = 0;
  ms.fleetShipScanned = ms.galaxyMapScannedStar = ms.mainScreenScannedStar = -1;
  ms.skipFields = false;
  ms.zoomState.zoomBoxIncrement = 1;
  ms.zoomCount = static_cast<std::int16_t>(zoomLevel(s));
  // A right click reaches the field under the mouse, Escape the close strip.
  e.f.DisableCancel();
  if (g.gameType != 1 && s.MoveableBoxes[2].Content > ms.boxOffFlag[2]) {
    if (!getStackStartFromSavedShipArray(g)) vanishFleetMovementBox(g);
    ms.shipIconPlayerID = -1;
  }
  s.updateStarOwners();
  buildShipIcons(g);
  setShipIconXYs(g);
  if (ms.clearFleetFields) {
    ms.firstNodePtrInStack = -1;
  } else if (someIconSelected(g)) {
    reloadShipSelectionStatus(g);
  }
  ms.clearFleetFields = true;
  e.f.AssignAutoFunction([&g] { return drawMainScreen(g); }, 1);
  e.f.DeactivateAutoFunction();
  e.V.SetRefreshStencil();
  e.V.SetPageOff();
  if (auto r = drawMainScreenFilled(g, true); !r) return r;
  if (auto r = addPlaceholderFields(g); !r) return r;
  const auto leaveScreen = [&] {
    e.f.EnableCancel();
    ms.shipIconPlayerID = ms.etaStarID = -1;
    if (ms.clearFleetFields) ms.firstNodePtrInStack = -1;
  };
  for (;;) {
    engine::MarkTime(e);
    e.f.lastKey = 0;
    auto got = engine::GetInput(e);
    if (!got) return fail(got.error());
    const std::int64_t r = *got;
    // Escape that no box took leads back to the main menu.
    if (r == 0 && e.f.lastKey == engine::key::Escape) {
      g.currentScreen = kScreenMainMenu;
      leaveScreen();
      return {};
    }
    if (r == ms.fields.next) {
      leaveScreen();
      return doNextTurnAt(g, false);
    }
    if (r == ms.fields.game) {
      g.screenData[0] = 0;
      g.currentScreen = kScreenGamePopup;
      g.returnScreen = kScreenMain;
      leaveScreen();
      return {};
    }
    auto scan = engine::ScanInput(e);
    if (!scan) return fail(scan.error());
    bool leave = false;
    mainScreenMapClicks(g, r);
    if (!ms.skipFields) {
      if (auto d = mainScreenMapItems(g, *scan, r, leave); !d) return d;
      if (auto d = checkFunctionKeys(g, r, leave); !d) return d;
    }
    if (leave || g.currentScreen != kScreenMain || g.globalEsc) {
      leaveScreen();
      return {};
    }
    ms.skipFields = false;
    if (auto d = addPlaceholderFields(g); !d) return d;
    e.V.SetPageOff();
    if (auto d = drawMainScreen(g); !d) return d;
    if (auto d = printStandInKeys(g); !d) return d;
    if (auto d = engine::TogglePages(e); !d) return d;
    mainScreenFleetBoxFrameEnd(g);
    if (auto d = engine::ReleaseTime(e, 1); !d) return d;
  }
}

// Stand-in: the nebula pictures are drawn by the main screen, which is not
// here yet.
Result<void> loadNebulaPictures(Game&, const State&) { return {}; }

void setRelocationPointer(Game&, bool) {}

}  // namespace starmantle::game
