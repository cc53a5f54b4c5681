#include "game/combatview/shield_hits.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "game/combat/battle_fixture_test.h"
#include "game/combatview/anim.h"

namespace starmantle::game {
namespace {

using ShieldHits = BattleTest;

TEST_F(ShieldHits, DamageNumbers) {
  ship(1, 1, 2, 10, 10);
  for (int i = 0; i < 40; ++i) addDamageIndicatorForShip(g, 0, 0, 1, i % 2 == 0, 3, 0);
  beamState& bs = beamOf(g);
  EXPECT_EQ(bs.nMsgs, 35) << "a 36th is not queued";
  EXPECT_EQ(bs.msgs[0].x, 20 + 16);
  EXPECT_EQ(bs.msgs[1].x, 20 - 16);
  EXPECT_EQ(bs.msgs[0].y, 20 - 16);
  addDamageIndicatorForShip(g, 0, 0, 1, true, 0, 0);
  EXPECT_EQ(bs.nMsgs, 35);

  // Ages 0..8: the ninth showing ends a number; the one moving into its
  // place waits a pass.
  bs.nMsgs = 3;
  bs.msgs[0].age = 8;
  bs.msgs[1].age = 2;
  bs.msgs[2].age = 5;
  drawDamageMessageQueue(g);
  EXPECT_EQ(bs.nMsgs, 2);
  EXPECT_EQ(bs.msgs[0].age, 2) << "skipped";
  EXPECT_EQ(bs.msgs[1].age, 6);
  drawDamageMessageQueueUntilDone(g);
  EXPECT_EQ(bs.nMsgs, 0);
}

TEST_F(ShieldHits, ShieldFlashStates) {
  beamState& bs = beamOf(g);
  bs.shieldHitNow = true;
  std::vector<int> states;
  for (int pass = 0; pass < 12; ++pass) {
    if (pass == 9) bs.shieldHitNow = false;
    adjustShieldDisplayStatus(g);
    states.push_back(bs.shieldDisplay * 10 + bs.fCtr);
  }
  // Rising to 4, holding 5, 6, back to 4 while hit, then fading out over
  // BEAMS 67's five frames.
  EXPECT_EQ(states, (std::vector<int>{10, 11, 12, 13, 24, 25, 26, 24, 25, 26, 37, 0 + 8}));
}

TEST_F(ShieldHits, ReflectionFlashStates) {
  beamState& bs = beamOf(g);
  // Without a reflection under way a shown flash is put out at once.
  bs.reflDisplay = 2;
  bs.reflState = 0;
  adjustReflectionFieldDisplayStatus(g);
  EXPECT_EQ(bs.reflDisplay, 0);
  // A reflection starts it, hits hold it at 4..6, and the fade over BEAMS
  // 89's five frames ends the reflection too.
  bs.reflState = 1;
  bs.reflHitNow = true;
  std::vector<int> states;
  for (int pass = 0; pass < 12; ++pass) {
    if (pass == 9) bs.reflHitNow = false;
    adjustReflectionFieldDisplayStatus(g);
    states.push_back(bs.reflDisplay * 10 + bs.reflFCtr);
  }
  EXPECT_EQ(states, (std::vector<int>{10, 11, 12, 13, 24, 25, 26, 24, 25, 26, 37, 8}));
  EXPECT_EQ(bs.reflState, 0);
}

TEST_F(ShieldHits, ShieldPicturesByKind) {
  struct Case {
    int turn, size;
    bool pierced, enveloping;
    int entry;
  };
  for (const Case c : {Case{0, 0, false, false, 67}, {4, 3, false, false, 86},
                       {2, 1, true, false, 116}, {3, 2, true, true, 131}, {1, 4, false, true, 134},
                       {4, 7, true, false, 152}})
    EXPECT_EQ(shieldAnims(c.turn, c.size, c.pierced, c.enveloping), c.entry)
        << c.turn << "/" << c.size << "/" << c.pierced << "/" << c.enveloping;
}

TEST_F(ShieldHits, TheShieldFacesTheShooter) {
  ship(1, 1, 0, 10, 10);
  for (const auto& [x, y, facing] : {std::tuple{14, 10, 0}, {10, 6, 4}, {6, 10, 8}, {10, 14, 12}}) {
    ship(2, 2, 0, x, y);
    EXPECT_EQ(getSFXDrawShieldFacing2(g, 2, 1), facing) << x << "," << y;
  }
}

}  // namespace
}  // namespace starmantle::game
