// The fleet box's three buttons that hand over to small screens of their
// own: colonise a planet of the box's star (screen 30), build an outpost
// there (31), unload the selected transports onto a colony there (34).
#include "game/galaxy/mainscreen_fleetactions.h"

#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/ai/services.h"
#include "game/colony/services.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mainscreen_draw.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/system_display.h"
#include "game/turn/services.h"

namespace starmantle::game {
namespace {

constexpr int kColonyShip = 1, kTroopTransport = 2, kOutpostShip = 4;
// Written to a ship's Status once it has founded a colony or outpost.
constexpr std::uint8_t kUsedUp = 5;

// The box's icon leads to a stack node, and the node to a ship number. A node outside 0 to 499
// gives ship 0 instead of reading past the node table.
int boxShipAt(Game& g, int i) {
  const int node = g.fb->icon[static_cast<std::size_t>(i)].node;
  if (node < 0 || node >= 500) return 0;
  return g.stacks->node[static_cast<std::size_t>(node)].ship;
}

// The first ship of the box's stack; ship 0 when the stack is gone.
int firstShipOfBoxStack(Game& g) {
  const shipStacks& st = *g.stacks;
  const int stack = g.fb->stack;
  if (stack < 0 || stack >= st.count) return 0;
  const int node = st.start[static_cast<std::size_t>(stack)];
  if (node < 0 || node >= 500) return 0;
  return st.node[static_cast<std::size_t>(node)].ship;
}

// The first ship of the box's list with the design type, -1 none.
int firstBoxShipOfType(Game& g, int type) {
  const fleetBox& fb = *g.fb;
  // The count is capped at kFleetBoxIcons so that a larger fb.n cannot run past the icon array.
  for (int i = 0; i < std::min<int>(fb.n, kFleetBoxIcons); ++i) {
    const int ship = boxShipAt(g, i);
    if (g.state->ship(ship).Design.Type == type) return ship;
  }
  return -1;
}

}  // namespace

// The ship is looked up first but marked used only after makeNewColonyOrOutpost has returned a
// non-negative value. With no fitting ship, or no colony made, the result stays {false, false} and
// the ship keeps its status. fb.n is not lowered here, so n == 1 means that the ship just spent
// was the whole box.
boxShipUse foundWithBoxShip(Game& g, int planet, int type, bool outpost) {
  fleetBox& fb = *g.fb;
  const int ship = firstBoxShipOfType(g, type);
  if (ship == -1) return {};
  if (makeNewColonyOrOutpost(g, planet, g.state->PlayerNum, outpost) < 0) return {};
  if (Ship* used = g.state->shipAt(ship)) used->Status = kUsedUp;
  g.ms->firstNodePtrInStack = -1;
  --fb.added;
  return {true, fb.n == 1};
}

// Comes before the planet choice. It reads the star while the box's stack is still at hand,
// switches the expanding-box setting off and puts up a still map. The old setting travels in the
// result and has to be handed to fleetActionTail.
Result<fleetActionStart> fleetActionSetup(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  fleetActionStart out;
  out.star = s.ship(firstShipOfBoxStack(g)).Location;
  out.savedExpanding = g.settings.Data[4];
  g.settings.Data[4] = 0;
  e.f.AssignAutoFunction([&g] { return drawMiniMainScreen(g); }, 1);
  engine::ClearFields(e);
  vanishFleetMovementBox(g);
  // Field drawing stays off until the new page has been shown.
  e.f.DisableDrawAllFields();
  e.V.SetPageOff();
  e.V.Fill(0, 0, 639, 479, 0);
  if (auto r = drawMiniMainScreen(g); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  e.f.EnableDrawAllFields();
  return out;
}

// Draws the full map again and reopens the fleet box. The icons are rebuilt here if the caller
// asks for it; unloading passes false because it has already run updateShipIconsInBetweenTurns.
Result<void> fleetActionRedraw(Game& g, bool rebuild, bool clearRoute) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  e.V.SetPageOff();
  if (auto r = drawMainScreenFilled(g, true); !r) return r;
  if (auto r = drawMainScreen(g); !r) return r;
  if (auto r = engine::TogglePages(e); !r) return r;
  if (auto r = loadPlayerShipPalette(g, s.PlayerNum); !r) return r;
  s.MoveableBoxes[2].Content = 1;
  if (rebuild) buildShipIcons(g);
  if (clearRoute) g.ms->etaStarID = -1;
  // The stack number is looked up again from the saved ships, since the old one may no longer fit.
  // With -1 there is no stack left to show and the box is closed.
  g.fb->stack = static_cast<std::int16_t>(shipStackFromSavedArray(g));
  if (g.fb->stack == -1) vanishFleetMovementBox(g);
  return {};
}

// The counterpart of fleetActionSetup: it puts the setting back, returns to the calling screen and
// stops the mini-map drawing.
void fleetActionTail(Game& g, std::uint8_t saved) {
  g.settings.Data[4] = saved;
  g.currentScreen = g.returnScreen;
  engine::ClearFields(*g.e);
  g.e->f.DeactivateAutoFunction();
  g.sd->loaded.clear();
}

Result<int> dropTroopsSelectionPopup(Game& g, int star) {
  mainPopups& mp = *g.mp;
  // State 2 holds just for the popup. It is reset before the result is returned, so a failed or
  // cancelled choice does not leave troop mode on.
  mp.selectionState = 2;
  auto p = newColonySelectionPopup(g, star, 0);
  mp.selectionState = 0;
  return p;
}

namespace {

bool starIndex(Game& g, int star) {
  if (star >= 0 && star < std::clamp<int>(g.state->NumStars, 0, kMaxStars)) return true;
  // A stack leaving for another star has no star to act at.
  logOnce(g, "fleet action: the stack stands at no star");
  return false;
}

// Colonise and outpost share this path: setup, planet choice, founding, redraw, tail. A negative
// choice founds nothing but still gets the redraw.
Result<void> colonizeOrOutpost(Game& g, bool outpost) {
  auto start = fleetActionSetup(g);
  if (!start) return fail(start.error());
  const int s = start->star;
  bool last = false;
  if (starIndex(g, s)) {
    auto p = outpost ? newOutpostSelectionPopup(g, s) : newColonySelectionPopup(g, s, 1);
    if (!p) return fail(p.error());
    if (*p >= 0) {
      const bool landing = g.settings.Data[6] != 0;
      const boxShipUse f = foundWithBoxShip(g, *p, outpost ? kOutpostShip : kColonyShip, outpost);
      last = f.last;
      // The landing screen is for colonies alone, and only if settings byte 6 is on. It is given
      // the star and the planet's orbit through screenData, so both are stored before the call.
      if (f.founded && !outpost && landing) {
        g.screenData[0] = static_cast<std::int16_t>(s);
        g.screenData[1] = static_cast<std::int16_t>(g.state->planet(*p).Orbit);
        if (auto r = colonyLandingScreen(g); !r) return r;
        g.ms->drawToBack = true;
        if (auto r = fadeIntoScreen(
                g, [&g] { return drawMiniMainScreen(g); }, 0);
            !r)
          return r;
      }
    }
  }
  // When the last ship was spent, the box has nothing left to show and the redraw is skipped. An
  // outpost also clears the route's target star.
  if (!last) {
    if (auto r = fleetActionRedraw(g, true, outpost); !r) return r;
  }
  fleetActionTail(g, start->savedExpanding);
  return {};
}

}  // namespace

Result<void> planetColonizationInMainScreen(Game& g) { return colonizeOrOutpost(g, false); }

Result<void> buildingOutpostsInMainScreen(Game& g) { return colonizeOrOutpost(g, true); }

Result<void> unloadingTransportsInMainScreen(Game& g) {
  auto start = fleetActionSetup(g);
  if (!start) return fail(start.error());
  const int s = start->star;
  bool all = false;
  if (starIndex(g, s)) {
    auto p = dropTroopsSelectionPopup(g, s);
    if (!p) return fail(p.error());
    const State& st = *g.state;
    if (*p >= 0) {
      const int colony = st.planet(*p).Colony;
      // Troops are unloaded only onto a colony that the current player owns; for another planet no
      // ship is used.
      if (colony >= 0 && st.colony(colony).Owner == st.PlayerNum) {
        const int used = unloadTransports(g, colony, fleetBoxSelectedShipIDs(g, kTroopTransport));
        g.ms->firstNodePtrInStack = -1;
        --g.fb->added;
        // True when the number of transports used equals the number of ships in the box, for
        // example 3 of 3. With 2 of 3 the box is redrawn for the remaining ship.
        all = used == g.fb->n;
      }
    }
  }
  if (!all) {
    updateShipIconsInBetweenTurns(g);
    if (auto r = fleetActionRedraw(g, false, false); !r) return r;
  }
  fleetActionTail(g, start->savedExpanding);
  return {};
}

}  // namespace starmantle::game
