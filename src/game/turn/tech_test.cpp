/*
 * Checks the technology rules by writing a few records and player statuses by hand, calling one
 * rule and comparing the state it leaves. The same codes recur: an application at 1 is open and at
 * 3 is known, while a field at 2 is the one the player has reached and at 3 is passed. Picks[0]
 * holds the government. The Tech tests run on the fixture's blanked tables; the two at the end use
 * the loaded game's own tables and grant everything in one go.
 */
#include "game/turn/tech.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/turn/services.h"
#include "game/turn/tech_fixture_test.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

TEST_F(Tech, InitFillsSlotsOncePerImage) {
  // Only application 10 and 11 should show up in slots: field 0 and field 74 must stay empty even
  // though a record names them.
  app(10, 5), app(11, 5), app(12, 0), app(13, 74);
  for (int a = 20; a <= 24; ++a) app(a, 7);  // one too many for field 7
  put16(kDrives + 46, 30);                   // drive 1's application
  initTechTables(g());
  // The second call must change nothing; filling again would find field 5 already holding 10 and
  // 11 and could add them twice.
  initTechTables(g());
  EXPECT_EQ(slots(5), (std::vector<int>{10, 11, 0, 0}));
  EXPECT_EQ(slots(0), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(slots(74), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(slots(7), (std::vector<int>{20, 21, 22, 23}));
  EXPECT_EQ(g().exe->u8(kTechAppTable + 13u * 30 + 6), 5);  // the drives' category
  EXPECT_TRUE(g().logged.contains("Init_Tech_Tables_: field 7 has no room for application 24"));
}

TEST_F(Tech, MayGetFollowsGovernmentVeydransAndStrategicCombat) {
  // Application 6 has its strategic flag off, so it can be got only while Data[216] is 0.
  app(5, 3), app(6, 3, false), app(42, 3), app(65, 3), app(77, 3), app(92, 3), app(52, 3);
  app(204, 3);
  struct Case {
    int app;
    int government;
    bool veydrans;
    bool strategic;
    bool known;
    bool want;
  };
  // Each government application needs one starting government: 42 needs 0, 92 needs 2, 65 needs 4
  // and 77 needs 6. Application 52 also depends on Data[211]. Application 204 is refused although
  // it has a field here, so the refusal comes from its number.
  const Case cases[] = {
      {5, 0, true, false, false, true},  {5, 0, true, false, true, false},
      {0, 0, true, false, false, false}, {32, 0, true, false, false, false},
      {42, 0, true, false, false, true}, {42, 1, true, false, false, false},
      {65, 4, true, false, false, true}, {77, 6, true, false, false, true},
      {92, 2, true, false, false, true}, {92, 0, true, false, false, false},
      {52, 0, true, false, false, true}, {52, 0, false, false, false, false},
      {6, 0, true, true, false, false},  {6, 0, true, false, false, true},
      {42, 0, true, true, false, true},  {204, 0, true, false, false, false},
      {7, 0, true, false, false, false},  // belongs to no field
  };
  for (const Case& c : cases) {
    player().Picks[0] = static_cast<std::int8_t>(c.government);
    player().AppStatus[static_cast<std::size_t>(c.app)] = c.known ? 3 : 0;
    g().settings.Data[211] = c.veydrans ? 1 : 0;
    g().settings.Data[216] = c.strategic ? 1 : 0;
    EXPECT_EQ(playerMayGetTechApp(g(), 0, c.app), c.want) << "application " << c.app;
  }
}

TEST_F(Tech, AdvanceSkipsSettledFieldsAndStopsAtTheFirstHyperField) {
  // Chain 1 -> 2 -> 3 -> 75 -> 76; field 2 offers nothing new.
  field(1, 2), field(2, 3), field(3, 75), field(75, 76);
  // Application 31 stays at 0 throughout. It does not hold field 3 open: only 30, at status 1,
  // does, and once 30 is known the walk passes the field.
  app(20, 2), app(30, 3), app(31, 3);
  player().AppStatus[20] = 3;
  player().AppStatus[30] = 1;
  advancePlayerField(g(), 0, 1, false);
  EXPECT_EQ(player().FieldStatus[1], 3);
  EXPECT_EQ(player().FieldStatus[2], 3);
  EXPECT_EQ(player().FieldStatus[3], 2);
  EXPECT_EQ(player().FieldStatus[75], 0);

  // Keeping the current field: a field that still offers something stays.
  advancePlayerField(g(), 0, 3, true);
  EXPECT_EQ(player().FieldStatus[3], 2);
  EXPECT_EQ(player().FieldStatus[75], 0);

  // Nothing open further down: the walk ends on the hyper field.
  player().AppStatus[30] = 3;
  player().FieldStatus.fill(0);
  // Field 75 has no applications here, yet it becomes the reached field, so a hyper field needs
  // nothing on offer to stop the walk.
  advancePlayerField(g(), 0, 1, true);
  EXPECT_EQ(player().FieldStatus[1], 3);
  EXPECT_EQ(player().FieldStatus[3], 3);
  EXPECT_EQ(player().FieldStatus[75], 2);
  EXPECT_EQ(player().FieldStatus[76], 0);

  advancePlayerField(g(), 0, 0, false);
  EXPECT_TRUE(g().logged.contains("Advance_Player_Field_ on field 0: nothing to advance"));
}

// The next field of field 2 reads 0 from the blanked table. That 0 ends the chain and must not be
// taken as field 0, whose status has to stay untouched.
TEST_F(Tech, AChainThatEndsStopsTheWalk) {
  field(1, 2);  // field 2 has no next field and nothing to offer
  advancePlayerField(g(), 0, 1, false);
  EXPECT_EQ(player().FieldStatus[2], 3);
  EXPECT_EQ(player().FieldStatus[0], 0);
}

TEST_F(Tech, UncreativeChoiceDrawsOncePerCandidate) {
  app(60, 9), app(61, 9), app(62, 9), app(63, 9);
  player().AppStatus[63] = 3;  // settled: no candidate, no draw
  for (bool pending : {false, true}) {
    player().AppStatus[60] = player().AppStatus[61] = 0;
    player().AppStatus[62] = pending ? 1 : 0;
    // A copy of the generator replays the expected draws, so comparing the two states afterwards
    // shows that the rule drew with the same bounds and equally often.
    random::Source want = g().state->Random;
    // Slots run 3 down to 0: candidates 62 (unless pending), 61, 60.
    int k = 0, choice = -1;
    for (int a : {62, 61, 60}) {
      if (pending && a == 62) continue;
      // The k-th candidate replaces the choice when its draw, bounded by k, gives 1. With nothing
      // pending the bounds are 1 for 62, 2 for 61 and 3 for 60; with 62 pending they are 1 for 61
      // and 2 for 60.
      if (want.Random(static_cast<std::uint32_t>(++k)) == 1) choice = a;
    }
    ensureUncreativeFieldOK(g(), 0, 9);
    EXPECT_EQ(g().state->Random.Get(), want.Get());
    // When 62 is already open the draws are still made, but neither 60 nor 61 is opened.
    for (int a : {60, 61}) EXPECT_EQ(player().AppStatus[a], !pending && a == choice ? 1 : 0);
  }
  // Field 6 offers no candidates and draws nothing.
  app(70, 6);
  const auto before = g().state->Random.Get();
  ensureUncreativeFieldOK(g(), 0, 6);
  EXPECT_EQ(g().state->Random.Get(), before);
  EXPECT_EQ(player().AppStatus[70], 0);
}

TEST_F(Tech, AGrantCarriesItsConsequences) {
  app(14, 4), app(24, 4);
  player().Picks[0] = 0;
  // Granting 24 also makes 14 known, though nothing granted 14 itself.
  playerGetsTechApp(g(), 0, 24);
  EXPECT_EQ(player().AppStatus[24], 3);
  EXPECT_EQ(player().AppStatus[14], 3);
  EXPECT_EQ(player().Unknown323, 1);

  // The government is not reset between these grants, so each application sets its own result
  // whatever came before: 92 turns 7 into 3. Whether the current government allows the step is
  // decided by playerMayGetTechApp, not by the grant.
  const std::pair<int, int> governments[] = {{42, 1}, {65, 5}, {77, 7}, {92, 3}};
  for (auto [a, government] : governments) {
    app(a, 3);
    playerGetsTechApp(g(), 0, a);
    EXPECT_EQ(player().Picks[0], government) << a;
  }
}

TEST_F(Tech, ResearchMovesOnOrStaysInTheField) {
  field(22, 23), field(10, 11);
  app(100, 22), app(101, 22), app(110, 10), app(111, 10), app(120, 11);
  struct Case {
    int field, target, other;
    bool otherOpen;
    bool creative;
    bool staysInField;
  };
  const Case cases[] = {
      {22, 100, 101, true, false, true},   // one of the six fields that keep research
      {10, 110, 111, true, false, false},  // any other field: research stops
      {10, 110, 111, true, true, true},    // a creative race keeps its field
      {10, 110, 111, false, true, false},  // unless nothing is left in it
  };
  for (const Case& c : cases) {
    Player& p = player();
    p.AppStatus.fill(0), p.FieldStatus.fill(0);
    p.AppStatus[static_cast<std::size_t>(c.target)] = 1;
    p.AppStatus[static_cast<std::size_t>(c.other)] = c.otherOpen ? 1 : 3;
    // Application 120 is open in field 11, so a walk that leaves field 10 has to stop at 11 and
    // mark it 2.
    p.AppStatus[120] = 1;
    p.Picks[22] = c.creative ? 1 : 0;
    p.ResearchField = static_cast<std::uint8_t>(c.field);
    p.ResearchApp = static_cast<std::uint8_t>(c.target);
    p.ResearchPoints = 500;
    p.FieldStatus[static_cast<std::size_t>(c.field)] = 2;
    // In the last case 111 is already known, so field 10 becomes 3 and field 11 becomes 2. In the
    // second case 111 is still open, so research stops but field 10 stays at 2 and field 11 at 0.
    playerGetsTechApp(g(), 0, c.target);
    SCOPED_TRACE(c.field);
    if (c.staysInField) {
      EXPECT_EQ(p.ResearchField, c.field);
      EXPECT_EQ(p.ResearchApp, c.other);
      EXPECT_EQ(p.ResearchPoints, 500);
      continue;
    }
    EXPECT_EQ(p.ResearchField, 0);
    EXPECT_EQ(p.ResearchPoints, 0);
    // The field is passed only once it offers nothing more.
    EXPECT_EQ(p.FieldStatus[static_cast<std::size_t>(c.field)], c.otherOpen ? 2 : 3);
    EXPECT_EQ(p.FieldStatus[11], c.otherOpen ? 0 : 2);
  }
}

TEST_F(Tech, AllTechnologyGrantsWhatMayBeGotInOrder) {
  // Spreads the applications over fields 1 to 70 so that none exceeds its four slots; the fullest
  // is field 2, with 1, 71, 141 and 211.
  for (int a = 1; a <= 211; ++a) app(a, 1 + a % 70);
  app(50, -1);
  player().Picks[0] = 0;
  g().settings.Data[211] = 0;
  const int granted = allTechAdvances(g(), 0);
  // 1..203 less 32, 50 (no field), 52 (no raids), 65, 77, 92 (government
  // 1 after 42).
  EXPECT_EQ(granted, 203 - 6);
  EXPECT_EQ(player().Picks[0], 1);
  for (int a : {42, 1, 203}) EXPECT_EQ(player().AppStatus[static_cast<std::size_t>(a)], 3);
  for (int a : {32, 50, 52, 65, 77, 92, 204})
    EXPECT_EQ(player().AppStatus[static_cast<std::size_t>(a)], 0) << a;
}

TEST_F(Tech, FuelRangeComesFromTheBestKnownCell) {
  for (int r = 1; r <= 5; ++r) {
    put16(kFuelCellTable + 10u * static_cast<std::uint32_t>(r), 140 + r);
    put16(kFuelCellTable + 10u * static_cast<std::uint32_t>(r) + 2, 3 * r);
  }
  // A stale 9 shows that the range is worked out anew: with no cell known it drops to 0.
  player().FuelRange = 9;
  updatePlayerShipRange(g(), 0);
  EXPECT_EQ(player().FuelRange, 0);
  // These are the cells of rows 2 and 4, with ranges 6 and 12, and the larger one counts.
  player().AppStatus[142] = player().AppStatus[144] = 3;
  updatePlayerShipRange(g(), 0);
  EXPECT_EQ(player().FuelRange, 12);
}

TEST_F(Tech, StarMasksFollowBuildingsAndApplications) {
  State& s = *g().state;
  Star& st = s.Stars[0];
  // The rule goes from the star to its planets, their colonies and the owners; -1 marks an empty
  // orbit.
  st.Planets = {100, 101, -1, -1, -1};
  s.Planets[100].Colony = 10, s.Planets[101].Colony = 11;
  s.Colonies[10] = Colony{}, s.Colonies[11] = Colony{};
  s.Colonies[10].Owner = 0, s.Colonies[11].Owner = 1;
  s.Colonies[10].Buildings[45] = 1, s.Colonies[10].Buildings[8] = 1;
  s.Colonies[11].Buildings[3] = 1, s.Colonies[11].Buildings[14] = 1;
  s.Colonies[11].Buildings[41] = 1;
  player(0).AppStatus[180] = 3, player(0).AppStatus[99] = 3;
  player(1).AppStatus[176] = 3, player(1).AppStatus[170] = 3;
  st.Unknown3A = 0x5A;
  // The old mask has to be replaced, not added to: the result is 2, without the 0x80. Unknown3A,
  // by contrast, must keep its value.
  st.Stargate = 0x80;
  computeStarColonyStuff(s, 0);
  // Each mask has one bit per player, 1 for player 0 and 2 for player 1, so 3 means that both own
  // a colony here.
  EXPECT_EQ(st.ColonyOwners, 3);
  EXPECT_EQ(st.WarpInterdictor, 1);
  EXPECT_EQ(st.BaseTachyon, 1);
  EXPECT_EQ(st.BaseSubspace, 2);
  EXPECT_EQ(st.Jumpgate, 1);
  EXPECT_EQ(st.Stargate, 2);
  EXPECT_EQ(st.ArtemisNet, 2);
  EXPECT_EQ(st.DimensionalPortal, 2);
  EXPECT_EQ(st.Unknown3A, 0x5A);
}

}  // namespace
}  // namespace starmantle::game

