// The stack and ship icons of the fleet and leaders screens: the stack
// icons placed in a small map box and their fields, the chosen stack and
// stepping through stacks, the big icons of the chosen stack under the
// filters, page by page, the clicks on both kinds of icon, the selection
// and the list of selected ships.
#include "game/fleet/fleet_icons.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/colony/plntsum_ships.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/main_keys.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/ships.h"
#include "gfx/picture.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

// Turns the galaxy map's stack list into clickable icons and the chosen stack into a paged grid of
// ships. Pictures are loaded first, since icon sizes come from them; then stack icons are placed
// and given fields, and the field numbers stored there are what the scans compare presses with.
// The chosen stack lives in smallPtr, set by a click, a step or the opening choice, and the next
// call of fleetScreenBigIconFields notices the change and rebuilds the grid. Selection marks sit
// on the grid's entries and feed the counts and the ship list.
constexpr std::uint32_t kTooManyShips = 0x1792E9;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

bool fleetBoxOpen(Game& g) { return g.state->MoveableBoxes[2].Content > g.ms->boxOffFlag[2]; }

// Clamped to the size of start, so an index below this count can be used on start without a
// further check.
int stackCount(Game& g) {
  return std::clamp<int>(g.stacks->count, 0, static_cast<int>(g.stacks->start.size()));
}

int iconCount(Game& g) { return std::clamp<int>(g.stacks->iconCount, 0, kMaxIcons); }

// The first ship of a stack; -1 for a stack or node outside the lists.
int stackShip(Game& g, int stack) {
  const shipStacks& k = *g.stacks;
  if (stack < 0 || stack >= stackCount(g)) return -1;
  const int node = k.start[at(stack)];
  if (node < 0 || node >= static_cast<int>(k.node.size())) return -1;
  return k.node[at(node)].ship;
}

// A stack number left over from before the stacks were rebuilt names no
// stack once the list is shorter.
void dropStaleStack(Game& g) {
  fltScreen& f = *g.flt;
  if (f.smallPtr >= stackCount(g)) f.smallPtr = -1;
}

}  // namespace

// Ships with Status 3 or more still take up entries in the list but are not counted; the grid
// leaves out the same ones.
int nPlayerShips(Game& g, int player) {
  const State& s = *g.state;
  int n = 0;
  for (int i = 0; i < std::clamp<int>(s.NumShips, 0, kMaxShips); ++i) {
    const Ship& sh = s.Ships[at(i)];
    if (sh.Owner == player && sh.Status < 3) ++n;
  }
  return n;
}

// Fifteen entries are read in a row: with first 19, entries 19 to 26 fill the banner colours and
// 27 to 33 the monsters. The plain and flashing members get the same picture here.
Result<void> reloadSmallShipIcons(Game& g, const char* archive, int first) {
  fltScreen& f = *g.flt;
  for (int i = 0; i < 15; ++i) {
    auto pic = cached(g, archive, first + i);
    if (!pic) return fail(pic.error());
    if (i < 8) {
      f.smallIcon[at(i)] = f.flashIcon[at(i)] = *pic;
    } else {
      f.monsterIcon[at(i - 8)] = f.flashMonster[at(i - 8)] = *pic;
    }
  }
  return {};
}

void allocateFltscrnNextScreenSeg(Game& g) {
  scrollBar& b = g.flt->bar;
  b = scrollBar{};
  b.last = 0;
  b.step = 0;
  b.upField = b.downField = 0;
  // This stores the address of the record's own bar, so later changes to either are seen through
  // both.
  g.fb->curBar = &b;
}

// The caller sets bar.rows beforehand, because the thumb height is the track's share for the
// visible rows, rounded up. For 5 visible of 10 rows on a track of 234, h is (1170 + 4) / 10 = 117
// and pos becomes 234 - 58 = 176. With fewer rows than visible the thumb fills the track.
void initialize(scrollBar& bar, int visible, int track, int kind) {
  bar.visible = static_cast<std::int16_t>(visible);
  bar.track = static_cast<std::int16_t>(track);
  // The old position has to be saved here, before the last line overwrites it.
  bar.saved = bar.pos;
  // An empty bar (no rows, nothing visible) takes the whole track rather
  // than a division by zero.
  bar.h = bar.rows >= visible && bar.rows > 0
              ? static_cast<std::int16_t>((track * visible + visible - 1) / bar.rows)
              : bar.track;
  bar.last = -1;
  bar.kind = static_cast<std::uint8_t>(kind);
  bar.step = 1;
  bar.pos = static_cast<std::int16_t>(bar.track - bar.h / 2);
}

