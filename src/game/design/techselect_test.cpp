#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/fields.h"
#include "game/core/paged_list.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/design/research.h"
#include "game/design/services.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::pause;
using testing::PopupTest;
using testing::Step;

// SAVE1.GAM's human may research fields 1..8, the fronts of groups 1..8;
// the fake table chains field f to f + 8 and field 8 costs 10, the others
// 40 f. Application a lies in field 1 + (a - 1) % 73.
class ResearchChoice : public PopupTest {
 protected:
  std::unique_ptr<Game> rules() {
    auto made = rulesGameFromSave(dir, 0);
    EXPECT_TRUE(made) << made.error().text();
    return made ? std::move(*made) : nullptr;
  }
  static Player& human(Game& g) { return g.state->Players[0]; }
};

TEST_F(ResearchChoice, EntriesComeFromTheChainsOfTheGroups) {
  auto g = rules();
  ASSERT_TRUE(g);
  Player& p = human(*g);
  // Group 2: the front researched, field 10 next with nothing to learn.
  p.FieldStatus[2] = 3;
  p.FieldStatus[10] = 2;
  for (int a : {10, 83, 156}) p.AppStatus[static_cast<std::size_t>(a)] = 3;
  // Group 3: the current research field is passed over for the next front.
  p.FieldStatus[11] = 2;
  p.ResearchField = 3;
  // Group 4: every field done but the hyper field (78) at level 2.
  p.FieldStatus[4] = 3;
  p.FieldStatus[78] = 2;
  p.HyperLevels[3] = 2;
  // Group 5 is empty; group 6 has one application known (151).
  p.FieldStatus[5] = 0;
  p.ResearchPoints = 35;

  techSel(*g).changing = true;
  initEntryPositions(*g);
  auto n = initEntryData(*g, p.ResearchPoints);
  ASSERT_TRUE(n) << n.error().text();
  EXPECT_EQ(*n, 7);
  const auto& e = techSel(*g).entries;
  struct Want {
    int entry, field;
    std::vector<int> apps;
    int cost;
  };
  for (const Want& w : {Want{0, 1, {1, 74, 147}, 5}, Want{1, 10, {0}, 365},
                        Want{2, 11, {84, 157}, 405}, Want{3, 78, {207}, 24965}, Want{4, 0, {}, 0},
                        Want{5, 6, {6, 79}, 205}, Want{7, 8, {8, 81, 154}, 0}}) {
    const techEntry& t = e[static_cast<std::size_t>(w.entry)];
    EXPECT_EQ(t.field, w.field) << w.entry;
    ASSERT_EQ(t.napps, w.apps.size()) << w.entry;
    for (std::size_t j = 0; j < w.apps.size(); ++j) EXPECT_EQ(t.apps[j], w.apps[j]) << w.entry;
    if (w.field == 0) continue;
    EXPECT_EQ(t.cost, w.cost) << w.entry;
    EXPECT_EQ(t.costText, std::to_string(w.cost) + " RP") << w.entry;
  }
  EXPECT_EQ(e[1].appNames[0], "Nothing more to learn");
  EXPECT_EQ(e[3].name, "Hyper fields");
  EXPECT_TRUE(e[3].appNames[0].starts_with("Ulvane Mirror ")) << e[3].appNames[0];
  EXPECT_EQ(e[0].name, "Aurel Basics");
}

TEST_F(ResearchChoice, TheListShowsTheUnfinishedFieldsOfAGroupWithTheirStandings) {
  auto g = rules();
  ASSERT_TRUE(g);
  Player& p = human(*g);
  // Group 1: field 1 at the front; field 9 beyond it with application 82
  // known (its others: 9 researchable, 155 not yet); field 17 untouched.
  p.AppStatus[82] = 3;
  p.AppStatus[155] = 0;
  listHeader list;
  getGroupList(*g, list, 1);
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0].id, 1);
  EXPECT_EQ(list.entries[0].state, 2);
  EXPECT_EQ(list.entries[1].id, 9);
  EXPECT_EQ(list.entries[1].state, 1);
  ASSERT_EQ(list.entries[1].n, 2);
  EXPECT_EQ(list.entries[1].ids[0], 9);
  EXPECT_EQ(list.entries[1].states[0], 1);
  EXPECT_EQ(list.entries[1].ids[1], 82);
  EXPECT_EQ(list.entries[1].states[1], 3);

  // The current field: every item stands 4, a known one too.
  p.ResearchField = 1;
  p.AppStatus[74] = 3;
  getGroupList(*g, list, 1);
  ASSERT_FALSE(list.entries.empty());
  EXPECT_EQ(list.entries[0].state, 4);
  for (int k = 0; k < list.entries[0].n; ++k)
    EXPECT_EQ(list.entries[0].states[static_cast<std::size_t>(k)], 4);

  // Group 8 down to its hyper field: listed at level 20, left out above.
  for (int f : {8, 16, 24, 32, 40, 48, 56, 64, 72}) p.FieldStatus[static_cast<std::size_t>(f)] = 3;
  p.FieldStatus[82] = 2;
  p.AppStatus[211] = 1;
  p.HyperLevels[7] = 20;
  getGroupList(*g, list, 8);
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_EQ(list.entries[0].id, 82);
  EXPECT_EQ(list.entries[0].ids[0], 211);
  p.HyperLevels[7] = 21;
  getGroupList(*g, list, 8);
  EXPECT_TRUE(list.entries.empty());
}

