#include "game/combatview/missile_hit.h"

#include <gtest/gtest.h>

#include "game/combat/battle_fixture_test.h"
#include "game/combatview/draw.h"
#include "game/combatview/view_fixture_test.h"
#include "game/combatview/volley.h"

namespace starmantle::game {
namespace {

using MissileHits = BattleTest;

TEST_F(MissileHits, TheShieldFlashSizeFollowsTheHullSize) {
  const int want[] = {0, 1, 1, 2, 3, 3, 0, 0};
  for (int size = 0; size < 8; ++size) {
    ship(1, 1, size, 10, 10);
    EXPECT_EQ(strikeShieldSize(g, 1), want[size]) << size;
  }
  ship(1, 1, 255, 10, 10);
  EXPECT_EQ(strikeShieldSize(g, 1), 0);
  // The planet's shield: a battle without a defended colony.
  EXPECT_EQ(strikeShieldSize(g, 0), 2);
}

class MissileHitOnScreen : public CombatViewTest {
 protected:
  // The target, record 2, at cell (60, 50), far from the view at (0, 0);
  // its centre pixel is the hit point.
  void strike(bool loaded, const std::function<void()>& body) {
    onScreen(
        [&] {
          ship(1, 0, 0, 10, 10);
          ship(2, 1, 0, 60, 50, 1);
        },
        [&] {
          g->tc->curX = 0;
          g->tc->curY = 0;
          body();
        },
        loaded);
  }
  static constexpr int kHitX = 60 * 20 + 10, kHitY = 50 * 20 + 10;
};

// A strike that hurt shows its number where the view was centred on the
// target, for as many frames as the number lives (nine showings, a tick
// each); with damage absorbed the shield flashes through its rise, hold and
// fade as well. The random state stays.
TEST_F(MissileHitOnScreen, TheViewCentresOnTheTargetAndPlaysTheNumberOut) {
  for (const int absorbed : {0, 5}) {
    strike(true, [&] {
      const std::uint32_t random = g->state->Random.Get();
      const auto before = engine::Ticks(e());
      missileHitView(*g, 2, false, 12, absorbed, 3, kHitX, kHitY);
      EXPECT_TRUE(shipCompletelyOnScreen(*g, 2));
      EXPECT_GT(g->tc->curX, 0);
      EXPECT_EQ(beamOf(*g).nMsgs, 0) << "played out";
      EXPECT_EQ(beamOf(*g).shieldDisplay, 0);
      EXPECT_GE(engine::Ticks(e()) - before, 9);
      if (absorbed == 0)
        EXPECT_EQ(beamOf(*g).fCtr, 0) << "no flash";
      else
        EXPECT_GT(beamOf(*g).fCtr, 6) << "the flash faded out";
      EXPECT_EQ(g->state->Random.Get(), random);
    });
  }
}

// Nothing done or absorbed, a salvo as target, a battle not shown, or no
// screen: no frame, no number and the view stays.
TEST_F(MissileHitOnScreen, OnlyAShownStrikeThatHurtARecordIsDrawn) {
  struct Case {
    const char* what;
    bool loaded, isMissile;
    int damage, absorbed, onScreen, superFast;
  };
  for (const Case& c :
       {Case{"nothing done", true, false, 0, 0, 1, 0},
        Case{"a salvo target", true, true, 12, 0, 1, 0},
        Case{"not shown", true, false, 12, 5, 0, 0}, Case{"super-fast", true, false, 12, 5, 1, 1},
        Case{"no screen", false, false, 12, 5, 1, 0}}) {
    strike(c.loaded, [&] {
      g->tc->onScreen = static_cast<std::int16_t>(c.onScreen);
      g->tc->superFast = static_cast<std::int16_t>(c.superFast);
      const auto before = engine::Ticks(e());
      missileHitView(*g, 2, c.isMissile, c.damage, c.absorbed, 0, kHitX, kHitY);
      EXPECT_EQ(engine::Ticks(e()), before) << c.what;
      EXPECT_EQ(g->tc->curX, 0) << c.what;
      EXPECT_EQ(beamOf(*g).nMsgs, 0) << c.what;
    });
  }
}

}  // namespace
}  // namespace starmantle::game
