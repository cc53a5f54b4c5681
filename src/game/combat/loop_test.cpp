#include "game/combat/loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/combat/battle_fixture_test.h"
#include "game/combat/services.h"
#include "game/core/saved_game.h"
#include "random/draw_log.h"
#include "testkit/game/rules_game.h"
#include "testkit/human_battles.h"

namespace starmantle::game {
namespace {

constexpr int kNobodyWon = 666;

// Answers every question of a human side with "the ship's turn is over",
// noting whose turn it was; before, a hook may act on the current record.
struct RecordingUI : tacticalUI {
  std::vector<int> asked;
  std::function<void(Game&)> before;
  bool AutoPressed(Game&) override { return false; }
  int HumanInput(Game& g) override {
    asked.push_back(g.tc->cur);
    if (before) before(g);
    return 2;
  }
};

// The attacker is empire 1, the defender empire 2; no colony.
class Loop : public BattleTest {
 protected:
  void freshBattle() {
    tactical& t = newTactical(g);
    t.att = 1;
    t.def = 2;
    t.colony = -1;
    tship p = tsp(g, 0);
    p.set8(tsOwner, 8);
    p.set8(tsState, 5);
    p.set16(tsShipIndex, -1);
  }
  // Every record is commanded by the harness.
  std::shared_ptr<RecordingUI> harness() {
    auto ui = std::make_shared<RecordingUI>();
    g.tc->ui = ui;
    g.tc->takeControl = 1;
    return ui;
  }
  // A ship of the owner at the star, loaded from the state: hull size 1,
  // speed 5, no weapons.
  Ship& movingShip(int i, int owner, int star) {
    Ship& sh = at(i, owner, star);
    sh.Design.Type = 0;
    sh.Design.Size = 1;
    sh.Design.Drive = 1;
    sh.Design.CombatSpeed = 5;
    return sh;
  }
};

TEST_F(Loop, TheWinnerIsTheSideLeftStandingAndTheDefenderAfterTurn50) {
  struct Case {
    const char* what;
    int att, def;  // ships in battle
    bool planetDefends, attCaptured;
    int turn, want;
  };
  for (const Case& c : {
           Case{"both stand in turn 50", 1, 1, false, false, 50, 0},
           Case{"both stand after turn 50", 1, 1, false, false, 51, -1},
           Case{"only the attacker", 1, 0, false, false, 0, 1},
           Case{"only the defender", 0, 1, false, false, 0, -1},
           Case{"nobody", 0, 0, false, false, 0, kNobodyWon},
           Case{"an armed planet defends", 1, 0, true, false, 0, 0},
           Case{"a captured ship counts for no side", 1, 1, false, true, 0, -1},
       }) {
    freshBattle();
    if (c.planetDefends) {
      colonyAt(0, 2, 0, 0, 26);
      g.tc->colony = 0;
      tsp(g, 0).set8(tsState, 0);
    }
    int r = 1;
    for (int k = 0; k < c.att; ++k) ship(r++, 1, 1, 10, 10 + 4 * k);
    for (int k = 0; k < c.def; ++k) ship(r++, 2, 1, 50, 10 + 4 * k);
    if (c.attCaptured) tsp(g, 1).set8(tsCaptured, 1);
    g.tc->turn = static_cast<std::int16_t>(c.turn);
    EXPECT_EQ(checkForWinner(g), c.want) << c.what;
  }
}

TEST_F(Loop, TheCommonOrderSortsByInitiativeWithTheClassicSortsTies) {
  freshBattle();
  g.tc->initOrder = 1;
  for (int i = 1; i <= 4; ++i) ship(i, i <= 2 ? 1 : 2, 1, 10 * i, 10);
  tsp(g, 4).set16(tsOffenseBonus, 10);  // initiative 1; the others 0
  const auto ui = harness();
  doCombatTurn(g, 0, 0);
  EXPECT_EQ(ui->asked, (std::vector<int>{4, 2, 3, 1})) << "not the load order 1, 2, 3";
  EXPECT_EQ(shipInitiativeValue(g, -1), -5);
}

TEST_F(Loop, ASideTurnGivesEachRecordOfTheSideOneTurn) {
  freshBattle();
  ship(1, 1, 1, 10, 10);
  ship(2, 2, 1, 50, 10);
  ship(3, 1, 1, 10, 20);
  tship satellite = ship(4, 1, 2, 20, 20);
  satellite.set16(tsShipIndex, -1);
  satellite.set8(tsFacing, 15);
  const auto ui = harness();
  doCombatTurn(g, 1, 0);
  EXPECT_EQ(ui->asked, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(satellite.u8(tsFacing), 1) << "a satellite turns two steps a side turn";
  EXPECT_NE(tsp(g, 1).u8(tsTurnFlags) & kTurnOver, 0);

  // One record alone: after its turn the search ends and the turn closes.
  ui->asked.clear();
  doCombatTurn(g, 2, 0);
  EXPECT_EQ(ui->asked, (std::vector<int>{2}));
  // Phase 1 is for the ships with special 34 only.
  ui->asked.clear();
  tsp(g, 3).setBit(tsSpecials, 34);
  doCombatTurn(g, 1, 1);
  EXPECT_EQ(ui->asked, (std::vector<int>{3}));
}

TEST_F(Loop, AnOrderInWhichNoRecordMayActEndsItsSideTurn) {
  // The unarmed planet and a captured ship are in the order but may not
  // act; the search would go round it for ever.
  freshBattle();
  g.tc->initOrder = 1;
  tsp(g, 0).set8(tsState, 0);
  tsp(g, 0).set8(tsStasisHolder, -1);
  tsp(g, 0).set8(tsBhgHolder, -1);
  ship(1, 1, 1, 10, 10).set8(tsCaptured, 1);
  ship(2, 1, 1, 10, 20).set8(tsStasisHolder, 3);
  ship(3, 2, 1, 50, 20).set8(tsStasisHolder, 2);
  const auto ui = harness();
  doCombatTurn(g, 0, 0);
  EXPECT_TRUE(ui->asked.empty());
  EXPECT_EQ(count("Next_Ship_From_: no record of the order may act"), 1);
}

TEST_F(Loop, AnAllWaitHoldsTheSideThatWaitedWhileTheOtherCanMove) {
  freshBattle();
  ship(1, 1, 1, 10, 10);
  ship(2, 2, 1, 50, 10);
  tactical& tc = *g.tc;
  tc.order.fill(-1);
  tc.order[0] = 1;
  tc.order[1] = 2;
  tc.order[2] = -10;
  struct Case {
    const char* what;
    bool attWaits, defWaits, defGone;
    bool holdAtt, holdDef;
  };
  for (const Case& c : {
           Case{"nobody waits", false, false, false, false, false},
           Case{"the attacker waits", true, false, false, true, false},
           Case{"the defender waits", false, true, false, false, true},
           Case{"both wait: the attacker's ships move first", true, true, false, false, true},
           Case{"nobody left to wait for", true, false, true, false, false},
       }) {
    tc.allWait.fill(0);
    tc.allWait[1] = c.attWaits ? 1 : 0;
    tc.allWait[2] = c.defWaits ? 1 : 0;
    tsp(g, 2).set8(tsState, c.defGone ? 5 : 0);
    const allWaitHolds h = allWaitSides(g);
    EXPECT_EQ(h.holdAtt, c.holdAtt) << c.what;
    EXPECT_EQ(h.holdDef, c.holdDef) << c.what;
  }

  // Played through: the attacker's ship waits, the defender's moves; then
  // the defender waits too and the attacker's ship is back.
  tc.allWait.fill(0);
  tsp(g, 2).set8(tsState, 0);
  tc.curPtr = 0;
  tc.cur = 1;
  EXPECT_EQ(allWait(g), 0);
  EXPECT_EQ(tc.cur, 2);
  EXPECT_EQ(allWait(g), 0);
  EXPECT_EQ(tc.cur, 1);
}

TEST_F(Loop, TheFirst99WarshipsOfASideFightTheLargestFirst) {
  freshBattle();
  std::vector<std::int16_t> fleet;
  for (int i = 0; i < 121; ++i) {
    Ship& sh = at(i, 1, 0);
    sh.Design.Type = i == 60 ? 1 : 0;  // one transport among them
    sh.Design.Size = static_cast<std::uint8_t>(i < 21 ? 0 : 1 + i % 5);
    sh.Design.Specials[2] = 0x80;  // special 23 on every ship
    fleet.push_back(static_cast<std::int16_t>(i));
  }
  EXPECT_FALSE(loadCombatSide(g, fleet)) << "every ship has special 23: no real attack yet";
  ASSERT_EQ(g.tc->n, 100);
  for (int r = 1; r < 100; ++r) {
    const int index = tsp(g, r).i16(tsShipIndex);
    EXPECT_GE(index, 21) << "the smallest stay out";
    EXPECT_NE(index, 60) << "a transport does not fight";
  }
  EXPECT_EQ(count("only the first 99 warships of a side fight"), 1);
}

TEST_F(Loop, AnUndefendedColonyIsTakenUnfoughtWithAllItsColonists) {
  // A human attacks empire 2's colony of 6 colonists, where only a
  // transport stands: won at once, without a draw.
  human(1);
  for (const auto& [a, b] : {std::pair{1, 2}, {2, 1}})
    s.Players[static_cast<std::size_t>(a)].Contact[static_cast<std::size_t>(b)] = 1;
  colonyAt(0, 2, 1, 0).PopCount = 6;
  movingShip(1, 1, 1);
  shipOfType(2, 2, 1, 1);
  random::DrawLog log;
  EXPECT_EQ(tacticalCombat(g, list({1}), list({2}), 1, 0, false), 1);
  EXPECT_TRUE(log.draws().empty());
  EXPECT_EQ(g.tc->turn, 0);
  EXPECT_EQ(s.Players[2].Diplo66F[1], 6) << "the whole population counts as lost";
  EXPECT_EQ(s.Players[2].MessageThisTurn[1], 10);
}

TEST_F(Loop, AfterTurn50OnlyTheFirstSidesRetreatsAreCarriedOut) {
  // Two humans, no weapons: nobody wins in the field. In turn 50 one ship
  // of each side is ordered out.
  human(1);
  human(2);
  movingShip(1, 1, 2);
  movingShip(2, 1, 2);
  movingShip(3, 2, 2);
  auto ui = std::make_shared<RecordingUI>();
  ui->before = [](Game& g) {
    tship t = tsp(g, g.tc->cur);
    if (g.tc->turn == 50 && t.i16(tsShipIndex) != 2) t.set8(tsRetreat, 1);
  };
  newTactical(g).ui = ui;
  EXPECT_EQ(tacticalCombat(g, list({1, 2}), list({3}), 2, -1, false), -1);
  EXPECT_EQ(g.tc->turn, 52);
  for (int r = 1; r < g.tc->n; ++r) {
    const tship t = tsp(g, r);
    if (t.i16(tsShipIndex) == 1) {
      EXPECT_EQ(t.u8(tsState), 5) << "the attacker moves first: it warps out in turn 51";
      EXPECT_EQ(t.u8(tsRetreat), 2);
    } else if (t.i16(tsShipIndex) == 3) {
      EXPECT_EQ(t.u8(tsState), 0) << "the defender's turn 51 never comes";
      EXPECT_EQ(t.u8(tsRetreat), 1);
    }
  }
  EXPECT_EQ(ui->asked.size(), 51u * 3) << "every ship asked once a turn in turns 0 to 50";
  EXPECT_EQ(s.Ships[1].Status, 0) << "a retreated ship is not lost";
}

// SAVE3.GAM's human fleet attacks empire 1's fleet (brought to star 1)
// through tacticalCombat; the human side answers through autoUI and so is
// played by the computer. Twice from the same state: the same battle.
TEST(TacticalCombatOnASave, TwoComputerSidesFightToTheSameEndTwice) {
  testkit::RulesGame rg(testkit::humanBattles(), 2);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  State& s = *g.state;
  const humanBattleSides sides = humanBattleAtItsStar(g);
  const auto& attackers = sides.attackers;
  const auto& defenders = sides.defenders;
  ASSERT_FALSE(attackers.empty());
  ASSERT_FALSE(defenders.empty());
  const State start = s;
  const auto battle = [&](std::vector<random::Draw>& draws, int& result) {
    s = start;
    g.tc.reset();
    random::DrawLog log;
    result = tacticalCombat(g, attackers, defenders, testkit::kHumanBattleStar, -1, true);
    draws = log.draws();
    return encodeSave(s, 2, 0, g.settings);
  };
  std::vector<random::Draw> draws1, draws2;
  int result1 = 0, result2 = 0;
  const Bytes first = battle(draws1, result1);
  int lost = 0, damaged = 0;
  for (const auto* list : {&attackers, &defenders}) {
    for (const std::int16_t i : *list) {
      const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
      lost += sh.Status == 5 ? 1 : 0;
      damaged += sh.Status == 0 && (sh.StructureDamage > 0 || sh.ArmorDamage > 0) ? 1 : 0;
    }
  }
  EXPECT_GT(lost + damaged, 0) << "the battle was fought and written back";
  EXPECT_GT(g.tc->turn, 0);
  EXPECT_FALSE(draws1.empty());
  EXPECT_EQ(battle(draws2, result2), first);
  EXPECT_EQ(draws2, draws1);
  EXPECT_EQ(result2, result1);
}

}  // namespace
}  // namespace starmantle::game