// Players' stacks are looked up by banner colour, not by owner number, while owners 8 to 14 index
// the monster pictures directly. A colour above 7 gives no picture.
fltPicture smallIconPicture(Game& g, int icon, bool flashing) {
  const fltScreen& f = *g.flt;
  const int owner = shipStackOwner(g, g.stacks->icon[at(icon)].node);
  if (owner >= 0 && owner <= 7) {
    const int colour = g.state->player(owner).Color;
    if (colour > 7) return nullptr;
    return flashing ? f.flashIcon[at(colour)] : f.smallIcon[at(colour)];
  }
  if (owner >= 8 && owner <= 14)
    return flashing ? f.flashMonster[at(owner - 8)] : f.monsterIcon[at(owner - 8)];
  return nullptr;
}

// Measured on the plain picture, so flashing does not move an icon. Without a picture the size is
// 0 by 0, and placement and fields go on with that.
std::pair<int, int> smallIconAnimationSize(Game& g, int icon) {
  const fltPicture pic = smallIconPicture(g, icon, false);
  if (!pic) return {0, 0};
  return {pic->Width, pic->Height};
}

// Codes 2, 502 and 1002 all mean star 2. Anything outside the two offset ranges comes back
// unchanged, so the caller must still check it against the number of stars.
int actualStarID(int location) {
  if (location >= 500 && location < 1000) return location - 500;
  if (location >= 1000 && location < 1500) return location - 1000;
  return location;
}

void setFltscrnSmallShipIconXYs(Game& g, int x, int y, int width, int height) {
  State& s = *g.state;
  shipStacks& k = *g.stacks;
  // Set before the star points are computed and before scale is read below, so that icons at stars
  // and in flight use the same scale.
  s.CurMapScale = s.MaxMapScale;
  const int stars = std::clamp<int>(s.NumStars, 0, kMaxStars);
  std::array<std::pair<int, int>, kMaxStars> pt{};
  for (int i = 0; i < stars; ++i)
    pt[at(i)] = galaxyMapStarXY(g, i, x, y, width, height, 0, 0, true);
  // A bad star number puts the icon near the screen's origin and logs it once, rather than reading
  // past the points.
  const auto starPt = [&](int star) {
    if (star >= 0 && star < stars) return pt[at(star)];
    logOnce(g, "Set_Fltscrn_Small_Ship_Icon_XYs_ places an icon at no star");
    return std::pair<int, int>{0, 0};
  };
  const int scale = std::max<int>(s.CurMapScale, 1);
  for (int i = 0; i < iconCount(g); ++i) {
    shipIcon& ic = k.icon[at(i)];
    const int f = actualStarID(ic.location);
    const auto [w, h] = smallIconAnimationSize(g, i);
    const int node = ic.node;
    const int ship =
        node >= 0 && node < static_cast<int>(k.node.size()) ? k.node[at(node)].ship : -1;
    const Ship& first = s.ship(ship);
    int ix = 0, iy = 0;
    // The slot decides the side of the star: 0 is to the right and raised, 1 centred above, 2 to
    // the left, and the remaining slots below 5 to the left and lower. For an icon of 9 by 7, slot
    // 0 lands at +4, -6 and slot 3 at -9, +2 from the star's point.
    if (ic.slot == 0) {
      const auto [sx, sy] = starPt(f);
      ix = sx + 4;
      iy = sy - h / 2 - 3;
    } else if (ic.slot == 1) {
      // The star is found from the first ship's own position here, not from the icon's location
      // code.
      const auto [sx, sy] = starPt(xyToStarID(g, first.X, first.Y));
      ix = sx - w / 2;
      iy = sy - h / 2 - 3;
    } else if (ic.slot == 2) {
      const auto [sx, sy] = starPt(f);
      ix = sx - w;
      iy = sy - 5;
    } else if (ic.slot >= 5) {
      // In flight there is no star to hang on, so the ship's coordinates are scaled into the box.
      // At scale 20 and width 305, X 500 gives 250, then 250000 / 1659 = 150 pixels, less half the
      // icon's width.
      const auto mx = static_cast<std::int16_t>(first.X * 10 / scale);
      const auto my = static_cast<std::int16_t>(first.Y * 10 / scale);
      ix = x + mx * 1000 / (506000 / std::max(width, 1)) - w / 2;
      iy = y + my * 1000 / (400000 / std::max(height, 1)) - h / 2;
    } else {
      const auto [sx, sy] = starPt(f);
      ix = sx - w;
      iy = sy + h - 5;
    }
    ic.x = static_cast<std::int16_t>(ix);
    ic.y = static_cast<std::int16_t>(iy);
  }
}

