/*
 * Checks where the combat view lands after centring and edge scrolling, which input fields, help
 * regions and cursor regions a mode yields, and the exact pixels they cover. The first two tests
 * call the view functions directly; the others run a lambda inside the fixture's battle, set up
 * the tactical record, call a builder and read back the ids and regions it left in the combat
 * screen and the engine. Ship 1 is the one to move there, and making ship 2 current hands the turn
 * to the other side. State carries over between the steps of a test, so their order matters.
 */
#include "game/combatview/fields.h"

#include <gtest/gtest.h>

#include "engine/field_add.h"
#include "game/combat/geometry.h"
#include "game/combatview/screen_fixture_test.h"
#include "game/design/services.h"

namespace starmantle::game {
namespace {

using testing::CombatScreenTest;

TEST(CombatView, CentringClampsTheCornerAndMovesTheLayersByTheWholeDistance) {
  struct centring {
    int column, row;
    int curX, curY;
  };
  // The corner is the cell less 16 columns and 9 rows, kept in 0..49 and 0..50. Cell (40, 30)
  // gives 24 and 21; cell (5, 3) would be negative and gives 0, 0; cell (70, 70) would give 54 and
  // 61 and stops at 49 and 50.
  for (const centring c : {centring{5, 3, 0, 0}, {70, 70, 49, 50}, {40, 30, 24, 21}}) {
    const viewPlace p = centredView({}, c.column, c.row);
    EXPECT_EQ(p.curX, c.curX) << c.column;
    EXPECT_EQ(p.curY, c.curY) << c.row;
    // From corner 0 every layer moves by its share of the distance, kept
    // in 0..639 and 0..479.
    EXPECT_EQ(p.nearX, 160 * c.curX % 640);
    // The layers follow the clamped corner and not the requested cell. At corner column 49 the
    // near layer has moved 7840 pixels, which wraps to 160.
    EXPECT_EQ(p.midX, 80 * c.curX % 640);
    EXPECT_EQ(p.farX, 20 * c.curX % 640);
    EXPECT_EQ(p.nearY, 160 * c.curY % 480);
    EXPECT_EQ(p.farY, 20 * c.curY % 480);
  }
}

TEST(CombatView, EdgeScrollingStepsOneOneTwoTwoThreeAndStopsAtTheLimit) {
  viewPlace p;
  std::vector<int> steps;
  // The mouse rests at x 639, the right edge, and the step number grows until the corner reaches
  // its limit.
  for (int i = 1; p.curX < 49; ++i) {
    const viewPlace next = scrolledView(p, i, 639, 200);
    steps.push_back(next.curX - p.curX);
    // The layers move by a fixed amount whatever the step.
    EXPECT_EQ(next.nearX, (p.nearX + 640 - 80) % 640);
    // The 640 is added before the remainder because C++ keeps the sign of a negative dividend:
    // from 0 the far layer goes to 630, not -10.
    EXPECT_EQ(next.farX, (p.farX + 640 - 10) % 640);
    EXPECT_EQ(next.nearY, p.nearY);
    p = next;
  }
  // The seventh step is still 3, so the pairs do not go on to 4 there. Seven steps cover 15
  // columns, well short of 49, so that many entries exist when the scroll behaves as expected.
  EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + 7),
            (std::vector<int>{1, 1, 2, 2, 3, 3, 3}));
  EXPECT_EQ(p.curX, 49);
  // Stopped by the clamp: no layer moves.
  const viewPlace stuck = scrolledView(p, 9, 639, 200);
  EXPECT_EQ(stuck.curX, 49);
  EXPECT_EQ(stuck.nearX, p.nearX);
  EXPECT_EQ(stuck.farX, p.farX);
  // The same rule at the top edge: the corner is already at row 0, so neither it nor the near
  // layer may move.
  const viewPlace up = scrolledView({}, 1, 300, 0);
  EXPECT_EQ(up.curY, 0);
  EXPECT_EQ(up.nearY, 0);
}

// One field as the engine holds it: top-left corner and hot key (-1: a
// key-only field, whose place is not compared).
struct fieldAt {
  const char* name;
  // A pointer to member, so a row names the id to look up and the value is read from the combat
  // screen only when it is checked, after the fields have been built.
  std::int64_t combatScreen::*id;
  int x, y;
  int key;
};

