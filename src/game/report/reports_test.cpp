// The start-of-turn reports: the order of the checks, their kinds and what
// each consumes, with the popups they open recorded instead of shown.
#include "game/report/reports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/core/state.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/rules_fixture_test.h"
#include "game/report/report_text.h"
#include "game/turn/turn_events.h"

namespace starmantle::game {
namespace {

using ::testing::ElementsAre;

// Checks the start-of-turn reports on a small game of three players in which, after SetUp, nothing
// is due. everythingDue then plants one cause for each check, and the tests call the checks either
// directly or through displayReportAux, mustDisplayReports and doBeginOfTurn. Popups don't run:
// the hook in reportRecord::opens notes each name in opened and makes the few state changes that
// the popup would have made. A test can therefore compare the report kinds, the popups' order and
// the consumed state without a screen.
class ReportsTest : public RulesTest {
 protected:
  // The baseline has to be quiet, or a test of one check would meet the causes of another. Hence
  // no officer for hire, no owned leaders, no star awaiting colonisation, and a first queue entry
  // other than -1 in both colonies.
  void SetUp() override {
    RulesTest::SetUp();
    ASSERT_TRUE(fakegame::writeReports(dir.path()));
    ASSERT_TRUE(fakegame::writeDiplomacy(dir.path()));
    s.NumPlayers = 3;
    s.PlayerNum = 0;
    s.Stardate = 35101;
    s.Players[0].Objective = 100;
    for (auto& p : s.Players) p.OfficerForHire = -1;
    // A free event slot in the form initEvents leaves: player 255, status and counter 0, then
    // three words of -1, written as six 0xFF bytes.
    for (auto& e : s.EventData) e = {255, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 3; ++i) star(i, 10 + 40 * i, 10).ColonizePlayer = -1;
    for (auto& l : s.Leaders) l.Owner = -1;
    s.NumColonies = 2;
    // Colony 0 lies on planet 10 at star 1, orbit 2, and colony 1 on planet 11 at star 2, orbit 3.
    // All the numbers differ, so a test can tell from a star and orbit which colony was opened.
    for (int c = 0; c < 2; ++c) {
      Colony& col = s.Colonies[static_cast<std::size_t>(c)];
      col.Owner = 0;
      col.Planet = static_cast<std::int16_t>(10 + c);
      col.Queue.fill(-1);
      col.Queue[0] = 5;
      s.Planets[static_cast<std::size_t>(10 + c)].Star = static_cast<std::uint8_t>(1 + c);
      s.Planets[static_cast<std::size_t>(10 + c)].Orbit = static_cast<std::uint8_t>(2 + c);
    }
    g.settings.Data[0] = 1;
    reportRec(g).opens = [this](std::string_view what, std::span<const int> a) -> Result<int> {
      opened.push_back(std::string(what));
      // What the popups would change.
      if (what == "techSelect") s.Players[0].ResearchField = 1;
      if (what == "setupEvolutionaryUpgrade") s.Players[0].Evolved = 1;
      if (what == "colonizeShow") {
        // The popup marks its star as dealt with by setting bit a[1], so a 1 there sets 0x02.
        // Without the mark the colonisation check would find the same star on every pass. The 3
        // returned is the report kind that the check hands on.
        s.DoneColonizeCheck[0] = static_cast<std::uint8_t>(s.DoneColonizeCheck[0] | 1u << a[1]);
        return 3;
      }
      // Setting the policy is what ends the occupation check's cause, which everythingDue plants
      // as 4.
      if (what == "colonyScreen") s.Colonies[1].Occupation = 0;
      return 0;
    };
  }

  // Every check of the table due once for the human, and the Veydran raid
  // and the news before them.
  void everythingDue() {
    // The raid's stardate is stored low byte first: 35100 is 0x891C, so byte 61 gets 0x1C and byte
    // 62 gets 0x89. It is one less than the current stardate, 35101.
    s.Veydrans[61] = 35100 & 0xFF;
    s.Veydrans[62] = 35100 >> 8;
    s.EventData[26][1] = 5;
    s.Players[0].FieldStatus[0] = 3;
    s.NReports = 1;
    s.Reports[0] = 3;  // a kind that words nothing
    s.Reports[1] = s.Reports[2] = 0;
    s.Players[0].BreakthroughPending = 1;
    s.Players[0].AppStatus[62] = 3;
    s.Stars[2].SpecialPopup = 1;
    s.Stars[1].ColonizePlayer = 0;
    // The ship stands on star 1, which SetUp places at x = 10 + 40 * 1 = 50 and y = 10.
    Ship& colonyShip = ship(0, 0, 50, 10);
    colonyShip.Design.Type = 1;
    colonyShip.Location = 1;
    s.Players[0].OfficerForHire = 5;
    Leader& l = s.Leaders[3];
    l.Owner = 0;
    l.LevelUp = 1;
    l.Location = 2;
    l.Type = 1;
    // Index 0 is the human player, so both rivals have something to say to him and the diplomacy
    // screen has to open twice.
    s.Players[1].MessageFlags[0] = 30;
    s.Players[2].MessageFlags[0] = 31;
    s.NMsgs[0] = 1;
    s.Msgs[0][0] = 4;
    s.Colonies[0].Queue[0] = -1;
    s.Colonies[1].Occupation = 4;
    s.Colonies[1].PopCount = 1;
    s.Colonies[1].Colonists[0].Word = 0x400;
  }

