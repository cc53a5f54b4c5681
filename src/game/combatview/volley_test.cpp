#include "game/combatview/volley.h"

#include <gtest/gtest.h>

#include "game/combat/battle_fixture_test.h"

namespace starmantle::game {
namespace {

class Volley : public BattleTest {
 protected:
  beamRecs volleyOf(std::initializer_list<beamRec16> recs) {
    beamRecs r{};
    std::size_t i = 0;
    for (const beamRec16& b : recs) r[i++] = b;
    return r;
  }
};

TEST_F(Volley, BeamsTakeTheirMissilesOffASalvo) {
  ship(1, 1, 0, 10, 10);
  for (const auto& [dmg, left] : {std::pair{5, 0}, {2, 3}}) {
    tmissile m = msl(g, 4);
    m.set16(tmWeapon, 15);
    m.set16(tmCount, 5);
    m.set16(tmX, 400);
    m.set16(tmY, 210);
    beamRecs recs = volleyOf({{6, 2, 0, 1, static_cast<std::int16_t>(dmg), 0, 0, 0}});
    const std::uint32_t before = s.Random.Get();
    beamSFXPlay(g, 1, 200, 200, 4, 400, 210, recs, true);
    EXPECT_EQ(s.Random.Get(), before) << "the volley puts the random state back";
    EXPECT_EQ(msl(g, 4).i16(tmCount), left) << dmg;
    EXPECT_EQ(msl(g, 4).i16(tmWeapon), left > 0 ? 15 : 0) << dmg;
    EXPECT_EQ(recs[0].dmg, -1) << "the number was shown";
    EXPECT_EQ(beamOf(g).nMsgs, 0) << "and played out";
  }
}

TEST_F(Volley, AVolleyOfMissilesPlaysNothing) {
  ship(1, 1, 0, 10, 10);
  tmissile m = msl(g, 4);
  m.set16(tmWeapon, 15);
  m.set16(tmCount, 5);
  beamRecs recs = volleyOf({{5, 1, 0, 1, 5, 0, 0, 0}});
  const std::uint32_t before = s.Random.Get();
  beamSFXPlay(g, 1, 200, 200, 4, 400, 210, recs, true);
  EXPECT_EQ(s.Random.Get(), before);
  EXPECT_EQ(msl(g, 4).i16(tmCount), 5);
  EXPECT_EQ(recs[0].dmg, 5);
}

TEST_F(Volley, MissesAndHitsOnAShipLeaveTheRandomStateAsItWas) {
  ship(1, 1, 0, 10, 10);
  ship(2, 2, 1, 14, 10);
  // A miss (aimed beside the target), a hit, an auto-fire mount and a hit
  // with its reflection.
  beamRecs recs = volleyOf({{6, 1, 0, 0, 0, 0, 0, 0},
                            {3, 1, 1, 1, 7, 4, 0, 0},
                            {6, 3, 1, 1, 9, 0, 0x80, 0},
                            {6, 1, 1, 1, 5, 0, 0, 0},
                            {6, 1, 0, 1, 5, 0, 0, 1}});
  const std::uint32_t before = s.Random.Get();
  beamSFXPlay(g, 1, 200, 200, 2, 280, 200, recs, false);
  EXPECT_EQ(s.Random.Get(), before);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(recs[static_cast<std::size_t>(i)].dmg, -1) << i;
  const beamState& bs = beamOf(g);
  EXPECT_EQ(bs.nMsgs, 0);
  EXPECT_EQ(bs.shieldDisplay, 0);
  EXPECT_EQ(bs.reflDisplay, 0);
  EXPECT_EQ(bs.reflState, 0);
  EXPECT_FALSE(bs.firingReflected);
}

TEST_F(Volley, BeamFrames) {
  // A 300-pixel beam of weapon 6 (speed 45, length 40): 360 / 45 = 8
  // frames, above 6, so speed 90 and 4 frames.
  drawGenericBeam(g, 0, 0, 300, 0, 144, *beamFXFor(6), 1, 1, 0, 0, false, 0, 1, nullptr);
  EXPECT_EQ(beamOf(g).maxFrames, 4);
  EXPECT_FALSE(beamOf(g).shipHitNow[0]);
  drawGenericBeam(g, 0, 0, 300, 0, 144, *beamFXFor(6), 2, 1, 0, 0, false, 0, 1, nullptr);
  EXPECT_TRUE(beamOf(g).shipHitNow[0]) << "the last two frames reach the target";
  // A fighter's beam: at most 20 long, 5 a frame before doubling.
  drawGenericBeam(g, 0, 0, 40, 0, 160, *beamFXFor(6), 1, 1, 0, 0, true, 0, -1, nullptr);
  EXPECT_EQ(beamOf(g).maxFrames, 2 * 40 / 10);
  EXPECT_FALSE(beamFXFor(14));

  EXPECT_EQ(nFirePoints(g, 1, 10), 1);
  EXPECT_EQ(nFirePoints(g, 27, 10), 2);
  EXPECT_EQ(nFirePoints(g, 1, 99), 5);
  EXPECT_EQ(nFirePoints(g, 1, 100), 0);
}

TEST(QuonInterpolateLine, MovesAlongTheMajorAxis) {
  struct Case {
    int x, y, x2, y2, n, ex, ey;
  };
  for (const Case c : {Case{0, 0, 100, 0, 30, 30, 0}, Case{0, 0, 0, -50, 10, 0, -10},
                       Case{0, 0, 100, 50, 200, 100, 50}, Case{0, 0, 100, 50, 50, 50, 25},
                       Case{0, 0, 100, 40, 0, 0, 0}}) {
    int x = c.x, y = c.y;
    quonInterpolateLine(x, y, c.x2, c.y2, c.n);
    EXPECT_EQ(x, c.ex) << c.x2 << "," << c.y2 << " by " << c.n;
    EXPECT_EQ(y, c.ey) << c.x2 << "," << c.y2 << " by " << c.n;
  }
}

TEST_F(Volley, DamageNumbers) {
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

TEST_F(Volley, ShieldFlashStates) {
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

}  // namespace
}  // namespace starmantle::game