namespace starmantle::game {
namespace {

// The fakegame directory's own tables and SAVE1.GAM: every application the
// empire may get is granted, and the same save grants the same way twice.
TEST(TechOnAGame, AllTechnologyOnTheFakegameSave) {
  Bytes saved[2];
  // The game is built again for each pass, so equal bytes at the end show that grants and draws
  // depend only on the save.
  for (Bytes& out : saved) {
    testkit::RulesGame rg;
    ASSERT_TRUE(rg.ok()) << rg.error();
    Game& g = rg.game();
    Player& p = g.state->Players[0];
    p.Picks[21] = 1;  // uncreative: each grant may draw
    EXPECT_GT(allTechAdvances(g, 0), 0);
    // A second round finds nothing left to grant, as the first one reached everything this player
    // may get.
    EXPECT_EQ(allTechAdvances(g, 0), 0);
    EXPECT_EQ(p.AppStatus[150], 3);
    // The grants must also carry through to the values derived from them: drive, speed and fuel
    // range.
    EXPECT_EQ(p.BestWarpDrive, 6);
    EXPECT_EQ(p.FTLSpeed, 7);
    EXPECT_EQ(p.FuelRange, 10);
    out = encodeSave(g, 0);
  }
  EXPECT_EQ(saved[0], saved[1]);
}

TEST(TechOnAGame, TheCheatTellsHowManyItGranted) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  ASSERT_TRUE(giveMeAllTechAdvances(g, 0));
  const auto lines = g.logTail->Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().ends_with(" technologies")) << lines.back();
  EXPECT_NE(lines.back(), "0 technologies");
  // The cheat must have granted as much as allTechAdvances would, leaving nothing for this call.
  EXPECT_EQ(allTechAdvances(g, 0), 0);
}

}  // namespace
}  // namespace starmantle::game
