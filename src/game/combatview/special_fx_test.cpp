/*
 * Checks the effects by results that can be worked out beforehand: pixels kept by the dissolve,
 * the start of transported bombs, the facing after the destabilizer and the colours of a stretched
 * line. The first three run on a plain battle without a loaded screen, and the dissolve's expected
 * picture is built by repeating the table walk on a copy of the random source. The line test needs
 * real pages, so it runs inside the screen fixture's battle.
 */
#include "game/combatview/special_fx.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "game/combat/battle_fixture_test.h"
#include "game/combatview/screen_fixture_test.h"
#include "game/core/exe_image.h"
#include "testkit/picture_writer.h"

namespace starmantle::game {
namespace {

using SpecialEffects = BattleTest;

gfx::Picture bitmapOf(int w, int h, Bytes px) {
  auto p = gfx::ParseOwned(testkit::bitmapPicture(w, h, {std::move(px)}));
  EXPECT_TRUE(p);
  return *p;
}

// Widened to int so that a failed comparison prints numbers.
std::vector<int> pixelsOf(const gfx::Picture& p) {
  return {p.Pixels().begin(), p.Pixels().end()};
}

TEST_F(SpecialEffects, VanishKeepsThePixelsWhoseTableValueReachesThePercent) {
  const gfx::Picture ship = bitmapOf(4, 2, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  const std::uint32_t before = s.Random.Get();
  EXPECT_EQ(pixelsOf(vanishBitmap(g, ship, 0)), pixelsOf(ship)) << "0: an exact copy";
  EXPECT_EQ(pixelsOf(vanishBitmap(g, ship, 100)), std::vector<int>(8, 0)) << "100: nothing left";
  EXPECT_EQ(s.Random.Get(), before) << "neither draws";

  // 50: one draw of 1..500 gives the table position; one group of four a
  // row, and after each row the position jumps by the groups left squared.
  random::Source r = s.Random;
  // A copy of the source gives the same draw that vanishBitmap is about to take, without using it
  // up.
  const int draw = static_cast<int>(r.Random(500));
  const auto table = g.exe->bytes(0x189024, 260);
  int at = 2 * ((draw - 1) % 128);
  std::vector<int> expected(8, 0);
  for (int i = 0; i < 4; ++i)
    if (table[static_cast<std::size_t>(at + i)] >= 50) expected[static_cast<std::size_t>(i)] = i + 1;
  // The usual step of 4 plus the square of the 2 groups left after the first row.
  at = ((at + 4 + 2 * 2) % 256) & ~1;
  for (int i = 0; i < 4; ++i)
    if (table[static_cast<std::size_t>(at + i)] >= 50) expected[static_cast<std::size_t>(4 + i)] = 5 + i;
  EXPECT_EQ(pixelsOf(vanishBitmap(g, ship, 50)), expected);
  EXPECT_EQ(s.Random.Get(), r.Get()) << "one draw, not undone";
}

TEST_F(SpecialEffects, TransporterBombsStartWhereThePlanetIsWithinReach) {
  // Steps of 20 from the attacker until the distance estimate is at most R,
  // R^2 = (w/2)^2 + (h/2)^2 + 3600.
  struct Case {
    // The planet's width and height in pixels; 0 means no planet.
    int planet, tx, ty, startX, startY;
  };
  // The first case stops exactly on the limit, 60 pixels away. In the third, (240, 120) leaves 60
  // and 30, an estimate of 75 within the reach of about 82. The last target is only 40 away, so
  // the start doesn't move.
  for (const Case c : {Case{0, 300, 0, 240, 0}, {80, 300, 0, 220, 0}, {80, 300, 150, 240, 120},
                       {0, 40, 0, 0, 0}}) {
    // A new screen for each case, so no planet is left over from the one before.
    g.tc->scr = std::make_shared<combatScreen>();
    if (c.planet > 0) {
      auto p = gfx::ParseOwned(testkit::spritePicture(c.planet, c.planet, {Bytes(static_cast<std::size_t>(c.planet * c.planet), 1)}));
      ASSERT_TRUE(p);
      g.tc->scr->planet = std::make_shared<gfx::Picture>(*p);
    }
    EXPECT_EQ(transporterStart(g, 0, 0, c.tx, c.ty), std::pair(c.startX, c.startY))
        << c.planet << " to " << c.tx << "," << c.ty;
  }
}

TEST_F(SpecialEffects, TheGyroDestabilizerTurnsItsTargetWithoutAScreen) {
  // Either flag alone halves the turns. Starting from facing 11, eight turns wrap round to 3 and
  // four end at 15.
  for (const auto& [speedx2, netFlag, turns] : {std::tuple{0, 0, 8}, {1, 0, 4}, {0, 1, 4}}) {
    ship(1, 1, 0, 10, 10);
    ship(2, 2, 0, 14, 10, 11);
    g.tc->speedx2 = static_cast<std::int16_t>(speedx2);
    g.tc->netFlag = static_cast<std::int16_t>(netFlag);
    drawGyroSpecialEffect(g, 1, 2);
    EXPECT_EQ(tsp(g, 2).u8(tsFacing), (11 + turns) % 16) << speedx2 << netFlag;
  }
}

using testing::CombatScreenTest;

TEST_F(CombatScreenTest, APictureAlongALineIsStretchedToItsLength) {
  ASSERT_TRUE(testing::ran(battle([](Game& g) -> Result<void> {
    // A 20 x 1 picture of columns 100..119 stretched from (0, 100) to
    // (100, 100) (s = 500): x 0..99 covered, the columns in order, every
    // column shown, nothing beside the line.
    Bytes px(20);
    // Each column has its own colour, none of them 0, so every column can be told apart from the
    // cleared page.
    for (int i = 0; i < 20; ++i) px[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(100 + i);
    const gfx::Picture line = bitmapOf(20, 1, px);
    g.e->V.SetPageOff();
    g.e->V.Fill(0, 90, 639, 110, 0);
    drawBitmapLine(g, 0, 100, 100, 100, line);
    std::set<int> shown;
    for (int x = 0; x < 100; ++x) {
      // Colours may repeat but never fall, which shows that the columns keep their order.
      EXPECT_GE(pixel(g, x, 100), x == 0 ? 100 : pixel(g, x - 1, 100)) << x;
      shown.insert(pixel(g, x, 100));
    }
    EXPECT_EQ(pixel(g, 0, 100), 100);
    EXPECT_EQ(pixel(g, 99, 100), 119);
    EXPECT_EQ(shown.size(), 20u);
    // The stretched picture covers 100 pixels, 0 to 99, so the line's end point itself stays
    // blank.
    EXPECT_EQ(pixel(g, 100, 100), 0);
    EXPECT_EQ(pixel(g, 50, 99), 0);
    EXPECT_EQ(pixel(g, 50, 101), 0);
    // Two equal points and a picture without width draw nothing.
    drawBitmapLine(g, 300, 200, 300, 200, line);
    drawBitmapLine(g, 300, 200, 340, 200, gfx::Picture{});
    for (int x = 290; x <= 350; ++x) EXPECT_EQ(pixel(g, x, 200), 0) << x;
    return {};
  })));
}

}  // namespace
}  // namespace starmantle::game
