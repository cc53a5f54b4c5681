// The races screen: its spy rows, its slots and texts, carrying spies
// between groups, the actions, and the race report's texts.
#include "game/diplomacy/races.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/engine.h"
#include "engine/text.h"
#include "game/diplomacy/human_audience_fixture_test.h"
#include "game/diplomacy/spies.h"
#include "game/galaxy/rules_fixture_test.h"
#include "game/report/services.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::pause;

// Rows of 12-pixel icons in the box of slot 0's spies, 187 pixels wide.
iconGroup row(int count, int iconW = 12) {
  iconGroup g;
  g.x1 = 121, g.y1 = 98, g.x2 = 307, g.y2 = 122;
  g.count = static_cast<std::uint16_t>(count);
  g.iconW = static_cast<std::uint16_t>(iconW);
  // Derives step, width and h from the box, count and iconW, so those four must be set before this
  // call.
  calculateIconGroupData(g);
  return g;
}

// Icons sit side by side while they fit, then overlap. For 16 icons of 12 the row would need 192
// of 187 pixels, so the step becomes (187 - 12) / 15 = 11, rounded down, and the width 15 * 11 +
// 12 = 177. For 63 the step is 175 / 62 = 2 and the width 62 * 2 + 12 = 136. An empty row still
// reports one icon's step and width.
TEST(IconGroups, RowsOverlapToFitTheirBox) {
  const struct {
    int count, iconW, step, width;
  } cases[] = {
      {0, 12, 12, 12},  {1, 12, 12, 12},  {2, 12, 12, 24}, {16, 12, 11, 177},
      {63, 12, 2, 136}, {3, 200, 0, 187},  // an icon wider than the box: no step, cut to the box
  };
  for (const auto& c : cases) {
    const iconGroup g = row(c.count, c.iconW);
    EXPECT_EQ(g.step, c.step) << c.count << " icons of " << c.iconW;
    EXPECT_EQ(g.width, c.width) << c.count << " icons of " << c.iconW;
    // The box is inclusive, so its height is 122 - 98 + 1 = 25, whatever the count or icon width.
    EXPECT_EQ(g.h, 25);
  }
}

// The count is the row's total less the index of the icon under the pointer, (x - x1) / step
// rounded down. At x 141 in the full row that is 20 / 2 = 10, leaving 63 - 10 = 53. An x left of
// the row takes the whole row, and one beyond its end still takes the last icon.
TEST(IconGroups, ThePointerPicksFromTheIconUnderItToTheEnd) {
  const iconGroup full = row(63);
  const struct {
    int x, n;
  } cases[] = {{0, 63}, {121, 63}, {122, 63}, {123, 62}, {141, 53}, {243, 2}, {245, 1}, {600, 1}};
  for (const auto& c : cases) EXPECT_EQ(iconGroupCursorCount(full, c.x), c.n) << "x " << c.x;
  const iconGroup five = row(5);
  // 28 pixels into a row with step 12 is icon 2 counted from zero, which leaves 5 - 2 = 3.
  EXPECT_EQ(iconGroupCursorCount(five, 121 + 2 * 12 + 4), 3);  // the third of five
  // An empty group gives 0 and not the minimum of 1 that a pointer past the end of a filled row
  // gets.
  EXPECT_EQ(iconGroupCursorCount(row(0), 200), 0);
}

class SpyDrop : public RulesTest {};

// The cases cover an exact fit, a partial drop, a full target that takes nothing, and an empty
// target. With 5 carried onto 60, three fit, the target stops at 63 and two stay on the mouse.
TEST_F(SpyDrop, ADropBeyond63KeepsTheExcessCarried) {
  const struct {
    int carried, group, after, left;
  } cases[] = {{5, 58, 63, 0}, {5, 60, 63, 2}, {3, 63, 63, 3}, {4, 0, 4, 0}};
  for (const auto& c : cases) {
    raceScreenState& r = raceRec(g);
    r.mouse = row(c.carried);
    // The carried row is drawn into its own 187 by 25 bitmap, so its box starts at 0, 0. It is as
    // large as the box row() used, which keeps the step and width computed there valid.
    r.mouse.x1 = 0, r.mouse.y1 = 0, r.mouse.x2 = 186, r.mouse.y2 = 24;
    r.mouse.bitmap = &r.mouseBitmap;
    iconGroup target = row(c.group);
    ASSERT_TRUE(moveSpyGroupFromMouse(g, target));
    EXPECT_EQ(target.count, c.after) << c.carried << " onto " << c.group;
    EXPECT_EQ(r.mouse.count, c.left) << c.carried << " onto " << c.group;
    // The test never sets spyXferCount, so the drop itself has to bring it into line with
    // mouse.count, including back to 0 when nothing is left.
    EXPECT_EQ(r.spyXferCount, c.left) << c.carried << " onto " << c.group;
  }
}

