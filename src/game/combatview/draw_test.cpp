/*
 * Checks the battle view's drawing by running it on a cleared off page and reading single pixels
 * back, and its arithmetic by comparing returned values. A test first sets the shared battle state
 * (ship and missile records, the window's corner in curX and curY, the move grid, the screen's
 * flags), then calls the function under test, often over a table of cases. Ships are placed in
 * cells, missiles and drawing positions in pixels, with 20 pixels to a cell. Where real ship
 * pictures are drawn, the remaps are made first, then the pictures, then the ship.
 */
#include "game/combatview/draw.h"

#include <gtest/gtest.h>

#include "game/combat/ship_stats.h"
#include "game/combatview/fields.h"
#include "game/combatview/view_fixture_test.h"
#include "game/core/exe_image.h"
#include "testkit/picture_writer.h"

namespace starmantle::game {
namespace {

class BattleView : public CombatViewTest {
 protected:
  // The body on a loaded screen, drawing on a cleared off page.
  void view(const std::function<void()>& body) {
    // The body runs as a lambda, so an ASSERT_ that fails in it returns from that body alone;
    // statements a test placed after view() would still run.
    onScreen(nullptr, [&] {
      e().V.SetPageOff();
      // Starts each body from colour 0 over the whole page, so a drawn pixel stands out. A test
      // that expects colour 0 to be drawn has to fill with another colour first.
      e().V.Fill(0, 0, 639, 479, 0);
      body();
    });
  }
  // A weapon of the classic table whose class (byte 12) is c; 0 when none.
  int weaponOfClass(int c) {
    // Starts at 1 because 0 is the answer for "no such weapon"; a caller that needs the class must
    // check for 0.
    for (int w = 1; w < 50; ++w)
      if (combatWeaponU8(*g, w, 12) == c) return w;
    return 0;
  }
  // Fills the game's own missile slot through the record handle, which is why most callers drop
  // the result. x and y are pixels of the battle grid: x 839 lies in column 41, since 839 / 20 =
  // 41.
  tmissile missile(int slot, int weapon, int count, int x, int y, int target, int facing = 0) {
    tmissile m = msl(*g, slot);
    m.set16(tmWeapon, weapon);
    m.set16(tmCount, count);
    m.set16(tmX, x);
    m.set16(tmY, y);
    m.set16(tmTarget, target);
    m.set8(tmFacing, facing);
    return m;
  }
};

// A picture of 20 frames of 10 x 10 whose frame n has one pixel of colour
// n + 1 at (1, 2): where it lands shows the mirror and the flip.
gfx::Picture probePicture(int frames) {
  std::vector<Bytes> fs;
  for (int n = 0; n < frames; ++n) {
    Bytes px(100);
    // Row 2, column 1 of a 10-pixel-wide frame, index 21. The spot is off both middle lines, so a
    // mirrored frame moves it to x 9 - 1 = 8 and one turned upside down to y 9 - 2 = 7.
    px[2 * 10 + 1] = static_cast<std::uint8_t>(n + 1);
    fs.push_back(px);
  }
  auto p = gfx::ParseOwned(testkit::spritePicture(10, 10, fs));
  return p ? *p : gfx::Picture{};
}

TEST_F(BattleView, AFacingShowsItsDirectionMirroredOrTurnedUpsideDown) {
  view([&] {
    struct Case {
      int facing, step;
      bool still;
      int frames;
      int colour, x, y;
    };
    // The expected colour is 4·direction + step + 1. Facing 6 at step 1 shows direction 2, so
    // frame 9 and colour 10, at x 8 because it is mirrored. In the last case the picture has 10
    // frames, so frame 4·4 + 3 = 19 falls back to frame 9, also colour 10.
    const Case cases[] = {
        {0, 0, true, 20, 1, 1, 2},    // direction 0 as stored
        {3, 2, false, 20, 15, 1, 2},  // frame 4·3 + 2
        {3, 2, true, 20, 13, 1, 2},   // still: step 0
        {8, 0, true, 20, 1, 8, 2},    // direction 0 mirrored
        {6, 1, false, 20, 10, 8, 2},  // direction 2 mirrored
        {12, 0, true, 20, 17, 8, 7},  // direction 4 mirrored and upside down
        {15, 0, true, 20, 5, 1, 7},   // direction 1 upside down
        {4, 3, false, 10, 10, 1, 2},  // frame 19 beyond the last: the last
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.facing);
      gfx::Picture pic = probePicture(c.frames);
      ASSERT_TRUE(shipFrameBitmaps(*g, pic, c.facing, 4, c.step, c.still));
      const auto px = scr().drawShipBitmap.Pixels();
      // Guards the index below: a bitmap of another size would make y * 10 + x point at the wrong
      // pixel or past the end.
      ASSERT_EQ(px.size(), 100u);
      EXPECT_EQ(px[static_cast<std::size_t>(c.y * 10 + c.x)], c.colour);
    }
  });
}

TEST_F(BattleView, DrawingOffsetsGoByHullSizeAndFacingQuarter) {
  view([&] {
    struct Case {
      int size, facing, x, y;
    };
    // Offsets are in pixels, added to the cell's corner. Facings 0 and 4 share a row of values for
    // size 0, the two ends of one quarter.
    const Case cases[] = {{0, 0, -18, -19}, {0, 4, -18, -19}, {1, 5, -10, -9}, {2, 8, -10, -9},
                          {3, 9, 0, 0},     {6, 13, 2, 0},    {7, 15, -2, -4}};
    for (const Case& c : cases) {
      ship(1, 0, 0, 10, 10, c.size, c.facing);
      EXPECT_EQ(getDrawShipOffsets(*g, 1), (std::pair{c.x, c.y})) << c.size << " " << c.facing;
    }
    // Record 0 is the planet and is not set up through ship(). Its offsets change with the colony
    // set below, from (9, 7) to (0, 0) and back.
    EXPECT_EQ(getDrawShipOffsets(*g, 0), (std::pair{9, 7})) << "the planet in open space";
    colony(3, 1);
    EXPECT_EQ(getDrawShipOffsets(*g, 0), (std::pair{0, 0}));
    colony(2, 1);
    EXPECT_EQ(getDrawShipOffsets(*g, 0), (std::pair{9, 7}));
  });
}

// The window is columns 10..41 and rows 5..22.
TEST_F(BattleView, TheWindowTestsCountARecordsExtent) {
  view([&] {
    g->tc->curX = 10;
    g->tc->curY = 5;
    struct Case {
      int x, y, size;
      bool on, whole;
    };
    // A record covers its own cell plus its extent to the right and down. Size 3 at (39, 20) spans
    // columns 39..41 and rows 20..22 and just fits; size 4 at (40, 20) reaches column 42, so it is
    // on screen but not whole.
    const Case cases[] = {
        {9, 5, 1, true, false},    // its corner left of the window, its extent inside
        {8, 5, 1, false, false},   // wholly left
        {41, 22, 0, true, true},   // the last cell
        {41, 22, 1, true, false},  // one cell more than the window holds
        {41, 22, 7, true, true},   // a hull above size 5 counts as one cell
        {39, 20, 3, true, true},   // sizes 3..5: two more cells
        {40, 20, 4, true, false}, {42, 5, 0, false, false},
    };
    for (const Case& c : cases) {
      ship(1, 0, 0, c.x, c.y, c.size);
      EXPECT_EQ(shipOnScreen(*g, 1), c.on) << c.x << "," << c.y << " size " << c.size;
      EXPECT_EQ(shipCompletelyOnScreen(*g, 1), c.whole) << c.x << "," << c.y << " size " << c.size;
    }
    // The last pixel of the window's last cell, (839, 459), is still in view. The next case at x
    // 840 is the first pixel of column 42; its y 100 is row 5, inside the window, so the column
    // alone puts it out.
    missile(0, 1, 1, 41 * 20 + 19, 22 * 20 + 19, -1);
    EXPECT_TRUE(missileInView(*g, 0));
    missile(0, 1, 1, 42 * 20, 100, -1);
    EXPECT_FALSE(missileInView(*g, 0));
  });
}

TEST_F(BattleView, LegalMovesAreBoxedByHullSize) {
  view([&] {
    struct Case {
      int size, moves;
      int special;  // 0 none
      int nebula;
      int side;  // the box's side, 0 when nothing is drawn
      std::uint8_t colour;
    };
    // The sides follow the extent: 20 for one cell, 40 for two, 60 for three. Size 7 gets no box
    // even with moves left, and a ship without moves gets none unless it has special 33. With
    // nebula set, the box is drawn in colour 0.
    const Case cases[] = {
        {0, 2, 0, 0, 20, 129}, {2, 2, 0, 0, 40, 129}, {4, 2, 0, 1, 60, 0},
        {7, 2, 0, 0, 0, 0},    {1, 0, 0, 0, 0, 0},    {1, 0, 33, 0, 40, 129},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.size * 100 + c.special);
      // A background of 7 tells a box of colour 0 from a page on which nothing was drawn.
      e().V.Fill(0, 0, 639, 479, 7);
      tship t = ship(1, 0, 0, 3, 3, c.size);
      t.set16(tsMovesLeft, c.moves);
      if (c.special != 0) t.setBit(tsSpecials, c.special);
      g->tc->cur = 1;
      g->tc->nebula = static_cast<std::int16_t>(c.nebula);
      // Clears the grid so that the single 2000 below is the one legal cell. The grid is indexed
      // column first: [5][4] is pixel (100, 80).
      for (auto& col : g->tc->grid) col.fill(-1);
      g->tc->grid[5][4] = 2000;
      drawLegalBoxes(*g);
      if (c.side == 0) {
        EXPECT_EQ(off(100, 80), 7);
      } else {
        EXPECT_EQ(off(100, 80), c.colour);
        // Both corners belong to the box, so side 20 colours (100, 80) to (120, 100), and x 121
        // must keep the background.
        EXPECT_EQ(off(100 + c.side, 80 + c.side), c.colour) << "the box reaches one pixel past";
        EXPECT_EQ(off(101 + c.side, 80), 7);
      }
    }
  });
}

