/*
 * Finds the star or ship icon under a point and keeps the answer in the shared mapMouse record.
 * The hover path starts in checkMouseXYFields, which clears the old scan and then runs the star
 * scan before the ship scan, as the second reads what the first left. The click path goes through
 * checkStarsXY or checkShipsXY, and getMouseField turns either result into a code. The last two
 * functions choose which colony of a star to open and remember the orbit in the star itself.
 */
#include "game/galaxy/hittest.h"

#include <array>
#include <vector>

#include "engine/engine.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/main_menu.h"
#include "game/core/state.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Indexed by a star's Size modulo 3, so Size 0 has the largest area.
constexpr std::array<int, 3> kStarRadius{12, 10, 8};
constexpr std::uint32_t kScanColours = 0x81CB0;  // the last four colours of a hovered name

// Closed has a different value per box: by default -1 for box 0 and 0 for the others, so Content 0
// means open for box 0 but closed for box 2.
bool hittestBoxOpen(Game& g, int box) {
  return g.state->MoveableBoxes[static_cast<std::size_t>(box)].Content >
         g.ms->boxOffFlag[static_cast<std::size_t>(box)];
}

// Where areas overlap the lowest star index wins, not the nearest star.
int firstStarHit(Game& g, int x, int y) {
  for (int i = 0; i < g.state->NumStars; ++i) {
    if (starHit(g, i, x, y)) return i;
  }
  return -1;
}

int firstIconHit(Game& g, int x, int y) {
  for (int i = 0; i < g.stacks->iconCount; ++i) {
    if (shipIconHit(g, i, x, y)) return i;
  }
  return -1;
}

}  // namespace

// Compares squared distances, which avoids a root and keeps the rim inside: with radius 8, an
// offset of (8, 0) gives 64 >= 64 and hits, while (8, 1) gives 65 and misses.
bool starHit(Game& g, int star, int x, int y) {
  const State& s = *g.state;
  const Star& st = s.Stars[static_cast<std::size_t>(star)];
  const int r = kStarRadius[st.Size % 3];
  const int dx = mapScreenX(s, st.X) - x, dy = mapScreenY(s, st.Y) - y;
  return r * r >= dx * dx + dy * dy;
}

// An icon whose picture can't be had counts as missed; the error goes no further.
bool shipIconHit(Game& g, int icon, int x, int y) {
  const shipIcon& ic = g.stacks->icon[static_cast<std::size_t>(icon)];
  auto pic = shipIconPicture(g, shipStackOwner(g, ic.node));
  if (!pic || !*pic) return false;
  // Both edges are included, so a picture 12 wide answers to 13 columns.
  return ic.x <= x && x <= ic.x + (*pic)->Width && ic.y <= y && y <= ic.y + (*pic)->Height;
}

// Only the scan half and clickKind are reset here; shipClick and starClick keep their values until
// the next click check.
void checkMouseXYFields(Game& g) {
  mapMouse& mm = *g.mm;
  const engine::Point at = engine::Pointer(*g.e);
  const int x = static_cast<int>(at.X), y = static_cast<int>(at.Y);
  mm.shipScan = mm.starScan = -1;
  mm.clickKind = 0;
  if (x < 22 || x > 526 || y < 22 || y > 420) return;
  const State& s = *g.state;
  // Box 2 is looked at only while box 0 is closed.
  const MoveableBox* cover = hittestBoxOpen(g, 0)   ? &s.MoveableBoxes[0]
                             : hittestBoxOpen(g, 2) ? &s.MoveableBoxes[2]
                                                    : nullptr;
  // The comparisons are strict, so a point exactly on the box's edge still scans the map beneath.
  if (cover && x > cover->X && x < cover->X + cover->Width && y > cover->Y &&
      y < cover->Y + cover->Height)
    return;
  // Stars must go first: scanShipsXY reads movingStak and starScan to decide whether an icon may
  // take over from the star.
  scanStarsXY(g, x, y);
  scanShipsXY(g, x, y);
}

