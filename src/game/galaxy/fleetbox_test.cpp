/*
 * Checks the fleet box of the main screen: its sizes, scroll bar, placement, added buttons, damage
 * bars, status line, ship selection and move orders. The fixture writes ships straight into the
 * game state, and rebuild() then turns them into stacks and map icons. A draw fills the box's own
 * icon table, through which node() and select() find ships, so a test must rebuild and draw before
 * it selects. Input is simulated by giving a button a field number and passing the same number to
 * fleetBoxInput.
 */
#include "game/galaxy/fleetbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/cformat.h"
#include "game/core/text_tables.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/map_draw_fixture_test.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/shipstats.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

// Clears all 16 bytes first, so a shorter text ends in zeros and nothing of the old name remains.
// The copy is not bounded: the text may have at most 16 characters, or 15 to leave a closing zero.
void setText(std::array<std::uint8_t, 16>& dest, const std::string& text) {
  dest.fill(0);
  std::copy(text.begin(), text.end(), dest.begin());
}

// Stars 0..3 in a row; the human's ships at star 0 form stack 0.
class FleetBoxTest : public MapDrawTest {
 protected:
  void SetUp() override {
    MapDrawTest::SetUp();
    for (int i = 0; i < 4; ++i) {
      // The stars stand at x 100, 160, 220 and 280, all at y 100.
      save::Star& st = star(i, 100 + 60 * i, 100);
      st.ColonizePlayer = -1;
      st.Size = 1;
    }
    State& s = *g->state;
    // Enough range for the moves between these stars; the out of range test lowers it to 1.
    s.Players[0].FuelRange = 10;
    s.Players[0].FTLSpeed = 3;
    s.Players[0].Objective = 100;
    // The human's colony at star 0, the centre of its range.
    s.Planets[0].Colony = 0;
    // Planet, star and colony refer to each other by index, so these lines have to agree, and both
    // counts must cover entry 0.
    s.Planets[0].Type = 5;
    s.Stars[0].Planets[0] = 0;
    s.Stars[0].ColonyOwners = 1;
    s.PlanetCount = 1;
    s.Colonies[0].Owner = 0;
    s.Colonies[0].Planet = 0;
    s.NumColonies = 1;
    s.MoveableBoxes[0].Content = -1;  // the system display closed
    // Icon positions inside the box are expected relative to this corner.
    s.MoveableBoxes[2].X = 100;
    s.MoveableBoxes[2].Y = 100;
  }
  // Puts ship i at a star and returns it for further changes. The argument at is used as a star
  // index, so locations such as 1002 have to be set afterwards. Status, ETA, design and damage
  // keep their old values, and tests that reuse a ship must reset them.
  save::Ship& ship(int i, int owner, int at) {
    State& s = *g->state;
    save::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    sh.Owner = static_cast<std::int8_t>(owner);
    sh.Location = static_cast<std::int16_t>(at);
    sh.X = s.Stars[static_cast<std::size_t>(at)].X;
    sh.Y = s.Stars[static_cast<std::size_t>(at)].Y;
    sh.Officer = -1;
    // The count only grows: writing ship 0 after ship 4 leaves it at 5.
    s.NumShips = static_cast<std::int16_t>(std::max<int>(s.NumShips, i + 1));
    return sh;
  }
  // n ships of the human at star 0, shown in the open box.
  void fleet(int n) {
    // The ships have to exist before the rebuild, and stack 0 can be shown only once the rebuild
    // has made it.
    for (int i = 0; i < n; ++i) ship(i, 0, 0);
    rebuild();
    g->fb->stack = 0;
    g->state->MoveableBoxes[2].Content = 1;
  }
  // The box already open on an own stack in the ship palette: opening it
  // again needs no redraw of the screen.
  void openBefore() {
    g->state->MoveableBoxes[2].Content = 1;
    g->fb->stack = 0;
    g->ms->mainscrPalette = 2;
  }
  // Needed after ships are added or changed by hand. Tests that place an icon themselves do so
  // after this call.
  void rebuild() {
    buildShipIcons(*g);
    setShipIconXYs(*g);
  }
  // Adds to the selection without clearing it. The numbers are the box's icon numbers, not ship
  // numbers.
  void select(std::initializer_list<int> icons) {
    for (int i : icons) node(i).selected = 1;
  }
  // Goes from an icon of the box to its stack node in two steps, which works only after a draw has
  // filled fb.icon. The order of the icons need not be that of the ships, so tests read the ship
  // number from the node.
  shipNode& node(int icon) {
    return g->stacks
        ->node[static_cast<std::size_t>(g->fb->icon[static_cast<std::size_t>(icon)].node)];
  }
  // The ship heading the stack the box shows.
  const save::Ship& shown() {
    // Follows stack, first node and ship in turn; fb.stack must therefore hold a real stack, not
    // -1.
    const shipStacks& k = *g->stacks;
    return g->state->ship(
        k.node[static_cast<std::size_t>(k.start[static_cast<std::size_t>(g->fb->stack)])].ship);
  }
  // One draw of the box (its set-up, icons and the saved ship set).
  void draw() { ASSERT_TRUE(drawFleetMovementBox(*g)); }
  std::string text(int n) { return hMessage(*g, n); }
};

