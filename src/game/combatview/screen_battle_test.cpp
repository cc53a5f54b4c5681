// A whole battle fought on the combat screen against the same battle
// fought without it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/combat/battle_support_test.h"
#include "game/combat/services.h"
#include "game/combat/tactical.h"
#include "game/combatview/volley.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "testkit/human_battles.h"

namespace starmantle::game {
namespace {

// Answers no battle question and keeps the tactical battles off the screen.
struct NoScreen : CombatUI, CombatUIScreen {
  bool confirmAttack(int, int) override { return false; }
  int dragonBribe(int, int) override { return -1; }
  int selectTarget(int, int) override { return -1; }
  bool tacticalOnScreen() override { return false; }
};

class ScreenBattle : public testing::PopupTest {
 protected:
  struct Outcome {
    Bytes save;
    std::uint32_t random = 0;
    int result = 0;
    bool shown = false;
    bool beams = false;  // volleys were played with the screen's beam pictures
    int strikes = 0;     // missile strikes shown
    int frames = 0;      // frames of the computer's shots and of missile flight
    int retreats = 0;    // records that left the battle by retreating
    int turns = 0;
  };
  // SAVE3.GAM's human fleet attacks empire 1's fleet brought to star 1.
  // shielded: the human's warships carry shields and one weak beam each,
  // too weak to shoot empire 1's missiles down, so they strike.
  Result<Outcome> fight(Game& g, bool onScreen, bool shielded) {
    auto loaded = loadGame(g, 2);
    if (!loaded || !*loaded) return failf("SAVE3.GAM not loaded");
    State& s = *g.state;
    const humanBattleSides sides = humanBattleAtItsStar(g);
    const auto& attackers = sides.attackers;
    const auto& defenders = sides.defenders;
    for (Ship& sh : s.Ships) {
      if (!shielded || sh.Owner != 0 || sh.Status != 0 || sh.Design.Type != 0) continue;
      sh.Design.Weapons[0] = {1, 1, 1, 16, 0, 0};
      sh.Design.Shield = 3;
    }
    if (attackers.empty() || defenders.empty()) return failf("no battle");
    if (!onScreen) g.combatUI = std::make_shared<NoScreen>();
    bool shown = false;
    Outcome o;
    g.tc.reset();
    tacticalOf(g).phaseMark = [&g, &shown, &o](std::string_view phase) {
      if (phase == "deployed") shown = g.tc->scr != nullptr;
      if (phase == "missile strike shown") ++o.strikes;
      if (phase == "frame shown") ++o.frames;
    };
    o.result = tacticalCombat(g, attackers, defenders, testkit::kHumanBattleStar, -1, true);
    o.shown = shown;
    o.turns = g.tc->turn;
    for (int i = 0; i < g.tc->n; ++i) o.retreats += tsp(g, i).u8(tsRetreat) == 2 ? 1 : 0;
    o.beams = g.tc->beam && g.tc->beam->maxFrames > 0 && g.tc->beam->mauler;
    o.random = s.Random.Get();
    o.save = encodeSave(s, 2, 0, g.settings);
    return o;
  }
};

// The screen and its effects change no result: A pressed at the human's
// first ship hands the side to the computer exactly as the built-in answer
// does, and the volleys and missile strikes drawn on the screen put the
// random state back. In the first battle the human's beams shoot empire
// 1's missiles down; in the second they strike through the shields.
TEST_F(ScreenBattle, ABattleOnTheScreenEndsInTheSameStateAsWithoutIt) {
  for (const bool shielded : {false, true}) {
    SCOPED_TRACE(shielded ? "missiles strike" : "missiles shot down");
    Outcome shown, plain;
    freshDirectory();
    auto r = run({testing::key("a")}, nullptr, [&](Game& g) -> Result<void> {
      auto o = fight(g, true, shielded);
      if (!o) return fail(o.error());
      shown = *o;
      return {};
    });
    ASSERT_TRUE(r) << r.error().text();
    freshDirectory();
    r = run({}, nullptr, [&](Game& g) -> Result<void> {
      auto o = fight(g, false, shielded);
      if (!o) return fail(o.error());
      plain = *o;
      return {};
    });
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(shown.shown);
    EXPECT_FALSE(plain.shown);
    EXPECT_TRUE(shown.beams) << "the volleys were drawn";
    EXPECT_FALSE(plain.beams);
    if (shielded) EXPECT_GT(shown.strikes, 0) << "the strikes were drawn";
    EXPECT_EQ(plain.strikes, 0);
    EXPECT_GT(shown.frames, 0) << "the computer's shots and the missiles were shown";
    EXPECT_EQ(plain.frames, 0);
    EXPECT_EQ(shown.retreats, plain.retreats);
    EXPECT_GT(plain.turns, 0);
    EXPECT_EQ(shown.result, plain.result);
    EXPECT_EQ(shown.turns, plain.turns);
    EXPECT_EQ(shown.random, plain.random);
    EXPECT_TRUE(shown.save == plain.save) << "the same State";
  }
}

}  // namespace
}  // namespace starmantle::game
