// The turn driver on a loaded game without an engine: the step table, the
// harness hook, the driver's own steps, the autosave and the end-of-game
// check.
#include "game/turn/turn.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "engine/engine.h"
#include "game/ai/arena.h"
#include "game/core/fixture_test.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/turn/colony_yields.h"
#include "game/turn/services.h"
#include "save/file.h"
#include "save/settler.h"
#include "testkit/game/busy_galaxy.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

// The lines logged while it lives, without the fake executable's notes.
struct LogLines {
  LogLines() {
    base::setLogWriter([this](std::string_view l) {
      if (l.ends_with('\n')) l.remove_suffix(1);
      if (!l.starts_with("starmantle: exe data: ")) lines.emplace_back(l);
    });
  }
  ~LogLines() { base::setLogWriter(nullptr); }
  std::vector<std::string> lines;
};

TEST(TurnSteps, FiftyNamedStepsInTheirOrder) {
  const std::vector<std::string_view> names = {
      "Allocate_Msg_Slots_",
      "Veydran_Invasion_Check_",
      "Apply_Evolutionary_Upgrades_",
      "Compute_AI_Data_",
      "Resolve_Delayed_Diplomacy_Orders_",
      "Set_Opportunity_Attacks_",
      "Clear_Diplomacy_Messages_",
      "NPC_Diplomacy_",
      "Diplomacy_Growth_",
      "Do_AI_Leaders_",
      "Compute_Empire_Building_Needs_",
      "All_Colony_AI_",
      "Move_All_AI_",
      "All_AI_Colonize_",
      "All_AI_Tech_Select_",
      "Make_Scrap_Ships_Dead_",
      "Initialize_Reports_",
      "Process_Trade_And_Research_Agreements_",
      "Move_All_Ships_Toward_Stars_",
      "Resolve_Spies_",
      "Apply_All_Player_Changes_",
      "Apply_All_Colony_Changes_",
      "Do_Surrenders_",
      "Deallocate_AI_Data_",
      "Search_For_Battles_",
      "Determine_Event_",
      "Do_All_Ships_XP_Check_",
      "Event_Twiddle_",
      "Lose_Out_Of_Range_Ships_",
      "Do_Colony_Calculations_",
      "Compute_Blockades_",
      "Move_Settlers_",
      "Do_Colony_Calculations_",
      "Allocate_New_Ship_Slots_",
      "Check_For_Officer_Level_",
      "Decrement_Officer_ETA_",
      "Check_All_Rebellions_",
      "Repair_Ships_At_Colonies_",
      "Allocate_New_Colony_Slots_",
      "Compute_Contacts_",
      "Determine_First_Contacts_",
      "Reset_Needless_Ignore_Combat_Ships_Flags_",
      "Determine_Diplomacy_Messages_",
      "End_Of_Turn_Diplomacy_Adjustments_",
      "Check_For_Council_Meeting_",
      "Random_Officer_Check_",
      "Add_Ongoing_Event_Msgs_",
      "Check_Release_Version_",
      "Assert_Marooned_Leaders_",
      "Record_History_",
  };
  const auto steps = turnSteps();
  ASSERT_EQ(steps.size(), names.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].name, names[i]) << "step " << i;
    EXPECT_NE(steps[i].run, nullptr) << names[i];
  }
  EXPECT_EQ(steps[29].run, &doColonyCalculationsBeforeSettlers);
  EXPECT_EQ(steps[32].run, &doColonyCalculations);
}

TEST(TurnDriver, StepOverrideSkipsAndSeesEveryStep) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  State& s = *g.state;
  const auto steps = turnSteps();
  std::vector<int> asked;
  g.stepOverride = [&](int n, std::string_view name, void (*run)(Game&)) {
    asked.push_back(n);
    EXPECT_EQ(name, steps[static_cast<std::size_t>(n)].name);
    EXPECT_EQ(run, steps[static_cast<std::size_t>(n)].run);
    return true;
  };
  s.FirstMsg.fill(9);
  const Bytes before = encodeSave(s, 0, 0, g.settings);
  LogLines log;
  nextTurnCalc(g);
  ASSERT_EQ(asked.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(asked[static_cast<std::size_t>(i)], i);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(s.Stardate, 35018u);
  s.Stardate = 35017;
  EXPECT_EQ(encodeSave(s, 0, 0, g.settings), before) << "a skipped step changes nothing";

  // Only the first step runs: the message slots are dealt again.
  g.stepOverride = [](int n, std::string_view, void (*)(Game&)) { return n != 0; };
  nextTurnCalc(g);
  EXPECT_EQ(s.FirstMsg[0], 0);
  EXPECT_EQ(s.FirstMsg[1], 50);
}

