#include "game/combatview/bolt.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/combatview/view_fixture_test.h"
#include "game/core/exe_image.h"
#include "random/draw_log.h"

namespace starmantle::game {
namespace {

class Bolts : public CombatViewTest {
 protected:
  void clear() { std::fill_n(e().V.EditOff(), engine::kPageSize, 0); }
  void offPage() {
    e().V.SetPageOff();
    clear();
  }
  std::vector<int> row(int y, int x1, int x2) {
    std::vector<int> v;
    for (int x = x1; x2 >= x1 ? x <= x2 : x >= x2; x += x2 >= x1 ? 1 : -1) v.push_back(off(x, y));
    return v;
  }
  std::vector<int> column(int x, int y1, int y2) {
    std::vector<int> v;
    for (int y = y1; y <= y2; ++y) v.push_back(off(x, y));
    return v;
  }
  void exe16(std::uint32_t a, int v) {
    auto b = g->exe->bytes(a, 2);
    b[0] = static_cast<std::uint8_t>(v & 0xFF);
    b[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  }
};

TEST_F(Bolts, ASegmentRampsAlongItsLineAndLeavesRandomAsItWas) {
  onScreen(
      nullptr,
      [&] {
        offPage();
        const std::vector<int> ramp{144, 144, 145, 147, 148, 150, 151, 153, 154, 156};
        auto& rnd = g->state->Random;
        const std::uint32_t before = rnd.Get();
        random::DrawLog log;
        boltSegment(*g, 0, 10, 9, 10, 144, 15, 0, 0, 144, 158, 0, 0, 0);
        EXPECT_EQ(row(10, 0, 9), ramp);
        EXPECT_EQ(off(10, 10), 0) << "entry 10 (158) is not drawn";
        EXPECT_EQ(log.ranges(), std::vector<std::uint32_t>(11, 100));
        EXPECT_EQ(rnd.Get(), before);

        // Drawn the other way the walk starts at (9, 10) with the same buffer.
        clear();
        boltSegment(*g, 9, 10, 0, 10, 144, 15, 0, 0, 144, 158, 0, 0, 0);
        EXPECT_EQ(row(10, 9, 0), ramp);

        // Upward the buffer is filled backwards: the walk from the top meets
        // the ramp's high end first.
        clear();
        boltSegment(*g, 5, 20, 5, 11, 144, 15, 0, 0, 144, 158, 0, 0, 0);
        EXPECT_EQ(column(5, 11, 20),
                  (std::vector<int>{158, 158, 157, 156, 154, 153, 151, 150, 148, 147}));

        // Stripes from entry 2, then the boosted six entries before the end.
        clear();
        boltSegment(*g, 0, 10, 9, 10, 144, 15, 0, 0, 144, 158, 1, 2, 1);
        EXPECT_EQ(row(10, 0, 9),
                  (std::vector<int>{144, 144, 148, 147, 151, 153, 154, 156, 157, 159}));

        // One pixel: the segment's base.
        clear();
        boltSegment(*g, 30, 30, 30, 30, 150, 6, 0, 0, 150, 155, 0, 0, 0);
        EXPECT_EQ(off(30, 30), 150);

        // Flicker: a second draw for each jitter, still no trace.
        log.clear();
        boltSegment(*g, 0, 40, 99, 40, 144, 15, 100, 2, 144, 158, 0, 0, 0);
        EXPECT_EQ(log.draws().size(), 2u * 101);
        EXPECT_EQ(rnd.Get(), before);
      },
      false);
}

TEST_F(Bolts, AWideBoltDrawsSevenLinesByItsDirectionsRow) {
  onScreen(
      nullptr,
      [&] {
        // Row 0 (a bolt to the right): inner lines one and two pixels to either
        // side, outer lines four out at the start and three at the end.
        const int starts[6][2] = {{0, -1}, {0, 1}, {0, -2}, {0, 2}, {0, -4}, {0, 4}};
        const int ends[6][2] = {{0, -1}, {0, 1}, {0, -2}, {0, 2}, {0, -3}, {0, 3}};
        for (int k = 0; k < 6; ++k) {
          exe16(0x1847F0 + 4 * k, starts[k][0]);
          exe16(0x1847F2 + 4 * k, starts[k][1]);
          exe16(0x184670 + 4 * k, ends[k][0]);
          exe16(0x184672 + 4 * k, ends[k][1]);
        }
        offPage();
        const boltOptions o{0, 0, 0, 0, 1, 0, 0};
        // Core 10..14, inner 5..8, outer 0..2 of the row at 144.
        wideBoltLine(*g, 100, 100, 160, 100, 144, 16, 0, 0, o, 14, 10, 8, 5, 2, 0);
        auto within = [&](int x, int y, int lo, int hi) {
          const int c = off(x, y);
          return c >= 144 + lo && c <= 144 + hi;
        };
        for (int y : {96, 104}) EXPECT_TRUE(within(100, y, 0, 2)) << "outer start at " << y;
        for (int y : {97, 103}) EXPECT_TRUE(within(160, y, 0, 2)) << "outer end at " << y;
        for (int y : {98, 99, 101, 102}) EXPECT_TRUE(within(130, y, 5, 8)) << "inner at " << y;
        EXPECT_TRUE(within(130, 100, 10, 14)) << "core";
        EXPECT_EQ(off(100, 95), 0);
        EXPECT_EQ(off(100, 97), 0) << "nothing between the outer and inner lines at the start";

        // Starting plainly, every line leaves the tail itself.
        offPage();
        wideBoltLine(*g, 100, 100, 160, 100, 144, 16, 0, 0, boltOptions{0, 0, 1, 0, 1, 0, 0}, 14,
                     10, 8, 5, 2, 0);
        for (int y : {96, 98, 102, 104}) EXPECT_EQ(off(100, y), 0) << y;
        EXPECT_NE(off(100, 100), 0);
      },
      false);
}

TEST_F(Bolts, ABoltHasStarsSidesAndAFlatOrFullCore) {
  onScreen(
      nullptr,
      [&] {
        offPage();
        // A vertical bolt: the sides shift in x; stars at both ends with a flat core.
        boltLine(*g, 50, 50, 50, 80, 144, 16, 0, 0, boltOptions{0, 1, 0, 0, 0, 0, 0}, 12, 4, 3, 0);
        EXPECT_EQ(off(50, 81), 145) << "the end's star beyond the line";
        EXPECT_EQ(off(51, 81), 144);
        EXPECT_EQ(off(50, 49), 145) << "and the start's";
        EXPECT_EQ(off(50, 65), 144 + 4 + (12 - 4) * 3 / 4) << "flat core";
        EXPECT_GE(off(49, 65), 144);
        EXPECT_LE(off(49, 65), 147) << "side line";
        EXPECT_GE(off(51, 65), 144);

        offPage();
        // A full core runs through its span and has no star at its start.
        boltLine(*g, 50, 50, 50, 80, 144, 16, 0, 0, boltOptions{0, 1, 0, 0, 1, 0, 1}, 12, 4, 3, 0);
        EXPECT_EQ(off(49, 65), 0) << "no sides";
        EXPECT_LT(off(50, 52), off(50, 77));
        EXPECT_EQ(off(50, 49), 0) << "no star at the start";
        EXPECT_EQ(off(50, 81), 145);
      },
      false);
}

TEST_F(Bolts, RotationTurnsByWholeDegrees) {
  onScreen(
      nullptr,
      [&] {
        struct Case {
          int angle, x, y, ex, ey;
        };
        for (const Case c : {Case{450, 3, 5, -5, 3}, Case{-90, 3, 5, 5, -3}, Case{0, 3, 5, 3, 5},
                             Case{180, 3, 5, -3, -5}, Case{30, 100, 0, 87, 50},
                             Case{30, -100, 0, -87, -50}, Case{-330, 100, 0, 87, 50}}) {
          std::int32_t x = c.x, y = c.y;
          rotateCoordinates(*g, c.angle, x, y);
          EXPECT_EQ(x, c.ex) << c.angle;
          EXPECT_EQ(y, c.ey) << c.angle;
        }
      },
      false);
}

}  // namespace
}  // namespace starmantle::game