TEST_F(FleetBoxTest, HeightsByShipCount) {
  // Three ships fit in a row and a small row is 56 high. Four ships need two rows, so the grid is
  // 112 and the base 112 + 36 + 30 + 14 = 192. From 10 ships on the large picture is used, whose
  // grid stays 169 high however many ships there are.
  struct Row {
    int n;
    bool small;
    int grid, base;
  };
  // Top 36, bottom 30 and close strip 14 in the fake pictures; the small
  // three-row grid picture is 168 high.
  const Row rows[] = {{1, true, 56, 136},    {3, true, 56, 136},   {4, true, 112, 192},
                      {6, true, 112, 192},   {7, true, 168, 248},  {9, true, 168, 248},
                      {10, false, 169, 249}, {25, false, 169, 249}};
  for (const Row& r : rows) {
    fleetBoxData(*g, r.n);
    const fleetBox& fb = *g->fb;
    EXPECT_EQ(fb.small, r.small) << r.n;
    EXPECT_EQ(fb.gridH, r.grid) << r.n;
    EXPECT_EQ(fb.baseH, r.base) << r.n;
    EXPECT_EQ(fb.allY, r.grid + 36 + 4) << r.n;
    EXPECT_EQ(fb.width, r.small ? 190 : 208) << r.n;
  }
}

TEST_F(FleetBoxTest, ScrollBarRows) {
  // The thumb takes the visible share of the track, rounded: 102 * 3 / 4 = 76.5 gives 77. With 3
  // rows everything shows and the thumb fills the track.
  scrollBar b{.pos = 0, .h = 0, .rows = 4, .visible = 3, .track = 102, .step = 1};
  scrollBarThumb(b);
  EXPECT_EQ(b.h, 77);  // 10 ships: 4 rows
  b.rows = 3;
  scrollBarThumb(b);
  EXPECT_EQ(b.h, 102);
  // Rows from the thumb's place; the bottom gives the last rows; a bar
  // without a row height answers 0.
  struct Row {
    // pos is the middle of the thumb, counted up from the bottom of the track. A thumb of 77 has
    // half height 38, so it is at the top at 102 - 38 = 64 and at the bottom at 38. For 10 rows
    // the top is 87; pos 60 lies 27 below it, and at about 10 pixels a row that gives row 2. With
    // 2000 rows a row is less than a pixel high.
    int rows, h, pos, first;
  };
  const Row rows[] = {{4, 77, 102 - 38, 0}, {4, 77, 38, 1}, {10, 31, 102 - 15, 0},
                      {10, 31, 60, 2},      {0, 10, 5, 0},  {2000, 1, 50, 0}};
  for (const Row& r : rows) {
    scrollBar c{.pos = static_cast<std::int16_t>(r.pos),
                .h = static_cast<std::int16_t>(r.h),
                .rows = static_cast<std::int16_t>(r.rows),
                .visible = 3,
                .track = 102,
                .step = 1};
    EXPECT_EQ(firstItem(c, nullptr), r.first) << r.rows << " " << r.pos;
  }
  // Arrows: up from row 1 to the top, down past the end stops at the
  // bottom; nothing when all rows show.
  scrollBar a{.pos = 50, .h = 51, .rows = 6, .visible = 3, .first = 1, .track = 102, .step = 1};
  scrollBarUp(a);
  EXPECT_EQ(a.first, 0);
  EXPECT_EQ(a.pos, 102 - 25);
  // Only first is changed, and pos still stands at the top. With 6 rows and 3 visible the last
  // possible first row is 3, so the second press must change nothing more and pos must end at half
  // the thumb, 25.
  a.first = 2;
  scrollBarDown(a);
  scrollBarDown(a);
  EXPECT_EQ(a.first, 3);
  EXPECT_EQ(a.pos, 25);
  EXPECT_EQ(a.last, 25);
  scrollBar all{.pos = 50, .rows = 2, .visible = 3, .track = 102, .step = 1};
  scrollBarDown(all);
  EXPECT_EQ(all.first, 0);
  EXPECT_EQ(all.pos, 50);
}

