/*
 * Turns a press on the map grid into clicks on stars or ship icons and then acts on them.
 * mainScreenMapClicks records the hits in the shared mapMouse state, and mainScreenMapItems reads
 * clicks and hovers back through getMouseField. What a star click does depends on three things:
 * the relocation-merge mode, whether the fleet box is open, and whether ships are selected in it.
 * The ETA star in mainScreenState is set by hovering and cleared again by an icon under the mouse
 * or an empty selection.
 */
#include "game/galaxy/mapitems.h"

#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/colony/services.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/hittest.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "game/galaxy/sysdisplay.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

// The classic data's four pointer regions of the relocation-merge mode.
constexpr std::uint32_t kMergePointers = 0x182048;

// Open is measured against the box's own off value, not against 0, since that value is kept per
// box.
bool fleetBoxOpen(Game& g) { return g.state->MoveableBoxes[2].Content > g.ms->boxOffFlag[2]; }

// Callers test the click or hover code first, so that the index belongs to a star; -1 means none.
bool blackHole(const State& s, int star) { return s.star(star).SpectralClass == 6; }

// The relocation-merge mode ends on a star: every relocation of the player
// goes there.
Result<void> mergeRelocations(Game& g, int star) {
  // The mode and its pointer end before the message box opens, so they are already back to normal
  // while it waits and also if it fails.
  State& s = *g.state;
  setRelocationPointer(g, false);
  g.mergingRelocations = false;
  for (int i = 0; i < s.NumStars; ++i) {
    // The mask keeps the player index within 0 to 7. Stars without a relocation hold -1 and stay
    // that way: targets 5, -1 and 12 merged on star 9 become 9, -1 and 9.
    auto& to =
        s.Stars[static_cast<std::size_t>(i)].Relocation[static_cast<std::size_t>(s.PlayerNum & 7)];
    if (to != -1) to = static_cast<std::int16_t>(star);
  }
  bool redraw = false;
  auto r = userBox(g, redraw, cSprintf(hMessage(g, 221), {save::CString(s.star(star).Name)}), 0);
  if (!r) return fail(r.error());
  return {};
}

}  // namespace

void setRelocationPointer(Game& g, bool merging) {
  // Without an engine there is no pointer to set, so rules code can run this on a bare game.
  if (!g.e) return;
  engine::SetMouseList(*g.e,
                       merging ? exeMouseList(g, kMergePointers, 4) : engine::defaultPointerList());
}

void mainScreenMapClicks(Game& g, std::int64_t r) {
  mapMouse& mm = *g.mm;
  const std::int64_t grid = g.ms->fields.grid;
  // In zoom mode the grid is not registered and its handle is kNoMainField. Testing that first
  // stops an input equal to that value from counting as a grid press; old hits are cleared so that
  // they do not act again.
  if (grid == kNoMainField || (r != grid && r != -grid)) {
    mm.shipClick = mm.starClick = -1;
    return;
  }
  const engine::Point at = engine::Pointer(*g.e);
  const int x = static_cast<int>(at.X), y = static_cast<int>(at.Y), kind = r > 0 ? 1 : 2;
  // The order decides who wins where a star and an icon overlap. With the fleet box open the star
  // goes first, as it may be the destination of the selected ships; otherwise the icon does.
  if (fleetBoxOpen(g)) {
    checkStarsXY(g, x, y, kind);
    if (mm.starClick == -1) checkShipsXY(g, x, y, kind);
  } else {
    checkShipsXY(g, x, y, kind);
    if (mm.shipClick == -1) checkStarsXY(g, x, y, kind);
  }
}

Result<void> mainScreenMapItems(Game& g, std::int64_t scan, std::int64_t r, bool& leave) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  // Code 0 is a click, with the star in clicked; code 4 is a hover, with the star in scanned.
  const mouseField star = getMouseField(g, 0);
  ms.mainScreenScannedStar = static_cast<std::int16_t>(star.scanned);
  const bool boxOpen = fleetBoxOpen(g);
  const bool selected = (star.code == 0 || star.code == 4) && boxOpen && someIconSelected(g);
  const int a = star.clicked;
  // The merge takes precedence over popups and move orders. A black hole cannot be its target:
  // such a click falls through to the branches below and the mode stays on.
  if (star.code == 0 && g.mergingRelocations && !blackHole(s, a)) {
    if (auto m = mergeRelocations(g, a); !m) return m;
  } else if (star.code == 0 && !selected) {
    const int colony =
        g.settings.Data[7] != 0 && !blackHole(s, a) ? lastColonySelected(g, a, s.PlayerNum) : -1;
    if (colony == -1) {
      if (auto d = doSystemPopup(g, a); !d) return d;
    } else if (auto d = doColonyScreen(g, colony, leave); !d) {
      return d;
    }
  } else if (star.code == 0 && selected) {
    // A black hole is no destination, so the click gives no order and opens nothing.
    if (!blackHole(s, a)) moveOrder(g, a);
  } else if (star.code == 4 && boxOpen) {
    ms.fleetShipScanned = -1;
    ms.etaStarID = static_cast<std::int16_t>(blackHole(s, star.scanned) ? -1 : star.scanned);
  }
  // The boxes get their input in every frame that has not failed, even when the star click has
  // already set leave.
  if (auto d = systemDisplayInput(g, scan, r, leave); !d) return d;
  if (auto d = scanMoveableBoxFields(g, scan, r, leave); !d) return d;
  const mouseField icon = getMouseField(g, 1);
  ms.mainScreenShipIconScanned = static_cast<std::int16_t>(icon.scanned);
  // An icon under the mouse overrides the ETA star that the hover branch above may have just set.
  if (icon.scanned != -1) ms.etaStarID = -1;
  if (icon.code == 0) return doFleetPopup(g, icon.clicked, 1);
  return {};
}

void mainScreenFleetBoxFrameEnd(Game& g) {
  if (!fleetBoxOpen(g)) return;
  fleetBox& fb = *g.fb;
  // The stroke ends only once the button is up.
  if (fb.btnPressed && engine::MouseButton(*g.e) == 0) {
    fb.btnPressed = false;
    engine::SetInputDelay(*g.e, 2);
  }
  saveShipSelectionStatus(g);
  if (!someIconSelected(g)) g.ms->etaStarID = -1;
}

}  // namespace starmantle::game