// The races screen on a fresh fakegame directory: the human (empire 0)
// and three computer empires that have all met (humanAudienceGalaxy). In
// fakegame's layout slot i of the left column has its portrait at
// (21, 49 + 105 i), its spy row from (121, 98 + 105 i) and its mission
// buttons at x 120, 196 and 269, y 126 + 105 i; the agents' row starts at
// (332, 392); spy icons are 12 pixels wide.
class RaceScreen : public testing::PopupTest {
 protected:
  // Runs one scripted visit and keeps the outcome for the checks. The setup runs after the
  // standard galaxy is built, so a test can override what it needs, and before the body starts.
  Result<void> screen(const std::vector<testing::Step>& script,
                      const std::function<void(Game&)>& setup,
                      const std::function<Result<void>(Game&)>& body = raceScreen) {
    return run(
        script,
        [&](Game& g) {
          humanAudienceGalaxy(g);
          g.listKey = false;
          g.currentScreen = 6;
          if (setup) setup(g);
        },
        body,
        [&](Game& g) {
          // A copy, because the tests read the state after run has returned.
          end = std::make_unique<State>(*g.state);
          screenAfter = g.currentScreen;
        });
  }
  // Reads the human's entry for an empire; entry kHuman holds the agents at home. Valid once
  // screen() has filled end, which is null before that.
  int spies(int entry) const { return theirSpyNumber(*end, kHuman, entry); }
  // The mission as stored in the spy byte, one less than raceDisplay::mission, where 0 means
  // unset.
  int mission(int entry) const { return theirSpyMission(*end, kHuman, entry); }
  std::unique_ptr<State> end;
  int screenAfter = -1;
};

constexpr int kSlotStep = 105;
// The default x is 4 pixels into the row at 121, so with unsqueezed icons it hits the first one
// and picks up the whole row.
testing::Step spyRow(int slot, int x = 125) { return click(x, 100 + kSlotStep * slot); }
// Missions count from 1 here, as in raceDisplay::mission, so kX[0] is a filler. In these tests
// button 2 gives kSpySabotage and button 3 kSpyHiding.
testing::Step missionButton(int slot, int m) {
  constexpr int kX[] = {0, 125, 201, 274};
  return click(kX[m], 130 + kSlotStep * slot);
}
testing::Step portrait(int slot) { return click(40, 60 + kSlotStep * slot); }
// Counts icons from zero and assumes they stand 12 pixels apart, so it fits a row short enough not
// to overlap. A press on agent i picks up that icon and those after it.
testing::Step agent(int i) { return click(332 + 12 * i + 4, 400); }

// Fills the slots directly, without running the screen's loop, and checks which empire each slot
// shows and what was derived for it.
TEST_F(RaceScreen, SlotData) {
  raceScreenState seen;
  std::int16_t count = 0;
  auto r = run(
      {},
      [](Game& g) {
        humanAudienceGalaxy(g);
        State& s = *g.state;
        s.Players[3].Eliminated = 1;
        s.Players[kHuman].Relations[1] = -100;
        s.Players[kHuman].Relations[2] = 45;
        // A spy byte holds the number in its low six bits, hence the limit of 63, and the mission
        // from bit 6 up. This one means 7 spies in hiding.
        s.Players[kHuman].Spies[2] = 7 | kSpyHiding << 6;
        s.Players[kHuman].Spies[kHuman] = 4;
      },
      [&](Game& g) -> Result<void> {
        if (auto t = loadRaceTexts(g); !t) return t;
        getPlayersDeadOrAliveOrOmniscient(g, 0, false);
        count = activePlayers(g).count;
        if (auto d = initRaceDisplayData(g); !d) return d;
        // The display and agent row are copied out here because the game they belong to is gone
        // when the checks run.
        seen.display = raceRec(g).display;
        seen.agent = raceRec(g).agent;
        return {};
      });
  ASSERT_TRUE(r) << r.error().text();
  // The eliminated empire counts too, so slots 0 to 2 are used and slot 3 is the first without an
  // empire.
  ASSERT_EQ(count, 3);
  const auto& d = seen.display;
  EXPECT_EQ(d[0].player, 1);
  EXPECT_EQ(d[0].relation, "Hate");      // the first step at least 0
  EXPECT_EQ(d[0].sliderY, 49 + 80 - 6);  // knob offset 0 of fakegame's 80 - 3k
  EXPECT_EQ(d[1].player, 2);
  EXPECT_EQ(d[1].relation, "Warm");  // 145: the step 155
  // Slot 1 starts at 49 + 105 = 154. The 18 is the knob's own index and not that of the relation
  // word, which never exceeds 16.
  EXPECT_EQ(d[1].sliderY, 154 + 80 - 3 * 18 - 6);
  EXPECT_EQ(d[1].group.count, 7);
  EXPECT_EQ(d[1].mission, kSpyHiding + 1);
  EXPECT_EQ(d[0].mission, kSpyEspionage + 1);
  EXPECT_TRUE(d[2].eliminated);  // listed after the living
  EXPECT_EQ(d[2].player, 3);
  EXPECT_EQ(d[2].group.count, 0);
  EXPECT_EQ(d[2].mission, 0);
  EXPECT_TRUE(d[3].noSlot);
  EXPECT_TRUE(d[6].noSlot);
  EXPECT_EQ(seen.agent.count, 4);
  EXPECT_EQ(seen.agent.x1, 332);
}