TEST_F(BattleView, MissileGroupsTakeTheirLayoutFromTheFacingsPoints) {
  view([&] {
    missile(0, 15, 0, 0, 0, -1, 3);
    // Reads one point, two signed 16-bit numbers, from the classic data. Each facing has a block
    // of size bytes (8 or 4 points of 4 bytes), and the 3 is the facing given to the missile
    // above, so the two must change together. Point 5 of eight lies 3·32 + 4·5 = 116 bytes into
    // its table.
    const auto point = [&](std::uint32_t table, int size, int p) {
      const std::uint32_t a = table + static_cast<std::uint32_t>(size * 3 + 4 * p);
      return std::pair<int, int>{g->exe->i16(a), g->exe->i16(a + 2)};
    };
    const auto eight = [&](int p) { return point(0x3B83D, 32, p); };
    const auto four = [&](int p) { return point(0x3BA3D, 16, p); };
    // Two of eight: half the distances of points 1 and 5.
    missileOffsets m = missileCoords(*g, 0, 2, true);
    // Halves with integer division, which drops the fraction toward zero; the layout has to round
    // negative distances the same way.
    EXPECT_EQ(std::pair(m.x[0], m.y[0]), std::pair(eight(1).first / 2, eight(1).second / 2));
    EXPECT_EQ(std::pair(m.x[1], m.y[1]), std::pair(eight(5).first / 2, eight(5).second / 2));
    // Three alternate between two layouts with the stardate.
    for (const auto& [date, a, b] : {std::tuple{35000u, 1, 5}, {35001u, 3, 7}}) {
      g->state->Stardate = date;
      m = missileCoords(*g, 0, 3, true);
      EXPECT_EQ(std::pair(m.x[0], m.y[0]), std::pair(0, 0)) << "the centre";
      EXPECT_EQ(std::pair(m.x[1], m.y[1]), eight(a)) << date;
      EXPECT_EQ(std::pair(m.x[2], m.y[2]), eight(b)) << date;
      m = missileCoords(*g, 0, 3, false);
      // An even stardate takes points 1 and 3 of the four, an odd one points 0 and 2, so both
      // pairs lie opposite each other in the table's order.
      const int p = date % 2 == 0 ? 1 : 0;
      EXPECT_EQ(std::pair(m.x[1], m.y[1]), four(p)) << date;
      EXPECT_EQ(std::pair(m.x[2], m.y[2]), four(p + 2)) << date;
    }
    // A full group of nine ends on the last of the eight points, point 7, at index 8.
    m = missileCoords(*g, 0, 9, true);
    EXPECT_EQ(std::pair(m.x[8], m.y[8]), eight(7));
    // The four-point layout has no arrangement for five, and all nine entries stay at zero.
    m = missileCoords(*g, 0, 5, false);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(std::pair(m.x[i], m.y[i]), std::pair(0, 0)) << i;
  });
}

