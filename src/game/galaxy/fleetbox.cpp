/*
 * Opens, places, sizes and closes the fleet movement box, decides which order buttons it offers,
 * and moves its scroll bar. doFleetPopup turns a map icon into a stack index in fb.stack; leadNode
 * resolves that index to a node, and the button tests walk the ships chained from it. fleetBoxData
 * has to run before the layout or the help areas are asked for, since it fills the sizes and,
 * through setAddedButtonStuff, the flags they read. The box counts as open while moveable box 2's
 * Content is above its off flag, which vanishFleetMovementBox puts back.
 */
#include "game/galaxy/fleetbox.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "engine/engine.h"
#include "engine/line.h"
#include "engine/palette.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/boxmove.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox_parts.h"
#include "game/galaxy/hittest.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/system_display.h"
#include "gfx/picture.h"

namespace starmantle::game {

namespace fleetparts {

bool open(Game& g) { return g.state->MoveableBoxes[2].Content > g.ms->boxOffFlag[2]; }

// A picture that cannot be loaded is logged once and counts as 0 by 0, so height sums built on it
// still work but come out short.
std::pair<int, int> size(Game& g, int entry) {
  auto pic = cached(g, kFleetPictures, entry);
  if (!pic) {
    logOnce(g, "fleet box: " + pic.error().text());
    return {0, 0};
  }
  return {(*pic)->Width, (*pic)->Height};
}

// A node outside 0..499 answers ship 0, which cannot be told from a real ship 0, so the callers
// here check the node first.
int nodeShip(Game& g, int node) {
  if (node < 0 || node >= 500) return 0;
  return g.stacks->node[static_cast<std::size_t>(node)].ship;
}

const Ship& shipOf(Game& g, int node) { return g.state->ship(nodeShip(g, node)); }

// The node the shown stack starts at, or -1. With 5 stacks, indexes 0 to 4 are looked up directly,
// while 5, one past the end, is resolved through the saved ship numbers.
int leadNode(Game& g) {
  const shipStacks& k = *g.stacks;
  const int st = g.fb->stack;
  if (st >= 0 && st < k.count) return k.start[static_cast<std::size_t>(st)];
  if (st == k.count && k.count > 0) {
    const int saved = shipStackFromSavedArray(g);
    if (saved >= 0) return k.start[static_cast<std::size_t>(saved)];
  }
  return -1;
}

// Searches the node chains, so the ship need not lead its stack. The step limit of 500 ends the
// walk even if a chain loops back on itself.
int stackOfShip(Game& g, int ship) {
  const shipStacks& k = *g.stacks;
  for (int st = 0; st < k.count; ++st) {
    int node = k.start[static_cast<std::size_t>(st)];
    for (int i = 0; node >= 0 && node < 500 && i < 500; ++i) {
      if (k.node[static_cast<std::size_t>(node)].ship == ship) return st;
      node = k.node[static_cast<std::size_t>(node)].next;
    }
  }
  return -1;
}

// The 63 bytes hold 504 bits; ship 13 is bit 5 of byte 1. A number outside 0..503 reads as not in
// the set, and setBit ignores it.
bool bit(const std::array<std::uint8_t, 63>& set, int ship) {
  return ship >= 0 && ship < 504 &&
         (set[static_cast<std::size_t>(ship / 8)] >> (ship % 8) & 1) != 0;
}

void setBit(std::array<std::uint8_t, 63>& set, int ship, bool on) {
  if (ship < 0 || ship >= 504) return;
  auto& b = set[static_cast<std::size_t>(ship / 8)];
  const auto m = static_cast<std::uint8_t>(1u << (ship % 8));
  b = static_cast<std::uint8_t>(on ? b | m : b & ~m);
}

}  // namespace fleetparts

using namespace fleetparts;

namespace {

constexpr int kTop = 51, kSmallTop = 52, kGrid = 53, kSmallGrid = 54, kBottom = 55,
              kSmallBottom = 56, kCloseStrip = 66, kSmallCloseStrip = 72;
// The added buttons' pictures by flag, large box then small box.
constexpr std::array<int, 5> kButtonPicture{61, 63, 62, 64, 65};
constexpr std::array<int, 5> kSmallButtonPicture{67, 68, 69, 70, 71};
// The added buttons top to bottom, and their help records in that order.
constexpr std::array<int, 5> kButtonOrder{4, 2, 1, 3, 0};
// Indexed by position in kButtonOrder, not by flag as the picture tables are: 309 goes with flag 4
// and 305 with flag 0. A change to the order has to be made in both.
constexpr std::array<int, 5> kButtonHelp{309, 306, 307, 308, 305};

int height(Game& g, int entry) { return size(g, entry).second; }

// Grid rows for n ships at three a row, held at 3: 3 ships give 1, 4 give 2, 7 or more give 3. An
// n of 0 still gives 1.
int rowsKind(int n) { return std::min((n - 1) / 3 + 1, 3); }

// The star standing at the ship's place: the first of 0..NumStars (at most
// 71) with its coordinates.
int starAtShip(const State& s, const Ship& sh) {
  // The bound is inclusive, so the entry at index NumStars is searched too; attackVeydresFlag
  // treats that index as a destination of its own.
  const int last = std::min<int>(s.NumStars, 71);
  for (int i = 0; i <= last; ++i) {
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    if (st.X == sh.X && st.Y == sh.Y) return i;
  }
  return -1;
}

// Whether one of the first n ships of the shown stack passes the test.
template <class Test>
bool anyOfFirst(Game& g, int n, Test test) {
  // Ends early when the chain runs out, so an n larger than the stack does no harm.
  int node = leadNode(g);
  for (int i = 0; i < n && node >= 0 && node < 500; ++i) {
    if (test(shipOf(g, node))) return true;
    node = g.stacks->node[static_cast<std::size_t>(node)].next;
  }
  return false;
}

bool ownerBit(std::uint8_t mask, int player) {
  return player >= 0 && player < 8 && (mask >> player & 1) != 0;
}

}  // namespace

// The thumb takes the share of the track that the visible rows take of all rows. With track 102, 3
// visible and 10 rows it is (306 + 2) / 10 = 30. With no rows and none visible the old height
// stays.
void scrollBarThumb(scrollBar& bar) {
  if (bar.rows < bar.visible) {
    bar.h = bar.track;
  } else if (bar.rows > 0) {
    bar.h = static_cast<std::int16_t>((bar.track * bar.visible + bar.visible - 1) / bar.rows);
  }
}

// Turns the thumb's top edge into a row, working in tenths of a pixel to keep precision in the
// integer division. With track 102, 10 rows, step 1 and h 30, a row is 102 tenths; pos 87 gives
// row 0, and pos 66 gives (1020 - 810) / 102 = 2.
int firstItem(const scrollBar& bar, const scrollBar* current) {
  if (bar.rows <= 0) return 0;
  const scrollBar& cur = current ? *current : bar;
  const int unit = bar.step * bar.track * 10 / bar.rows;
  // A bar of more rows than ten times its track has no row height: its
  // first row stays 0.
  if (unit == 0) return 0;
  // The first row never passes the last full page, rows - visible, and a thumb touching the bottom
  // of the track goes straight to that page. With fewer rows than visible the difference is
  // negative, and the final max makes it 0.
  int first = (bar.track * 10 - (bar.pos + bar.h / 2) * 10) / unit;
  if (first + bar.visible > bar.rows ||
      (bar.visible < bar.rows && bar.h + (cur.track - cur.h / 2 - cur.pos) >= bar.track))
    first = bar.rows - bar.visible;
  return std::max(first, 0);
}

// Settles the thumb before calling draw, so the picture shows the final position and row. The
// answer compares first with its value on entry, so a step made earlier by an arrow is not
// reported here.
Result<bool> drawGenericVerticalScrollBar(Game& g, scrollBar& bar,
                                          const std::function<Result<void>()>& draw) {
  const std::int64_t buttons = g.e ? engine::MouseButton(*g.e) : 0;
  bar.press = 0;
  bar.saved = bar.pos;
  const int before = bar.first;
  scrollBarThumb(bar);
  // Needs h and pos to be final, because the row is computed from both. Recording pos in last and
  // start makes the next drag measure from here.
  const auto settle = [&] {
    bar.first = static_cast<std::int16_t>(firstItem(bar, g.fb->curBar));
    bar.last = bar.start = bar.pos;
  };
  if (bar.last == -1) {
    // The position is taken over as it is; first keeps its value unless the range check further
    // down moves the thumb.
    bar.last = bar.start = bar.pos;
  } else if (bar.pos != bar.last && std::abs(bar.pos - bar.start) > bar.h / 2) {
    // Reached only when the thumb has moved more than half its height since the last settle. With
    // h 30, a drag from 87 to 72 changes no row, while one to 71 does.
    bar.saved = bar.pos;
    scrollBarThumb(bar);
    if (bar.pos + bar.h / 2 > bar.track) {
      bar.pos = static_cast<std::int16_t>(bar.track - bar.h / 2);
    } else if (bar.pos < bar.h / 2) {
      bar.pos = static_cast<std::int16_t>(bar.h / 2);
    }
    settle();
  }
  // Also catches moves too small for the drag test and a thumb whose height has just changed. With
  // track 102 and h 30 the centre stays within 15..87.
  if (bar.pos + bar.h / 2 > bar.track) {
    bar.pos = static_cast<std::int16_t>(bar.track - bar.h / 2);
    settle();
  } else if (bar.pos - bar.h / 2 < 0) {
    bar.pos = static_cast<std::int16_t>(bar.h / 2);
    settle();
  }
  if (auto r = draw(); !r) return fail(r.error());
  // Set only after drawing, so draw sees press as 0, and a failed draw leaves it 0.
  if ((buttons & 3) == 1) bar.press = 1;
  return bar.first != before;
}

// Moves the rows and the thumb together without going through firstItem. The early return also
// keeps the division below from meeting zero rows.
void scrollBarUp(scrollBar& bar) {
  if (bar.visible >= bar.rows) return;
  bar.first = static_cast<std::int16_t>(bar.first - bar.step);
  if (bar.first > 0) {
    // The pixel step is rounded down, 102 / 10 = 10 a row, so the thumb drifts slightly from its
    // exact place. The other branch puts it exactly at the top once row 0 is reached.
    bar.pos = static_cast<std::int16_t>(bar.pos + bar.step * (bar.track / bar.rows));
  } else {
    bar.first = 0;
    bar.pos = static_cast<std::int16_t>(bar.track - bar.h / 2);
  }
  // Without this the next update would take the arrow's step for a drag and compute the row anew.
  bar.last = bar.start = bar.pos;
}

void scrollBarDown(scrollBar& bar) {
  if (bar.visible >= bar.rows) return;
  bar.first = static_cast<std::int16_t>(bar.first + bar.step);
  // With 10 rows and 3 visible the last first row is 7. A step that lands on 7 moves the thumb by
  // pixels; only one beyond it pins the thumb to the bottom.
  if (bar.first > bar.rows - bar.visible) {
    bar.first = static_cast<std::int16_t>(bar.rows - bar.visible);
    bar.pos = static_cast<std::int16_t>(bar.h / 2);
  } else {
    bar.pos = static_cast<std::int16_t>(bar.pos - bar.step * (bar.track / bar.rows));
  }
  bar.last = bar.start = bar.pos;
}

// Clears the old selection, finds the stack behind the icon, places the box away from the icon and
// loads the owner's palette if needed. An icon that matches no stack closes the box and still
// counts as success. Sizes and buttons are not set here but by the later fleetBoxData.
Result<void> doFleetPopup(Game& g, int icon, int flag) {
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  fleetBox& fb = *g.fb;
  shipStacks& k = *g.stacks;
  MoveableBox& box = s.MoveableBoxes[2];
  const int z = zoomLevel(s);
  g.sd->loaded.clear();
  ms.shipIconPlayerID = ms.etaStarID = ms.fleetShipScanned = -1;
  fb.selection.fill(0);
  for (auto& node : k.node) node.selected = 0;
  fb.iconsOn = 0;
  fb.firstTime = true;
  fb.justMoved = false;
  // Has to come before the stack is looked up, because the call may replace icon with the next one
  // of an overlapping group.
  if (flag != 0 && icon >= 0 && icon < k.iconCount) {
    if (overlappedShipIconButton(g, icon, 13 - z, 9 - z)) ms.drawToBack = true;
  }
  // Stays -1 unless the box was already open, so that a new opening does not match a normal owner
  // and loads the palette.
  int previousOwner = -1;
  if (s.MoveableBoxes[0].Content > ms.boxOffFlag[0]) {
    closeSystemDisplayFields(g);
    s.MoveableBoxes[0].DragField = s.MoveableBoxes[0].Field2 = -1000;
    if (g.e) {
      // Field drawing is off while the backdrop is redrawn and shown, and is turned on again
      // before the error check so that a failed redraw cannot leave it off.
      g.e->f.DisableDrawAllFields();
      g.e->V.SetPageOff();
      auto r = drawMiniMainScreen(g);
      if (r) r = engine::TogglePages(*g.e);
      g.e->f.EnableDrawAllFields();
      if (!r) return r;
    }
    ms.firstNodePtrInStack = -1;
  } else if (open(g)) {
    // Read before fb.stack is reset below, since leadNode starts from it.
    const int node = leadNode(g);
    if (node >= 0) previousOwner = shipStackOwner(g, node);
  }
  box.Content = 1;
  fb.stack = -1;
  if (icon >= 0 && icon < k.iconCount) {
    const int node = k.icon[static_cast<std::size_t>(icon)].node;
    for (int st = 0; st < k.count; ++st) {
      if (k.start[static_cast<std::size_t>(st)] == node) {
        fb.stack = static_cast<std::int16_t>(st);
        break;
      }
    }
  }
  // The stack starts were searched for the icon's own node, so an icon out of range or one whose
  // node starts no stack ends here.
  if (fb.stack < 0) {
    vanishFleetMovementBox(g);
    return {};
  }
  const shipIcon& ic = k.icon[static_cast<std::size_t>(icon)];
  // The map's drawing area starts 21 pixels in, so this gives the icon's place within the map.
  const int sx = ic.x - 21, sy = ic.y - 21;
  const int right = 527 - box.Width;
  // The box goes to the corner opposite the icon. An icon at 100, 100 gives 79, 79, so the box
  // goes to the right with Y 421; that Y is the map's lower limit, and setAddedButtonStuff later
  // raises the box until it fits. A place of exactly 253 or 200 takes the last case, the upper
  // left.
  if (sx < 253 && sy < 200) {
    box.X = static_cast<std::int16_t>(right), box.Y = 421;
  } else if (sx < 253 && sy > 200) {
    box.X = static_cast<std::int16_t>(right), box.Y = 22;
  } else if (sx > 253 && sy < 200) {
    box.X = 22, box.Y = 421;
  } else {
    box.X = 22, box.Y = 22;
  }
  if (g.settings.Data[4] != 0) fb.expanding = true;
  const int owner = shipStackOwner(g, k.start[static_cast<std::size_t>(fb.stack)]);
  // Reloads when the owner changes or another palette is in use. The box is closed first so that
  // it does not count as open during the redraw.
  if (owner != previousOwner || ms.mainscrPalette != 2) {
    if (g.e) g.e->f.DisableDrawAllFields();
    vanishFleetMovementBox(g);
    auto r = g.e ? redrawMainScreen(g) : Result<void>{};
    if (g.e) g.e->f.EnableDrawAllFields();
    if (!r) return r;
    // vanishFleetMovementBox has just closed the box, so it is opened again. The palette load
    // comes after it too, because closing clears reloadedShipPalette.
    box.Content = 1;
    if (auto p = loadPlayerShipPalette(g, owner); !p) return p;
    ms.mainscrPalette = 2;
  }
  moveableBoxToFront(g, 2);
  fb.bar.track = 102;
  fb.addHelp = 0;
  // Only the upper left corner is tested against the icon. On an overlap the box is sent beyond
  // the right and bottom limits, and setAddedButtonStuff pulls it back to the lower right.
  if (box.X <= 31 && box.Y <= 31) {
    auto at = shipIconCoords(g, icon);
    if (!at) return fail(at.error());
    const auto [ix, iy] = *at;
    if (ix <= box.X + box.Width && box.X <= ix + 10 && iy <= box.Y + box.Height &&
        box.Y <= iy + 13) {
      box.X = 619;
      box.Y = 421;
    }
  }
  return {};
}

// The first click on a spot only stores the place and answers false; a further click within dx and
// dy of it cycles the group. The icon index must be valid on entry, as it is not checked here.
bool overlappedShipIconButton(Game& g, int& icon, int dx, int dy) {
  fleetBox& fb = *g.fb;
  shipStacks& k = *g.stacks;
  // A copy, because the swaps below change the list entry it came from.
  const shipIcon clicked = k.icon[static_cast<std::size_t>(icon)];
  if (std::abs(clicked.x - fb.overlayX) > dx || std::abs(clicked.y - fb.overlayY) > dy) {
    fb.overlayX = clicked.x;
    fb.overlayY = clicked.y;
    return false;
  }
  std::vector<int> near;
  for (int i = 0; i < std::min<int>(k.iconCount, 50); ++i) {
    const shipIcon& ic = k.icon[static_cast<std::size_t>(i)];
    if (std::abs(ic.x - clicked.x) < dx && std::abs(ic.y - clicked.y) < dy) near.push_back(i);
  }
  if (near.empty()) return false;
  // Neighbour swaps rotate the group by one: icons A, B, C at indexes 2, 5, 7 become B, C, A.
  // Index 2 then holds the next icon, and after three clicks the group is back in its first order.
  for (std::size_t j = 0; j + 1 < near.size(); ++j) {
    const auto a = static_cast<std::size_t>(near[j]), b = static_cast<std::size_t>(near[j + 1]);
    std::swap(k.icon[a], k.icon[b]);
    // The stack list is swapped at the icons' indexes, as the classic box
    // did; the two lists are not in the same order in general.
    std::swap(k.start[a], k.start[b]);
  }
  icon = near[0];
  return true;
}

int fleetGridHeight(Game& g, int kind) {
  switch (kind) {
    case 1:
      return 56;
    case 2:
      return 112;
    case 3:
      return height(g, kSmallGrid);
    default:
      return 0;
  }
}

// Reads fb.small to choose the pictures, so that must already match n, as fleetBoxData sees to.
int fleetBoxHeight(Game& g, int n) {
  const fleetBox& fb = *g.fb;
  const int grid = n >= 10 ? 169 : fleetGridHeight(g, rowsKind(n));
  return grid + height(g, fb.small ? kSmallTop : kTop) +
         height(g, fb.small ? kSmallBottom : kBottom) + height(g, kCloseStrip);
}

void fleetBoxData(Game& g, int n) {
  fleetBox& fb = *g.fb;
  MoveableBox& box = g.state->MoveableBoxes[2];
  // A newly opened box drops a hold left from an earlier drag, so its buttons are worked out
  // afresh.
  if (fb.firstTime) fb.buttonsSet = false;
  fb.small = n < 10;
  const auto [topW, topH] = size(g, fb.small ? kSmallTop : kTop);
  fb.x = box.X;
  fb.y = box.Y;
  fb.width = static_cast<std::int16_t>(topW);
  if (fb.small) {
    fb.gridH = static_cast<std::int16_t>(fleetGridHeight(g, rowsKind(n)));
    box.Height = static_cast<std::int16_t>(fleetBoxHeight(g, n));
  } else {
    fb.gridH = static_cast<std::int16_t>(height(g, kGrid));
  }
  // Both heights start equal; setAddedButtonStuff then adds the button rows to fullH.
  fb.baseH = fb.fullH = static_cast<std::int16_t>(fleetBoxHeight(g, n));
  fb.allY = static_cast<std::int16_t>(fb.gridH + topH + 4);
  fb.n = static_cast<std::int16_t>(n);
  if (!fb.buttonsSet) setAddedButtonStuff(g);
}

// Relies on n, width, baseH, x and y from fleetBoxData.
void setAddedButtonStuff(Game& g) {
  fleetBox& fb = *g.fb;
  MoveableBox& box = g.state->MoveableBoxes[2];
  fb.flags[2] = colonyOrOutpostFlag(g, fb.n, 1);
  fb.flags[3] = transportFlag(g, fb.n);
  fb.flags[4] = colonyOrOutpostFlag(g, fb.n, 4);
  fb.flags[1] = engageFlag(g, fb.n);
  fb.flags[0] = attackVeydresFlag(g);
  const int set = static_cast<int>(
      std::count_if(fb.flags.begin(), fb.flags.end(), [](std::uint8_t f) { return f != 0; }));
  // One strip height is added for each button shown, the same row height fleetButtonLayout steps
  // by.
  fb.fullH = static_cast<std::int16_t>(fb.baseH + set * height(g, kCloseStrip));
  box.Width = fb.width;
  box.Height = fb.fullH;
  // The position is changed in both the record and the moveable box so that they stay equal. A box
  // of width 200 sent to X 619 ends at 327.
  if (fb.x + fb.width >= 528) fb.x = box.X = static_cast<std::int16_t>(527 - fb.width);
  if (fb.y + fb.fullH > 421) fb.y = box.Y = static_cast<std::int16_t>(421 - fb.fullH);
}

// Needs the local player's stack at a star, or just leaving one, where that player may colonise, a
// ship of the design type among the first n, and a planet that suits it.
bool colonyOrOutpostFlag(Game& g, int n, int designType) {
  const State& s = *g.state;
  const int lead = leadNode(g);
  if (lead < 0) return false;
  const Ship& sh = shipOf(g, lead);
  if (sh.Owner != s.PlayerNum) return false;
  int star = -1;
  if (sh.Location >= 0 && sh.Location <= 499) {
    // A Location of 12 is a stack at star 12, and 1012 one leaving star 12; other ranges leave
    // star at -1 and give no button.
    star = sh.Location;
  } else if (sh.Location >= 1001 && sh.Location <= 1071) {
    star = sh.Location - 1000;
  }
  if (star < 0 || star >= 72) return false;
  const Star& st = s.Stars[static_cast<std::size_t>(star)];
  if (st.ColonizePlayer != s.PlayerNum) return false;
  if (!anyOfFirst(g, n, [&](const Ship& x) { return x.Design.Type == designType; })) return false;
  for (const std::int16_t p : st.Planets) {
    if (p < 0 || p >= s.PlanetCount) continue;
    const Planet& pl = s.planet(p);
    const bool free = pl.Colony < 0 || pl.Colony >= s.NumColonies;
    // Type 1 needs a planet of Type 3 that has no colony or only an outpost, while type 4 takes a
    // planet of whatever type as long as it has no colony.
    if (designType == 1 && pl.Type == 3 && (free || s.colony(pl.Colony).IsOutpost != 0))
      return true;
    if (designType == 4 && free) return true;
  }
  return false;
}

bool transportFlag(Game& g, int n) {
  const State& s = *g.state;
  const int lead = leadNode(g);
  if (lead < 0) return false;
  const Ship& sh = shipOf(g, lead);
  // Only a stack standing at a star passes; unlike the colony test, a departing one at 1012 is
  // refused.
  if (sh.Owner != s.PlayerNum || sh.Location < 0 || sh.Location > 499 || sh.Location >= 72)
    return false;
  if (!anyOfFirst(g, n, [](const Ship& x) { return x.Design.Type == 2; })) return false;
  for (const std::int16_t p : s.Stars[static_cast<std::size_t>(sh.Location)].Planets) {
    if (p < 0 || p >= s.PlanetCount) continue;
    const int c = s.planet(p).Colony;
    if (c >= 0 && c < s.NumColonies && s.colony(c).Owner == s.PlayerNum) return true;
  }
  return false;
}

bool engageFlag(Game& g, int n) {
  const State& s = *g.state;
  const int lead = leadNode(g);
  if (lead < 0) return false;
  const Ship& sh = shipOf(g, lead);
  const bool departing = sh.Location >= 1001 && sh.Location <= 1071;
  // For a departing stack the star is found by the ship's coordinates, not taken from the number
  // in Location.
  const int star = departing ? starAtShip(s, sh) : sh.Location;
  if (sh.Owner != s.PlayerNum || (sh.Location >= 500 && !departing)) return false;
  if (star < 0 || star >= 72) return false;
  const int me = s.PlayerNum;
  if (!anyOfFirst(g, n, [me](const Ship& x) {
        return x.Design.Type == 0 && x.Status <= 2 && x.Owner == me;
      }))
    return false;
  // The button is offered only while the player's own bit is set in the star's IgnoreCombat.
  return ownerBit(s.Stars[static_cast<std::size_t>(star)].IgnoreCombat, me);
}

bool attackVeydresFlag(Game& g) {
  const State& s = *g.state;
  const int lead = leadNode(g);
  if (lead < 0) return false;
  const Ship& sh = shipOf(g, lead);
  const int star = starAtShip(s, sh);
  if (star < 0 || sh.Design.Type != 0) return false;
  // Brings the forms of Location down to a star index: 12, 512 and 1012 all become 12. A stack
  // whose index is already NumStars gets no button.
  int dest = sh.Location;
  if (dest >= 500 && dest <= 999) {
    dest -= 500;
  } else if (dest - 1000 >= 0 && dest - 1000 <= 71) {
    dest -= 1000;
  }
  return dest != s.NumStars && s.Stars[static_cast<std::size_t>(star)].DimensionalPortal != 0;
}

// Closes the box and forgets its fields and selection, but leaves fb.stack alone, which lets
// doFleetPopup call it halfway through an opening.
void vanishFleetMovementBox(Game& g) {
  State& s = *g.state;
  fleetBox& fb = *g.fb;
  mainScreenState& ms = *g.ms;
  s.MoveableBoxes[2].Content = ms.boxOffFlag[2];
  for (int i = 0; i < std::min<int>(fb.n, kFleetBoxIcons); ++i)
    fb.icon[static_cast<std::size_t>(i)].field = -1000;
  fb.allButton = fb.buttons[2] = -1000;
  s.MoveableBoxes[2].DragField = s.MoveableBoxes[2].Field2 = -1000;
  g.mm->shipClick = -1;
  ms.etaStarID = ms.fleetShipScanned = -1;
  fb.selection.fill(0);
  setMainScreenHelpList(g);
  ms.reloadedShipPalette = false;
}

// Hands out places from the close strip downward, moving on only for set flags, so hidden buttons
// leave no gap. With y 100, baseH 200 and a strip of 20, the strip lies at 280 and the first two
// buttons at 300 and 320. The first failing action ends the walk.
Result<void> fleetButtonLayout(Game& g, int x, int y, const fleetButtonAction& action) {
  const fleetBox& fb = *g.fb;
  const int h66 = height(g, kCloseStrip);
  int place = y + fb.baseH - h66;
  if (auto r = action(-1, fb.small ? kSmallCloseStrip : kCloseStrip, x + 2, place); !r) return r;
  for (const int flag : kButtonOrder) {
    if (fb.flags[static_cast<std::size_t>(flag)] == 0) continue;
    place += h66;
    const int entry =
        (fb.small ? kSmallButtonPicture : kButtonPicture)[static_cast<std::size_t>(flag)];
    if (auto r = action(flag, entry, x + 2, place); !r) return r;
  }
  return {};
}

Result<void> loadPlayerShipPalette(Game& g, int owner) {
  static constexpr std::array<int, 7> kSides{413, 419, 417, 416, 414, 415, 418};
  // Players use a picture chosen by colour, so colour 2 gives 149. Other owners wrap around the
  // seven entries: 8 and 15 both give 413, and the second modulo keeps negative owners in range,
  // -1 giving 415.
  const int entry = owner >= 0 && owner <= 7
                        ? 50 * g.state->player(owner).Color + 49
                        : kSides[static_cast<std::size_t>(((owner - 8) % 7 + 7) % 7)];
  auto pic = cached(g, kShipPictures, entry);
  if (!pic) return fail(pic.error());
  if (g.e && ((*pic)->Mask & gfx::kHasPalette) != 0) engine::setAnimationPalette(*g.e, **pic);
  g.ms->reloadedShipPalette = true;
  return {};
}

// Uses the engine without a check, so the caller makes sure there is one.
Result<void> redrawMainScreen(Game& g) {
  g.e->V.SetPageOff();
  if (auto r = drawMiniMainScreen(g); !r) return r;
  return engine::TogglePages(*g.e);
}

int shipIconIDFromNodePtr(Game& g, int node) {
  const shipStacks& k = *g.stacks;
  // Tries the nodes the icons point at first; only if none matches are the chains behind them
  // walked. The final 0 looks the same as a match on icon 0.
  for (int i = 0; i < k.iconCount; ++i) {
    if (k.icon[static_cast<std::size_t>(i)].node == node) return i;
  }
  for (int i = 0; i < k.iconCount; ++i) {
    int at = k.icon[static_cast<std::size_t>(i)].node;
    for (int step = 0; at >= 0 && at < 500 && step < 500; ++step) {
      if (at == node) return i;
      at = k.node[static_cast<std::size_t>(at)].next;
    }
  }
  return 0;
}

// Draws from the middle of the stack's icon to the star, in colours chosen by the last move check
// in moveInfo, which has to belong to the same star.
void drawETADestinationLine(Game& g, int star) {
  const State& s = *g.state;
  const fleetBox& fb = *g.fb;
  if (star < 0 || star >= s.NumStars) return;
  const int z = zoomLevel(s);
  const int icon = shipIconIDFromNodePtr(g, nodePtrFromShipStack(g, fb.stack));
  auto at = shipIconCoords(g, icon);
  auto dim = shipIconDimensions(g, z > 3 ? 0 : 3 - z);
  if (!at || !dim) return;
  static constexpr std::array<std::uint8_t, 8> kReachable{110, 111, 114, 116, 116, 114, 111, 110};
  static constexpr std::array<std::uint8_t, 8> kUnreachable{73, 74, 77, 79, 79, 77, 74, 73};
  const shipMoveInfo& mi = fb.moveInfo;
  const std::array<std::uint8_t, 8>* colours = nullptr;
  if (mi.canMove != 0 && mi.turns != 0) {
    colours = &kReachable;
  } else if (mi.blocked != 0 || mi.flux != 0 || (mi.outOfRange != 0 && mi.noFTL == 0)) {
    colours = &kUnreachable;
  }
  // No colours means the check gave neither a move nor a reason to show, such as a star out of
  // range for ships with noFTL set, so no line is drawn.
  if (colours == nullptr) return;
  const Star& st = s.Stars[static_cast<std::size_t>(star)];
  // A scale of 10 maps one to one and stands in for an unset one. At scale 20 a star 100 units
  // from the map's edge lies at 50, and the border of 21 makes it 71.
  const int scale = s.CurMapScale > 0 ? s.CurMapScale : 10;
  const int sx = static_cast<std::int16_t>(st.X - s.CurMapX) * 10 / scale;
  const int sy = static_cast<std::int16_t>(st.Y - s.CurMapY) * 10 / scale;
  engine::DirectionalMultiColoredLine(
      g.e->V, static_cast<std::int16_t>(at->first + dim->first / 2),
      static_cast<std::int16_t>(at->second + dim->second / 2), static_cast<std::int16_t>(sx + 21),
      static_cast<std::int16_t>(sy + 21), g.ms->multiColoredLineStart, *colours);
}

// Redraws the shown stack's map icon from its first frame. A failed draw is only logged, so the
// rest of the screen goes on.
void drawFleetBoxSelectedShipSeg(Game& g) {
  const shipStacks& k = *g.stacks;
  const int icon = shipIconIDFromNodePtr(g, nodePtrFromShipStack(g, g.fb->stack));
  if (icon < 0 || icon >= k.iconCount) return;
  const shipIcon& ic = k.icon[static_cast<std::size_t>(icon)];
  auto pic = shipIconPicture(g, shipStackOwner(g, ic.node));
  if (!pic || !*pic) return;
  (*pic)->CurrentFrame = 0;
  if (auto r = engine::Draw(*g.e, ic.x, ic.y, **pic); !r)
    logOnce(g, "fleet box icon: " + r.error().text());
}

// Uses the position, baseH and flags of the last set-up, so the areas are out of date once the box
// moves or its buttons change. Without the strip picture there is no row height, and the list
// stays empty.
std::vector<engine::HelpEntry> fleetBoxHelpEntries(Game& g) {
  const fleetBox& fb = *g.fb;
  auto strip = cached(g, kFleetPictures, kCloseStrip);
  if (!strip) {
    Logf(g, "fleet box help: {}", strip.error().text());
    return {};
  }
  const int h66 = (*strip)->Height;
  const int b = fb.y + fb.baseH, x1 = fb.x + 2, x2 = fb.x + fb.width + 2;
  std::vector<engine::HelpEntry> out{{310, x1, b - h66 - 35, x2, b - h66},
                                     {304, x1, b - h66, x2, b}};
  int place = 0;
  for (std::size_t i = 0; i < kButtonOrder.size(); ++i) {
    if (fb.flags[static_cast<std::size_t>(kButtonOrder[i])] == 0) continue;
    // Counts only the buttons shown, so the bottom edges follow the rows of fleetButtonLayout.
    ++place;
    out.push_back({kButtonHelp[i], x1, b - h66, x2, b + h66 * place});
  }
  return out;
}

}  // namespace starmantle::game