// Call this after setFltscrnSmallShipIconXYs, whose x and y it uses as the field's corner. The
// number kept in the icon is what scanSmallShipIcons looks for.
Result<void> addFltscrnSmallIconFields(Game& g) {
  shipStacks& k = *g.stacks;
  for (int i = 0; i < iconCount(g); ++i) {
    shipIcon& ic = k.icon[at(i)];
    const auto [w, h] = smallIconAnimationSize(g, i);
    auto f = engine::AddHiddenField(*g.e, ic.x, ic.y, ic.x + w, ic.y + h, "", 41);
    if (!f) return fail(f.error());
    ic.field = static_cast<std::int16_t>(*f);
  }
  return {};
}

int shipStackFromShipIcon(Game& g, int icon) {
  if (icon < 0 || icon >= kMaxIcons) return -1;
  const int node = g.stacks->icon[at(icon)].node;
  // An icon whose node is not the first of a stack matches nothing and gives -1.
  for (int st = 0; st < stackCount(g); ++st)
    if (g.stacks->start[at(st)] == node) return st;
  return -1;
}

void setFleetScreenStackOwner(Game& g) {
  fltScreen& f = *g.flt;
  // Must come first: the index into start below relies on smallPtr being under the count.
  dropStaleStack(g);
  f.stackOwner =
      f.smallPtr < 0
          ? -1
          : static_cast<std::int16_t>(shipStackOwner(g, g.stacks->start[at(f.smallPtr)]));
}

// An open fleet box wins whoever owns its stack. Otherwise the first icon of the current player
// that leads to a stack is taken, and with none both members stay -1.
void setSmallShipStackPointer(Game& g, bool takeFleetBox) {
  fltScreen& f = *g.flt;
  const State& s = *g.state;
  f.smallPtr = f.stackOwner = -1;
  if (takeFleetBox && fleetBoxOpen(g)) {
    f.smallPtr = g.fb->stack;
  } else {
    for (int i = 0; i < iconCount(g); ++i) {
      if (shipStackOwner(g, g.stacks->icon[at(i)].node) != s.PlayerNum) continue;
      f.smallPtr = static_cast<std::int16_t>(shipStackFromShipIcon(g, i));
      if (f.smallPtr >= 0) break;
    }
  }
  if (f.smallPtr >= 0) setFleetScreenStackOwner(g);
}

void setInitialStackPointer(Game& g) {
  setSmallShipStackPointer(g, true);
  // Makes the next fleetScreenBigIconFields rebuild the grid even if the same stack is chosen
  // again.
  g.flt->oldSmallPtr = -1;
}

int filterButtonStatus(Game& g) {
  const fltScreen& f = *g.flt;
  // Screen 29 ignores both filter buttons and shows all ships.
  if (g.currentScreen == 29) return 0;
  if (f.supportStatus && f.combatStatus) return 0;
  if (f.supportStatus) return 1;
  if (f.combatStatus) return 2;
  return -1;
}

bool okToAddShip(int designType, int mode) {
  switch (mode) {
    case 0:
      return true;
    case 1:
      return designType == 1 || designType == 2 || designType == 4;
    case 2:
      return designType == 0;
    default:
      return false;
  }
}

// Counts by place and owner, not along the stack's chain, so two stacks of one owner at one point
// each report the total of both. With 13 ships there, 3 of them support, the modes give 13, 3 and
// 10. The node must be a valid index.
int fltscrnShipsToBeDisplayed(Game& g, int node) {
  const State& s = *g.state;
  const int owner = shipStackOwner(g, node);
  const Ship& sh = s.ship(g.stacks->node[at(node)].ship);
  const auto n = nShipsByTypeAtLocation(s, sh.X, sh.Y, owner);
  const int support = n[1] + n[2] + n[3];
  switch (filterButtonStatus(g)) {
    case 0:
      return n[0];
    case 1:
      return support;
    case 2:
      return n[0] - support;
    default:
      return 0;
  }
}