// Lines are joined with a carriage return, the treaty first. The language chooses the research
// unit, but a negative value is a cost and is shown in MC. Tribute level 1 reads as 5% and level 2
// as 10%, and the paying side's entry decides between "We pay" and "They pay".
TEST_F(RaceScreen, TreatyTexts) {
  const struct {
    const char* name;
    int language;
    std::function<void(State&)> setup;
    std::string text;
  } cases[] = {
      {"nothing", 0, [](State&) {}, "No Treaty"},
      {"peace and research", 0,
       [](State& s) {
         pairStatus(s, kHuman, 1, 3);
         s.Players[kHuman].ResearchTreaty[1] = 1;
         s.Players[kHuman].ResearchValue[1] = 20;
       },
       "PEACE TREATY\rResearch 20RP"},
      {"research in language 1", 1,
       [](State& s) {
         s.Players[kHuman].ResearchTreaty[1] = 1;
         s.Players[kHuman].ResearchValue[1] = 9;
       },
       "Research 9FP"},
      {"research costing money in language 1", 1,
       [](State& s) {
         s.Players[kHuman].ResearchTreaty[1] = 1;
         s.Players[kHuman].ResearchValue[1] = -5;
       },
       "Research -5MC"},
      {"research in language 4", 4,
       [](State& s) {
         s.Players[kHuman].ResearchTreaty[1] = 1;
         s.Players[kHuman].ResearchValue[1] = 7;
       },
       "Research 7PR"},
      {"trade in language 1 at war", 1,
       [](State& s) {
         pairStatus(s, kHuman, 1, 6);
         s.Players[kHuman].TradeTreaty[1] = 1;
         s.Players[kHuman].TradeValue[1] = 30;
       },
       "WAR\rTrade 30MC"},
      {"tribute paid", 0, [](State& s) { s.Players[kHuman].Tribute[1] = 1; }, "We pay 5% tribute"},
      {"tribute received", 0, [](State& s) { s.Players[1].Tribute[kHuman] = 2; },
       "They pay 10% tribute"},
  };
  for (const auto& c : cases) {
    std::string text;
    auto r = run(
        {},
        [&](Game& g) {
          humanAudienceGalaxy(g);
          // Set before the body runs, so the language is in place when loadRaceTexts is called.
          g.settings.Data[210] = static_cast<std::uint8_t>(c.language);
          c.setup(*g.state);
        },
        [&](Game& g) -> Result<void> {
          if (auto t = loadRaceTexts(g); !t) return t;
          auto t = raceTreatyText(g, 1);
          // The error is passed on by hand because the body returns Result<void> while the text
          // call returns a Result<std::string>.
          if (!t) return fail(t.error());
          text = *t;
          return {};
        });
    ASSERT_TRUE(r) << c.name << ": " << r.error().text();
    EXPECT_EQ(text, c.text) << c.name;
  }
}

// Picking up the third of five agents takes three; dropped on empire 1's
// row and given sabotage, they are written back on leaving.
TEST_F(RaceScreen, SpiesCarriedToAnEmpireWithAMission) {
  // The drop must come before the mission button: pressing a button while still carrying cancels
  // the carry, as the next test shows.
  auto r = screen(
      {pause(), agent(2), pause(), spyRow(0), pause(), missionButton(0, 2), pause(), key("esc")},
      [](Game& g) { g.state->Players[kHuman].Spies[kHuman] = 5; });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(screenAfter, kScreenMain);
  // Pressing icon 2 of 5 takes icons 2, 3 and 4, so two agents stay home and three arrive at
  // empire 1.
  EXPECT_EQ(spies(kHuman), 2);
  EXPECT_EQ(spies(1), 3);
  EXPECT_EQ(mission(1), kSpySabotage);
}