TEST_F(BattleView, PictureCountsFollowTheWeaponsClass) {
  view([&] {
    const int missileWeapon = weaponOfClass(1), torpedo = weaponOfClass(2), beam = weaponOfClass(0);
    ASSERT_NE(missileWeapon, 0);
    struct Case {
      int weapon, count, pictures;
    };
    // For class 1 the count grows in steps and stops at nine pictures, the size of the
    // missileOffsets arrays: 40 and 99 both give 9. A count of 0 still gives one picture.
    std::vector<Case> cases = {{missileWeapon, 0, 1},
                               {missileWeapon, 9, 2},
                               {missileWeapon, 40, 9},
                               {missileWeapon, 99, 9},
                               {beam, 40, 1}};
    // Class 2 is checked only if the table has such a weapon, while class 1 is required above.
    if (torpedo != 0) cases.push_back({torpedo, 40, 4});
    for (const Case& c : cases) {
      missile(0, c.weapon, c.count, 0, 0, -1);
      EXPECT_EQ(pictureCount(*g, 0), c.pictures) << c.weapon << " x" << c.count;
    }
  });
}

// Two missiles of class 1 at half the distances of points 1 and 5, shifted
// 11 pixels right and down; those aimed at the current record hidden while
// activeMissiles is 0.
TEST_F(BattleView, MissilesDrawInGroupsAndThoseAtTheCurrentShipCanBeHidden) {
  view([&] {
    const int weapon = weaponOfClass(1);
    ASSERT_NE(weapon, 0);
    ship(1, 0, 0, 2, 2);
    g->tc->cur = 1;
    // Count 5 gives a group of two aimed at record 2. The second missile has count 0, so one
    // picture with no layout offset, and is aimed at record 1, the current one.
    missile(0, weapon, 5, 200, 100, 2, 0);
    missile(1, weapon, 0, 400, 200, 1, 0);
    scr().activeMissiles = 0;
    ASSERT_TRUE(drawMissiles(*g));
    const missileOffsets at = missileCoords(*g, 0, 2, true);
    // The colour expected in the first animation frame: a kind of 5 gives 188 + 8·(5 % 4) = 196.
    const int head = 188 + 8 * (missileKind(weapon) % 4);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(off(200 + 11 + at.x[static_cast<std::size_t>(i)],
                    100 + 11 + at.y[static_cast<std::size_t>(i)]),
                head)
          << i;
    EXPECT_EQ(off(400 + 11, 200 + 11), 0) << "aimed at the current record: hidden";
    scr().activeMissiles = 1;
    ASSERT_TRUE(drawMissiles(*g));
    // The animated frame runs one ahead of shipFrame and wraps after three: shipFrame 2 shows
    // frame 0.
    const int frame = (scr().shipFrame + 1) % 3;
    EXPECT_EQ(off(400 + 11, 200 + 11), head + frame) << "shown, animated";
  });
}