// A swap, not a rotation: the ship that was first goes to the vacated place, and the others keep
// theirs. Selection marks travel with the entries.
void moveShipToFrontOfList(Game& g, int place) { std::swap(g.flt->big[0], g.flt->big[at(place)]); }

void buildFltscrnBigIconFields(Game& g, int stack) {
  fltScreen& f = *g.flt;
  const State& s = *g.state;
  const shipStacks& k = *g.stacks;
  f.nAdded = 0;
  // The selection is remembered by ship number because places shift when the filter changes. A
  // selected ship that the new filter hides loses its mark.
  std::vector<int> selected;
  for (int i = 0; i < f.nBig; ++i)
    if (f.big[at(i)].sel) selected.push_back(f.big[at(i)].ship);
  f.big.fill(fltBigIcon{});
  f.nBig = 0;
  const int mode = filterButtonStatus(g);
  int front = -1;
  int node = stack >= 0 && stack < stackCount(g) ? k.start[at(stack)] : -1;
  // A chain longer than the node list would be a corrupt one.
  for (int guard = 0; node >= 0 && node < static_cast<int>(k.node.size()) && f.nBig < kBigIcons &&
                      guard < static_cast<int>(k.node.size());
       node = k.node[at(node)].next, ++guard) {
    const int ship = k.node[at(node)].ship;
    const Ship& sh = s.ship(ship);
    // Hidden ships take no place, so front and nBig count shown ships only.
    if (!okToAddShip(sh.Design.Type, mode) || sh.Status > 2) continue;
    if (ship == f.shipToMove) front = f.nBig;
    f.big[at(f.nBig)].ship = static_cast<std::int16_t>(ship);
    ++f.nBig;
  }
  for (int i = 0; i < f.nBig; ++i)
    if (std::ranges::find(selected, f.big[at(i)].ship) != selected.end()) f.big[at(i)].sel = 1;
  // Done after the marks are restored. If the ship is not in this list, or is alone in it,
  // shipToMove stays set for a later build.
  if (front >= 0 && f.nBig >= 2) {
    moveShipToFrontOfList(g, front);
    f.shipToMove = -1;
  }
  // The owner is read through smallPtr rather than the parameter, so smallPtr is to be set to the
  // same stack before the call.
  const int first = stackShip(g, f.smallPtr);
  f.stackOwner = first < 0 ? -1 : static_cast<std::int16_t>(shipOwner(s, first));
}

// place counts from the start of the page, row by row. With 4 columns, place 5 is column 1 of row
// 1, at xOff + 62, yOff + 60.
std::pair<int, int> fltscrnBigIconXY(Game& g, int place) {
  const fltScreen& f = *g.flt;
  const int cols = std::max<int>(f.cols, 1);
  return {f.xOff + place % cols * 62, f.yOff + place / cols * 60};
}

Result<void> addFltscrnBigIconFields(Game& g, int firstPlace) {
  fltScreen& f = *g.flt;
  const State& s = *g.state;
  int owner = -1;
  // One ship's owner decides for the whole page whether its icons can be clicked.
  for (int i = std::max(firstPlace, 0); i < f.nBig; ++i) {
    if (f.big[at(i)].ship != -1) {
      owner = shipOwner(s, f.big[at(i)].ship);
      break;
    }
  }
  const int right = g.currentScreen == 4 ? 58 : 57;
  // Counts the icons placed on this page, including foreign ones that get no field.
  f.nAdded = 0;
  for (int n = 0; n < f.maxIcons && firstPlace + n < f.nBig; ++n) {
    if (firstPlace + n < 0) continue;
    fltBigIcon& b = f.big[at(firstPlace + n)];
    const auto [x, y] = fltscrnBigIconXY(g, n);
    b.x = static_cast<std::int16_t>(x);
    b.y = static_cast<std::int16_t>(y);
    if (owner == s.PlayerNum) {
      auto field = engine::AddHiddenField(*g.e, x, y, x + right, y + 57, "", 41);
      if (!field) return fail(field.error());
      b.field = *field;
      // The ship's name labels its field for the remote control.
      g.e->f.fields[static_cast<std::size_t>(*field)].Label =
          save::CString(s.ship(b.ship).Design.Name);
    } else {
      // Foreign ships are placed for drawing, but the scans skip them because this value is not
      // positive.
      b.field = kNoFltField;
    }
    ++f.nAdded;
  }
  return {};
}

