#include "game/combatview/explode.h"

#include <gtest/gtest.h>

#include "game/combat/battle_fixture_test.h"
#include "testkit/picture_writer.h"

namespace starmantle::game {
namespace {

using Explosions = BattleTest;

TEST_F(Explosions, WithoutAScreenARecordStillLeavesTheBattle) {
  // A ship's explosion makes its one sound draw; a monster's death none.
  for (const auto& [builder, draws] : {std::pair{1, 1}, {12, 0}}) {
    tship t = ship(1, 1, 2, 10, 10);
    t.set8(tsBuilder, builder);
    t.set16(tsWebDamage, 7);
    random::Source expected = s.Random;
    for (int i = 0; i < draws; ++i) expected.Random(3);
    destroyShipFX(g, 1, 200, 200, 1);
    EXPECT_EQ(t.u8(tsState), 5) << builder;
    EXPECT_EQ(t.i16(tsWebDamage), 0) << builder;
    EXPECT_EQ(s.Random.Get(), expected.Get()) << builder;
  }
}

TEST_F(Explosions, MonsterStripsByBuilderAndSize) {
  struct Case {
    int builder, size, strip;
  };
  for (const Case c : {Case{10, 1, 71}, {10, 2, 72}, {11, 0, 73}, {12, 2, 70}, {13, 5, 75},
                       {14, 2, 78}, {15, 2, -1}, {9, 1, -1}})
    EXPECT_EQ(monsterStrip(c.builder, c.size), c.strip) << c.builder << "/" << c.size;
}

TEST_F(Explosions, ACollapsingShipLeavesAtItsLastPercent) {
  // Kind 3 shrinks by 10 percent a frame and ends at frame 10; kind 4
  // holds at full size first and ends at frame 17. At double speed only
  // even frames are shown.
  struct Case {
    int kind, frames, speedx2;
    bool gone;
  };
  for (const Case c : {Case{3, 9, 0, false}, {3, 10, 0, true}, {4, 16, 0, false}, {4, 17, 0, true},
                       {4, 17, 1, false}, {4, 18, 1, true}}) {
    ship(1, 1, 1, 10, 10);
    g.tc->speedx2 = static_cast<std::int16_t>(c.speedx2);
    auto pic = gfx::ParseOwned(
        testkit::spritePicture(4, 4, std::vector<Bytes>(static_cast<std::size_t>(c.frames), Bytes(16, 1))));
    ASSERT_TRUE(pic);
    sphericalSFXFrames(g, 1, 200, 200, c.kind, *pic, {});
    EXPECT_EQ(tsp(g, 1).u8(tsState) == 5, c.gone) << c.kind << " over " << c.frames;
  }
}

TEST_F(Explosions, BlastShakesDrawTwoNumbersPerShakingRecordAndFrame) {
  ship(1, 1, 1, 10, 10);
  ship(2, 2, 0, 11, 10);
  // Ring 1 shakes while the frame is below 5: frames 0..4 of a kind-0 blast.
  auto pic = gfx::ParseOwned(testkit::spritePicture(4, 4, std::vector<Bytes>(6, Bytes(16, 1))));
  ASSERT_TRUE(pic);
  random::Source expected = s.Random;
  for (int i = 0; i < 2 * 5; ++i) expected.Random(5);
  sphericalSFXFrames(g, 1, 200, 200, 0, *pic, {sphereHit{2, 1, 400}});
  EXPECT_EQ(s.Random.Get(), expected.Get());
}

TEST_F(Explosions, PlasmaWebPicturesBySizeAndFacing) {
  struct Case {
    int size, facing, picture;
  };
  for (const Case c : {Case{0, 0, 31}, {0, 4, 31}, {0, 5, 34}, {1, 3, 29}, {2, 12, 26},
                       {3, 14, 23}, {4, 9, 17}, {5, 15, 17}, {6, 0, -1}})
    EXPECT_EQ(plasmaWebPicture(c.size, c.facing), c.picture) << c.size << "/" << c.facing;
}

}  // namespace
}  // namespace starmantle::game