// A press that hits no group puts the carried spies back; the source's
// mission as it was at the pick-up wins over a press on its own mission
// button, while another empire's button keeps its press.
TEST_F(RaceScreen, ACancelledCarryRestoresTheSourceAndItsMission) {
  const auto setup = [](Game& g) {
    g.state->Players[kHuman].Spies[1] = 4;  // espionage
  };
  auto r = screen({pause(), spyRow(0), pause(), missionButton(0, 3), pause(), key("esc")}, setup);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(spies(1), 4);
  // Button 3 on the source's own slot would have meant hiding; putting the spies back restores the
  // espionage they were picked up with.
  EXPECT_EQ(mission(1), kSpyEspionage);

  r = screen({pause(), spyRow(0), pause(), missionButton(1, 3), pause(), key("esc")}, setup);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(spies(1), 4);
  EXPECT_EQ(mission(1), kSpyEspionage);
  // Slot 1 shows empire 2. Its press counts even though the same press cancelled the carry.
  EXPECT_EQ(mission(2), kSpyHiding);

  // Escape while carrying drops them back too.
  r = screen({pause(), spyRow(0), pause(), key("esc")}, setup);
  ASSERT_TRUE(r) << r.error().text();
  // The pick-up took all four, so this would read 0 if leaving wrote the groups back before
  // returning the carried spies.
  EXPECT_EQ(spies(1), 4);
}

// The action is chosen first, then the empire by its portrait, then confirmed. An empire already
// at war brings no question, so that script has no answer key.
TEST_F(RaceScreen, DeclaringWarOrdersItForTheNextTurn) {
  const struct {
    const char* name;
    int status;
    std::vector<testing::Step> script;
    int order;
  } cases[] = {
      {"confirmed",
       3,
       {pause(), key("d"), pause(), portrait(1), pause(), key("y"), pause(), key("esc")},
       0},
      {"declined",
       3,
       {pause(), key("d"), pause(), portrait(1), pause(), key("n"), pause(), key("esc")},
       -1},
      {"already at war", 4, {pause(), key("d"), pause(), portrait(1), pause(), key("esc")}, -1},
  };
  for (const auto& c : cases) {
    auto r = screen(c.script, [&](Game& g) { pairStatus(*g.state, kHuman, 2, c.status); });
    ASSERT_TRUE(r) << c.name << ": " << r.error().text();
    // Portrait 1 is empire 2. An order of 0 is the declaration of war, while -1 means no order, so
    // 0 must not be read as empty.
    EXPECT_EQ(end->Players[kHuman].DelayedOrder[2], c.order) << c.name;
    EXPECT_EQ(end->Players[kHuman].DelayedOrder[1], -1) << c.name;
    EXPECT_EQ(screenAfter, kScreenMain) << c.name;
  }
}

TEST_F(RaceScreen, IgnoreTogglesTheEmpiresBit) {
  auto r = screen({pause(), key("i"), pause(), portrait(2), pause(), key("esc")},
                  [](Game& g) { g.state->Players[kHuman].Ignoring = 0b0010; });
  ASSERT_TRUE(r) << r.error().text();
  // Portrait 2 is empire 3, whose bit 3 was clear and is now set; empire 1's bit 1 keeps its
  // value.
  EXPECT_EQ(end->Players[kHuman].Ignoring, 0b1010);
}

// Without an empire met there are no action buttons: their keys do
// nothing and Escape still leaves.
TEST_F(RaceScreen, NoEmpireMet) {
  auto r = screen({pause(), key("d"), pause(), portrait(0), pause(), key("esc")}, [](Game& g) {
    // Contact is cleared for every player, so no empire counts as met from either side.
    for (auto& p : g.state->Players) p.Contact.fill(0);
  });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(screenAfter, kScreenMain);
  EXPECT_EQ(end->Players[kHuman].DelayedOrder[1], -1);
}