Result<std::int64_t> fleetScreenBigIconFields(Game& g, int x, int y, int width, int height) {
  fltScreen& f = *g.flt;
  dropStaleStack(g);
  // With no stack, or the same stack at the same first row, the grid is kept and only a waiting
  // shipToMove is carried out. A scrolled row does rebuild, which also clears the field numbers of
  // the page shown before.
  if (f.smallPtr < 0 ||
      (f.smallPtr == f.oldSmallPtr && f.bar.first == f.oldFirst && f.oldFirst != -1)) {
    if (f.shipToMove >= 0 && f.nBig >= 2) {
      for (int i = 0; i < f.nBig; ++i) {
        if (f.big[at(i)].ship == f.shipToMove) {
          moveShipToFrontOfList(g, i);
          break;
        }
      }
      f.shipToMove = -1;
    }
  } else {
    f.oldSmallPtr = f.smallPtr;
    f.oldFirst = f.bar.first;
    buildFltscrnBigIconFields(g, f.smallPtr);
    if (f.stackOwner >= 0)
      if (auto r = loadPlayerShipPalette(g, f.stackOwner); !r) return fail(r.error());
  }
  const int cols = std::max<int>(f.cols, 1);
  if (f.nBig > 0) {
    // Rounded up: 13 ships in 4 columns make 3 full rows and one more, so 4.
    f.nRows = static_cast<std::uint8_t>(f.nBig / cols + (f.nBig % cols ? 1 : 0));
    if (f.bar.first < 0 || f.bar.first > 499) f.bar.first = 0;
    // Runs on each call with ships in the grid, rebuilt or not; the bar counts rows, so the first
    // place is the row times the columns.
    if (auto r = addFltscrnBigIconFields(g, f.bar.first * cols); !r) return fail(r.error());
  } else {
    f.bar.first = 0;
  }
  if (f.bar.first >= f.nRows) f.bar.first = 0;
  if (f.nBig <= cols) return kNoFltField;
  auto scroll =
      engine::AddScrollField(*g.e, x, y, 0, static_cast<std::int16_t>(height), 0,
                             static_cast<std::int16_t>(height), width, height, &f.bar.pos, "", 0);
  if (!scroll) return fail(scroll.error());
  return *scroll;
}

void stepShipIcon(Game& g, int d) {
  fltScreen& f = *g.flt;
  const State& s = *g.state;
  dropStaleStack(g);
  const int count = stackCount(g);
  if (f.smallPtr < 0 || count == 0) return;
  // There are two sides, the current player's stacks and everybody else's; stepping stays on the
  // side it began on.
  const bool mine = shipStackOwner(g, g.stacks->start[at(f.smallPtr)]) == s.PlayerNum;
  int c = f.smallPtr;
  for (;;) {
    c += d;
    if (c >= count) c = 0;
    if (c < 0) c = count - 1;
    // Back at the start means no other stack qualifies, and the choice stays. This also ends the
    // loop when there is a single stack.
    if (c == f.smallPtr) return;
    const int node = g.stacks->start[at(c)];
    if ((shipStackOwner(g, node) == s.PlayerNum) == mine &&
        fltscrnShipsToBeDisplayed(g, node) > 0) {
      f.smallPtr = static_cast<std::int16_t>(c);
      return;
    }
  }
}

void nextShipIcon(Game& g) { stepShipIcon(g, 1); }
void previousShipIcon(Game& g) { stepShipIcon(g, -1); }

smallIconScan scanSmallShipIcons(Game& g, std::int64_t hovered, std::int64_t pressed) {
  fltScreen& f = *g.flt;
  const shipStacks& k = *g.stacks;
  if (pressed > 0) {
    for (int i = 0; i < iconCount(g); ++i) {
      if (k.icon[at(i)].field != pressed) continue;
      int icon = i;
      // May change icon: in a pile of overlapping icons, a repeated click moves on to the next
      // one, so the stack is looked up from icon and not from i.
      overlappedShipIconButton(g, icon, 7, 4);
      const auto chosen = static_cast<std::int16_t>(shipStackFromShipIcon(g, icon));
      if (f.oldSmallPtr != chosen) f.oldSmallPtr = -1;
      f.smallPtr = chosen;
      // The click's result is in smallPtr; the returned icon stays -1.
      return {0, -1};
    }
  }
  if (hovered > 0) {
    for (int i = 0; i < iconCount(g); ++i)
      if (k.icon[at(i)].field == hovered) return {4, i};
  }
  return {};
}

