/*
 * Checks volleys from both sides: what they leave behind in the battle without a screen, and what
 * they draw at random with one. The battle tests run whole volleys and compare missile counts,
 * shot records and the random state before and after. A table test covers the number and place of
 * the firing points. The screen test logs the random ranges asked for, which shows how a miss was
 * aimed without depending on the values drawn.
 */
#include "game/combatview/volley.h"
#include "game/combatview/beam_draw.h"
#include "game/combatview/beampics.h"

#include <gtest/gtest.h>

#include "game/combat/battle_fixture_test.h"
#include "game/combatview/view_fixture_test.h"
#include "random/draw_log.h"

namespace starmantle::game {
namespace {

class Volley : public BattleTest {
 protected:
  // Records not given keep their defaults, and the first of them ends the volley. The index is not
  // checked, so a list must fit into beamRecs.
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
    // The salvo is filled again for each case, because the first one destroys it: 5 - 5 leaves 0,
    // while 5 - 2 leaves 3.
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

// Weapon 5 is turned away by the check on the first record, so the damage stays at 5 instead of
// becoming the -1 of a number that was shown.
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
  // Record 0 is a miss without a number to show. Record 4 is the reflected shot, which plays from
  // a copy, so its own entry is not marked.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(recs[static_cast<std::size_t>(i)].dmg, -1) << i;
  const beamState& bs = beamOf(g);
  EXPECT_EQ(bs.nMsgs, 0);
  EXPECT_EQ(bs.shieldDisplay, 0);
  EXPECT_EQ(bs.reflDisplay, 0);
  EXPECT_EQ(bs.reflState, 0);
  EXPECT_FALSE(bs.firingReflected);
}

TEST_F(Volley, FirePointsByShotsAndBannerColour) {
  // Each count from 11 to 99 is the first of its step; 100 lies past the last step and gives no
  // points.
  for (const auto& [shots, points] :
       {std::pair{10, 1}, {11, 2}, {30, 3}, {60, 4}, {99, 5}, {100, 0}})
    EXPECT_EQ(nFirePoints(g, 1, shots), points) << shots;
  EXPECT_EQ(nFirePoints(g, 27, 10), 2) << "weapon 27 fires from two at least";
  // Without the loaded lists every offset would come out as 0, 0.
  ASSERT_TRUE(loadFPData(g));
  // The fakegame's points lie s = 4 + picture mod 6 + colour mod 2 from the
  // centre: right, up, left, down.
  s.Players[0].Color = 0;
  s.Players[1].Color = 3;
  struct Case {
    int shots, owner, picture, facing, arc, point, dx, dy;
  };
  // Picture 2 gives 4 + 2 = 6 for colour 0 and 7 for colour 3. Facing 4 turns the right-hand point
  // up, the third of three points is the centre, owner 9 falls back to colour 0, and picture 200
  // lies past the list.
  for (const Case c : {Case{11, 0, 2, 0, 0, 0, 6, 0}, Case{11, 0, 2, 0, 0, 1, 0, -6},
                       Case{11, 0, 2, 0, 1, 0, 0, -6}, Case{11, 1, 2, 0, 2, 1, 0, 7},
                       Case{11, 0, 2, 4, 0, 0, 0, -6}, Case{11, 0, 2, 8, 0, 0, -6, 0},
                       Case{30, 0, 2, 0, 0, 2, 0, 0}, Case{30, 9, 2, 0, 0, 0, 6, 0},
                       Case{11, 0, 200, 0, 0, 0, 0, 0}}) {
    const auto [dx, dy] =
        calcFPOffsets(g, 1, c.shots, c.owner, c.picture, c.facing, c.arc, c.point);
    EXPECT_EQ(dx, c.dx) << c.shots << " shots, point " << c.point << ", arc " << c.arc;
    EXPECT_EQ(dy, c.dy) << c.shots << " shots, point " << c.point << ", arc " << c.arc;
  }
}

class ScreenVolley : public CombatViewTest {};

TEST_F(ScreenVolley, AMissAimsBesideTheTargetAndLeavesNoTrace) {
  struct Case {
    const char* what;
    int target;
    std::vector<std::uint32_t> aim;
  };
  // 80 pixels apart: K = min(40, 30) for the planet and for a hull-size-1
  // ship (a shield of 60).
  for (const Case& c : {Case{"a ship", 2, {30, 30}}, Case{"the planet", 0, {7, 2, 7, 2}}}) {
    onScreen(
        [&] {
          ship(1, 0, 2, 10, 10);
          ship(2, 1, 3, 14, 10);
          // The planet's record gets ship 2's place, so both cases fire in the same direction.
          tsp(*g, 0).set8(tsGridX, 14);
          tsp(*g, 0).set8(tsGridY, 10);
        },
        [&] {
          beamRecs recs{};
          recs[0] = {13, 1, 0, 0, 0, 0, 0, 0};
          auto& rnd = g->state->Random;
          const std::uint32_t before = rnd.Get();
          random::DrawLog log;
          beamSFXPlay(*g, 1, 200, 200, c.target, 280, 200, recs, false);
          const auto drawn = log.ranges();
          // This has to stop the test when it fails, as the slice below would otherwise run past
          // the end of the log.
          ASSERT_GE(drawn.size(), c.aim.size()) << c.what;
          EXPECT_EQ(std::vector<std::uint32_t>(
                        drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(c.aim.size())),
                    c.aim)
              << c.what;
          EXPECT_GT(drawn.size(), c.aim.size()) << c.what << ": the bolts flicker too";
          EXPECT_EQ(rnd.Get(), before) << c.what;
          // Weapon 13's colour row 2 went into slot 0's colours.
          const engine::Video& v = e().V;
          EXPECT_EQ(beamOf(*g).oldColor[0], 2);
          // The DAC holds three values per colour, and 159 is the last of slot 0's colours 144 to
          // 159.
          EXPECT_EQ((std::array<int, 3>{v.DAC[3 * 159], v.DAC[3 * 159 + 1], v.DAC[3 * 159 + 2]}),
                    (std::array<int, 3>{20, 30, 63}))
              << c.what;
        });
  }
}

}  // namespace
}  // namespace starmantle::game