// Looks up each listed id in the engine and compares its slot. The rows must stand in the order in
// which the fields are added, since every id has to be greater than the one before. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void expectFields(Game& g, const std::vector<fieldAt>& want) {
  const combatScreen& cs = *combatScreenOf(g);
  std::int64_t last = 0;
  for (const fieldAt& f : want) {
    const std::int64_t id = cs.*(f.id);
    // Starting from 0 also catches a field that was never added, because the ids of absent fields
    // are negative (-100 or -1000).
    ASSERT_GT(id, last) << f.name << ": added in order";
    last = id;
    const engine::Field* slot = g.e->f.slot(id);
    ASSERT_NE(slot, nullptr) << f.name;
    if (f.x >= 0) {
      EXPECT_EQ(slot->X1, f.x) << f.name;
      EXPECT_EQ(slot->Y1, f.y) << f.name;
    }
    EXPECT_EQ(slot->Hotkey, f.key) << f.name;
  }
}

TEST_F(CombatScreenTest, FieldsOfTheOrdinaryModeTheirPlacesAndHotKeys) {
  // The lambda returns a Result, and the ASSERT macros work only in functions returning void, so
  // the checks inside these bodies use EXPECT and an early return.
  ASSERT_TRUE(testing::ran(battle([](Game& g) -> Result<void> {
    combatScreen& cs = *combatScreenOf(g);
    if (auto r = addTacticalCombatFields(g); !r) return r;
    expectFields(g, {{"space", &combatScreen::spaceField, 0, 0, 0},
                     {"map", &combatScreen::mapField, 500, 364, 0},
                     {"weapons", &combatScreen::weaponsField, 114, 361, 0},
                     {"specials", &combatScreen::specialsField, 187, 361, 0},
                     {"auto", &combatScreen::autoField, 273, 364, 'A'},
                     {"scan", &combatScreen::scanField, 337, 364, 'S'},
                     {"board", &combatScreen::boardField, 273, 392, 'B'},
                     {"flee", &combatScreen::fleeField, 337, 392, 'R'},
                     {"wait", &combatScreen::waitField, 273, 420, 'W'},
                     {"done", &combatScreen::doneField, 337, 420, 'D'},
                     {"end of turn", &combatScreen::endOfTurnBtn, -1, 0, 'T'},
                     {"all wait", &combatScreen::allWaitKey, -1, 0, 'H'},
                     {"super fast", &combatScreen::superFastBtn, -1, 0, 'Z'},
                     {"info", &combatScreen::infoField, 298, 448, 'O'},
                     {"centre", &combatScreen::centerBtn, 15, 379, 'C'}});
    // Eight weapon lines stand 11 pixels apart, the first with its top at 379 and the last at 379
    // + 77 = 456.
    for (int k = 0; k < 8; ++k) {
      const engine::Field* line = g.e->f.slot(cs.weaponBtn[static_cast<std::size_t>(k)]);
      EXPECT_EQ(line->Y1, 379 + 11 * k);
      EXPECT_EQ(line->X2, 255);
    }
    // Absent fields carry one of two markers, depending on the field: the options mode's buttons
    // hold -100 here, while the unused missile warning holds -1000.
    for (auto id : {&combatScreen::legalBoxesBtn, &combatScreen::mslImpactBtn,
                    &combatScreen::speedx2Btn, &combatScreen::selfDestBtn})
      EXPECT_EQ(cs.*id, -100);
    EXPECT_EQ(cs.mslWarningBtn, -1000);

    // The missile warning takes the radar's place with one hidden field.
    tacticalOf(g).mslWarning = 1;
    if (auto r = addTacticalCombatFields(g); !r) return r;
    EXPECT_EQ(cs.mapField, -1000);
    const engine::FieldRectangle w = g.e->f.FieldRect(cs.mslWarningBtn);
    EXPECT_EQ((std::array<std::int64_t, 4>{w.X1, w.Y1, w.X2, w.Y2}),
              (std::array<std::int64_t, 4>{505, 370, 622, 464}));

    // Two human empires get no super-fast key.
    g.state->Players[1].Objective = 100;
    // The missile warning is still set from the step above, so only the super-fast key is compared
    // after this rebuild.
    if (auto r = addTacticalCombatFields(g); !r) return r;
    EXPECT_EQ(cs.superFastBtn, -1000);
    return {};
  })));
}