void scanStarsXY(Game& g, int x, int y) {
  mapMouse& mm = *g.mm;
  // Cleared before the early returns, so a preview from an earlier frame can't outlive its star.
  mm.movingStak = false;
  if (mm.shipScan != -1) return;
  const int star = firstStarHit(g, x, y);
  if (star < 0) return;
  // With ships selected, hovering a star works out the move there and leaves it in the fleet box;
  // movingStak then keeps icons from taking the hover.
  if (someIconSelected(g)) {
    const std::vector<std::int16_t> ships = fleetBoxSelectedShipIDs(g, 255);
    g.fb->moveInfo = shipsTryToMoveTo(g, ships, star);
    mm.movingStak = true;
  }
  mm.shipScan = -1;
  mm.clickKind = 0;
  mm.starScan = static_cast<std::int16_t>(star);
  // The hit is already recorded, so without a text engine only the name's style is skipped.
  if (!g.e || !g.e->text) return;
  font::Colors c{0, 10, 12, 14, 0, 0, 0, 0};
  for (std::uint32_t i = 0; i < 4; ++i) c[4 + i] = g.exe->u8(kScanColours + i);
  font::Printer& p = g.e->text->P;
  p.SetStyle(2, c);
  p.SetSpacing(1);
}

void scanShipsXY(Game& g, int x, int y) {
  mapMouse& mm = *g.mm;
  const int icon = firstIconHit(g, x, y);
  // An icon beats a star under the same point, except while a move to that star is being
  // previewed.
  if (icon < 0 || (mm.movingStak && mm.starScan != -1)) return;
  mm.clickKind = 0;
  mm.shipScan = static_cast<std::int16_t>(icon);
  mm.starScan = -1;
}

// Both click fields are cleared before the test, so a miss also wipes an earlier ship click;
// checkShipsXY does the same to star clicks. The sound plays only on a hit.
void checkStarsXY(Game& g, int x, int y, int kind) {
  mapMouse& mm = *g.mm;
  mm.shipClick = mm.starClick = -1;
  const int star = firstStarHit(g, x, y);
  if (star < 0) return;
  mm.starClick = static_cast<std::int16_t>(star);
  mm.clickKind = static_cast<std::uint8_t>(kind);
  zelPlaySound(g, 41);
}

void checkShipsXY(Game& g, int x, int y, int kind) {
  mapMouse& mm = *g.mm;
  mm.shipClick = mm.starClick = -1;
  const int icon = firstIconHit(g, x, y);
  if (icon < 0) return;
  mm.shipClick = static_cast<std::int16_t>(icon);
  mm.clickKind = static_cast<std::uint8_t>(kind);
  zelPlaySound(g, 41);
}

// A click outranks a hover. Kind 1 gives code 0 and any other kind code 1; with neither, all three
// values stay -1.
mouseField getMouseField(Game& g, int which) {
  const mapMouse& mm = *g.mm;
  const int clicked = which == 0 ? mm.starClick : mm.shipClick;
  const int scanned = which == 0 ? mm.starScan : mm.shipScan;
  if (clicked >= 0) return {mm.clickKind == 1 ? 0 : 1, -1, clicked};
  if (scanned >= 0) return {4, scanned, -1};
  return {};
}

int setColonyAutoSelectForStar(Game& g, int star, int player) {
  State& s = *g.state;
  Star& st = s.Stars[static_cast<std::size_t>(star)];
  for (int i = 0; i < 5; ++i) {
    const int pl = st.Planets[static_cast<std::size_t>(i)];
    if (pl < 0) continue;
    const int c = s.planet(pl).Colony;
    if (c < 0) continue;
    const Colony& col = s.colony(c);
    // Outposts are passed over here, though lastColonySelected accepts one that is already
    // remembered.
    if (col.Owner == player && col.IsOutpost == 0) {
      // The mask keeps the index within 0 to 7.
      st.LastOrbit[static_cast<std::size_t>(player & 7)] = static_cast<std::int8_t>(i);
      return pl;
    }
  }
  return -1;
}

// The remembered orbit is checked again on each call, since its planet may by now hold no colony
// or another player's. If it fails, the search picks the first full colony and overwrites the
// memory, so this lookup can change the star.
int lastColonySelected(Game& g, int star, int player) {
  const State& s = *g.state;
  const Star& st = s.Stars[static_cast<std::size_t>(star)];
  const int o = st.LastOrbit[static_cast<std::size_t>(player & 7)];
  if (o >= 0 && o <= 4) {
    const int pl = st.Planets[static_cast<std::size_t>(o)];
    if (pl >= 0 && pl < s.PlanetCount) {
      const int c = s.planet(pl).Colony;
      if (c >= 0 && c < s.NumColonies && s.colony(c).Owner == player) return c;
    }
  }
  const int p = setColonyAutoSelectForStar(g, star, player);
  if (p < 0 || p >= s.PlanetCount) return -1;
  return s.planet(p).Colony;
}

}  // namespace starmantle::game