TEST_F(FleetBoxTest, TwelveShipsScrollByThrees) {
  fleet(12);
  draw();
  fleetBox& fb = *g->fb;
  EXPECT_FALSE(fb.small);
  EXPECT_EQ(fb.bar.rows, 4);
  EXPECT_EQ(fb.bar.h, 77);
  EXPECT_EQ(fb.first, 0);
  EXPECT_EQ(fb.added, 9);
  bool leave = false;
  // The number is arbitrary and only has to equal the input passed below. It is set after the
  // draw, so that the draw cannot replace it.
  fb.downButton = 77;
  ASSERT_TRUE(fleetBoxInput(*g, 0, 77, leave));
  draw();
  // bar.rows counts rows but fb.first counts ships, so one step down moves it by 3. Ship icon 3
  // then takes the first cell, 14 and 38 in from the box's corner.
  EXPECT_EQ(fb.first, 3);
  EXPECT_EQ(fb.ptr[0], 3);
  EXPECT_EQ(fb.icon[3].x, 100 + 14);
  EXPECT_EQ(fb.icon[3].y, 100 + 38);
}

TEST_F(FleetBoxTest, PlacementOppositeTheIcon) {
  // The ships stand far off the screen, so the box never covers their icon.
  star(5, 900, 700).ColonizePlayer = -1;
  ship(0, 0, 5);
  rebuild();
  struct Row {
    int sx, sy, x, y;
  };
  // The middle lines are sx 253 and sy 200. An icon in the upper left sends the box to the lower
  // right, one in the lower left to the upper right, and one in the upper right to the lower left.
  // The lower right and both middle lines give 22, 22. With width 190 the right-hand place is 527
  // - 190 = 337, while y 421 does not yet allow for the height.
  const Row rows[] = {{100, 100, 527 - 190, 421}, {100, 250, 527 - 190, 22}, {300, 100, 22, 421},
                      {253, 100, 22, 22},         {100, 200, 22, 22},        {300, 300, 22, 22},
                      {300, 200, 22, 22}};
  for (const Row& r : rows) {
    State& s = *g->state;
    s.MoveableBoxes[2].Width = 190;
    s.MoveableBoxes[2].Height = 100;
    shipIcon& ic = g->stacks->icon[0];
    // The placement works with the icon's position less 21, so 21 is added here to make it arrive
    // at the row's sx and sy.
    ic.x = static_cast<std::int16_t>(r.sx + 21);
    ic.y = static_cast<std::int16_t>(r.sy + 21);
    openBefore();
    ASSERT_TRUE(doFleetPopup(*g, 0, 0));
    EXPECT_EQ(s.MoveableBoxes[2].X, r.x) << r.sx << "," << r.sy;
    EXPECT_EQ(s.MoveableBoxes[2].Y, r.y) << r.sx << "," << r.sy;
    // Opening the box also puts it at the head of the box order.
    EXPECT_EQ(s.MoveableBoxOrder[0], 2);
    EXPECT_EQ(g->fb->stack, 0);
  }
}

TEST_F(FleetBoxTest, ABoxOverItsIconInTheUpperLeftGoesToTheLowerRight) {
  star(5, 30, 30).ColonizePlayer = -1;
  ship(0, 0, 5);
  rebuild();
  State& s = *g->state;
  s.MoveableBoxes[2].Width = 190;
  s.MoveableBoxes[2].Height = 200;
  // Exactly on sy 200 with the icon itself inside the box's range.
  shipIcon& ic = g->stacks->icon[0];
  // 221 less 21 is 200, the middle line, which would place the box at 22, 22. There a box of 190
  // by 200 would cover the icon, so the far corner is taken instead.
  ic.y = 221;
  openBefore();
  ASSERT_TRUE(doFleetPopup(*g, 0, 0));
  EXPECT_EQ(s.MoveableBoxes[2].X, 619);
  EXPECT_EQ(s.MoveableBoxes[2].Y, 421);
  // The set-up pulls it back inside the map.
  fleetBoxData(*g, 1);
  // One ship gives a box 190 wide and 136 high, so the corner becomes 337, 285.
  EXPECT_EQ(s.MoveableBoxes[2].X, 527 - 190);
  EXPECT_EQ(s.MoveableBoxes[2].Y, 421 - 136);
}