TEST_F(CombatScreenTest, FieldsOfTheOptionsModeAndOfTheOtherSidesTurn) {
  ASSERT_TRUE(testing::ran(battle([](Game& g) -> Result<void> {
    combatScreen& cs = *combatScreenOf(g);
    tactical& tc = tacticalOf(g);
    tc.orderInfo = 0;
    if (auto r = addTacticalCombatFields(g); !r) return r;
    // The five option boxes stand 16 pixels apart, from 383 to 447. The info field exists in both
    // modes but moves from y 448 to 301 and changes its key from O to 0x1B, the Escape character.
    expectFields(g, {{"map", &combatScreen::mapField, 500, 364, 0},
                     {"impact", &combatScreen::mslImpactBtn, 264, 383, 0},
                     {"speed", &combatScreen::speedx2Btn, 264, 399, 0},
                     {"boxes", &combatScreen::legalBoxesBtn, 264, 415, 0},
                     {"shields", &combatScreen::shieldsBtn, 264, 431, 0},
                     {"grid", &combatScreen::gridBtn, 264, 447, 0},
                     {"self-destruct", &combatScreen::selfDestBtn, 283, 348, 0},
                     {"info", &combatScreen::infoField, 298, 301, 0x1B},
                     {"centre", &combatScreen::centerBtn, 15, 379, 'C'}});
    for (auto id : {&combatScreen::spaceField, &combatScreen::autoField, &combatScreen::doneField,
                    &combatScreen::allWaitKey})
      EXPECT_EQ(cs.*id, -100);
    EXPECT_EQ(cs.superFastBtn, -1000);
    EXPECT_EQ(cs.missileField[0], -1000);

    // The computer's ship: the engine's fields stay as they are; only the
    // automatic-combat field keeps its id.
    tc.orderInfo = 1;
    // Back to the ordinary mode first, so that the engine holds a full set of fields and the
    // automatic-combat field has a real id to compare with afterwards.
    if (auto r = addTacticalCombatFields(g); !r) return r;
    const std::int64_t count = g.e->f.count, autoField = cs.autoField;
    tc.cur = 2;
    if (auto r = addTacticalCombatFields(g); !r) return r;
    // An equal count shows that the call neither cleared the engine's list nor added to it,
    // although the ids below have been reset in the combat screen.
    EXPECT_EQ(g.e->f.count, count);
    EXPECT_EQ(cs.autoField, autoField);
    EXPECT_EQ(cs.spaceField, -1000);
    EXPECT_EQ(cs.doneField, -100);
    EXPECT_EQ(cs.weaponBtn[3], -1000);
    return {};
  })));
}

TEST_F(CombatScreenTest, AMissileGetsAFieldOnlyWhenItsShiftedCellIsInTheWindow) {
  ASSERT_TRUE(testing::ran(battle([](Game& g) -> Result<void> {
    combatScreen& cs = *combatScreenOf(g);
    tactical& tc = tacticalOf(g);
    // The window starts one column, or 20 pixels, to the right. A missile's place is shifted by 16
    // pixels before its cell is taken: x 27 lies in column 1, but 27 - 16 = 11 lies in column 0,
    // outside the window.
    tc.curX = 1;
    // Slot 0's own cell (column 1) is in view, its shifted one (column 0)
    // is not; slot 1 lies well inside; slot 2 has no weapon.
    for (const auto& [slot, x, weapon] : {std::tuple{0, 27, 5}, {1, 200, 5}, {2, 300, 0}}) {
      tmissile m = msl(g, slot);
      m.set16(tmWeapon, weapon);
      m.set16(tmX, x);
      m.set16(tmY, 100);
    }
    if (auto r = addTacticalCombatFields(g); !r) return r;
    EXPECT_EQ(cs.missileCount, 1);
    EXPECT_EQ(cs.missileField[0], -1000);
    EXPECT_EQ(cs.missileField[1], 1) << "the missiles' fields come first";
    EXPECT_EQ(cs.missileField[2], -1000);
    // A missile's region sits at its slot number, not at its place among the visible ones. For
    // slot 1, 200 - 20 - 16 = 164 and 100 - 16 = 84, and the corners are inclusive, so the area is
    // 9 by 9 pixels.
    const engine::MouseRegion& r = cs.mouseGrid[kMissileRegion0 + 1];
    EXPECT_EQ((std::array<std::int64_t, 6>{r.Image, r.Center, r.X1, r.Y1, r.X2, r.Y2}),
              (std::array<std::int64_t, 6>{12, 0, 164, 84, 172, 92}));
    EXPECT_EQ(cs.mouseGrid[kMissileRegion0].Image, 0);
    EXPECT_FALSE(g.e->V.Clipping);
    return {};
  })));
}