TEST_F(RaceScreen, SqueezedLinesKeepToTheirWidthAndThePage) {
  const struct {
    int x, y, width;
    std::string text;
    bool printed;
  } cases[] = {
      {100, 100, 80, "Hi", true},
      {100, 100, 0, "Many small words in a row", true},  // its own width less 6
      {100, 100, 9, "Hi", false},
      {100, 100, 641, "Hi", false},
      {100, 100, -1, "Hi", false},  // 65535 as the classic tests it
      {-5, 100, 80, "Hi", false},
      {100, 480, 80, "Hi", false},
  };
  for (const auto& c : cases) {
    // Start values that no pixel can produce: right stays -1 when nothing was printed, which is
    // what the printed check relies on.
    int left = 640, right = -1, width = 0;
    auto r = run({}, nullptr, [&](Game& g) -> Result<void> {
      engine::Engine& e = *g.e;
      e.V.SetPageOff();
      // The page is cleared to 0 and the style uses colour 152, so any nonzero pixel afterwards
      // comes from the print.
      e.V.Fill(0, 0, 639, 479, 0);
      e.text->P.SetStyleShadow(3, {0, 152, 152, 152, 152, 152, 152, 152}, 0);
      // A table width of 0 stands for the text's own width less 6, which forces a squeeze. It is
      // measured after the style is set because the width depends on the style.
      width = c.width != 0 ? c.width : e.text->P.Width(c.text) - 6;
      if (auto p = squeezeCenteredPrint(g, c.x, c.y, c.text, width); !p) return p;
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
          if (e.V.Off[static_cast<std::size_t>(y * 640 + x)] != 0) {
            left = std::min(left, x);
            right = std::max(right, x);
          }
      EXPECT_EQ(e.text->P.Style, 3);  // restored
      return {};
    });
    ASSERT_TRUE(r) << c.text << ": " << r.error().text();
    EXPECT_EQ(right >= 0, c.printed) << c.text << " in " << c.width;
    if (c.printed) {
      EXPECT_GE(left, c.x) << c.text;
      EXPECT_LE(right, c.x + width) << c.text;
    }
  }
}

// An eliminated enemy is still listed, one spy gets its own wording, and an objective of 100
// leaves out the objective line. The personality lines are split by a carriage return, the lists
// by line feeds.
TEST_F(RaceScreen, TheRaceReportsTexts) {
  const struct {
    const char* name;
    std::function<void(State&)> setup;
    int empire;
    raceReportTexts texts;
  } cases[] = {
      {"at war with two, one of them out, five spies with the human",
       [](State& s) {
         pairStatus(s, 1, 2, 4);
         pairStatus(s, 1, 3, 6);
         s.Players[3].Eliminated = 1;
         // The mission bits share the byte with the number, so the report has to mask them off to
         // arrive at 5.
         s.Players[1].Spies[kHuman] = 5 | kSpySabotage << 6;
         s.Players[1].Spies[1] = 9;  // its agents at home do not count
         s.Players[1].Objective = 2;
       },
       1,
       {"Aggressive\rExpansionist", "Allies:\nNo allies\n\nAt war with:\nQuessar\nTolvin\n",
        "5 of their spies", 5}},
      {"allied with one, one spy",
       [](State& s) {
         pairStatus(s, 1, 2, 2);
         s.Players[1].Spies[kHuman] = 1;
         s.Players[1].Objective = 0;
         s.Players[1].Personality = 4;
       },
       1,
       {"Honorable\rDiplomat", "Allies:\nQuessar\n\nAt war with:\nNo enemies\n",
        "One of their spies", 1}},
      {"a human empire",
       [](State& s) { s.Players[1].Objective = 100; },
       1,
       {"Aggressive", "Allies:\nNo allies\n\nAt war with:\nNo enemies\n", "No spies of theirs", 0}},
  };
  for (const auto& c : cases) {
    raceReportTexts got;
    auto r = run(
        {},
        [&](Game& g) {
          humanAudienceGalaxy(g);
          // Indexed by empire: the report is on empire 1, Varn, so Quessar and Tolvin are the
          // names that can appear in its lists.
          const char* races[] = {"Human", "Varn", "Quessar", "Tolvin"};
          for (int p = 0; p < 4; ++p) {
            auto& name = g.state->Players[static_cast<std::size_t>(p)].RaceName;
            // Zeroed first because the copy below leaves out the terminator; otherwise a longer
            // earlier name would show through.
            name.fill(0);
            std::copy_n(races[p], std::strlen(races[p]), name.begin());
          }
          c.setup(*g.state);
        },
        [&](Game& g) -> Result<void> {
          auto t = raceReportText(g, c.empire);
          if (!t) return fail(t.error());
          got = *t;
          return {};
        });
    ASSERT_TRUE(r) << c.name << ": " << r.error().text();
    EXPECT_EQ(got.personality, c.texts.personality) << c.name;
    EXPECT_EQ(got.lists, c.texts.lists) << c.name;
    EXPECT_EQ(got.spies, c.texts.spies) << c.name;
    EXPECT_EQ(got.spyCount, c.texts.spyCount) << c.name;
  }
}

}  // namespace
}  // namespace starmantle::game