// Each turn logs every step still a stand-in once, and only steps of the
// table; a seeded game plays the same turns twice.
TEST(TurnDriver, TurnsOnASaveAreRepeatable) {
  auto play = [](std::vector<std::string>* lines) {
    testkit::RulesGame rg;
    EXPECT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    LogLines log;
    for (int t = 0; t < 3; ++t) nextTurnCalc(g);
    if (lines) *lines = log.lines;
    EXPECT_EQ(g.state->Stardate, 35020u);
    return encodeSave(*g.state, 0, 0, g.settings);
  };
  std::vector<std::string> lines;
  const Bytes first = play(&lines);
  EXPECT_EQ(play(nullptr), first);

  std::map<std::string, int> notPorted;
  const std::string prefix = "starmantle: Next_Turn_Calc_: ", suffix = " is not ported";
  for (const auto& l : lines) {
    if (!l.starts_with(prefix) || !l.ends_with(suffix)) continue;
    ++notPorted[l.substr(prefix.size(), l.size() - prefix.size() - suffix.size())];
  }
  for (const auto& [name, count] : notPorted) {
    bool inTable = false;
    for (const auto& step : turnSteps()) inTable = inTable || step.name == name;
    EXPECT_TRUE(inTable) << name;
    EXPECT_EQ(count, 3) << name << " once per turn";
  }
}

TEST(TurnDriver, MessageSlotsAreSharedAmongThePlayersLeft) {
  struct Case {
    int players;
    std::vector<int> eliminated;
    std::vector<int> first, max;
  };
  const Case cases[] = {
      {8, {}, {0, 12, 25, 37, 50, 62, 75, 87}, {12, 13, 12, 13, 12, 13, 12, 13}},
      {3, {}, {0, 33, 66}, {33, 33, 34}},
      {4, {1}, {0, 0, 33, 66}, {33, 0, 33, 34}},
      {2, {0, 1}, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    Game g;
    State& s = *g.state;
    s.NumPlayers = static_cast<std::int16_t>(c.players);
    for (int p : c.eliminated) s.Players[static_cast<std::size_t>(p)].Eliminated = 1;
    s.NMsgs.fill(5);
    s.FirstMsg.fill(7);
    allocateMsgSlots(g);
    for (int p = 0; p < c.players; ++p) {
      EXPECT_EQ(s.FirstMsg[static_cast<std::size_t>(p)], c.first[static_cast<std::size_t>(p)])
          << c.players << " players, player " << p;
      EXPECT_EQ(s.MaxMsgs[static_cast<std::size_t>(p)], c.max[static_cast<std::size_t>(p)])
          << c.players << " players, player " << p;
    }
    for (int p = c.players; p < 8; ++p) EXPECT_EQ(s.FirstMsg[static_cast<std::size_t>(p)], 0);
    for (auto n : s.NMsgs) EXPECT_EQ(n, 0);
  }
}

TEST(TurnDriver, ReportsAndTheVeydranReportBitsAreCleared) {
  Game g;
  State& s = *g.state;
  s.SomethingHappened.fill(1);
  s.NReports = 4;
  s.DoneColonizeCheck.fill(1);
  s.DonePlayerReports = 3;
  s.DisplayedMsgs = s.DisplayedGNN = 2;
  s.Veydrans.fill(0xAA);
  initializeReports(g);
  EXPECT_EQ(s.SomethingHappened, decltype(s.SomethingHappened){});
  EXPECT_EQ(s.DoneColonizeCheck, decltype(s.DoneColonizeCheck){});
  EXPECT_EQ(s.NReports + s.DonePlayerReports + s.DisplayedMsgs + s.DisplayedGNN, 0);
  EXPECT_EQ(s.Veydrans[65], 0);
  EXPECT_EQ(s.Veydrans[64], 0xAA) << "only the report bits";
}

TEST(TurnDriver, ColonyCalculationsCountFleetsFieldsAndLargeColonies) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  State& s = *g.state;
  // Ships 0 and 1 are empire 0's (sizes 0 and 1), 2 and 3 empire 1's; the
  // home fleet that follows them is left out.
  s.NumShips = 4;
  s.Ships[1].Design.Size = 4;
  s.Ships[2].Design.Type = 1;  // not a combat ship
  s.Ships[3].Status = 5;       // dead
  s.Players[0].FieldStatus[3] = s.Players[0].FieldStatus[7] = 3;
  s.Players[0].FieldStatus[8] = 2;
  s.Players[1].FleetSizeScore = 99;
  doColonyCalculations(g);
  EXPECT_EQ(s.Players[0].FleetSizeScore, 1 + 16);
  EXPECT_EQ(s.Players[1].FleetSizeScore, 0);
  EXPECT_EQ(s.Players[0].FieldsResearched, 2);
  // Both homes hold eight colonists.
  EXPECT_EQ(s.Players[0].ColoniesPop5, 1);
  EXPECT_EQ(s.Players[1].ColoniesPop5, 1);
  EXPECT_EQ(s.Players[0].Population, 8);
  // The colonists are in place and serve their owner: both homes' workers
  // produce.
  EXPECT_GT(s.Colonies[0].Output[1], 0);
  EXPECT_GT(s.Colonies[1].Output[1], 0);
}