TEST_F(BattleView, TheMarkerAndTheMoveTargetShowOnlyForAShipOfTheirSizes) {
  view([&] {
    g->settings.Data[184] = 0;
    for (const auto& [size, marked] : {std::pair{1, true}, {7, false}}) {
      SCOPED_TRACE(size);
      e().V.Fill(0, 0, 639, 479, 0);
      ship(1, 0, 0, 5, 5, size);
      g->tc->cur = 1;
      g->tc->autoCombat = 0;
      g->tc->orderInfo = 1;
      // An empty grid keeps legal-move boxes out of the picture.
      for (auto& col : g->tc->grid) col.fill(-1);
      scr().shipFrame = 0;
      ASSERT_TRUE(drawMainCombatScreen(*g));
      // One comparison covers both cases: the ship's cell starts at (100, 100), and the pixel 5
      // left and 4 above it must be 178 for size 1 and anything else for size 7.
      EXPECT_EQ(off(100 - 5, 100 - 4) == 178, marked);
    }
  });
}

TEST_F(BattleView, WithTheSpecialsPanelShownHoveringChangesNothingOnTheRight) {
  view([&] {
    ship(1, 0, 0);
    ship(2, 1, 0, 20, 10);
    g->tc->cur = 1;
    scr().statusDisplay = 1;
    scr().lastShipStatus = kStatusInternals;
    // The hovered record is 2, but the status already noted has to survive while statusDisplay is
    // 1.
    ASSERT_TRUE(drawHoverStatus(*g, -1000, 2, 1, true));
    EXPECT_EQ(scr().lastShipStatus, kStatusInternals);
    scr().statusDisplay = 0;
    ASSERT_TRUE(drawHoverStatus(*g, -1000, 2, 1, true));
    EXPECT_EQ(scr().lastShipStatus, 2);
    EXPECT_FALSE(e().V.OnBackPage()) << "back to the caller's page";
    // The status is 2 by now, so finding kStatusInternals again shows that this call changed it.
    ASSERT_TRUE(drawHoverStatus(*g, -1000, 2000, 1, true));
    EXPECT_EQ(scr().lastShipStatus, kStatusInternals) << "a legal move is no record";
  });
}