// The region of view cell (column j, row k). Cells are stored column by column with 18 rows each,
// so cell (14, 5) is entry 257 after the first cell region.
const engine::MouseRegion& cellRegion(Game& g, int j, int k) {
  return combatScreenOf(g)->mouseGrid[static_cast<std::size_t>(kCellRegion0 + 18 * j + k)];
}

TEST_F(CombatScreenTest, CursorImagesByWhatACellHolds) {
  ASSERT_TRUE(testing::ran(battle([](Game& g) -> Result<void> {
    tactical& tc = tacticalOf(g);
    ship(g, 3, 0, 0, 12, 5);  // another own ship
    // Grid cells hold a ship's record number or a marker such as kGridMove. The test writes them
    // by hand, so no grid rebuild is needed before the regions are assigned.
    tc.grid[10][5] = 1;
    tc.grid[12][5] = 3;
    tc.grid[14][5] = 2;
    tc.grid[11][5] = kGridMove;
    tc.grid[10][9] = kGridMove;
    struct cellCase {
      int skan, board, j, k;
      int image, offset;
    };
    // Move cells expect an arrow chosen by the facing from the current ship at (10, 5). Halving
    // drops the remainder, so facings 6 and 7 both give image 7.
    const cellCase cases[] = {
        {0, 0, 10, 5, 2, 12},   // the current ship itself
        {0, 0, 12, 5, 1, 0},    // an own ship
        {0, 0, 14, 5, 12, 12},  // an enemy: fire
        {0, 0, 20, 5, 2, 12},   // nothing there
        {0, 0, 11, 5, 4 + getFacing(g, 10, 5, 11, 5) / 2, 12},
        {0, 0, 10, 9, 4 + getFacing(g, 10, 5, 10, 9) / 2, 12},
        {1, 0, 14, 5, 13, 12},  // scan a record
        {1, 0, 20, 5, 14, 12},  // nothing to scan
        {0, 1, 14, 5, 3, 12},   // board the enemy
        {0, 1, 12, 5, 2, 12},   // not an own ship
    };
    for (const cellCase& c : cases) {
      tc.skan = static_cast<std::int16_t>(c.skan);
      tc.board = static_cast<std::int16_t>(c.board);
      // The regions are assigned anew for each case, since scan and board change what the same
      // cell shows: the enemy at (14, 5) gives 12, 13 or 3.
      assignMouseImages(g);
      const engine::MouseRegion& r = cellRegion(g, c.j, c.k);
      EXPECT_EQ(r.Image, c.image) << c.j << "," << c.k << " scan " << c.skan << " board " << c.board;
      EXPECT_EQ(r.Center, c.offset) << c.j << "," << c.k;
    }
    EXPECT_EQ(g.e->f.MouseList().size(), 878u);
    // In stasis the enemy is no target.
    tc.skan = tc.board = 0;
    tsp(g, 2).set8(tsStasisHolder, 1);
    assignMouseImages(g);
    EXPECT_EQ(cellRegion(g, 14, 5).Image, 1);
    // The last row ends at 362, where the ordinary 20-pixel height would end it at 359.
    EXPECT_EQ(cellRegion(g, 0, 17).Y2, 20 * 17 + 22) << "the bottom row reaches lower";

    // The other side's turn: one clock over the whole screen.
    tc.cur = 2;
    combatScreenOf(g)->clockFrame = 17;
    assignMouseImages(g);
    EXPECT_EQ(g.e->f.MouseList().size(), 1u);
    // EXPECT does not stop the body, so this return keeps the next line from indexing an empty
    // list.
    if (g.e->f.MouseList().size() != 1) return {};
    const engine::MouseRegion& clock = g.e->f.MouseList()[0];
    EXPECT_EQ((std::array<std::int64_t, 6>{clock.Image, clock.Center, clock.X1, clock.Y1, clock.X2,
                                           clock.Y2}),
              (std::array<std::int64_t, 6>{17, 0, 0, 0, 639, 479}));
    return {};
  })));
}