TEST_F(FleetBoxTest, AnIconHeadingNoStackClosesTheBox) {
  fleet(2);
  g->stacks->icon[0].node = 1;  // the second ship's node heads no stack
  ASSERT_TRUE(doFleetPopup(*g, 0, 0));
  // Closed is whatever boxOffFlag holds for this box, so the test compares with that and not with
  // a fixed number.
  EXPECT_EQ(g->state->MoveableBoxes[2].Content, g->ms->boxOffFlag[2]);
}

TEST_F(FleetBoxTest, AddedButtonsByCondition) {
  State& s = *g->state;
  const auto planet = [&](int star, int slot, int type, int colony) {
    // Takes the next free planet number and enters it in the star's slot as well, since a planet
    // is found through its star. A colony of -1 leaves the planet free.
    const int p = s.PlanetCount++;
    s.Planets[static_cast<std::size_t>(p)].Type = static_cast<std::uint8_t>(type);
    s.Planets[static_cast<std::size_t>(p)].Colony = static_cast<std::int16_t>(colony);
    s.Stars[static_cast<std::size_t>(star)].Planets[static_cast<std::size_t>(slot)] =
        static_cast<std::int16_t>(p);
  };
  // Returns the new colony's number, to be passed on to planet().
  const auto colony = [&](int owner, bool outpost) {
    const int c = s.NumColonies++;
    s.Colonies[static_cast<std::size_t>(c)].Owner = static_cast<std::int8_t>(owner);
    s.Colonies[static_cast<std::size_t>(c)].IsOutpost = outpost ? 1 : 0;
    return c;
  };
  struct Row {
    const char* name;
    std::function<void()> setUp;
    std::array<int, 5> flags;  // attack, engage, colonise, unload, outpost
  };
  // Design.Type decides which button a ship can bring: 1 colonise, 2 unload, 4 outpost. Only the
  // second ship gets such a type, so the rows also show that one ship of the fleet is enough.
  const std::vector<Row> rows = {
      {"nothing", [] {}, {0, 0, 0, 0, 0}},
      {"colonise a free planet",
       [&] {
         s.Ships[1].Design.Type = 1;
         s.Stars[0].ColonizePlayer = 0;
         planet(0, 0, 3, -1);
       },
       {0, 0, 1, 0, 0}},
      {"colonise over an outpost",
       [&] {
         s.Ships[1].Design.Type = 1;
         s.Stars[0].ColonizePlayer = 0;
         planet(0, 0, 3, colony(0, true));
       },
       {0, 0, 1, 0, 0}},
      {"no colonising where a colony stands",
       [&] {
         s.Ships[1].Design.Type = 1;
         s.Stars[0].ColonizePlayer = 0;
         planet(0, 0, 3, colony(1, false));
       },
       {0, 0, 0, 0, 0}},
      {"no colonising a star another empire colonises",
       [&] {
         s.Ships[1].Design.Type = 1;
         s.Stars[0].ColonizePlayer = 1;
         planet(0, 0, 3, -1);
       },
       {0, 0, 0, 0, 0}},
      {"no colonising when departing for star 0",
       [&] {
         // A Location of 1000 + n means departing for star n. This is star 0, for which the button
         // stays off although star and planet would allow it; the next row does the same with star
         // 2 and gets the button.
         for (int i = 0; i < 2; ++i) s.Ships[static_cast<std::size_t>(i)].Location = 1000;
         s.Ships[1].Design.Type = 1;
         s.Stars[0].ColonizePlayer = 0;
         planet(0, 0, 3, -1);
       },
       {0, 0, 0, 0, 0}},
      {"colonising the star departed for",
       [&] {
         for (int i = 0; i < 2; ++i) s.Ships[static_cast<std::size_t>(i)].Location = 1002;
         s.Ships[1].Design.Type = 1;
         s.Stars[2].ColonizePlayer = 0;
         planet(2, 0, 3, -1);
       },
       {0, 0, 1, 0, 0}},
      {"outpost on any free planet",
       [&] {
         s.Ships[1].Design.Type = 4;
         s.Stars[0].ColonizePlayer = 0;
         planet(0, 1, 1, -1);
       },
       {0, 0, 0, 0, 1}},
      {"unload at an own colony",
       [&] {
         s.Ships[1].Design.Type = 2;
         planet(0, 0, 3, colony(0, false));
       },
       {0, 0, 0, 1, 0}},
      {"no unloading while departing",
       [&] {
         for (int i = 0; i < 2; ++i) s.Ships[static_cast<std::size_t>(i)].Location = 1001;
         s.Ships[1].Design.Type = 2;
         planet(0, 0, 3, colony(0, false));
       },
       {0, 0, 0, 0, 0}},
      {"engage where combat is ignored", [&] { s.Stars[0].IgnoreCombat = 1; }, {0, 1, 0, 0, 0}},
      {"engage at the star departed from",
       [&] {
         // Location now names star 3, but X and Y are still those of star 0, where the ships stand
         // until they leave.
         for (int i = 0; i < 2; ++i) s.Ships[static_cast<std::size_t>(i)].Location = 1003;
         s.Stars[0].IgnoreCombat = 1;
       },
       {0, 1, 0, 0, 0}},
      {"attack through a portal", [&] { s.Stars[0].DimensionalPortal = 1; }, {1, 0, 0, 0, 0}},
      {"no attack when bound for Veydres",
       [&] {
         // The number one past the last star index stands for Veydres: 1000 + NumStars when
         // departing, 500 + NumStars in flight.
         for (int i = 0; i < 2; ++i)
           s.Ships[static_cast<std::size_t>(i)].Location = 1000 + s.NumStars;
         s.Stars[0].DimensionalPortal = 1;
       },
       {0, 0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    // Each row starts from an empty galaxy. The set-ups append planets and colonies, so without
    // this reset those of earlier rows, and the fixture's own, would still count.
    s.PlanetCount = 0;
    s.NumColonies = 0;
    for (auto& st : s.Stars) {
      st.Planets.fill(-1);
      st.ColonizePlayer = -1;
      st.IgnoreCombat = 0;
      st.DimensionalPortal = 0;
    }
    // ship() restores the location, but the type must be cleared here because ship() leaves the
    // design alone.
    for (int i = 0; i < 2; ++i) ship(i, 0, 0).Design.Type = 0;
    r.setUp();
    // The set-up may have changed the ships' locations, so the stacks are built after it.
    rebuild();
    g->fb->stack = 0;
    fleetBoxData(*g, 2);
    const fleetBox& fb = *g->fb;
    std::array<int, 5> got{};
    for (int k = 0; k < 5; ++k)
      got[static_cast<std::size_t>(k)] = fb.flags[static_cast<std::size_t>(k)];
    EXPECT_EQ(got, r.flags) << r.name;
    // The flags are 0 or 1, so their sum is the number of buttons, each 14 high. Two ships have a
    // base of 136, and one button makes it 150.
    int set = 0;
    for (int f : r.flags) set += f;
    EXPECT_EQ(fb.fullH, fb.baseH + 14 * set) << r.name;
  }
}

TEST_F(FleetBoxTest, ButtonsHangBelowTheCloseStripWithTheirHelp) {
  fleet(1);
  fleetBox& fb = *g->fb;
  fleetBoxData(*g, 1);
  // Set after fleetBoxData, which works the flags out itself and would overwrite them.
  fb.flags = {1, 0, 1, 0, 1};  // attack, colonise, outpost
  std::vector<std::array<int, 4>> calls;
  ASSERT_TRUE(fleetButtonLayout(*g, 100, 50, [&](int i, int entry, int x, int y) -> Result<void> {
    calls.push_back({i, entry, x, y});
    return {};
  }));
  // With one ship baseH is 136, so the strip lies at 172 and the buttons at 186, 200 and 214.
  const int strip = 50 + fb.baseH - 14;
  // The close strip comes first with index -1. The buttons follow from the highest flag down, and
  // flag i uses picture 67 + i. Flags that are off leave no gap.
  const std::vector<std::array<int, 4>> want = {{-1, 72, 102, strip},
                                                {4, 71, 102, strip + 14},
                                                {2, 69, 102, strip + 28},
                                                {0, 67, 102, strip + 42}};
  EXPECT_EQ(calls, want);
  const auto help = fleetBoxHelpEntries(*g);
  ASSERT_EQ(help.size(), 5u);
  const int b = fb.y + fb.baseH;
  EXPECT_EQ(help[0].ID, 310);
  EXPECT_EQ(help[0].Y1, b - 14 - 35);
  const int ids[] = {309, 306, 305};
  // The help areas overlap: each starts at the top of the close strip and reaches down to the
  // bottom of its own button.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(help[static_cast<std::size_t>(2 + k)].ID, ids[k]);
    EXPECT_EQ(help[static_cast<std::size_t>(2 + k)].Y1, b - 14);
    EXPECT_EQ(help[static_cast<std::size_t>(2 + k)].Y2, b + 14 * (k + 1));
  }
}

TEST_F(FleetBoxTest, DamageBarPixels) {
  fleet(1);
  g->state->Ships[0].Design.Size = 3;
  const int full = maxShipHits(*g, 0);
  ASSERT_GE(full, 8);
  // A bar as wide as the hit points plus 4, so the remaining length is the
  // hit points left.
  const int w = full + 4, x = 100, y = 100, b = y + 53, bx = x + 4;
  struct Row {
    int left;
    int len, lost;  // -1: nothing drawn
  };
  // The two lengths add up to w - 4, which is the full hit points. With 8 hit points w is 12: 7
  // left gives 6 and 2, 4 left gives 4 and 4, and 1 left gives 2 and 6.
  const Row rows[] = {{full, -1, -1},
                      {full - 1, w - 6, 2},  // a lost length of 1 becomes 2
                      {1, 2, w - 6},         // almost nothing left: still 2 pixels
                      {full / 2, full / 2, w - full / 2 - 4}};
  for (const Row& r : rows) {
    // Bars of earlier rows would otherwise remain, and both the undamaged case and the pixel past
    // the bar must read 0.
    g->e->V.Fill(0, 0, 639, 479, 0);
    g->state->Ships[0].StructureDamage = static_cast<std::int16_t>(full - r.left);
    drawDamageBars(*g, x, y, w, 53, 4, 0);
    if (r.len < 0) {
      EXPECT_EQ(at(bx, b - 5), 0) << r.left;
      continue;
    }
    // ex is the last column of the part that is left; the lost part begins one pixel further on
    // and ends at ex2.
    const int ex = bx + r.len;
    EXPECT_EQ(at(bx, b - 5), 112) << r.left;
    EXPECT_EQ(at(bx, b - 1), 112) << r.left;
    EXPECT_EQ(at(ex, b - 3), 114) << r.left;
    EXPECT_EQ(at(bx + 1, b - 3), r.len > 1 ? 113 : 114) << r.left;
    const int ex2 = ex + r.lost + 1;
    EXPECT_EQ(at(ex + 1, b - 5), 75) << r.left;
    EXPECT_EQ(at(ex + 2, b - 3), 77) << r.left;
    EXPECT_EQ(at(ex2, b - 3), 78) << r.left;
    EXPECT_EQ(at(ex2 + 1, b - 3), 0) << r.left;
  }
}

TEST_F(FleetBoxTest, StatusLine) {
  fleet(2);
  // Drawn once for all rows, since select() needs the icon table. The rows change ships without a
  // rebuild, so the nodes stay valid throughout.
  draw();
  State& s = *g->state;
  mainScreenState& ms = *g->ms;
  fleetBox& fb = *g->fb;
  const auto fmt1 = [&](int n, std::int64_t v) { return cSprintf(text(n), {v}); };
  const auto fmt2 = [&](int n, std::int64_t v, const char* name) {
    return cSprintf(text(n), {v, std::string(name)});
  };
  struct Row {
    const char* name;
    std::function<void()> setUp;
    // The flag is true in the rows where the order is refused: blocked, no drive, out of range and
    // flux.
    fleetBoxStatus want;
  };
  // Star names of the fixture: its stars have none.
  const std::vector<Row> rows = {
      {"at its star", [&] { select({0}); }, {cSprintf(text(103), {std::string()}), false}},
      {"in flight to an unvisited star",
       [&] {
         fb.iconChosen = -1;
         // Status 1 goes with a Location of 500 + n, in flight to star n, and status 2 with 1000 +
         // n, departing for it. The star's name appears only if it has been visited.
         s.Ships[0].Status = 1, s.Ships[0].Location = 502, s.Ships[0].ETA = 1;
       },
       {fmt1(107, 1), false}},
      {"departing for a visited star",
       [&] {
         fb.iconChosen = -1;
         s.Ships[0].Status = 2, s.Ships[0].Location = 1002, s.Ships[0].ETA = 4;
         s.Stars[2].Visited = 1;
       },
       {fmt2(106, 4, ""), false}},
      {"bound for Veydres",
       [&] {
         fb.iconChosen = -1;
         s.Ships[0].Status = 1, s.Ships[0].Location = static_cast<std::int16_t>(500 + s.NumStars);
       },
       {text(104), false}},
      {"own icon just clicked", [&] { fb.iconChosen = 1; }, {"", false}},
      {"ETA star reachable, visited",
       [&] {
         select({0});
         // The result of the move check is written by hand, so that each outcome can be tested
         // without a galaxy that produces it.
         ms.etaStarID = 3, s.Stars[3].Visited = 1, fb.moveInfo.canMove = 1, fb.moveInfo.turns = 1;
       },
       {fmt2(105, 1, ""), false}},
      {"ETA star reachable, not visited",
       [&] { select({0}), ms.etaStarID = 3, fb.moveInfo.canMove = 1, fb.moveInfo.turns = 2; },
       {fmt1(108, 2), false}},
      {"ETA star already there",
       [&] { select({0}), ms.etaStarID = 0, fb.moveInfo.canMove = 1; },
       {cSprintf(text(103), {std::string()}), false}},
      {"blocked",
       [&] { select({0}), ms.etaStarID = 3, fb.moveInfo.blocked = 1; },
       {text(109), true}},
      {"no drive",
       [&] { select({0}), ms.etaStarID = 3, fb.moveInfo.noFTL = 1; },
       {text(110), true}},
      {"out of range of a visited star",
       [&] {
         select({0}), ms.etaStarID = 3, s.Stars[3].Visited = 1;
         // A visited star gives the shortfall and the name, an unvisited one the shortfall alone,
         // and a shortfall of 0 a message without a number.
         fb.moveInfo.outOfRange = 1, fb.moveInfo.parsecsShort = 1;
       },
       {fmt2(111, 1, ""), true}},
      {"out of range of an unvisited star",
       [&] {
         select({0}), ms.etaStarID = 3, fb.moveInfo.outOfRange = 1, fb.moveInfo.parsecsShort = 4;
       },
       {fmt1(235, 4), true}},
      {"out of range, nothing short",
       [&] { select({0}), ms.etaStarID = 3, fb.moveInfo.outOfRange = 1; },
       {text(113), true}},
      {"flux", [&] { select({0}), ms.etaStarID = 3, fb.moveInfo.flux = 1; }, {text(115), true}},
      {"ETA star, nothing selected",
       [&] { ms.etaStarID = 3, fb.moveInfo.canMove = 1; },
       {"", false}},
  };
  for (const Row& r : rows) {
    // The rows set only what they need, so the scan, the move check, the selection, the ships and
    // the visited marks are all put back first.
    ms.fleetShipScanned = ms.etaStarID = -1;
    fb.iconChosen = -1;
    fb.moveInfo = {};
    for (auto& n : g->stacks->node) n.selected = 0;
    for (int i = 0; i < 2; ++i)
      ship(i, 0, 0).Status = 0, s.Ships[static_cast<std::size_t>(i)].ETA = 0;
    for (auto& st : s.Stars) st.Visited = 0;
    r.setUp();
    EXPECT_EQ(fleetBoxStatusLine(*g), r.want) << r.name;
  }
  // The own icon just clicked with nothing selected becomes the scanned
  // one, which then names its design.
  ms.etaStarID = ms.fleetShipScanned = -1;
  fb.iconChosen = 1;
  for (auto& n : g->stacks->node) n.selected = 0;
  setText(s.Ships[static_cast<std::size_t>(node(1).ship)].Design.Name, "Lancer");
  // Called for its effect on fleetShipScanned; the name comes with the next call.
  fleetBoxStatusLine(*g);
  EXPECT_EQ(ms.fleetShipScanned, 1);
  EXPECT_EQ(fleetBoxStatusLine(*g), (fleetBoxStatus{"Lancer", false}));
}

TEST_F(FleetBoxTest, SelectionSurvivesAStackRebuild) {
  // Ship 0, another empire's, is out of the stacks (status 3) at first.
  ship(0, 1, 2).Status = 3;
  for (int i = 1; i <= 4; ++i) ship(i, 0, 0);
  rebuild();
  g->fb->stack = 0;
  g->state->MoveableBoxes[2].Content = 1;
  draw();
  select({1, 3});
  // The ship numbers are noted because the node numbers change in the rebuild.
  const int a = node(1).ship, b = node(3).ship;
  saveShipSelectionStatus(*g);
  // It comes back: every node of the human's stack moves.
  g->state->Ships[0].Status = 0;
  rebuild();
  // The order matters: the selection is saved before the rebuild, the shown stack is then found
  // again through its saved ships, and only after that is the selection put back.
  ASSERT_TRUE(getStackStartFromSavedShipArray(*g));
  EXPECT_EQ(shown().Owner, 0);
  reloadShipSelectionStatus(*g);
  std::vector<int> selected;
  for (const shipNode& n : g->stacks->node)
    if (n.selected != 0) selected.push_back(n.ship);
  std::sort(selected.begin(), selected.end());
  std::vector<int> want{a, b};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(selected, want);
}

TEST_F(FleetBoxTest, SelectAllSkipsShipsThatMayNotMoveAndThenDeselects) {
  fleet(3);
  State& s = *g->state;
  // Ship 2 in flight without a way to order it: cannot be selected.
  draw();
  const int stuck = g->stacks->node[static_cast<std::size_t>(g->fb->icon[2].node)].ship;
  // Changed after the draw and without a rebuild, so the ship keeps its icon in the box.
  s.Ships[static_cast<std::size_t>(stuck)].Status = 1;
  fleetBox& fb = *g->fb;
  fb.allButton = 55;
  bool leave = false;
  ASSERT_TRUE(fleetBoxInput(*g, 0, 55, leave));
  EXPECT_EQ(node(0).selected + node(1).selected, 2);
  EXPECT_EQ(node(2).selected, 0);
  // iconsOn is 1 although one ship could not be selected, so the next press deselects.
  EXPECT_EQ(fb.iconsOn, 1);
  ASSERT_TRUE(fleetBoxInput(*g, 0, 55, leave));
  EXPECT_EQ(node(0).selected + node(1).selected + node(2).selected, 0);
  EXPECT_EQ(fb.iconsOn, 0);
}

TEST_F(FleetBoxTest, PartialAndWholeMoves) {
  State& s = *g->state;
  // Part of the stack: the box stays on the ships left behind.
  fleet(4);
  draw();
  select({0, 1});
  const int left = g->stacks->node[static_cast<std::size_t>(g->fb->icon[2].node)].ship;
  moveOrder(*g, 3);
  fleetBox& fb = *g->fb;
  int moved = 0;
  for (int i = 0; i < 4; ++i) {
    const save::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Location == 1003) {
      ++moved;
      EXPECT_EQ(sh.Status, 2);
    }
  }
  EXPECT_EQ(moved, 2);
  EXPECT_FALSE(fb.justMoved);
  EXPECT_EQ(g->ms->firstNodePtrInStack, -1);
  EXPECT_EQ(shown().Location, s.Ships[static_cast<std::size_t>(left)].Location);
  EXPECT_EQ(shown().Location, 0);
  for (const shipNode& n : g->stacks->node) EXPECT_EQ(n.selected, 0);
  // The rest of it: the box follows the moved stack.
  draw();
  // The order rebuilt the stacks, hence the new draw. Icons 0 and 1 are now the two ships left
  // behind.
  select({0, 1});
  moveOrder(*g, 3);
  EXPECT_TRUE(fb.justMoved);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.Ships[static_cast<std::size_t>(i)].Location, 1003);
  EXPECT_EQ(shown().Location, 1003);
}

