/*
 * Drives the combat screen's input code inside a scripted battle and checks what each input sends,
 * returns and changes. Inputs are field ids read from the combat screen, so
 * addTacticalCombatFields runs before an id is looked up and again when the set of fields has to
 * change. combatInput gets the id directly, while one test lets combatHumanPass wait for the
 * scripted pointer. The sent actions are collected through the global tacSendWatch hook. The last
 * test feeds actions in from the other direction, as the opponent's machine would, and expects the
 * bad ones to leave the battle's memory untouched.
 */
#include "game/combatview/input.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/field_add.h"
#include "game/combat/move.h"
#include "game/combatview/fields.h"
#include "game/combatview/screen_fixture_test.h"
#include "game/design/services.h"
#include "game/remote/remote.h"

namespace starmantle::game {
namespace {

using testing::CombatScreenTest;
using testing::Script;
using sent = std::array<int, 4>;

// Collects the sent actions in order, so a test can compare the whole list: an input that sends
// twice fails just as one that sends nothing.
class CombatInput : public CombatScreenTest {
 protected:
  void SetUp() override {
    CombatScreenTest::SetUp();
    tacSendWatch = [this](int code, int a, int b, int c) { actions.push_back({code, a, b, c}); };
  }
  void TearDown() override {
    // The hook is a global that holds this fixture's address, so it has to go before the fixture
    // does; a later test would otherwise write into a destroyed object.
    tacSendWatch = nullptr;
    CombatScreenTest::TearDown();
  }
  std::vector<sent> actions;
  // The pointer rests inside the view, away from the scrolling edges.
  static Script pointerInTheView() {
    Script s{.frames = 20000};
    s.clicks.push_back(testing::clickAt(320, 200, 1));
    return s;
  }
};

// The cases run in table order on one battle and build on each other: the own missile reuses the
// slot filled by the enemy missile, and the done case undoes automatic combat. Moving or removing
// a case can break those after it.
TEST_F(CombatInput, EachInputSendsItsCodeAndArgumentsAndActs) {
  ASSERT_TRUE(testing::ran(battle([this](Game& g) -> Result<void> {
    tactical& tc = tacticalOf(g);
    combatScreen& cs = *combatScreenOf(g);
    if (auto r = addTacticalCombatFields(g); !r) return r;
    struct inputCase {
      const char* what;
      std::function<std::int64_t()> input;  // sets the scene, gives the input
      std::vector<sent> want;
      std::int16_t result;
      std::function<void()> check;
    };
    const inputCase cases[] = {
        {"wait", [&] { return cs.waitField; }, {{10009, 0, 0, 0}}, 0, [] {}},
        {"weapon line 2",
         [&] {
           setWeaponMount(tsp(g, 1), 2, 5, 0, 0, 1, 1);
           return cs.weaponBtn[2];
         },
         {{10010, 2, 0, 0}},
         0,
         [&] { EXPECT_EQ(tsp(g, 1).i8(tw(2) + mountOn), 0); }},
        {"a right press turns toward the cell",
         [&] {
           // The pointer position counts half cells: 24 / 2 = 12 and 11 / 2 = 5 rounded down,
           // which gives the cell (12, 5) expected in the action.
           cs.xpos = 24;
           cs.ypos = 11;
           return -cs.spaceField;
         },
         {{10012, 12, 5, 0}},
         0,
         [] {}},
        {"an enemy missile",
         [&] {
           // The slot is filled before the fields are built again, because its field id is read
           // straight afterwards. The second argument of the fire action tells the targets apart:
           // 4, 1 is missile slot 4, while 2, 0 further down is record 2.
           tmissile m = msl(g, 4);
           m.set16(tmWeapon, 5);
           m.set8(tmOwner, 1);
           m.set16(tmX, 300);
           m.set16(tmY, 100);
           if (auto r = addTacticalCombatFields(g); !r) ADD_FAILURE() << r.error().text();
           return cs.missileField[4];
         },
         {{10006, 4, 1, 0}},
         0,
         [] {}},
        {"an own missile is ignored",
         [&] {
           // Only the owner changes here. The field from the case before still exists, so the
           // press is ignored because of the owner and not for want of a field.
           msl(g, 4).set8(tmOwner, 0);
           return cs.missileField[4];
         },
         {},
         0,
         [] {}},
        {"all-wait outside the common order does nothing",
         [&] { return cs.allWaitKey; },
         {},
         0,
         [] {}},
        {"end of the side's turn",
         [&] {
           // The end of the turn sends the view's corner along, so it gets two different values
           // that show up as 3, 2 in the action.
           tc.curX = 3;
           tc.curY = 2;
           return cs.endOfTurnBtn;
         },
         {{10016, 3, 2, 0}},
         1,
         [] {}},
        {"a press on the enemy fires",
         [&] {
           // Puts the view back to the corner after the case before moved it, so that position
           // (28, 10) means cell (14, 5), where the grid names record 2.
           tc.curX = tc.curY = 0;
           tc.grid[14][5] = 2;
           cs.xpos = 28;
           cs.ypos = 10;
           return cs.spaceField;
         },
         {{10006, 2, 0, 0}},
         0,
         [] {}},
        {"a press on an own ship chooses it",
         [&] {
           ship(g, 3, 0, 0, 12, 5);
           tc.grid[12][5] = 3;
           cs.xpos = 24;
           cs.ypos = 10;
           return cs.spaceField;
         },
         {{10014, 3, 0, 0}},
         0,
         [&] {
           EXPECT_EQ(tc.cur, 3);
           EXPECT_EQ(tc.order[tc.curPtr], 3);
           // Makes record 1 current again at place 0, since the cases that follow act on it.
           tc.cur = 1;
           tc.curPtr = 0;
         }},
        {"a legal cell moves the ship",
         [&] {
           // The moves are given before the grid is assigned, so that cell (11, 5) counts as one
           // the ship can reach when it is pressed.
           tsp(g, 1).set16(tsMovesLeft, 3);
           assignCombatGrids(g, 1);
           cs.xpos = 22;  // cell (11, 5)
           cs.ypos = 10;
           return cs.spaceField;
         },
         {{10005, 11, 5, 0}},
         0,
         [&] {
           EXPECT_EQ(tsp(g, 1).u8(tsGridX), 11);
           EXPECT_LT(tsp(g, 1).i16(tsMovesLeft), 3);
         }},
        {"automatic combat",
         [&] { return cs.autoField; },
         {{10008, 0, 0, 0}},
         0,
         [&] {
           EXPECT_EQ(tc.autoAtt, 1);
           EXPECT_EQ(tc.autoCombat, 1);
           // One field over the whole screen switches it off again.
           EXPECT_EQ(g.e->f.count, 2);
           // Field ids start at 1 and the count stands one past the last id, so a count of 2 means
           // that field 1 is alone.
           EXPECT_EQ(cs.autoField, 1);
           const engine::FieldRectangle r = g.e->f.FieldRect(1);
           EXPECT_EQ((std::array<std::int64_t, 4>{r.X1, r.Y1, r.X2, r.Y2}),
                     (std::array<std::int64_t, 4>{0, 0, 639, 479}));
         }},
        {"done",
         [&] {
           // Automatic combat left a single field on the screen. Both flags are cleared and the
           // normal fields built again, or there would be no done button to press.
           tc.autoAtt = tc.autoCombat = 0;
           if (auto r = addTacticalCombatFields(g); !r) ADD_FAILURE() << r.error().text();
           return cs.doneField;
         },
         {{10004, 0, 0, 0}},
         1,  // no other record may act
         [&] {
           EXPECT_NE(tsp(g, 1).u8(tsTurnFlags) & kTurnOver, 0);
           // -1 marks a free place in the order.
           EXPECT_EQ(tc.order[0], -1);
         }},
    };
    for (const inputCase& c : cases) {
      // The scene is set first and the list cleared after it, so only what combatInput itself
      // sends is compared. The check comes last because some checks also put the battle back for
      // the next case.
      const std::int64_t in = c.input();
      actions.clear();
      EXPECT_EQ(combatInput(g, 0, in), c.result) << c.what;
      EXPECT_EQ(actions, c.want) << c.what;
      c.check();
    }
    return {};
  }, pointerInTheView())));
}

// Each press moves the mount's switch one step, to 0, then -1, then 1. A target of 255 means the
// beam holds nobody, and it has to stay so even after the third press has brought the switch round
// to 1.
TEST_F(CombatInput, TheWeaponLineCyclesAndLetsTheTractorBeamGo) {
  ASSERT_TRUE(testing::ran(battle([](Game& g) -> Result<void> {
    combatScreen& cs = *combatScreenOf(g);
    if (auto r = addTacticalCombatFields(g); !r) return r;
    tship t = tsp(g, 1);
    setWeaponMount(t, 0, 39, 0, 0, 1, 15);
    t.set8(tsTractorTarget, 2);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
      combatInput(g, 0, cs.weaponBtn[0]);
      seen.push_back(t.i8(tw(0) + mountOn));
      EXPECT_EQ(t.u8(tsTractorTarget), 255) << "let go at once and not taken again";
    }
    EXPECT_EQ(seen, (std::vector<int>{0, -1, 1}));
    // With the specials panel shown the lines do nothing.
    cs.statusDisplay = 1;
    combatInput(g, 0, cs.weaponBtn[0]);
    EXPECT_EQ(t.i8(tw(0) + mountOn), 1);
    return {};
  }, {.frames = 5000})));
}

// The refusals show their message and leave the battle as it was.
TEST_F(CombatInput, RefusalsShowTheirMessages) {
  Script script = pointerInTheView();
  // A message box waits for the player, so Escape is pressed every 15 frames (20, 35, 50 and so
  // on) to close whichever box is open. The same key answers the release question at the end with
  // no.
  for (int f = 20; f < 4000; f += 15) script.keys.push_back({"esc", f});
  std::vector<nlohmann::ordered_json> boxes;
  ASSERT_TRUE(testing::ran(battle(
      [&](Game& g) -> Result<void> {
        watchBox(g, boxes);
        tactical& tc = tacticalOf(g);
        combatScreen& cs = *combatScreenOf(g);
        if (auto r = addTacticalCombatFields(g); !r) return r;
        struct refusal {
          const char* what;
          int message;
          std::function<std::int64_t()> input;
          std::function<void()> check;
        };
        tship own = tsp(g, 1);
        tship enemy = tsp(g, 2);
        const refusal cases[] = {
            {"the planet destroys itself", 56,
             [&] {
               // Makes the planet the current record and gives the button an id by hand, since
               // combatInput only compares ids and needs no real field behind it.
               tc.cur = 0;
               cs.selfDestBtn = 250;
               return 250;
             },
             [&] {
               tc.cur = 1;
               cs.selfDestBtn = -100;
             }},
            {"an enemy device holds the fleet", 58,
             [&] {
               enemy.setBit(tsSpecials, 37);
               return cs.fleeField;
             },
             [&] {
               // The bit is cleared again because the next two cases press the same retreat button
               // and must each be refused for their own reason.
               enemy.setBit(tsSpecials, 37, false);
               EXPECT_EQ(own.u8(tsRetreat), 0);
             }},
            {"a station cannot retreat", 59,
             [&] {
               own.set16(tsShipIndex, 0xFF00);
               return cs.fleeField;
             },
             [&] {
               own.set16(tsShipIndex, 1);
               EXPECT_EQ(own.u8(tsRetreat), 0);
             }},
            {"no speed, no retreat", 79,
             [&] {
               own.set16(tsSpeed, 0);
               return cs.fleeField;
             },
             [&] {
               own.set16(tsSpeed, 4);
               EXPECT_EQ(own.u8(tsRetreat), 0);
             }},
            {"marines went across this turn", 60,
             [&] {
               own.set8(tsTurnFlags, kSentMarines);
               // A press flips the boarding switch before combatInput sees the field id, so the
               // test sets it by hand. The refusal has to flip it back, or the screen would stay
               // in boarding mode with no marines to send.
               tc.board = 1;  // the engine flipped it
               return cs.boardField;
             },
             [&] { EXPECT_EQ(tc.board, 0); }},
            {"a cloaked target", 80,
             [&] {
               enemy.set8(tsDeviceState, 4);
               tc.grid[14][5] = 2;
               cs.xpos = 28;
               cs.ypos = 10;
               return cs.spaceField;
             },
             [&] { enemy.set8(tsDeviceState, 0); }},
        };
        for (const refusal& c : cases) {
          // A refusal redraws the screen, which renews the fields for the
          // current record.
          if (auto r = addTacticalCombatFields(g); !r) return r;
          const std::int64_t in = c.input();
          actions.clear();
          boxes.clear();
          combatInput(g, 0, in);
          const std::string text = rulTextMax(g, c.message, 80).value();
          EXPECT_TRUE(!boxes.empty() && boxes.front().value("box", "") == text)
              << c.what << ": " << (boxes.empty() ? "no box" : boxes.front().dump());
          EXPECT_TRUE(actions.empty()) << c.what;
          c.check();
        }
        // A held enemy is not fired at; its release is asked (answered no
        // here).
        enemy.set8(tsStasisHolder, 1);
        actions.clear();
        // The pointer still rests on cell (14, 5) from the last case, so this press meets record 2
        // again, now held.
        combatInput(g, 0, cs.spaceField);
        EXPECT_EQ(enemy.i8(tsStasisHolder), 1);
        EXPECT_TRUE(actions.empty());
        return {};
      },
      script)));
}

// While the pass waits for the human, the remote control names the screen
// and offers the automatic-combat button.
TEST_F(CombatInput, TheRemoteControlSeesTacticalCombatWhileThePassWaits) {
  std::vector<std::string> names;
  std::vector<nlohmann::ordered_json> options;
  ASSERT_TRUE(testing::ran(battle([&](Game& g) -> Result<void> {
    if (auto r = addTacticalCombatFields(g); !r) return r;
    EXPECT_NE(agentScreenName(g), "tactical combat");
    // The hook runs while the pass waits for input, the only moment at which the screen's name and
    // options can be seen from within the pass. It is taken off again once the pass returns.
    g.e->InputHook = [&]() -> Result<void> {
      names.push_back(agentScreenName(g));
      options.push_back(agentOptions(g));
      return {};
    };
    combatHumanPass(g, 0);
    g.e->InputHook = nullptr;
    EXPECT_FALSE(combatScreenOf(g)->humanInput);
    return {};
  }, pointerInTheView())));
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "tactical combat");
  ASSERT_EQ(options.front().size(), 1u);
  EXPECT_EQ(options.front()[0]["label"], "AUTO");
  // The button covers pixels 273 to 332, and (273 + 332) / 2 rounded down is 302.
  EXPECT_EQ(options.front()[0]["x"], 273 + 30 - 1);  // the 60-pixel button's middle
}

