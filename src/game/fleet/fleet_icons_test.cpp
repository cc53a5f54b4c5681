#include "game/fleet/fleet_icons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/index.h"
#include "fakegame/fakegame.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

// SAVE1.GAM with two of the human's warships leaving star 0 for stars 2
// and 3 and an outpost ship at home: the human's stacks are the home
// fleet and the two departing ones; the other empire's two ships stand at
// star 1.
class Icons : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rg.ok()) << rg.error();
    buildShipIcons(g());
  }
  Game& g() { return rg.game(); }
  State& s() { return *g().state; }
  fltScreen& f() { return *g().flt; }
  // The stack whose first ship is owned by owner and stands at x.
  int stackAt(int owner, int x) {
    const auto first = stackFirstShips(g());
    for (int i = 0; i < static_cast<int>(first.size()); ++i) {
      const Ship& sh = s().ship(first[u(i)]);
      if (sh.Owner == owner && sh.X == x) return i;
    }
    return -1;
  }
  void choose(int stack) {
    f().smallPtr = static_cast<std::int16_t>(stack);
    setFleetScreenStackOwner(g());
  }
  testkit::RulesGame rg{fakegame::firstSaveWithFleetsInFlight(), 0};
};

TEST_F(Icons, PlacesBySlotAndInFlight) {
  ASSERT_TRUE(reloadSmallShipIcons(g(), "FLEET.LBX", 19));  // icons of 9 x 7
  shipStacks& k = *g().stacks;
  // One icon per case over the home fleet's first node: its first ship is
  // moved to the point that the in-flight icon is placed from.
  const int node = k.start[u(stackAt(0, 40))];
  Ship& lead = s().Ships[u(k.node[u(node)].ship)];
  lead.X = 500;
  lead.Y = 400;
  s().CurMapScale = 5;
  struct Case {
    int slot, location;
    int dx, dy;  // from the star's point: star 2 for the location codes
  };
  const Case cases[] = {{0, 2, 4, -6}, {2, 502, -9, -5}, {3, 1002, -9, 2}, {4, 2, -9, 2}};
  k.iconCount = 0;
  for (const Case& c : cases) {
    shipIcon& ic = k.icon[u(k.iconCount++)];
    ic.slot = static_cast<std::int16_t>(c.slot);
    ic.location = static_cast<std::int16_t>(c.location);
    ic.node = static_cast<std::int16_t>(node);
  }
  shipIcon& flying = k.icon[u(k.iconCount++)];
  flying.slot = 5;
  flying.node = static_cast<std::int16_t>(node);
  setFltscrnSmallShipIconXYs(g(), 15, 52, 305, 182);
  EXPECT_EQ(s().CurMapScale, s().MaxMapScale);
  const auto [sx, sy] = galaxyMapStarXY(g(), 2, 15, 52, 305, 182, 0, 0, true);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].slot);
    EXPECT_EQ(k.icon[u(i)].x, sx + cases[i].dx);
    EXPECT_EQ(k.icon[u(i)].y, sy + cases[i].dy);
  }
  // In flight at the largest scale (20): 500 x 10 / 20 = 250 map units
  // across, 250000 / (506000 / 305) = 150 pixels; 200 down, 91 pixels.
  EXPECT_EQ(flying.x, 15 + 150 - 4);
  EXPECT_EQ(flying.y, 52 + 91 - 3);

  // A stack leaving a star sits over the star its first ship stands on.
  shipIcon& leaving = k.icon[0];
  leaving.slot = 1;
  lead.X = s().star(3).X;
  lead.Y = s().star(3).Y;
  setFltscrnSmallShipIconXYs(g(), 15, 52, 305, 182);
  const auto [tx, ty] = galaxyMapStarXY(g(), 3, 15, 52, 305, 182, 0, 0, true);
  EXPECT_EQ(leaving.x, tx - 4);
  EXPECT_EQ(leaving.y, ty - 6);
}

TEST_F(Icons, ChoosingAndSteppingStaysOnOneSide) {
  const int home = stackAt(0, 40), first = stackAt(0, 70), second = stackAt(0, 100),
            foreign = stackAt(1, 110);
  ASSERT_TRUE(home >= 0 && first >= 0 && second >= 0 && foreign >= 0);
  // The first icon of the human's names the stack.
  setInitialStackPointer(g());
  EXPECT_EQ(f().stackOwner, 0);
  EXPECT_EQ(f().oldSmallPtr, -1);
  const int mine = f().smallPtr;
  EXPECT_TRUE(mine == home || mine == first || mine == second);
  // The open fleet box's stack is taken instead.
  s().MoveableBoxes[2].Content = static_cast<std::int16_t>(g().ms->boxOffFlag[2] + 1);
  g().fb->stack = static_cast<std::int16_t>(foreign);
  setInitialStackPointer(g());
  EXPECT_EQ(f().smallPtr, foreign);
  EXPECT_EQ(f().stackOwner, 1);

  // Stepping from the human's stacks visits all three and only them.
  choose(home);
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    nextShipIcon(g());
    seen.push_back(f().smallPtr);
  }
  std::ranges::sort(seen);
  std::vector<int> want{home, first, second};
  std::ranges::sort(want);
  EXPECT_EQ(seen, want);
  previousShipIcon(g());
  EXPECT_NE(f().smallPtr, foreign);
  // The only foreign stack has nowhere to go.
  choose(foreign);
  nextShipIcon(g());
  EXPECT_EQ(f().smallPtr, foreign);
  // Under the support filter the departing warships show nothing: the
  // home fleet stays chosen.
  f().supportStatus = 1;
  f().combatStatus = 0;
  choose(home);
  nextShipIcon(g());
  EXPECT_EQ(f().smallPtr, home);
}

