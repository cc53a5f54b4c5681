/*
 * Checks how the darkening table, its levels and its pattern turn ship pixels into darker colours,
 * and how many frames and fighters the animations use. The tests share the battle state g:
 * screen() gives it a combat screen, createShipDarkenMap fills the table there, and plasmaDarken
 * is called after that. The beam test reads the frame count that drawing frame 0 leaves in the
 * beam state, so its later calls depend on that first one.
 */
#include "game/combatview/anim.h"

#include <gtest/gtest.h>

#include "game/combat/battle_fixture_test.h"
#include "game/combatview/screen.h"
#include "game/combatview/volley.h"
#include "testkit/picture_writer.h"

namespace starmantle::game {
namespace {

class Animations : public BattleTest {
 protected:
  // Makes the screen on the first call and returns the same one afterwards, so a test reads the
  // very table that createShipDarkenMap filled through g.
  combatScreen& screen() {
    if (!g.tc->scr) g.tc->scr = std::make_shared<combatScreen>();
    return *g.tc->scr;
  }
};

TEST_F(Animations, TheDarkenMapLowersEachColourGroupToItsOwnFloor) {
  screen();
  createShipDarkenMap(g);
  const auto& map = screen().darkenMap;
  struct Case {
    int colour, level, expected;
  };
  for (const Case c : {Case{10, 3, 4}, {10, 6, 0}, {0, 15, 0},   // 0..31: two steps a level
                       {35, 2, 33}, {35, 4, 0},                    // 32..47: one a level
                       {60, 12, 48}, {100, 4, 96}, {100, 5, 0},     // 48..63, 96..111
                       {127, 15, 112}, {66, 5, 64}, {66, 6, 0},      // 64..71: half a level
                       {79, 15, 72}, {85, 1, 0}, {130, 0, 0}, {255, 3, 0}}) {
    // Each colour owns 16 entries, one per level: colour 35 at level 2 is entry 562 and holds 35 -
    // 2 = 33. Level 4 would give 31, below the group's start at 32, so the entry becomes 0.
    EXPECT_EQ(map[static_cast<std::size_t>(16 * c.colour + c.level)], c.expected)
        << c.colour << " at level " << c.level;
  }
}

TEST_F(Animations, DarkeningLevelsFollowTheKindAndStep) {
  struct Case {
    int kind, step, level;
  };
  // Kinds 1 and 2 move one level every four steps, 4 and 5 one every three: kind 4 at step 59
  // gives 59 / 3 = 19 and is held at 20 by step 90, and kind 5 at step 35 gives 12 - 11 = 1.
  for (const Case c : {Case{0, 9, 0}, {1, 3, 0}, {1, 4, 1}, {1, 23, 5}, {1, 40, 6}, {2, 0, 6},
                       {2, 23, 1}, {2, 28, 0}, {3, 0, 6}, {3, 99, 6}, {4, 2, 0}, {4, 59, 19},
                       {4, 90, 20}, {5, 0, 12}, {5, 35, 1}, {5, 39, 0}, {6, 5, 0}}) {
    EXPECT_EQ(plasmaDarkenLevel(c.step, c.kind), c.level) << "kind " << c.kind << " step " << c.step;
  }
}

TEST_F(Animations, DarkeningAddsThePatternToTheLevel) {
  screen();
  createShipDarkenMap(g);
  auto bitmapOf = [](Bytes px) {
    auto p = gfx::ParseOwned(testkit::bitmapPicture(static_cast<int>(px.size()), 1, {px}));
    EXPECT_TRUE(p);
    return *p;
  };
  // A pattern of values 0, 4, 8, 2 over four pixels of colour 20.
  gfx::Picture ship = bitmapOf({20, 20, 20, 20});
  plasmaDarken(g, ship, 3, 3);
  EXPECT_EQ(ship.Pixels()[0], 20) << "without the pattern nothing changes";

  screen().darkenPlasma = std::make_shared<gfx::Picture>(bitmapOf({0, 4, 8, 2}));
  // Level 6 (kind 3): 6 + m - 4 = 2, 6, 10, 4 levels, two colours each.
  plasmaDarken(g, ship, 3, 3);
  EXPECT_EQ(std::vector<int>(ship.Pixels().begin(), ship.Pixels().end()),
            (std::vector<int>{16, 8, 0, 12}));
  // Level 2 (kind 1 at step 8): 2 m / 4 = 0, 2, 4, 1.
  gfx::Picture other = bitmapOf({20, 20, 20, 20});
  // Darkening works in place, so this case needs fresh pixels of colour 20.
  plasmaDarken(g, other, 8, 1);
  EXPECT_EQ(std::vector<int>(other.Pixels().begin(), other.Pixels().end()),
            (std::vector<int>{20, 16, 12, 18}));
}

TEST_F(Animations, CloakFramesAndFighterGroups) {
  for (const auto& [kind, frames] :
       {std::pair{1, 24}, {2, 24}, {3, 0}, {4, 60}, {5, 36}, {6, 0}})
    EXPECT_EQ(cloakFrames(kind), frames) << kind;
  // 37 / 4 gives 9; 3 / 4 gives 0, which is raised to 1.
  for (const auto& [count, shown] : {std::pair{37, 9}, {3, 1}, {8, 2}, {0, 1}, {400, 9}})
    EXPECT_EQ(fighterGroupSize(count), shown) << count;
}

TEST_F(Animations, FighterBeamsStopPastTheirFramesAndLeaveTheRandomState) {
  ship(1, 1, 0, 10, 10);
  const std::vector<std::pair<int, int>> points{{200, 200}, {204, 198}};
  const std::uint32_t before = s.Random.Get();
  // The first frame sets the beam's length in frames.
  EXPECT_TRUE(drawFighterBeam(g, points, 300, 200, 6, 0));
  const int frames = beamOf(g).maxFrames;
  ASSERT_GT(frames, 1);
  EXPECT_TRUE(drawFighterBeam(g, points, 300, 200, 6, frames - 1));
  EXPECT_FALSE(drawFighterBeam(g, points, 300, 200, 6, frames)) << "the last frame";
  EXPECT_FALSE(drawFighterBeam(g, points, 300, 200, 6, frames + 1)) << "past the frames";
  // With no points the answer rests on the frame count stored by the earlier calls.
  EXPECT_FALSE(drawFighterBeam(g, {}, 300, 200, 6, frames));
  EXPECT_TRUE(drawFighterBeam(g, {}, 300, 200, 6, frames - 1)) << "an empty group asks the count";
  EXPECT_EQ(s.Random.Get(), before);
}

}  // namespace
}  // namespace starmantle::game