bigIconScan scanFltscrnBigIcons(Game& g, std::int64_t hovered, std::int64_t pressed) {
  const fltScreen& f = *g.flt;
  // The page runs for 20 places from the first visible row: with first 1 and 4 columns, places 4
  // to 23. Icons outside it do not react even if they hold a field number.
  const int from = std::max(f.bar.first * std::max<int>(f.cols, 1), 0);
  const int to = std::min<int>(f.nBig, from + 20);
  for (int i = from; i < to && pressed != 0; ++i) {
    const std::int64_t field = f.big[at(i)].field;
    // Needed because kNoFltField is negative: a press of 1000 would otherwise match the negated
    // test below as a right click.
    if (field <= 0) continue;
    if (field == pressed) return {0, i, i};
    if (field == -pressed) return {1, i, i};
  }
  for (int i = from; i < to && hovered > 0; ++i)
    if (f.big[at(i)].field == hovered) return {4, i, -1};
  return {};
}

int updateSelectionFlags(Game& g) {
  fltScreen& f = *g.flt;
  // For a foreign stack this leaves selStatus and screenData as they were.
  if (f.stackOwner != g.state->PlayerNum) return 0;
  int n = 0;
  for (int i = 0; i < kBigIcons; ++i) {
    f.selStatus[at(i)] = f.big[at(i)].sel;
    if (i >= f.nBig || !f.big[at(i)].sel) continue;
    // The first two selected ships go to entries 3 and 4; n goes on counting past them. With fewer
    // than two selected, the unused entries keep their old values.
    if (n < 2) g.screenData[at(3 + n)] = f.big[at(i)].ship;
    ++n;
  }
  return n;
}

void setFltscrnBigIcons(Game& g, int value) {
  fltScreen& f = *g.flt;
  for (int i = 0; i < f.nBig; ++i) f.big[at(i)].sel = static_cast<std::uint8_t>(value);
}

int nFltscrnShipsSelected(Game& g) {
  const fltScreen& f = *g.flt;
  return static_cast<int>(std::count_if(f.big.begin(),
                                        f.big.begin() + std::clamp<int>(f.nBig, 0, kBigIcons),
                                        [](const fltBigIcon& b) { return b.sel != 0; }));
}

// First in grid order, so a selected ship just brought to the front is the one returned.
int firstSelectedShip(Game& g) {
  const fltScreen& f = *g.flt;
  for (int i = 0; i < f.nBig; ++i)
    if (f.big[at(i)].sel) return f.big[at(i)].ship;
  return -1;
}

Result<std::int16_t> fltUserBox(Game& g, const std::string& text, int kind) {
  // The hook is asked before the engine is checked, so boxes can be answered without a screen.
  if (g.flt->boxHook) return g.flt->boxHook(text, kind);
  if (!g.e) {
    logOnce(g, "the fleet screen's boxes without a screen answer no");
    return 0;
  }
  bool redraw = false;
  return userBox(g, redraw, text, kind);
}

Result<fltShipList> buildFltscrnShipList(Game& g) {
  fltScreen& f = *g.flt;
  f.shipList.fill(-1);
  int n = 0;
  for (int i = 0; i < f.nBig; ++i) {
    if (!f.big[at(i)].sel) continue;
    f.shipList[at(n++)] = f.big[at(i)].ship;
    // Reaching 250 makes the list unusable, though shipList is then filled; 249 is the most that
    // passes.
    if (n < kBigIcons) continue;
    // While the box is open, a redraw can call this method again; the flag makes that inner call
    // return at once instead of opening a second box.
    if (f.tooManyBox) return fltShipList{n, false};
    f.tooManyBox = 1;
    auto r = fltUserBox(g, g.exe->cstring(kTooManyShips), 0);
    // Cleared before the error check, so a failed box does not silence later ones.
    f.tooManyBox = 0;
    if (!r) return fail(r.error());
    return fltShipList{n, false};
  }
  // An empty selection gives count 0 and is not usable either.
  return fltShipList{n, n > 0};
}

}  // namespace starmantle::game