TEST_F(Icons, FiltersAndTheirCounts) {
  struct Case {
    int support, combat, screen, mode;
  };
  for (const Case& c : {Case{1, 1, 4, 0}, Case{1, 0, 4, 1}, Case{0, 1, 4, 2}, Case{0, 0, 4, -1},
                        Case{0, 0, 29, 0}, Case{1, 0, 29, 0}}) {
    f().supportStatus = static_cast<std::int16_t>(c.support);
    f().combatStatus = static_cast<std::int16_t>(c.combat);
    g().currentScreen = c.screen;
    EXPECT_EQ(filterButtonStatus(g()), c.mode) << c.support << c.combat << c.screen;
  }
  g().currentScreen = 4;
  for (int type : {0, 1, 2, 4}) {
    EXPECT_TRUE(okToAddShip(type, 0));
    EXPECT_EQ(okToAddShip(type, 1), type != 0);
    EXPECT_EQ(okToAddShip(type, 2), type == 0);
    EXPECT_FALSE(okToAddShip(type, -1));
  }
  // The home stack: thirteen ships, of them a colony ship, a transport and
  // an outpost ship. The count takes every ship of the owner at the place,
  // so a second stack there counts them too.
  const int node = g().stacks->start[u(stackAt(0, 40))];
  const auto count = [&](int support, int combat) {
    f().supportStatus = static_cast<std::int16_t>(support);
    f().combatStatus = static_cast<std::int16_t>(combat);
    return fltscrnShipsToBeDisplayed(g(), node);
  };
  EXPECT_EQ(count(1, 1), 13);
  EXPECT_EQ(count(1, 0), 3);
  EXPECT_EQ(count(0, 1), 10);
  EXPECT_EQ(count(0, 0), 0);
}

TEST_F(Icons, BigIconsKeepTheSelectionAcrossRebuilds) {
  const int home = stackAt(0, 40);
  choose(home);
  f().cols = 4;
  f().combatStatus = 1;
  f().supportStatus = 0;
  buildFltscrnBigIconFields(g(), home);
  ASSERT_EQ(f().nBig, 10);
  for (int i = 0; i < f().nBig; ++i) EXPECT_EQ(s().ship(f().big[u(i)].ship).Design.Type, 0);
  const int a = f().big[2].ship, b = f().big[7].ship;
  f().big[2].sel = f().big[7].sel = 1;
  f().supportStatus = 1;
  f().shipToMove = static_cast<std::int16_t>(b);
  buildFltscrnBigIconFields(g(), home);
  ASSERT_EQ(f().nBig, 13);
  EXPECT_EQ(f().big[0].ship, b);
  EXPECT_EQ(f().shipToMove, -1);
  std::vector<int> selected;
  for (int i = 0; i < f().nBig; ++i)
    if (f().big[u(i)].sel) selected.push_back(f().big[u(i)].ship);
  std::ranges::sort(selected);
  EXPECT_EQ(selected, (std::vector<int>{std::min(a, b), std::max(a, b)}));
  EXPECT_EQ(nFltscrnShipsSelected(g()), 2);
  EXPECT_EQ(firstSelectedShip(g()), b);
  EXPECT_EQ(updateSelectionFlags(g()), 2);
  EXPECT_EQ(g().screenData[3], b);
  // A foreign stack's selection counts for nothing.
  f().stackOwner = 1;
  EXPECT_EQ(updateSelectionFlags(g()), 0);
}

TEST_F(Icons, AStackOfMoreThan250ShowsItsFirst250) {
  for (int i = 0; i < 300; ++i) {
    Ship& sh = s().Ships[u(100 + i)];
    sh = s().ship(4);
    sh.Design.Type = 0;
  }
  for (int i = s().NumShips; i < 100; ++i) s().Ships[u(i)].Status = 5;
  s().NumShips = 400;
  buildShipIcons(g());
  const int home = stackAt(0, 40);
  choose(home);
  buildFltscrnBigIconFields(g(), home);
  EXPECT_EQ(f().nBig, 250);
  int node = g().stacks->start[u(home)];
  for (int i = 0; i < 250; ++i, node = g().stacks->node[u(node)].next)
    ASSERT_EQ(f().big[u(i)].ship, g().stacks->node[u(node)].ship) << i;
}

