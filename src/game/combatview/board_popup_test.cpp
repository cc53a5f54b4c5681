/*
 * Tests how a human's boarding order is refused, asked about, carried out and reported, with each
 * test body run inside a battle of the shared fixture. Where a popup or report must close again,
 * the test hands over a script of keys or clicks timed by frame, since the tested call waits for
 * that input. Values that exist only while a box is open are sampled through the engine's
 * InputHook and compared once the battle has run. Hooks and records therefore have to be in place
 * before the call that opens the box.
 */
#include "game/combatview/board_popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/combat/boarding.h"
#include "game/combatview/panels.h"
#include "game/combatview/screen_fixture_test.h"
#include "game/core/text_tables.h"

namespace starmantle::game {
namespace {

using testing::CombatScreenTest;
using testing::ran;
using testing::Script;

// Bit numbers within tsSpecials. The cases set the first on the boarder and the second on the
// target.
constexpr int kRemoteBoarding = 35, kShieldBlocker = 13;

// The scene is a boarding that may go ahead: left unchanged, it yields an empty refusal list for
// ship 1 against ship 2. A case therefore needs to change only the condition it is about.
class BoardPopup : public CombatScreenTest {
 protected:
  // Ship 1 (the human's) next to ship 2 (empire 1's), which has no speed
  // left; ship 1 carries the marines.
  static void scene(Game& g, int marines) {
    tship a = tsp(g, 1), b = tsp(g, 2);
    a.set8(tsMarines, marines);
    b.set8(tsGridX, 11);
    b.set8(tsMarines, 2);
    b.set8(tsDrive, 0);
    b.set16(tsSpeed, 0);
  }
  // Record r can still move this turn.
  static void moving(Game& g, int r) {
    // Undoes the stopped state that scene gives ship 2. Drive, hits and speed are all set, with
    // hits equal to the maximum of 10, so the record has an undamaged drive as well as movement
    // left.
    tship t = tsp(g, r);
    t.set8(tsDrive, 1);
    t.set8(tsCombatSpeed, 4);
    t.set16(systemMax(sysDrive), 10);
    t.set16(systemHits(sysDrive), 10);
    t.set16(tsSpeed, 4);
  }
  // Escape at a frame well after the popup opened.
  static Script escapeAt(int frame) {
    // The script runs 100 frames past the key, so escapeAt(60) ends at frame 160 and leaves time
    // for the popup to close.
    Script s{.frames = frame + 100};
    s.keys.push_back({"esc", frame});
    return s;
  }
};

TEST_F(BoardPopup, RefusalsComeInTheOrderOfTheChecks) {
  ASSERT_TRUE(ran(battle([](Game& g) -> Result<void> {
    struct refusal {
      const char* what;
      std::function<void()> set;
      int target;
      std::vector<int> want;
    };
    // The wanted numbers show where the checks stop. Refusals 62 to 68 each come alone, even if a
    // later check would fail too; only 69 and 70, the two obstacles to boarding from afar, are
    // listed together.
    const refusal cases[] = {
        {"a monster", [&] { tsp(g, 2).set8(tsOwner, 10); }, 2, {62}},
        {"the planet", [] {}, 0, {63}},
        {"an own ship", [&] { tsp(g, 2).set8(tsOwner, 0); }, 2, {64}},
        {"an own captured ship",
         [&] {
           tsp(g, 2).set8(tsOwner, 0);
           tsp(g, 2).set8(tsCaptured, 1);
         },
         2, {65}},
        {"too far, and no marines either",
         [&] {
           // Column 14 instead of 11 puts the target out of reach. Without marines the order would
           // also earn 68, so getting 66 alone proves that distance is checked first and ends the
           // list.
           tsp(g, 2).set8(tsGridX, 14);
           tsp(g, 1).set8(tsMarines, 0);
         },
         2, {66}},
        {"the target still moves", [&] { moving(g, 2); }, 2, {67}},
        {"no marines", [&] { tsp(g, 1).set8(tsMarines, 0); }, 2, {68}},
        {"from afar against a shield",
         [&] {
           // Special 35 lifts the distance refusal, which lets the order get as far as the shield
           // check. All four arcs are raised, 16 bits each, so the result doesn't depend on the
           // side facing the boarder.
           tsp(g, 1).setBit(tsSpecials, kRemoteBoarding);
           tsp(g, 2).set8(tsGridX, 14);
           for (int arc = 0; arc < 4; ++arc) tsp(g, 2).set16(tsShields + 2 * arc, 5);
         },
         2, {69}},
        {"from afar against a shield and special 13",
         [&] {
           tsp(g, 1).setBit(tsSpecials, kRemoteBoarding);
           tsp(g, 2).set8(tsGridX, 14);
           tsp(g, 2).setBit(tsSpecials, kShieldBlocker);
           for (int arc = 0; arc < 4; ++arc) tsp(g, 2).set16(tsShields + 2 * arc, 5);
         },
         2, {69, 70}},
        {"from afar against special 13",
         [&] {
           tsp(g, 1).setBit(tsSpecials, kRemoteBoarding);
           tsp(g, 2).set8(tsGridX, 14);
           tsp(g, 2).setBit(tsSpecials, kShieldBlocker);
         },
         2, {70}},
        {"from afar next to a stopped target: no shield check",
         [&] {
           // The target stays at column 11 and stopped, so this counts as ordinary boarding:
           // neither the raised shields nor special 13 is held against it, although the boarder
           // has special 35.
           tsp(g, 1).setBit(tsSpecials, kRemoteBoarding);
           tsp(g, 2).setBit(tsSpecials, kShieldBlocker);
           for (int arc = 0; arc < 4; ++arc) tsp(g, 2).set16(tsShields + 2 * arc, 5);
         },
         2, {}},
        {"from afar, the target still moving", [&] {
           tsp(g, 1).setBit(tsSpecials, kRemoteBoarding);
           moving(g, 2);
         },
         2, {}},
        {"next to a stopped target", [] {}, 2, {}},
    };
    // Setup, scene and the case's own change must run in this order. Setting up again drops what
    // the previous case altered, and the change comes last because scene would overwrite it, as
    // with the marine count.
    for (const refusal& c : cases) {
      setUp(g);
      scene(g, 4);
      c.set();
      EXPECT_EQ(boardingRefusals(g, 1, c.target), c.want) << c.what;
    }
    return {};
  })));
}

// The popup offers half the marines, rounded up, and starts at the most;
// Escape cancels and gives the count as it stood.
TEST_F(BoardPopup, ThePopupRangesFromNoneToHalfTheMarines) {
  // Pairs of marines aboard and the most that may go: 5 gives (5 + 1) / 2 = 3, 1 gives 1, and an
  // empty ship still opens the popup with a range of 0 to 0.
  for (const auto& [m, n] : {std::pair{1, 1}, {5, 3}, {0, 0}}) {
    const int marines = m, most = n;
    std::vector<std::array<int, 3>> seen;
    ASSERT_TRUE(ran(battle(
        [&](Game& g) -> Result<void> {
          scene(g, marines);
          // The popup's record is gone by the time initBoardingAction returns, so its range has to
          // be read while the popup waits for input. The first sample shows the values it opened
          // with.
          g.e->InputHook = [&g, &seen]() -> Result<void> {
            if (const combatScreen* cs = combatScreenOf(g); cs && cs->board)
              seen.push_back({cs->board->min, cs->board->cur, cs->board->max});
            return {};
          };
          // Starting at -1, which the popup can't give, shows that the count is written on
          // cancelling too.
          std::int16_t sent = -1;
          EXPECT_EQ(initBoardingAction(g, 1, sent), 0);
          EXPECT_EQ(sent, most);
          EXPECT_FALSE(combatScreenOf(g)->board) << "the popup is gone";
          return {};
        },
        escapeAt(60))));
    ASSERT_FALSE(seen.empty()) << marines;
    EXPECT_EQ(seen.front(), (std::array<int, 3>{0, most, most})) << marines;
  }
}

TEST_F(BoardPopup, CancellingLeavesTheBattleAsItWas) {
  ASSERT_TRUE(ran(battle(
      [](Game& g) -> Result<void> {
        scene(g, 4);
        tactical& tc = tacticalOf(g);
        tc.board = 1;
        tsp(g, 1).set8(tsDeviceState, 1);  // cloaked
        // The whole battle memory is compared, so any stray write shows up. The seed is compared
        // as well, because a single random draw before the cancel would change the battle that
        // follows.
        const auto before = std::vector<std::uint8_t>(tc.mem.begin(), tc.mem.end());
        const std::uint32_t seed = g.state->Random.Seed;
        initiateBoardingAction(g, 1, 2);
        EXPECT_TRUE(std::vector<std::uint8_t>(tc.mem.begin(), tc.mem.end()) == before);
        EXPECT_EQ(tc.board, 1);
        EXPECT_EQ(g.state->Random.Seed, seed);
        return {};
      },
      escapeAt(60))));
}

// Raid: the marines chosen leave the ship, the survivors come back, the
// cloak ends, the turn flag is set, the board order is cleared and the
// report is shown.
TEST_F(BoardPopup, ARaidSendsTheChosenMarinesAndShowsItsReport) {
  Script script{.frames = 800};
  script.clicks.push_back(testing::clickAt(166, 276, 60));  // RAID
  // Clicks every 50 frames close the reports, whenever they happen to appear after the raid.
  for (int f = 200; f < 800; f += 50) script.clicks.push_back(testing::clickAt(320, 240, f));
  std::vector<nlohmann::ordered_json> boxes;
  ASSERT_TRUE(ran(battle(
      [&](Game& g) -> Result<void> {
        scene(g, 5);
        tactical& tc = tacticalOf(g);
        tc.board = 1;
        tsp(g, 1).set8(tsDeviceState, 1);
        watchBox(g, boxes);
        initiateBoardingAction(g, 1, 2);
        const tship a = tsp(g, 1);
        EXPECT_GE(a.u8(tsMarines), 2);  // 5 less the 3 sent, plus survivors
        EXPECT_LE(a.u8(tsMarines), 5);
        EXPECT_NE(a.u8(tsTurnFlags) & kSentMarines, 0);
        EXPECT_EQ(a.u8(tsDeviceState), 2) << "decloaked";
        EXPECT_EQ(tc.board, 0);
        return {};
      },
      script)));
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.front().value("box", "").find("Raid strength "), std::string::npos)
      << boxes.front().dump();
}

TEST_F(BoardPopup, TheRaidReportListsWhatWasWreckedAndOnlyTheLosses) {
  ASSERT_TRUE(ran(battle([](Game& g) -> Result<void> {
    tship b = tsp(g, 2);
    const std::string lancer = "Lancer";
    // The loop runs one step past the last letter to write the closing zero: seven bytes for the
    // six of "Lancer".
    for (std::size_t i = 0; i <= lancer.size(); ++i)
      b.set8(tsName + static_cast<int>(i), i < lancer.size() ? lancer[i] : 0);
    b.set16(tw(0) + mountWeapon, 5);
    b.setBit(tsSpecials, 3);
    b.setBit(tsSpecials, 17);
    b.set16(systemHits(sysShield), 4);  // damaged, not destroyed
    // Remaining hits choose the wording: the computer at 0 reads "destroyed", the shield at 4 only
    // "damaged".
    b.set16(systemHits(sysComputer), 0);
    raidOutcome none;
    none.boarder = 1, none.target = 2, none.attackStrength = 12, none.defendStrength = 10;
    const auto [title, text] = raidReportText(g, none);
    EXPECT_EQ(title, "Raid on Lancer");
    EXPECT_EQ(text, "Raid strength 12  Defence strength 10\n\nThe raiders wrecked nothing.");

    raidOutcome r = none;
    // Entries 0 to 2 are drive, shield and computer, and 3 is the first weapon mount, here two
    // guns. Entry 12 stands for the second fitted special, so it must name 17 and not 3. The
    // tallies add up to the 6 in wrecked.
    r.tally[0] = 1, r.tally[1] = 1, r.tally[2] = 1, r.tally[3] = 2, r.tally[12] = 1;
    r.wrecked = 6, r.raidersLost = 1, r.defendersKilled = 2;
    auto guns = weaponName(g, 5, true);
    auto special = techName(g, 344 + 17);
    if (!guns || !special) return fail("names");
    EXPECT_EQ(raidReportText(g, r).second,
              "Raid strength 12  Defence strength 10\n\nThe drive was wrecked.\n"
              "The shield generator was damaged.\nComputer destroyed.\n2 " +
                  *guns + " destroyed.\n1 " + *special +
                  " destroyed.\n\n1 raider was lost.\n2 defenders were killed.");
    return {};
  })));
}

// The capture report's figures 1 and 4 are differences (here 0 of the
// defenders); the box reads them from the text printer's variables, which
// are let go afterwards.
TEST_F(BoardPopup, TheCaptureReportShowsItsFiguresThroughTheTextVariables) {
  // Figure 1 is sent less attackersLeft, 4 - 0 = 4, and figure 4 is defenders less defendersLeft,
  // 3 - 3 = 0.
  captureOutcome c;
  c.boarder = 1, c.target = 2, c.sent = 4, c.defenders = 3, c.attackersLeft = 0,
  c.defendersLeft = 3, c.attackStrength = 7, c.defendStrength = 9, c.text = 51;
  EXPECT_EQ(captureFigures(c), (std::array<std::int16_t, 8>{4, 4, 0, 3, 0, 3, 7, 9}));
  Script script{.frames = 400};
  for (int f = 60; f < 400; f += 40) script.clicks.push_back(testing::clickAt(320, 240, f));
  std::vector<std::array<std::int32_t, 8>> seen;
  ASSERT_TRUE(ran(battle(
      [&](Game& g) -> Result<void> {
        g.e->InputHook = [&g, &seen]() -> Result<void> {
          if (!boxOpen(g)) return {};
          std::array<std::int32_t, 8> v{};
          for (int i = 0; i < 8; ++i) v[static_cast<std::size_t>(i)] = g.e->para.getItem(i);
          seen.push_back(v);
          return {};
        };
        showCaptureReport(g, c);
        // Variable 1 held 4 while the box was open, so a zero here really shows the release;
        // variables 2 and 4 were zero all along.
        EXPECT_EQ(g.e->para.getItem(1), 0) << "the variables are let go";
        return {};
      },
      script)));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), (std::array<std::int32_t, 8>{4, 4, 0, 3, 0, 3, 7, 9}));
}

TEST_F(BoardPopup, TheKthFittedSpecial) {
  ASSERT_TRUE(ran(battle([](Game& g) -> Result<void> {
    tship t = tsp(g, 2);
    // Counting goes by set bits from the lowest up. Number 0 is a real special, which is why a
    // missing one is -1, and 38 lies beyond the first 32 bits.
    for (int s : {0, 9, 38}) t.setBit(tsSpecials, s);
    EXPECT_EQ(combatShipSpecialID(g, 2, 0), 0);
    EXPECT_EQ(combatShipSpecialID(g, 2, 1), 9);
    EXPECT_EQ(combatShipSpecialID(g, 2, 2), 38);
    EXPECT_EQ(combatShipSpecialID(g, 2, 3), -1);
    return {};
  })));
}

}  // namespace
}  // namespace starmantle::game