// The score keeps the low 16 bits of the weights' sum, and a hull of size
// 32 or more weighs nothing.
TEST(TurnDriver, FleetSizeScoreWrapsAtSixteenBits) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  State& s = *g.state;
  s.NumShips = 4;
  for (int i = 0; i < 4; ++i) s.Ships[static_cast<std::size_t>(i)].Owner = 0;
  s.Ships[0].Design.Size = 15;
  s.Ships[1].Design.Size = 15;
  s.Ships[2].Design.Size = 2;
  s.Ships[3].Design.Size = 40;
  doColonyCalculations(g);
  EXPECT_EQ(s.Players[0].FleetSizeScore, 4);
}

// The turn's first colony calculations leave the food shipments, the growth
// and specialties of the colonies with colonists and the empires' upkeep
// to the second: the turn leaves what the whole calculations twice leave,
// whatever those figures hold in between (the blockades and the settlers'
// moves read none of them), an empty colony that settlers fill in between
// grows from cleared fractions, and the tributes the second works out rest
// on the incomes the first made.
TEST(TurnDriver, FirstColonyCalculationsLeaveGrowthAndUpkeepToTheSecond) {
  const auto turn = [](bool whole) {
    auto rg = testkit::busyGalaxy(1);
    EXPECT_TRUE(rg->ok()) << rg->error();
    Game& g = rg->game();
    State& s = *g.state;
    std::vector<int> emptied;
    g.stepOverride = [&](int n, std::string_view, void (*run)(Game&)) {
      if (n != 29) return n < 29 || n > 32;
      // Each empire's last settled colony loses its colonists, with
      // fractions left, and a settler of its owner arrives there.
      for (int p = 0; p < s.NumPlayers; ++p) {
        for (int c = s.NumColonies - 1; c >= 0; --c) {
          Colony& col = s.Colonies[static_cast<std::size_t>(c)];
          if (col.Owner != p || col.IsOutpost != 0) continue;
          col.PopCount = 0;
          col.PopFraction.fill(37);
          Player& pl = s.Players[static_cast<std::size_t>(p)];
          save::Settler w;
          w.SetFrom(7), w.SetPlanet(col.Planet), w.SetRaceSlot(p), w.SetTurns(1);
          pl.Settlers[static_cast<std::size_t>(pl.SettlersCount++)] = w.Word;
          emptied.push_back(c);
          break;
        }
      }
      s.Players[1].Tribute[0] = 5;
      s.Players[3].Tribute[0] = 2;
      s.Players[2].Tribute[1] = 4;
      if (whole) {
        doColonyCalculations(g);
        return true;
      }
      run(g);
      for (int c = 0; c < s.NumColonies; ++c) {
        Colony& col = s.Colonies[static_cast<std::size_t>(c)];
        if (col.Owner == -1 || col.IsOutpost != 0 || colonyBlocked(s, c)) continue;
        col.FoodImport = static_cast<std::int16_t>(50 - c);
        if (col.PopCount == 0) continue;
        col.PopGrowth.fill(static_cast<std::int16_t>(-300 + c));
        col.Specialty = 77;
      }
      for (int p = 0; p < s.NumPlayers; ++p) {
        Player& pl = s.Players[static_cast<std::size_t>(p)];
        pl.FoodShipped = pl.FreightersFree = pl.CommandTotal = pl.CommandUsed = pl.NetIncome =
            static_cast<std::int16_t>(-9 - p);
        pl.Maintenance = 1000 + p;
        pl.MaintenanceParts.fill(static_cast<std::int16_t>(3 * p));
      }
      return true;
    };
    base::setLogWriter([](std::string_view) {});
    nextTurnCalc(g);
    base::setLogWriter(nullptr);
    int filled = 0;
    for (const int c : emptied) filled += s.Colonies[static_cast<std::size_t>(c)].PopCount > 0;
    EXPECT_GT(filled, 0) << "no settler reached an empty colony";
    return encodeSave(s, 9, 0, g.settings);
  };
  EXPECT_TRUE(turn(false) == turn(true));
}