TEST_F(FleetBoxTest, AMoveOutOfRangeShowsNoBoxButKeepsTheCheck) {
  fleet(1);
  draw();
  g->state->Players[0].FuelRange = 1;
  // Star 0 stands at 100, 100, so this one is 800 across and 600 down from it, 1000 map units
  // away.
  star(6, 900, 700);
  select({0});
  moveOrder(*g, 6);
  EXPECT_EQ(g->fb->moveInfo.canMove, 0);
  EXPECT_NE(g->fb->moveInfo.outOfRange, 0);
  EXPECT_EQ(g->state->Ships[0].Location, 0);
  EXPECT_EQ(count("box"), 0);
}

TEST_F(FleetBoxTest, ARepeatedClickCyclesOverlappingIcons) {
  ship(0, 0, 0);
  ship(1, 1, 0);
  rebuild();
  shipStacks& k = *g->stacks;
  ASSERT_EQ(k.iconCount, 2);
  // Two empires at one star have an icon each. They are set 3 pixels apart in height, so one click
  // falls on both.
  k.icon[0].x = k.icon[1].x = 50;
  k.icon[0].y = 60;
  k.icon[1].y = 63;
  // Copies, because the second click exchanges the entries themselves.
  const shipIcon first = k.icon[0], second = k.icon[1];
  int icon = 0;
  EXPECT_FALSE(overlappedShipIconButton(*g, icon, 13, 9));  // a new place only records it
  EXPECT_EQ(g->fb->overlayX, 50);
  EXPECT_TRUE(overlappedShipIconButton(*g, icon, 13, 9));
  // The icon number stays the same; what changes is the stack that icon 0 stands for, so the
  // caller opens the other fleet with the number it already has.
  EXPECT_EQ(icon, 0);
  EXPECT_EQ(k.icon[0].node, second.node);
  EXPECT_EQ(k.icon[1].node, first.node);
}

}  // namespace
}  // namespace starmantle::game