TEST_F(ResearchChoice, CostFormatsByLanguage) {
  auto g = rules();
  ASSERT_TRUE(g);
  for (auto [language, want] : {std::pair{0, "%d RP"}, {1, "%d FP"}, {2, "%d RP"}, {4, "%d PR"}}) {
    g->settings.Data[210] = static_cast<std::uint8_t>(language);
    EXPECT_EQ(techCostFormat(*g, 0x17A3CC, 6), want) << language;
  }
}

// The selection as screen 36 and after a breakthrough, played through the
// engine.
class Selection : public ResearchChoice {
 protected:
  struct Seen {
    int field = -1, app = -1;
    std::array<std::uint8_t, 8> hyper{};
    bool showing = true;
    int screen = -1;
  };
  Seen play(const std::vector<Step>& script, bool changing,
            const std::function<void(Player&)>& setUp = nullptr, bool wantOk = true) {
    Seen seen;
    auto r = run(
        script,
        [&](Game& g) {
          auto loaded = loadGame(g, 0);
          ASSERT_TRUE(loaded && *loaded);
          g.returnScreen = 0;
          g.currentScreen = kResearchChoiceScreen;
          if (setUp) setUp(human(g));
        },
        [&](Game& g) { return changing ? techChange(g) : techSelectScreen(g, false); },
        [&](Game& g) {
          seen.field = human(g).ResearchField;
          seen.app = human(g).ResearchApp;
          seen.hyper = human(g).HyperLevels;
          seen.showing = g.ts && g.ts->showing;
          seen.screen = g.currentScreen;
        });
    EXPECT_EQ(static_cast<bool>(r), wantOk) << (r ? "" : r.error().text());
    return seen;
  }
};

// Entry i's first line and its title, as the fake layout places them
// (changing: origin 80; two columns 230 apart, rows 116 apart).
int lineX(int i) { return 80 + 14 + 230 * (i / 4) + 20; }
int lineY(int i, int line) { return 12 + 116 * (i % 4) + 21 + 16 + 13 * line + 4; }
int titleY(int i) { return 12 + 116 * (i % 4) + 25; }

TEST_F(Selection, EscapeLeavesTheResearchAndTheHyperLevelsAsTheyWere) {
  const Seen s = play({pause(), key("esc")}, true, [](Player& p) {
    p.ResearchField = 2;
    p.ResearchApp = 2;
    p.HyperLevels[4] = 3;
  });
  EXPECT_EQ(s.field, 2);
  EXPECT_EQ(s.app, 2);
  EXPECT_EQ(s.hyper[4], 3);
  EXPECT_EQ(s.hyper[0], 0);
  EXPECT_FALSE(s.showing);
  EXPECT_EQ(s.screen, 0);
}

TEST_F(Selection, AClickOnALineOrOnATitleChoosesIt) {
  // A line: entry 7 (group 8), its second line, application 81.
  Seen s = play({pause(), click(lineX(7), lineY(7, 1))}, true);
  EXPECT_EQ(s.field, 8);
  EXPECT_EQ(s.app, 81);
  EXPECT_EQ(s.hyper[0], 0);
  // The title picks the entry's last line: entry 0's third, 147.
  s = play({pause(), click(lineX(0), titleY(0))}, true);
  EXPECT_EQ(s.field, 1);
  EXPECT_EQ(s.app, 147);
}

TEST_F(Selection, AChoiceOverAnEmptyEntryIsIgnoredAndLoggedOnce) {
  // Group 1 has nothing to research: its box is empty.
  const Seen s = play({pause(), click(lineX(0), titleY(0)), pause(), click(lineX(0), lineY(0, 0)),
                       pause(), click(lineX(1), lineY(1, 0))},
                      true, [](Player& p) { p.FieldStatus[1] = 3; });
  EXPECT_EQ(s.field, 2);
  EXPECT_EQ(s.app, 2);
  int logged = 0;
  for (const auto& l : lines)
    logged += l.find("a row was picked with nothing selected") != std::string::npos;
  EXPECT_EQ(logged, 1);
}

TEST_F(Selection, AfterABreakthroughAHyperFieldIsOfferedAgainAtTheRaisedLevel) {
  // Group 1 done up to its hyper field, which was being researched; there
  // is no way out but a choice.
  const Seen s =
      play({pause(), key("esc"), pause(), click(175 + 20, lineY(0, 0))}, false, [](Player& p) {
        for (int f : {1, 9, 17, 25, 33, 41, 49, 57, 65, 73})
          p.FieldStatus[static_cast<std::size_t>(f)] = 3;
        p.FieldStatus[75] = 2;
        p.ResearchField = 75;
        p.HyperLevels[0] = 4;
      });
  EXPECT_EQ(s.field, 75);
  EXPECT_EQ(s.app, 204);
  EXPECT_EQ(s.hyper[0], 4) << "put back after the screen";
}

TEST_F(Selection, TheTechnologyListOpensAndClosesOverTheSelection) {
  // Group 1's button opens the list, Escape closes it, and the selection
  // takes its choice again.
  const int button = 80 + 14 + 10;
  const Seen s = play({pause(), click(button, 20), pause(), pause(), key("esc"), pause(), pause(),
                       click(lineX(1), lineY(1, 0))},
                      true);
  EXPECT_EQ(s.field, 2);
  EXPECT_EQ(s.app, 2);
  EXPECT_FALSE(s.showing);
}

}  // namespace
}  // namespace starmantle::game