  std::vector<std::string> opened;
};

// With show false the due report is only named: the encoded save must stay byte for byte the same
// and no popup may open. With show true each pass handles one report, until a pass returns 0.
TEST_F(ReportsTest, ChecksRunInTheirOrderAndEachConsumesItsCause) {
  everythingDue();
  const Bytes before = encodeSave(s, 0, 0, g.settings);
  auto first = displayReportAux(g, 0, false);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 6);  // the Veydran raid, checked only
  EXPECT_EQ(encodeSave(s, 0, 0, g.settings), before);
  EXPECT_TRUE(opened.empty());

  std::vector<int> kinds;
  // The limit ends the test if a check fails to consume its cause; the list of kinds then comes
  // out too long instead of the loop running for ever.
  for (int pass = 0; pass < 30; ++pass) {
    g.globalEsc = false;
    auto k = displayReportAux(g, 0, true);
    ASSERT_TRUE(k) << k.error().text();
    kinds.push_back(*k);
    if (*k == 0) break;
    // Plays the player's part on the colony screen. The empty-queue check only leads there, so
    // without a new entry the queue would still be empty on the next pass.
    if (g.currentScreen == 1 && s.Colonies[0].Queue[0] == -1) s.Colonies[0].Queue[0] = 7;
  }
  // Fourteen reports and the closing 0, yet twelve recorded popups. The news (7), the messages (4)
  // and the empty queue (3 near the end) don't pass through the recorder, while the single 5 opens
  // the diplomacy screen for both rivals.
  EXPECT_THAT(kinds, ElementsAre(1, 7, 2, 1, 2, 1, 1, 3, 1, 1, 5, 4, 3, 1, 0));
  EXPECT_THAT(opened, ElementsAre("playVeydransAttackFlic", "techSelect", "doTextBox", "techSelect",
                                  "setupEvolutionaryUpgrade", "newSystemDiscoveryPopup",
                                  "colonizeShow", "randomNewOfficerPopup", "officerGainsLevelPopup",
                                  "npcDiplomacyScreen", "npcDiplomacyScreen", "colonyScreen"));
  EXPECT_EQ(s.DonePlayerReports, 1);
  EXPECT_EQ(s.DisplayedGNN, 1);
  EXPECT_EQ(s.DisplayedMsgs, 1);
  EXPECT_EQ(s.Reports[1], 0xFF);
  EXPECT_EQ(s.Players[0].OfficerForHire, -1);
  EXPECT_EQ(s.Leaders[3].LevelUp, 0);
  EXPECT_EQ(s.Players[1].MessageFlags[0], 0);
  EXPECT_EQ(s.Players[2].MessageFlags[0], 0);
  EXPECT_EQ(s.Stars[2].SpecialPopup, 0);
  // Done: nothing more this turn.
  auto again = mustDisplayReports(g, 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0);
}

TEST_F(ReportsTest, NothingOnTheFirstTurnNorForComputerEmpires) {
  everythingDue();
  // Empire 1 gets a copy of the colony ship, marked as just built, to show that finding no report
  // still has its side effect for a computer player.
  s.Ships[1] = s.Ships[0];
  s.Ships[1].Owner = 1;
  s.Ships[1].JustBuilt = 1;
  s.NumShips = 2;
  auto computer = mustDisplayReports(g, 1);
  ASSERT_TRUE(computer);
  EXPECT_EQ(*computer, 0);
  EXPECT_EQ(s.Ships[1].JustBuilt, 0);  // its new ships are redirected
  // Turns count from 35000, so this is the first turn. Every cause is still planted, and the
  // result must be 0 all the same.
  s.Stardate = 35000;
  auto first = mustDisplayReports(g, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 0);
  EXPECT_TRUE(opened.empty());
}

// Both queues are empty and colony 1 must win, so the search favours the highest index. The check
// opens no popup: it sets the next screen, the screen to return to and globalEsc.
TEST_F(ReportsTest, TheLastColonyWithoutProductionOpensFirst) {
  s.Colonies[0].Queue[0] = -1;
  s.Colonies[1].Queue[0] = -1;
  auto k = emptyColonyQueue(g, 0, true);
  ASSERT_TRUE(k);
  EXPECT_EQ(*k, 3);
  EXPECT_EQ(g.currentScreen, 1);
  EXPECT_EQ(g.returnScreen, 39);
  EXPECT_TRUE(g.globalEsc);
  EXPECT_EQ(g.screenData[0], 2);  // colony 1's star and orbit
  EXPECT_EQ(g.screenData[1], 3);
}

TEST_F(ReportsTest, QuietSummaryOpensOnlyForWeightyMessages) {
  struct Case {
    int kind, sub, byte7;
    bool quiet, due;
  };
  // Each row is kind, sub, byte 7, the quiet setting and whether a report is due. Kind 0 with sub
  // 1 is due only with quiet off, with sub 4 or 9 even when quiet, and with sub 6 not even with
  // quiet off. Kind 9 turns on byte 7, and for kind 17 sub is compared with the player.
  const Case cases[] = {
      {0, 4, 0, true, true},    {0, 9, 0, true, true},   {0, 6, 0, false, false},
      {0, 1, 0, false, true},   {0, 1, 0, true, false},  {5, 0, 0, true, true},
      {8, 0, 0, false, false},  {9, 0, 1, true, true},   {9, 0, 0, false, false},
      {17, 0, 0, false, false},  // the player's own treaty change
      {17, 1, 0, false, true},  {17, 1, 0, true, false}, {12, 0, 0, true, false},
  };
  s.NMsgs[0] = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " sub " << c.sub);
    s.Msgs[0] = {};
    s.Msgs[0][0] = static_cast<std::uint8_t>(c.kind);
    s.Msgs[0][3] = static_cast<std::uint8_t>(c.sub);
    s.Msgs[0][7] = static_cast<std::uint8_t>(c.byte7);
    g.settings.Data[12] = c.quiet ? 1 : 0;
    auto k = hasMsg(g, 0, false);
    ASSERT_TRUE(k);
    EXPECT_EQ(*k, c.due ? 4 : 0);
  }
}