TEST(TurnDriver, DroppedAnalysisKeepsItsPlanetValues) {
  Game g;
  deallocateAIData(g);
  EXPECT_FALSE(g.aiKept) << "nothing to keep without an analysis";
  g.ai = newRecord<aiArena>();
  g.ai->basePlanetValues[2][300] = 41;
  g.ai->contextualPlanetValues[7][0] = 65535;
  g.ai->nAllShips = 12;
  deallocateAIData(g);
  EXPECT_FALSE(g.ai);
  ASSERT_TRUE(g.aiKept);
  EXPECT_EQ(g.aiKept->basePlanetValues[2][300], 41);
  EXPECT_EQ(g.aiKept->contextualPlanetValues[7][0], 65535);
  EXPECT_EQ(g.aiKept->nAllShips, 12);
}

TEST(TurnDriver, AutosaveWritesTheTenthSlotOnlyWhenOn) {
  for (bool on : {false, true}) {
    testkit::RulesGame rg;
    ASSERT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    State& s = *g.state;
    g.settings.Data[11] = on ? 1 : 0;
    s.Descriptions[9].fill('x');
    ASSERT_TRUE(doAutosave(g));
    const auto file = rg.dir() / "SAVE10.GAM";
    if (!on) {
      EXPECT_FALSE(std::filesystem::exists(file));
      EXPECT_EQ(s.Descriptions[9][0], 'x');
      continue;
    }
    const auto bytes = base::readFile(file);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 208000u);
    auto parsed = save::File::Parse(*bytes);
    ASSERT_TRUE(parsed) << parsed.error().text();
    const std::string expected = std::string("Fake autosv") + '\0' + "xxxxxxxxxxxxxxxxxxxxxxxxx";
    EXPECT_EQ(std::string(s.Descriptions[9].begin(), s.Descriptions[9].end()), expected);
  }
}

// The ends of a game in the order they are tested, on two empires: 0 the
// human, 1 the computer.
TEST(TurnDriver, EndOfGameBranches) {
  struct Case {
    const char* name;
    bool autopilot;
    int humanObjective;
    std::vector<int> eliminated, capturedVeydres;
    int councilWinner;
    std::vector<std::string> lines;
  };
  const std::string at = "starmantle: game over at stardate 35017: ";
  const Case cases[] = {
      {"no human", false, 0, {}, {}, -1, {at + "no human left (player 0)"}},
      {"autopilot, human out", true, 0, {0}, {}, -1, {at + "no human left (player 0)"}},
      {"autopilot, human in", true, 0, {}, {}, -1, {}},
      {"game goes on", false, 100, {}, {}, -1, {}},
      {"both took Veydres",
       false,
       100,
       {},
       {0, 1},
       -1,
       {at + "player 1 took Veydres", at + "player 0 took Veydres"}},
      {"council over Veydres",
       false,
       100,
       {},
       {1},
       1,
       {at + "the council elected player 1"}},
      {"last one standing", false, 100, {1}, {}, -1, {at + "player 0 is the last one"}},
      {"last one, council winner first",
       false,
       100,
       {1},
       {},
       1,
       {at + "player 1 is the last one"}},
  };
  for (const Case& c : cases) {
    testkit::RulesGame rg;
    ASSERT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    State& s = *g.state;
    g.autopilot = c.autopilot;
    g.currentScreen = kScreenReports;
    s.Players[0].Objective = static_cast<std::uint8_t>(c.humanObjective);
    for (int p : c.eliminated) s.Players[static_cast<std::size_t>(p)].Eliminated = 1;
    for (int p : c.capturedVeydres) s.Players[static_cast<std::size_t>(p)].CapturedVeydres = 1;
    s.CouncilWinner = static_cast<std::int16_t>(c.councilWinner);
    LogLines log;
    ASSERT_TRUE(checkEndOfGame(g)) << c.name;
    // The score screen's own lines follow each ending; the endings are
    // what is checked here.
    std::vector<std::string> endings;
    for (const std::string& l : log.lines)
      if (l.starts_with(at)) endings.push_back(l);
    EXPECT_EQ(endings, c.lines) << c.name;
    EXPECT_EQ(g.currentScreen, c.lines.empty() ? kScreenReports : kScreenMainMenu) << c.name;
  }
}