TEST_F(CombatInput, ChoosingTheCurrentShipTakesItsPlaceInTheOrder) {
  ASSERT_TRUE(testing::ran(battle([](Game& g) -> Result<void> {
    tactical& tc = tacticalOf(g);
    ship(g, 3, 0, 0, 12, 5);
    // Not in the order: the first free place.
    setCurShipTo(g, 3);
    EXPECT_EQ(tc.cur, 3);
    EXPECT_EQ(tc.curPtr, 2);
    EXPECT_EQ(tc.order[2], 3);
    // In it: the last place that holds it.
    setCurShipTo(g, 1);
    EXPECT_EQ(tc.curPtr, 0);
    // The planet only with armed buildings.
    setCurShipTo(g, 0);
    // Record 0 has no armed buildings here, so the call is refused and record 1 stays current.
    EXPECT_EQ(tc.cur, 1);
    return {};
  }, {.frames = 2000})));
}

TEST_F(CombatInput, ANetworkReplayReachesOnlyWhatItMay) {
  ASSERT_TRUE(testing::ran(battle([this](Game& g) -> Result<void> {
    tactical& tc = tacticalOf(g);
    // A copy of the whole battle memory, so that a refused action which changed any byte of it
    // would show.
    const std::vector<std::uint8_t> before = tc.mem;
    struct bad {
      int code, a, b;
    };
    // Several values lie just past a limit: 300 follows the last missile slot 299, and 8 the last
    // mount 7. For the fire action the second number again chooses between a record (0) and a
    // missile slot (1).
    for (const bad& c : {bad{kTacMove, 11, 5},  // not a legal cell
                         {kTacMove, 90, 5},
                         {kTacTurnToFace, -1, 3},
                         {kTacFire, 7, 0},  // record beyond n
                         {kTacFire, 300, 1},
                         {kTacMount, 8, 0},
                         {kTacReleaseStasis, -2, 0},
                         {kTacChooseShip, 600, 0}}) {
      EXPECT_FALSE(tacActionValid(g, c.code, c.a, c.b, 0)) << c.code << " " << c.a;
      EXPECT_EQ(tacticalReplayAction(g, c.code, c.a, c.b, 0), 0);
    }
    EXPECT_EQ(tc.mem, before) << "refused unchanged";
    EXPECT_EQ(tc.cur, 1);
    int refusedLines = 0;
    for (const auto& l : logged)
      if (l.find("network tactical action out of range") != std::string::npos) ++refusedLines;
    // At least one line and not eight, because refusals are not logged for each action.
    EXPECT_GE(refusedLines, 1);
    // A legal move, a mount and a turn go through.
    tc.grid[11][5] = kGridMove;
    // These are only asked about and not carried out. Mount 7 is the last one allowed, next to the
    // refused 8 above.
    EXPECT_TRUE(tacActionValid(g, kTacMove, 11, 5, 0));
    EXPECT_TRUE(tacActionValid(g, kTacMount, 7, 0, 0));
    EXPECT_TRUE(tacActionValid(g, kTacFire, 2, 0, 0));
    return {};
  }, {.frames = 2000})));
}

}  // namespace
}  // namespace starmantle::game