TEST_F(ReportsTest, AQuietTurnAfterTheTurnButtonStartsTheNextOne) {
  struct Case {
    int byte1;
    bool something, hit;
    bool automatic;
  };
  // Only the first row starts the next turn: settings byte 1 is 0, nothing happened and the turn
  // button was hit. Each other row breaks exactly one of these conditions.
  for (const Case& c : {Case{0, false, true, true}, Case{1, false, true, false},
                        Case{0, true, true, false}, Case{0, false, false, false}}) {
    g.settings.Data[1] = static_cast<std::uint8_t>(c.byte1);
    s.SomethingHappened[0] = c.something ? 1 : 0;
    g.ms->nextTurnHit = c.hit;
    g.currentScreen = 0;
    ASSERT_TRUE(doBeginOfTurn(g));
    EXPECT_EQ(g.currentScreen == 12, c.automatic);
    // Where the turn doesn't go on by itself the button's flag must be cleared, or it could start
    // a later turn unasked. The automatic row leaves the flag unchecked.
    EXPECT_FALSE(g.ms->nextTurnHit && !c.automatic);
  }
}

TEST_F(ReportsTest, TheVeydranRoomOnlyForARaidOnTheHumansColonies) {
  s.Veydrans[61] = 35100 & 0xFF;
  s.Veydrans[62] = 35100 >> 8;
  Ship& raider = ship(0, 8, 0, 0);
  raider.Status = 1;
  raider.ETA = 3;
  raider.Location = 501;
  for (bool colony : {false, true}) {
    // Byte 65 is set once the raid has been shown, so it is cleared for the second round.
    s.Veydrans[65] = 0;
    s.Stars[1].ColonyOwners = colony ? 1 : 0;
    // The roll is predicted on a copy of the generator, so the test holds whichever way it falls.
    // Without a colony the && skips the roll, and the comparison of the generators below then
    // demands that the code draws nothing either.
    random::Source expected = s.Random;
    const bool room = colony && expected.Random(10) <= 4;
    opened.clear();
    auto k = veydransReport(g, true);
    ASSERT_TRUE(k);
    EXPECT_EQ(*k, room ? 6 : 1);
    EXPECT_EQ(s.Random.Get(), expected.Get());
    EXPECT_THAT(opened, ElementsAre(room ? "mainVeydranRoomScreen" : "playVeydransAttackFlic"));
    EXPECT_EQ(s.Veydrans[65], 1);
  }
}

}  // namespace
}  // namespace starmantle::game