TEST_F(Icons, ClicksOnIcons) {
  f().cols = 4;
  f().nBig = 30;
  f().bar.first = 1;  // places 4..23 are the page
  for (int i = 0; i < 30; ++i) f().big[u(i)].field = 100 + i;
  struct Case {
    std::int64_t hovered, pressed;
    bigIconScan want;
  };
  for (const Case& c : {Case{0, 105, {0, 5, 5}}, Case{0, -105, {1, 5, 5}}, Case{106, 0, {4, 6, -1}},
                        Case{103, 103, {}}, Case{0, 125, {}}, Case{0, -1, {}}}) {
    EXPECT_EQ(scanFltscrnBigIcons(g(), c.hovered, c.pressed), c.want)
        << c.hovered << " " << c.pressed;
  }

  // Two stack icons in one pile: the first click chooses the clicked one,
  // the second click on it the next of the pile.
  shipStacks& k = *g().stacks;
  ASSERT_GE(k.iconCount, 2);
  k.icon[0].x = 50, k.icon[0].y = 60, k.icon[0].field = 20;
  k.icon[1].x = 52, k.icon[1].y = 61, k.icon[1].field = 21;
  g().fb->overlayX = g().fb->overlayY = -1;
  const int s0 = shipStackFromShipIcon(g(), 0), node1 = k.icon[1].node;
  f().smallPtr = -1;
  f().oldSmallPtr = 7;
  EXPECT_EQ(scanSmallShipIcons(g(), 0, 20), (smallIconScan{0, -1}));
  EXPECT_EQ(f().smallPtr, s0);
  EXPECT_EQ(f().oldSmallPtr, -1);
  scanSmallShipIcons(g(), 0, 20);
  ASSERT_GE(f().smallPtr, 0);
  EXPECT_EQ(k.start[u(f().smallPtr)], node1);
  EXPECT_EQ(scanSmallShipIcons(g(), 21, 0).kind, 4);
  EXPECT_EQ(scanSmallShipIcons(g(), 0, 0), (smallIconScan{}));
}

TEST_F(Icons, TheShipListRefusesTheFullGrid) {
  int boxes = 0;
  f().boxHook = [&](const std::string&, int kind) -> Result<std::int16_t> {
    ++boxes;
    EXPECT_EQ(kind, 0);
    // The redraw inside the box asks for the list again: no second box.
    auto again = buildFltscrnShipList(g());
    EXPECT_TRUE(again && !again->usable);
    return -1;
  };
  f().nBig = 250;
  for (int i = 0; i < 250; ++i) {
    f().big[u(i)].ship = static_cast<std::int16_t>(i);
    f().big[u(i)].sel = i < 249;
  }
  auto list = buildFltscrnShipList(g());
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->usable);
  EXPECT_EQ(list->count, 249);
  EXPECT_EQ(f().shipList[248], 248);
  EXPECT_EQ(f().shipList[249], -1);
  EXPECT_EQ(boxes, 0);
  f().big[249].sel = 1;
  list = buildFltscrnShipList(g());
  ASSERT_TRUE(list);
  EXPECT_FALSE(list->usable);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(f().tooManyBox, 0);
  for (auto& b : f().big) b.sel = 0;
  list = buildFltscrnShipList(g());
  EXPECT_FALSE(list->usable);
  EXPECT_EQ(list->count, 0);
}

TEST_F(Icons, AChosenStackPastTheRebuiltListIsNone) {
  f().smallPtr = static_cast<std::int16_t>(g().stacks->count);
  setFleetScreenStackOwner(g());
  EXPECT_EQ(f().smallPtr, -1);
  EXPECT_EQ(f().stackOwner, -1);
  // Below the count it names whichever stack now holds the number.
  f().smallPtr = 0;
  setFleetScreenStackOwner(g());
  EXPECT_EQ(f().smallPtr, 0);
  EXPECT_EQ(f().stackOwner, shipStackOwner(g(), g().stacks->start[0]));
}

TEST(ScrollBar, InitializeSetsTheThumbAtTheTop) {
  struct Case {
    int rows, h;
  };
  for (const Case& c : {Case{5, 234}, Case{10, 117}, Case{4, 234}, Case{0, 234}}) {
    scrollBar b;
    b.rows = static_cast<std::int16_t>(c.rows);
    b.pos = 17;
    initialize(b, 5, 234, 0);
    EXPECT_EQ(b.h, c.h) << c.rows;
    EXPECT_EQ(b.pos, 234 - c.h / 2);
    EXPECT_EQ(b.saved, 17);
    EXPECT_EQ(b.last, -1);
    EXPECT_EQ(b.step, 1);
  }
}

}  // namespace
}  // namespace starmantle::game