TEST_F(CombatScreenTest, MoveArrowsLieUnderTheCentreOfABiggerShip) {
  ASSERT_TRUE(testing::ran(battle([](Game& g) -> Result<void> {
    tactical& tc = tacticalOf(g);
    tc.grid[12][5] = kGridMove;
    // Sizes 1 and 2: shifted 10 pixels; the neighbours without an arrow
    // get an empty rectangle.
    tsp(g, 1).set8(tsSize, 1);
    assignMouseImages(g);
    const engine::MouseRegion& a = cellRegion(g, 12, 5);
    EXPECT_GE(a.Image, 4);
    // Cell (12, 5) normally starts at (240, 100); 10 pixels right and down give (250, 110), and
    // the area keeps its size of 20 by 20.
    EXPECT_EQ((std::array<std::int64_t, 4>{a.X1, a.Y1, a.X2, a.Y2}),
              (std::array<std::int64_t, 4>{250, 110, 269, 129}));
    // Left in place, these three neighbours would overlap the shifted arrow: cell (13, 6), for
    // one, starts at (260, 120), inside it.
    for (const auto& [j, k] : {std::pair{13, 6}, {12, 6}, {13, 5}}) {
      const engine::MouseRegion& n = cellRegion(g, j, k);
      EXPECT_EQ((std::array<std::int64_t, 4>{n.X1, n.Y1, n.X2, n.Y2}),
                (std::array<std::int64_t, 4>{0, 0, 0, 0}))
          << j << "," << k;
    }
    // Sizes 3 and up: shifted 20 pixels, and the cell below right shows the
    // arrow too.
    tsp(g, 1).set8(tsSize, 3);
    assignMouseImages(g);
    const engine::MouseRegion& b = cellRegion(g, 12, 5);
    EXPECT_EQ((std::array<std::int64_t, 4>{b.X1, b.Y1, b.X2, b.Y2}),
              (std::array<std::int64_t, 4>{260, 120, 279, 139}));
    // A shift of 20 pixels puts the arrow exactly on the area of cell (13, 6), so both regions
    // must show the same image there.
    EXPECT_EQ(cellRegion(g, 13, 6).Image, b.Image);
    EXPECT_EQ(cellRegion(g, 13, 6).X1, 260) << "its own rectangle stays";
    return {};
  })));
}

TEST_F(CombatScreenTest, HelpRegionsByModeWithTheMountsRecords) {
  ASSERT_TRUE(testing::ran(battle([](Game& g) -> Result<void> {
    tship t = tsp(g, 1);
    // Mount 1 gets weapon 6 while mount 0 is left as the fixture made it, so two neighbouring help
    // entries can be told apart.
    setWeaponMount(t, 1, 6, 0, 0, 1, 1);
    const std::int16_t record = wpnI16(g, 6, 10);
    setCombatHelpFields(g);
    const auto& help = g.e->f.HelpList();
    EXPECT_TRUE(g.e->f.HelpActive());
    EXPECT_EQ(help.size(), 19u);
    if (help.size() != 19) return {};
    EXPECT_EQ(help[0].ID, 617);
    EXPECT_EQ(help[7].ID, 618);
    EXPECT_EQ(help[8].ID, 620);
    const std::int16_t none = wpnI16(g, 0, 10);
    // The mounts' entries start at index 10. A weapon whose help record is 0 has no text, and its
    // region gets the id -1.
    EXPECT_EQ(help[10].ID, none == 0 ? -1 : none);
    EXPECT_EQ(help[11].ID, record == 0 ? -1 : record);
    EXPECT_EQ(help[17].Y2, 467);
    EXPECT_EQ(help[18].ID, 629);
    tacticalOf(g).orderInfo = 0;
    tacticalOf(g).mslWarning = 1;
    // The second call replaces the list instead of adding to it, so index 0 now holds the first
    // entry of the options mode.
    setCombatHelpFields(g);
    EXPECT_EQ(g.e->f.HelpList()[0].ID, 695);
    EXPECT_EQ(g.e->f.HelpList()[5].ID, 700);
    EXPECT_EQ(g.e->f.HelpList()[7].ID, 621);
    return {};
  })));
}

}  // namespace
}  // namespace starmantle::game
