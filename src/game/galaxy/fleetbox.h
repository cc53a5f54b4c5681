#pragma once

// The fleet movement box, moveable box 2 of the main screen: the ships of
// one stack as a grid of icons with a scroll bar, selected by clicks and
// paint strokes, given move orders by a click on a star and the stack's
// added buttons (colonise, outpost, unload, engage, attack the Veydran
// home). Opening, sizes and layout, the box's marks on the map and the
// scroll bar live in fleetbox.cpp; selection, fields, input and orders in
// fleetbox_orders.cpp; the drawing in fleetbox_draw.cpp. What other areas
// call is also declared in galaxy/services.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;
struct scrollBar;

// The scroll bar. The thumb height for the bar's rows and track; the first
// row its thumb shows (current: the running screen's bar, the bar itself
// when none); one update of a dragged bar with its drawing, answering
// whether the first row changed; the arrows' steps.
void scrollBarThumb(scrollBar& bar);
int firstItem(const scrollBar& bar, const scrollBar* current);
Result<bool> drawGenericVerticalScrollBar(Game& g, scrollBar& bar,
                                          const std::function<Result<void>()>& draw);
void scrollBarUp(scrollBar& bar);
void scrollBarDown(scrollBar& bar);

// A repeated click near the last clicked map icon cycles the overlapping
// icons and answers true with the icon now on top.
bool overlappedShipIconButton(Game& g, int& icon, int dx, int dy);

// The box's sizes for a stack of n ships; the grid's height for 1..3 rows;
// the box's height without the added buttons; the added buttons and the
// full size, pulling the box back inside the map.
void fleetBoxData(Game& g, int n);
int fleetGridHeight(Game& g, int kind);
int fleetBoxHeight(Game& g, int n);
void setAddedButtonStuff(Game& g);
// Whether the shown stack (its first n ships) gets each added button.
bool colonyOrOutpostFlag(Game& g, int n, int designType);
bool transportFlag(Game& g, int n);
bool engageFlag(Game& g, int n);
bool attackVeydresFlag(Game& g);

// The close strip and the set added buttons in their order, each handed to
// the action (flag index, -1 for the close strip; BUFFER0.LBX entry; place).
using fleetButtonAction = std::function<Result<void>(int index, int entry, int x, int y)>;
Result<void> fleetButtonLayout(Game& g, int x, int y, const fleetButtonAction& action);

// The ship palette of an owner taken as the animation palette.
Result<void> loadPlayerShipPalette(Game& g, int owner);
// The main screen drawn as backdrop into the off page and shown.
Result<void> redrawMainScreen(Game& g);
// The map icon showing the stack that holds the node; 0 when none does.
int shipIconIDFromNodePtr(Game& g, int node);
// The box's help areas, to follow the main screen's.
std::vector<engine::HelpEntry> fleetBoxHelpEntries(Game& g);

// The stack and the saved ship set.
int nodePtrFromShipStack(Game& g, int stack);
int shipStackFromSavedArray(Game& g);
bool getStackStartFromSavedShipArray(Game& g);

// Selection.
void setFleetMovementIconSelections(Game& g, bool on, bool respectJustMoved);
void saveShipSelectionStatus(Game& g);
void reloadShipSelectionStatus(Game& g);

// The box's engine fields, their decoding and the box's input.
Result<void> addFleetMovementBoxFields(Game& g, bool withButtons);
struct fleetBoxScan {
  int kind = -1;  // 0 an own icon chosen, 1 one right-clicked, 4 an icon under the mouse
  int icon = -1, cell = -1;
  bool operator==(const fleetBoxScan&) const = default;
};
fleetBoxScan scanFleetMovementBoxFields(Game& g, std::int64_t scanned, std::int64_t input);
Result<void> fleetBoxInput(Game& g, std::int64_t scanned, std::int64_t input, bool& leave);
// The close button: the selection dropped and the box closed.
void closeFleetMovementBox(Game& g);
// The box's field handles forgotten before the fields are rebuilt; whether
// a choice (its slider or select-all) brings the box to the front.
void clearFleetMovementBoxFields(Game& g);
bool fleetBoxBringsToFront(Game& g, std::int64_t chosen);

// Orders.
void moveOrder(Game& g, int star);
void attackVeydresButton(Game& g);
int deployShipsToAttackVeydres(Game& g);

// Drawing and what other screens reuse of it.
Result<void> drawFleetBoxFrame(Game& g, int x, int y);
void drawDamageBars(Game& g, int x, int y, int w, int h, int inset, int ship);
std::string raceName(Game& g, int owner);
Result<void> drawFltpopScrollBar(Game& g);
Result<void> printFleetBoxInfo(Game& g);
// The status line's text and whether it is an alarm.
struct fleetBoxStatus {
  std::string text;
  bool alarm = false;
  bool operator==(const fleetBoxStatus&) const = default;
};
fleetBoxStatus fleetBoxStatusLine(Game& g);
std::string fleetpopScannedShipInfo(Game& g);
Result<std::shared_ptr<gfx::Picture>> shipPicture(Game& g, int ship);

}  // namespace starmantle::game