// The turn button: where each kind of game goes, and that the hot seat only
// marks its player done; the steps run later, from screen 12.
TEST(TurnDriver, TheTurnButtonLeadsByGameType) {
  struct Case {
    int gameType;
    int screen;
    bool turnDone;
  };
  const Case cases[] = {
      {0, kScreenNextTurn, false},
      {1, kScreenHotseatPlayer, true},
      {2, kScreenNetNextTurn, false},
  };
  for (const Case& c : cases) {
    testkit::RulesGame rg;
    ASSERT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    State& s = *g.state;
    g.gameType = c.gameType;
    g.currentScreen = kScreenMain;
    g.returnScreen = kScreenMain;
    s.PlayerNum = 1;
    g.ms->atLeastOneReport = true;
    g.ms->animatedStar = 3;
    g.fb->justMoved = true;
    const Bytes before = encodeSave(s, 0, 0, g.settings);
    ASSERT_TRUE(doNextTurnAt(g, false));
    EXPECT_EQ(g.currentScreen, c.screen) << c.gameType;
    EXPECT_EQ(g.returnScreen, c.turnDone ? kScreenMain : kScreenReports) << c.gameType;
    EXPECT_EQ(s.Players[1].TurnDone, c.turnDone ? 1 : 0) << c.gameType;
    EXPECT_EQ(s.Stardate, 35017u) << "no step runs here";
    s.Players[1].TurnDone = 0;
    EXPECT_EQ(encodeSave(s, 0, 0, g.settings), before) << c.gameType;
    EXPECT_FALSE(g.ms->atLeastOneReport);
    EXPECT_EQ(g.ms->animatedStar, -1);
    EXPECT_FALSE(g.fb->justMoved);
    EXPECT_EQ(g.ms->cheatWarnMask, 0b10);
    EXPECT_EQ(g.ms->mainscrPalette, 101);
  }
}

// Screen 12: the autosave before the steps in a game at this machine,
// the return, and every player's turn open again. (A network game's turn
// waits in its battle phase for the turn host, which a game without a
// network session never hears from; the network cases run over the relay.)
TEST(TurnDriver, TheTurnScreenAutosavesAtThisMachine) {
  for (int gameType : {0}) {
    testkit::RulesGame rg;
    ASSERT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    State& s = *g.state;
    g.gameType = gameType;
    g.settings.Data[11] = 1;
    g.returnScreen = kScreenReports;
    s.Players[0].TurnDone = s.Players[1].TurnDone = 1;
    g.ms->oldSystemIndex = 4;
    ASSERT_TRUE(nextTurn(g));
    EXPECT_EQ(g.currentScreen, kScreenReports);
    EXPECT_EQ(s.Stardate, 35018u);
    EXPECT_EQ(s.Players[0].TurnDone + s.Players[1].TurnDone, 0);
    EXPECT_EQ(g.ms->oldSystemIndex, -1);
    const auto saved = save::File::Open(rg.dir() / "SAVE10.GAM");
    EXPECT_EQ(saved.has_value(), gameType == 0) << gameType;
    if (saved) EXPECT_EQ(saved->U32("stardate"), 35017u) << "saved before the steps";
  }
}

using TurnClock = GameTest;

// Automatic turns show the four clock images in turn, each for four calls;
// a counter past 15 starts again.
TEST_F(TurnClock, SixteenStepsShowEachImageFourTimes) {
  start();
  std::vector<std::int64_t> images;
  for (int i = 0; i < 17; ++i) {
    incrementMouseClockImage(*g);
    const auto& list = g->e->f.MouseList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].X2, 639);
    images.push_back(list[0].Image);
  }
  EXPECT_EQ(images, (std::vector<std::int64_t>{5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 5}));
  EXPECT_EQ(g->ms->mouseClockImageNum, 1);
  g->ms->mouseClockImageNum = 200;
  incrementMouseClockImage(*g);
  EXPECT_EQ(g->e->f.MouseList()[0].Image, 5);
  EXPECT_EQ(g->ms->mouseClockImageNum, 1);
}

}  // namespace
}  // namespace starmantle::game
