// The fleet box's stack across rebuilds, the selection, the box's fields
// and input, the move order and the attack on the Veydran home.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "game/core/cformat.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/fleetbox.h"
#include "game/galaxy/fleetbox_parts.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/moveorders.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "gfx/picture.h"

namespace starmantle::game {

using namespace fleetparts;

namespace {

constexpr int kScreenColonize = 30, kScreenOutpost = 31, kScreenUnload = 34;

// The clamp keeps the index in range but turns -1 into node 0, so callers that may hold an empty
// link test validNode first.
shipNode& nodeAt(Game& g, int node) {
  return g.stacks->node[static_cast<std::size_t>(std::clamp(node, 0, 499))];
}

bool validNode(int node) { return node >= 0 && node < 500; }

// The visible icons: from first while below min(n, first + added).
template <class Visit>
void forVisible(Game& g, Visit visit) {
  fleetBox& fb = *g.fb;
  const int end = std::min<int>(fb.n, fb.first + fb.added);
  for (int i = std::max<int>(fb.first, 0), cell = 0; i < end && i < kFleetBoxIcons; ++i, ++cell) {
    // A visitor returns true to stop the walk. It gets both the index into fb.icon and the grid
    // cell: with first at 3, icon 4 is cell 1.
    if (visit(i, cell, fb.icon[static_cast<std::size_t>(i)])) return;
  }
}

// Counts over the whole stack, scrolled-out icons included, so the result can be compared with
// fb.n.
int selectedIcons(Game& g) {
  const fleetBox& fb = *g.fb;
  int n = 0;
  for (int i = 0; i < std::min<int>(fb.n, kFleetBoxIcons); ++i) {
    const int node = fb.icon[static_cast<std::size_t>(i)].node;
    if (validNode(node) && nodeAt(g, node).selected != 0) ++n;
  }
  return n;
}

int iconShip(Game& g, int i) {
  return nodeShip(g, g.fb->icon[static_cast<std::size_t>(std::clamp(i, 0, 499))].node);
}

// The answer is dropped and a failure is just logged, so a message can't stop the order that
// raised it.
void say(Game& g, const std::string& text, int kind) {
  bool redraw = false;
  if (auto r = userBox(g, redraw, text, kind); !r) Logf(g, "message box: {}", r.error().text());
}

Result<std::int64_t> clippedButton(Game& g, int x, int y, int entry, std::string_view key) {
  auto pic = cached(g, kFleetPictures, entry);
  if (!pic) return fail(pic.error());
  return engine::AddClippedButtonField(*g.e, x, y, "", pic->get(), key, 40);
}

// After an order: the stacks rebuilt, nothing selected, the box redrawn.
void afterOrder(Game& g) {
  buildShipIcons(g);
  setShipIconXYs(g);
  setFleetMovementIconSelections(g, false, false);
  // The saved bits must go as well, or reloadShipSelectionStatus would select the ordered ships
  // again.
  g.fb->selection.fill(0);
}

}  // namespace

// Turns a stack number into its lead node. With 4 stacks, 0 to 3 are read directly, 4 asks for the
// stack to be found through the saved ships, and anything higher closes the box. A result of -1
// means there is nothing to show.
int nodePtrFromShipStack(Game& g, int stack) {
  const shipStacks& k = *g.stacks;
  // With no stacks the classic box read node 0, whose ship is stale or
  // none; no stack closes the box instead.
  if (k.count == 0) return -1;
  if (stack > k.count) {
    vanishFleetMovementBox(g);
    return 0;
  }
  if (stack == k.count) {
    const int saved = shipStackFromSavedArray(g);
    return saved < 0 ? -1 : k.start[static_cast<std::size_t>(saved)];
  }
  if (stack < 0) return -1;
  return k.start[static_cast<std::size_t>(stack)];
}

// Finds a stack through the lowest-numbered saved ship whose Status is below 3. A stack led by
// that ship is preferred, then the first stack of the same owner. Other saved ships are not tried
// if both searches fail.
int shipStackFromSavedArray(Game& g) {
  const State& s = *g.state;
  const shipStacks& k = *g.stacks;
  for (int ship = 0; ship < kMaxShips; ++ship) {
    if (s.Ships[static_cast<std::size_t>(ship)].Status >= 3 || !bit(g.fb->shipIDs, ship)) continue;
    for (int st = 0; st < k.count; ++st) {
      // Just the lead node is compared here; getStackStartFromSavedShipArray is the one that looks
      // through whole stacks.
      if (nodeShip(g, k.start[static_cast<std::size_t>(st)]) == ship) return st;
    }
    const int owner = s.Ships[static_cast<std::size_t>(ship)].Owner;
    for (int st = 0; st < k.count; ++st) {
      if (shipOf(g, k.start[static_cast<std::size_t>(st)]).Owner == owner) return st;
    }
    return -1;
  }
  return -1;
}

// Points fb.stack at the first stack that holds any saved ship, wherever it stands in the stack.
// When none is found, fb.stack keeps its old value and the caller decides what to do.
bool getStackStartFromSavedShipArray(Game& g) {
  const shipStacks& k = *g.stacks;
  for (int st = 0; st < k.count; ++st) {
    int node = k.start[static_cast<std::size_t>(st)];
    for (int i = 0; validNode(node) && i < 500; ++i) {
      if (bit(g.fb->shipIDs, nodeShip(g, node))) {
        g.fb->stack = static_cast<std::int16_t>(st);
        return true;
      }
      node = k.node[static_cast<std::size_t>(node)].next;
    }
  }
  return false;
}

// Brings the box back in step with rebuilt stacks. The stack number has to be restored before the
// ships are counted, and the box closes when none of its saved ships is left in a stack.
void reloadFleetBoxData(Game& g) {
  if (!getStackStartFromSavedShipArray(g)) {
    vanishFleetMovementBox(g);
    return;
  }
  int n = 0;
  for (int node = leadNode(g); validNode(node) && n < 500; node = nodeAt(g, node).next) ++n;
  fleetBoxData(g, n);
}

// Lists the player's selected ships of one design type, or of any type for 255. It scans the whole
// node array, not just the stack in the box, so closing the box or changing stacks has to clear
// old selections.
std::vector<std::int16_t> fleetBoxSelectedShipIDs(Game& g, int designType) {
  const State& s = *g.state;
  std::vector<std::int16_t> out;
  for (shipNode& node : g.stacks->node) {
    if (node.ship < 0 || node.ship >= kMaxShips) continue;
    const Ship& sh = s.Ships[static_cast<std::size_t>(node.ship)];
    // Asking for the list also drops ships of Status 5 from the selection, so this call is not
    // read-only.
    if (sh.Status == 5) node.selected = 0;
    if (node.selected != 0 && sh.Owner == s.PlayerNum &&
        (designType == 255 || sh.Design.Type == designType))
      out.push_back(node.ship);
  }
  return out;
}

bool someIconSelected(Game& g) { return open(g) && !fleetBoxSelectedShipIDs(g, 255).empty(); }

// Selects or clears the player's ships in the box and leaves other owners' ships alone. Turning on
// skips ships that shipCanBeSelected refuses, while turning off has no such test.
void setFleetMovementIconSelections(Game& g, bool on, bool respectJustMoved) {
  fleetBox& fb = *g.fb;
  const State& s = *g.state;
  for (int i = 0; i < std::min<int>(fb.n, kFleetBoxIcons); ++i) {
    const int node = fb.icon[static_cast<std::size_t>(i)].node;
    if (!validNode(node)) continue;
    const int ship = nodeShip(g, node);
    if (s.ship(ship).Owner != s.PlayerNum) continue;
    if (!on) {
      // With respectJustMoved set, justMoved blocks the selecting branch but never the clearing
      // one.
      nodeAt(g, node).selected = 0;
    } else if (shipCanBeSelected(g, ship) && !(respectJustMoved && fb.justMoved)) {
      nodeAt(g, node).selected = 1;
    }
  }
  // Records what was asked for, even if no ship could be selected. The button that toggles the
  // selection in fleetBoxInput reads it.
  fb.iconsOn = on ? 1 : 0;
}

// Saves the selection by ship number, because node numbers don't last through a rebuild.
// reloadShipSelectionStatus is the other half.
void saveShipSelectionStatus(Game& g) {
  fleetBox& fb = *g.fb;
  const shipStacks& k = *g.stacks;
  // A stack number equal to count is refused too: nodePtrFromShipStack gives it a meaning, but
  // start has no entry for it.
  if (fb.stack < 0 || fb.stack >= k.count) return;
  if (shipOf(g, k.start[static_cast<std::size_t>(fb.stack)]).Owner != g.state->PlayerNum) return;
  for (int i = 0; i < std::min<int>(fb.n, kFleetBoxIcons); ++i) {
    const int node = fb.icon[static_cast<std::size_t>(i)].node;
    if (!validNode(node)) continue;
    setBit(fb.selection, nodeShip(g, node), nodeAt(g, node).selected != 0);
  }
}

// Clears the flags on all nodes, then sets those whose ship was saved as selected and can still be
// selected. If the box shows another owner's stack, nothing is touched.
void reloadShipSelectionStatus(Game& g) {
  const int lead = leadNode(g);
  if (lead < 0 || shipOf(g, lead).Owner != g.state->PlayerNum) return;
  for (shipNode& node : g.stacks->node) {
    node.selected = 0;
    if (node.ship >= 0 && node.ship < kMaxShips && bit(g.fb->selection, node.ship) &&
        shipCanBeSelected(g, node.ship))
      node.selected = 1;
  }
}

// Lets the player select ships by dragging over them with the button held. The first icon pressed
// decides whether the drag selects or clears, and each of the player's ships that it crosses then
// gets that same value.
Result<void> fleetBoxPaint(Game& g) {
  if (!g.e || engine::MouseButton(*g.e) != 1 || !open(g)) return {};
  fleetBox& fb = *g.fb;
  const State& s = *g.state;
  const int lead = leadNode(g);
  if (lead < 0 || shipOf(g, lead).Owner != s.PlayerNum) return {};
  const MoveableBox& box = s.MoveableBoxes[2];
  const engine::Point at = engine::Pointer(*g.e);
  // The part of the box below 421 lies off the map and doesn't count.
  if (at.X < box.X || at.X > box.X + box.Width || at.Y < box.Y ||
      at.Y > std::min(box.Y + box.Height, 421))
    return {};
  auto scanned = engine::ScanInput(*g.e);
  if (!scanned) return fail(scanned.error());
  // Holding the title strip moves the box, so it must not paint.
  if (*scanned != box.DragField) {
    if (!fb.btnPressed) {
      // Decided once for each press. Starting on a selected ship gives false, so the drag clears;
      // starting away from the icons keeps true, so it selects.
      fb.paintValue = true;
      forVisible(g, [&](int, int, const fleetBoxIcon& ic) {
        if (ic.field != *scanned) return false;
        fb.paintValue = validNode(ic.node) && nodeAt(g, ic.node).selected == 0;
        return true;
      });
    }
    forVisible(g, [&](int, int, const fleetBoxIcon& ic) {
      if (ic.field != *scanned) return false;
      const int ship = nodeShip(g, ic.node);
      if (validNode(ic.node) && s.ship(ship).Owner == s.PlayerNum && canOrderShip(s, ship))
        nodeAt(g, ic.node).selected = fb.paintValue ? 1 : 0;
      return true;
    });
  }
  fb.btnPressed = true;
  return {};
}

// Registers the box's input fields: the title strip, the visible icons, the buttons and scroll
// bar, then the whole box. Fields that aren't added hold -1000, which the input code takes as no
// match.
Result<void> addFleetMovementBoxFields(Game& g, bool withButtons) {
  State& s = *g.state;
  fleetBox& fb = *g.fb;
  engine::Engine& e = *g.e;
  const int node = nodePtrFromShipStack(g, fb.stack);
  // Waits until drawFleetMovementBox has set up this stack, because the icon positions used below
  // are set there.
  if (node != g.ms->firstNodePtrInStack || node < 0) return {};
  int n = 0;
  for (int at = node; validNode(at) && n < 500; at = nodeAt(g, at).next) ++n;
  fleetBoxData(g, n);
  MoveableBox& box = s.MoveableBoxes[2];
  const int x = box.X, y = box.Y;
  box.Field3 = -1000;
  const int topWidth = size(g, fb.small ? 52 : 51).first;
  auto drag = engine::AddHiddenField(e, x, y, x + topWidth, y + 35, "", 0);
  if (!drag) return fail(drag.error());
  box.DragField = static_cast<std::int16_t>(*drag);
  Result<void> added;
  // The visitor can return only a bool, so an error is carried out in added and true stops the
  // walk.
  forVisible(g, [&](int, int, fleetBoxIcon& ic) {
    auto f = engine::AddHiddenField(e, ic.x, ic.y, ic.x + 53, ic.y + 53, "", 41);
    if (!f) {
      added = fail(f.error());
      return true;
    }
    ic.field = static_cast<std::int16_t>(*f);
    return false;
  });
  if (!added) return added;
  fb.allButton = -1000;
  const int leadShip = nodeShip(g, node);
  // The selection button is offered when this box stands first in the box order and the lead ship
  // is the player's and can take orders.
  if (withButtons && s.MoveableBoxOrder[0] == 2 && s.ship(leadShip).Owner == s.PlayerNum &&
      canOrderShip(s, leadShip)) {
    auto all = clippedButton(g, x + 16 + (fb.small ? 1 : 0), y + fb.allY, 60, "");
    if (!all) return fail(all.error());
    fb.allButton = *all;
  }
  // Nine icons fit the grid, so a scroll bar is needed from the tenth ship on.
  if (fb.n > 9) {
    fb.upButton = fb.downButton = -1000;
    if (withButtons) {
      for (auto [field, entry, top, key] :
           {std::tuple{&fb.upButton, 58, 42, "-"}, std::tuple{&fb.downButton, 59, 174, "+"}}) {
        auto pic = cached(g, kFleetPictures, entry);
        if (!pic) return fail(pic.error());
        auto f = engine::AddButtonField(e, x + 191, y + top, "", pic->get(), key, 40);
        if (!f) return fail(f.error());
        *field = *f;
      }
    }
    // The field is handed the address of fb.bar.pos, the same value drawFltpopScrollBar places the
    // thumb by.
    auto bar =
        engine::AddScrollField(e, x + 192, y + 66, 0, 102, 0, 102, 10, 102, &fb.bar.pos, "", 0);
    if (!bar) return fail(bar.error());
    fb.barField = *bar;
  }
  // Reset before the layout runs, so that a button it leaves out can't answer to an old field
  // number.
  fb.buttons.fill(-1000);
  if (auto r = fleetButtonLayout(g, x, y,
                                 [&](int index, int entry, int bx, int by) -> Result<void> {
                                   auto f =
                                       clippedButton(g, bx, by, entry, index < 0 ? "\x1b" : "");
                                   if (!f) return fail(f.error());
                                   // The layout passes a negative index for the button that
                                   // answers to Escape. It goes to Field2; the others are stored
                                   // by their index.
                                   if (index < 0) {
                                     box.Field2 = static_cast<std::int16_t>(*f);
                                   } else {
                                     fb.buttons[static_cast<std::size_t>(index)] = *f;
                                   }
                                   return {};
                                 });
      !r)
    return r;
  // Covers the fields above, and is added after them.
  auto whole = engine::AddHiddenField(e, x, y, x + fb.width, y + fb.baseH, "", 0);
  if (!whole) return fail(whole.error());
  box.Field3 = static_cast<std::int16_t>(*whole);
  return {};
}

// Finds the icon that an input belongs to. For an icon with field 12, input 12 gives kind 0 and
// input -12 gives kind 1, both just for the player's own ships. If neither fits, an icon under the
// pointer gives kind 4, whoever owns it.
fleetBoxScan scanFleetMovementBoxFields(Game& g, std::int64_t scanned, std::int64_t input) {
  const State& s = *g.state;
  fleetBoxScan out;
  forVisible(g, [&](int i, int cell, const fleetBoxIcon& ic) {
    if (!validNode(ic.node) || shipStackOwner(g, ic.node) != s.PlayerNum) return false;
    if (input == ic.field) {
      out = {0, i, cell};
      return true;
    }
    if (input == -ic.field) {
      out = {1, -1, cell};
      return true;
    }
    return false;
  });
  // A click is settled before the pointer is looked at, so kind 4 can't replace it.
  if (out.kind >= 0) return out;
  forVisible(g, [&](int i, int, const fleetBoxIcon& ic) {
    if (scanned != ic.field) return false;
    out = {4, i, -1};
    return true;
  });
  return out;
}

// Handles one input for the box. Scrolling and the selection button return at once; the rest first
// updates which ship is pointed at and then tests the order buttons. leave becomes true when
// another screen is to open.
Result<void> fleetBoxInput(Game& g, std::int64_t scanned, std::int64_t input, bool& leave) {
  State& s = *g.state;
  fleetBox& fb = *g.fb;
  mainScreenState& ms = *g.ms;
  // Absent buttons hold -1000, so without the first test an input of -1000 would match them.
  const auto is = [input](std::int64_t field) { return input != -1000 && input == field; };
  if (is(fb.upButton)) {
    scrollBarUp(fb.bar);
    return {};
  }
  if (is(fb.downButton)) {
    scrollBarDown(fb.bar);
    return {};
  }
  if (is(fb.allButton)) {
    // Selects the ships unless that was the last request or they are all selected already; in
    // those cases the press clears them.
    if (fb.iconsOn != 1 && selectedIcons(g) != fb.n) {
      setFleetMovementIconSelections(g, true, false);
      return {};
    }
    setFleetMovementIconSelections(g, false, false);
    fb.selection.fill(0);
    ms.etaStarID = -1;
    return {};
  }
  const fleetBoxScan scan = scanFleetMovementBoxFields(g, scanned, input);
  fb.iconChosen = static_cast<std::int16_t>(scan.cell);
  ms.fleetShipScanned = static_cast<std::int16_t>(scan.icon);
  // Pointing at a ship ends the move estimate, so the status line can describe the ship instead.
  if (scan.icon >= 0) ms.etaStarID = -1;
  if (scan.kind == 1) {
    if (g.e) g.e->f.DeactivateHelpList();
    // Kind 1 leaves icon at -1, so the index is worked out from the cell: first 3 and cell 1 give
    // icon 4.
    if (auto r = detailedViewShipRec(g, iconShip(g, fb.first + scan.cell)); !r)
      Logf(g, "detailed ship view: {}", r.error().text());
    // The detailed view ran with the help list switched off, so it is set again here, even if the
    // view failed.
    setMainScreenHelpList(g);
    ms.drawToBack = true;
  }
  const auto go = [&](int screen) {
    g.currentScreen = screen;
    g.returnScreen = 0;
    leave = true;
  };
  // From here on, flags and buttons share an index, and a button counts only while its flag is
  // set.
  if (fb.flags[2] != 0 && is(fb.buttons[2])) {
    ms.etaStarID = -1;
    go(kScreenColonize);
  } else if (fb.flags[3] != 0 && is(fb.buttons[3])) {
    // Unloading needs a selected ship of design type 2; without one a message appears and the
    // screen stays.
    if (!fleetBoxSelectedShipIDs(g, 2).empty()) {
      go(kScreenUnload);
    } else {
      say(g, hMessage(g, 32), 0);
    }
  } else if (fb.flags[4] != 0 && is(fb.buttons[4])) {
    go(kScreenOutpost);
  } else if (fb.flags[1] != 0 && is(fb.buttons[1])) {
    const int loc = shipOf(g, leadNode(g)).Location;
    if (loc >= 0 && loc < s.NumStars && s.PlayerNum >= 0 && s.PlayerNum < 8) {
      // Clears just this player's bit at the lead ship's star: for player 2, a mask of 7 becomes
      // 3.
      auto& ignore = s.Stars[static_cast<std::size_t>(loc)].IgnoreCombat;
      ignore = static_cast<std::uint8_t>(ignore & ~(1u << s.PlayerNum));
    }
  } else if (fb.flags[0] != 0 && input > 0 && is(fb.buttons[0])) {
    attackVeydresButton(g);
  }
  return {};
}

void clearFleetMovementBoxFields(Game& g) {
  fleetBox& fb = *g.fb;
  // These three are reset even when the box is closed; the icon fields need an open box.
  fb.upButton = fb.downButton = fb.barField = -1000;
  if (!open(g)) return;
  for (int i = 0; i < std::min<int>(fb.n, kFleetBoxIcons); ++i)
    fb.icon[static_cast<std::size_t>(i)].field = -1000;
}

bool fleetBoxBringsToFront(Game& g, std::int64_t chosen) {
  return chosen != -1000 && (chosen == g.fb->barField || chosen == g.fb->allButton);
}

// Drops the selection from both the saved bits and the nodes, so that neither a reload nor a later
// order can pick up ships from the closed box.
void closeFleetMovementBox(Game& g) {
  g.fb->selection.fill(0);
  for (shipNode& node : g.stacks->node) node.selected = 0;
  g.fb->iconsOn = 0;
  g.ms->drawToBack = true;
  vanishFleetMovementBox(g);
}

// Sends the selected ships to a star if they can go, then keeps the box on a sensible stack. The
// result of the attempt stays in moveInfo, where the status line reads it too.
void moveOrder(Game& g, int star) {
  fleetBox& fb = *g.fb;
  mainScreenState& ms = *g.ms;
  const std::vector<std::int16_t> ships = fleetBoxSelectedShipIDs(g, 255);
  fb.moveInfo = shipsTryToMoveTo(g, ships, star);
  if (fb.moveInfo.canMove == 0) {
    const shipMoveInfo& mi = fb.moveInfo;
    // The first reason that holds is the one told. Being out of range gives -1 and no message box;
    // the status line has texts for that case.
    const int text = mi.blocked != 0 ? 33 : mi.noFTL != 0 ? 35 : mi.flux != 0 ? 36 : -1;
    if (text >= 0) say(g, hMessage(g, text), 0);
    return;
  }
  // Counted before the order, since afterOrder clears the selection.
  const int selected = selectedIcons(g);
  makeShipsMoveTo(g, ships, star, fb.moveInfo);
  ms.etaStarID = -1;
  // If the whole stack left, the box follows its first ship. If part of it left, the box stays
  // with the first ship that was not selected: with icons 0 and 1 of 5 sent, that is icon 2.
  int follow = iconShip(g, 0);
  if (selected == fb.n) {
    // Tells setFleetMovementIconSelections not to select the departed ships again on its own.
    fb.justMoved = true;
  } else {
    for (int i = 0; i < std::min<int>(fb.n, kFleetBoxIcons); ++i) {
      const int node = fb.icon[static_cast<std::size_t>(i)].node;
      if (validNode(node) && nodeAt(g, node).selected == 0) {
        follow = nodeShip(g, node);
        break;
      }
    }
  }
  afterOrder(g);
  // The rebuild may have renumbered the stacks, so the stack is looked up by ship. If the ship is
  // in none, stack 0 is taken.
  fb.stack = static_cast<std::int16_t>(std::max(stackOfShip(g, follow), 0));
  ms.drawToBack = true;
  // No lead node equals -1, so the next draw treats the stack as new and rebuilds the icons.
  ms.firstNodePtrInStack = -1;
}

// Asks for confirmation with the number of selected ships and sends them. With nothing selected it
// shows a message and stops.
void attackVeydresButton(Game& g) {
  fleetBox& fb = *g.fb;
  const int count = static_cast<int>(fleetBoxSelectedShipIDs(g, 255).size());
  if (count == 0) {
    say(g, hMessage(g, 230), 3);
    return;
  }
  // Taken by ship number before the order, because the icons may point at other nodes after the
  // rebuild.
  const int noted = iconShip(g, 0);
  bool redraw = false;
  auto yes =
      userBox(g, redraw, cSprintf(hMessage(g, count == 1 ? 228 : 229), {std::int64_t{count}}), 1);
  if (!yes) {
    Logf(g, "message box: {}", yes.error().text());
    return;
  }
  // Only an answer of 1 goes ahead.
  if (*yes != 1) return;
  const int sent = deployShipsToAttackVeydres(g);
  g.ms->firstNodePtrInStack = -1;
  g.state->updateStarOwners();
  afterOrder(g);
  // When the entire stack was sent, the box goes with it. After a partial attack the stack number
  // is left as it was.
  if (sent == fb.n) fb.stack = static_cast<std::int16_t>(std::max(stackOfShip(g, noted), 0));
}

// Collects the selected ships of the box's own stack and orders them to index NumStars, one past
// the last star, which fleetBoxStatusLine recognises as this destination. Returns how many were
// sent, 0 if none was selected.
int deployShipsToAttackVeydres(Game& g) {
  std::vector<std::int16_t> ships;
  int node = nodePtrFromShipStack(g, g.fb->stack);
  for (int i = 0; validNode(node) && i < 500; ++i, node = nodeAt(g, node).next) {
    if (nodeAt(g, node).selected != 0)
      ships.push_back(static_cast<std::int16_t>(nodeShip(g, node)));
  }
  if (ships.empty()) return 0;
  const int veydres = g.state->NumStars;
  makeShipsMoveTo(g, ships, veydres, shipsTryToMoveTo(g, ships, veydres));
  return static_cast<int>(ships.size());
}

}  // namespace starmantle::game