TEST_F(BattleView, TheFullDrawPutsThePanelBelowTheViewAndTheGridLines) {
  view([&] {
    ship(1, 0, 0);
    g->tc->cur = 1;
    scr().gridFlag = 1;
    ASSERT_TRUE(fullDrawCombatScreen(*g));
    EXPECT_EQ(off(0, 351), 207) << "the panel's frame";
    EXPECT_EQ(off(0, 350), 4) << "the view ends above it";
    // Columns and rows start at multiples of 20, so x 620 is the line of column 31 and y 340 that
    // of row 17. The other coordinate, 333, is no multiple of 20, so each probe meets one line
    // only.
    EXPECT_EQ(off(620, 333), 4);
    EXPECT_EQ(off(333, 340), 4);
    EXPECT_EQ(off(15, 374), 0) << "grey stripes: 0 on the odd rows";
    EXPECT_EQ(off(15, 373), 199);
    EXPECT_EQ(scr().lastShipStatus, kStatusFullDraw);
  });
}

TEST_F(BattleView, AShipIsDrawnAtItsCellWithItsOffsets) {
  view([&] {
    ship(1, 0, 0, 3, 4, 1, 0);
    ship(2, 1, 0, 30, 4, 1, 0);
    ASSERT_TRUE(combatScreenRemaps(*g, {}));
    ASSERT_TRUE(combatShipPictures(*g));
    // Each record's owner has its own band of 32 colours: 32..63 for record 1, 96..127 for record
    // 2.
    for (const auto& [rec, lo] : {std::pair{1, 32}, {2, 96}}) {
      e().V.Fill(0, 0, 639, 479, 0);
      const tship t = tsp(*g, rec);
      const int x = 20 * t.u8(tsGridX), y = 20 * t.u8(tsGridY);
      ASSERT_TRUE(drawShip(*g, rec, x, y));
      const auto [ox, oy] = getDrawShipOffsets(*g, rec);
      // The fakegame's ship 0 is 36 pixels wide with its hull in the middle.
      const std::uint8_t c = off(x + ox + 18, y + oy + 18);
      EXPECT_GE(c, lo) << rec;
      EXPECT_LE(c, lo + 31) << rec;
    }
  });
}

TEST_F(BattleView, TheScrollFrameDrawsTheHeldTractorBeams) {
  view([&] {
    ship(1, 0, 0, 3, 4);
    ship(2, 1, 0, 15, 4);
    combatEffects fx;
    fx.tractor = true;
    ASSERT_TRUE(combatScreenRemaps(*g, fx));
    ASSERT_TRUE(combatShipPictures(*g));
    // What lies between the two ships on their row, whose pixels the beam
    // changes.
    const auto between = [&] {
      EXPECT_TRUE(scrollDrawCombatScreen(*g));
      std::vector<std::uint8_t> row;
      // Ship 1 stands at x 60 and ship 2 at x 300, so columns 120..279 of their rows leave out
      // both ships' own cells.
      for (int y = 80; y < 120; ++y)
        for (int x = 120; x < 280; ++x) row.push_back(off(x, y));
      return row;
    };
    // The baseline frame, taken before any tractor target is set. The comparisons rely on the
    // background coming out the same in every one of these frames.
    const auto free = between();
    tsp(*g, 1).set8(tsTractorTarget, 2);
    EXPECT_NE(between(), free) << "the beam";
    // Left out with the record the view leaves out.
    scr().dontDrawShip = 2;
    EXPECT_EQ(between(), free);
  });
}

}  // namespace
}  // namespace starmantle::game
