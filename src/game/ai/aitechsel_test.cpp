#include <gtest/gtest.h>

#include <set>

#include "game/ai/aidesign_data.h"
#include "game/ai/economy_fixture_test.h"
#include "game/ai/services.h"
#include "game/turn/tech.h"

namespace starmantle::game {
namespace {

// Empire 1 chooses; the fake tables give application a (1..73) the field a
// with cost 40 a, and the applications a + 73 and a + 146 the same field
// (but for the starting applications 5, 40 and 41, known from field 0).
class ResearchChoiceTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    for (int f : {55, 23, 57, 29, 22, 28}) me().FieldStatus[static_cast<std::size_t>(f)] = 3;
    s.Players[0].ResearchProduced = 40;
  }
  save::Player& me() { return s.Players[1]; }
  void open(int app) {
    me().AppStatus[static_cast<std::size_t>(app)] = 1;
    me().FieldStatus[static_cast<std::size_t>(techAppFieldOf(g, app))] = 2;
  }
  // The applications chosen over a run of seeds.
  std::set<int> chosen(int seeds = 40) {
    std::set<int> out;
    for (std::uint32_t seed = 1; seed <= static_cast<std::uint32_t>(seeds); ++seed) {
      s.Random.Set(seed);
      out.insert(chooseTechApplication(g, 1));
    }
    return out;
  }
};

// Research times are empire 0's: a field of 20 turns (800 / 40) is found
// at the horizon 22 and shuts out one of 40 turns, whatever the chooser's
// own output; alone, the 40-turn field is still found (horizon 49).
TEST_F(ResearchChoiceTest, HorizonGrowsUntilAFieldFits) {
  me().ResearchProduced = 1000;
  open(20);
  open(113);
  EXPECT_EQ(chosen(), std::set<int>{20});
  me().AppStatus[20] = 0;
  EXPECT_EQ(chosen(), std::set<int>{113});
}

// While a basic field is unresearched only the open basic fields count.
TEST_F(ResearchChoiceTest, BasicFieldsFirst) {
  me().FieldStatus[57] = 0;
  open(57);
  open(12);
  open(13);
  EXPECT_EQ(chosen(), std::set<int>{57});
}

// Objective 3 drops the candidates below four fifths of the best weight;
// at difficulty 0 nothing is dropped.
TEST_F(ResearchChoiceTest, PruningByObjective) {
  // Two applications of one field (the same time) of different worth.
  int best = -1, weak = -1;
  me().Objective = 3;
  for (int a = 5; a <= 57 && weak == -1; ++a) {
    if (a == 51 || a + 73 == 114 || a == 4 || a == 23 || a == 29 || a == 55 || a == 57) continue;
    open(a);
    open(a + 73);
    const std::int64_t x = calcTechValue(g, 1, a), y = calcTechValue(g, 1, a + 73);
    if (x > 0 && y > 0 && 5 * y < 4 * x && 2 * y >= x + 2) best = a, weak = a + 73;
    if (x > 0 && y > 0 && 5 * x < 4 * y && 2 * x >= y + 2) best = a + 73, weak = a;
    if (weak == -1) me().AppStatus[static_cast<std::size_t>(a)] = 0;
    if (weak == -1) me().AppStatus[static_cast<std::size_t>(a + 73)] = 0;
  }
  ASSERT_NE(weak, -1) << "the fake tables hold such a pair";
  EXPECT_EQ(chosen(), std::set<int>{best});
  g.settings.Data[212] = 0;
  EXPECT_EQ(chosen(), (std::set<int>{best, weak}));
}

// Nothing to choose: one draw 1..20 picks a hyper-advanced application.
TEST_F(ResearchChoiceTest, HyperAdvancedMap) {
  const int map[21] = {0,   204, 205, 205, 205, 205, 205, 206, 206, 206, 206,
                       206, 207, 207, 208, 208, 208, 208, 209, 210, 211};
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    s.Random.Set(seed);
    random::Source expected = s.Random;
    const int r = static_cast<int>(expected.Random(20));
    EXPECT_EQ(chooseTechApplication(g, 1), map[r]) << r;
    EXPECT_EQ(s.Random.Get(), expected.Get());
  }
}

// The worth: nothing for a known application or, to a computer empire,
// application 52; a human's worth ignores its picks and themes; the last
// unknown application of an open field is worth its rank's worth times 10.
TEST_F(ResearchChoiceTest, Worth) {
  g.settings.Data[211] = 1;  // application 52 exists with Veydran attacks
  EXPECT_EQ(calcTechValue(g, 1, 52), 0);
  EXPECT_GT(calcTechValue(g, 0, 52), 0);
  open(30);
  const std::int32_t v = calcTechValue(g, 1, 30);
  EXPECT_GT(v, 0);
  me().AppStatus[30] = 3;
  EXPECT_EQ(calcTechValue(g, 1, 30), 0);
  // Application 84 is of category 0, which race pick 2 weighs.
  for (int p : {0, 1}) s.Players[static_cast<std::size_t>(p)].Picks[2] = -2;
  const std::int32_t human = calcTechValue(g, 0, 84), computer = calcTechValue(g, 1, 84);
  for (int p : {0, 1}) s.Players[static_cast<std::size_t>(p)].Picks[2] = 2;
  EXPECT_EQ(calcTechValue(g, 0, 84), human);
  EXPECT_NE(calcTechValue(g, 1, 84), computer);
}

// The weights in figures. Category 30 (applications 30, 72, 156 and 198, of
// ranks 4, 9, 2 and 7) has base 20 and is relative to the best rank of it
// known; rank r is worth 10 + 5 r. Application 31 (rank 4) is of category
// 31, base 27, not relative. A human weighs by difficulty (2: 150), four
// times for category 30.
TEST_F(ResearchChoiceTest, WorthWeights) {
  struct Case {
    const char* what;
    int player, app;
    int known;  // an application of category 30 known, or -1
    std::int32_t worth;
  } const cases[] = {
      {"none of the category known: 20 x 55 x 9 / 3", 1, 72, -1, 3300},
      {"rank 2 known: x 7 / 3", 1, 72, 156, 2566},
      {"rank 7 known, two below: x 2 / (7 - 9 + 3)", 1, 72, 198, 2200},
      {"rank 4 known, three below: 20 x 45 x 3 / 3", 1, 198, 30, 900},
      {"rank 4 known, above: 20 x 20 x 2 / (4 - 2 + 3)", 1, 156, 30, 160},
      {"not relative", 1, 31, -1, 27 * 30},
      {"a human", 0, 72, -1, 150 * 4 * 55 * 9 / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int p : {0, 1}) {
      save::Player& pl = s.Players[static_cast<std::size_t>(p)];
      pl.ShipTheme = 4;
      pl.SpecialTheme = 7;
      for (int k : {30, 72, 156, 198})
        pl.AppStatus[static_cast<std::size_t>(k)] = p == c.player && k == c.known ? 3 : 0;
    }
    open(c.app);
    s.Players[0].AppStatus[static_cast<std::size_t>(c.app)] = 1;
    EXPECT_EQ(calcTechValue(g, c.player, c.app), c.worth);
  }
}

// Each category's benchmark is the best rank of it another empire knows:
// the chooser's own knowledge does not count. Applications 25 and 67 are
// of category 25, the first benchmark.
TEST_F(ResearchChoiceTest, BenchmarksAreTheRivalsBestRanks) {
  s.NumPlayers = 3;
  open(20);
  const bool first = appRank(g, 25) < appRank(g, 67);
  const int low = first ? 25 : 67, high = first ? 67 : 25;
  ASSERT_LT(appRank(g, low), appRank(g, high));
  s.Players[0].AppStatus[static_cast<std::size_t>(low)] = 3;
  me().AppStatus[static_cast<std::size_t>(high)] = 3;
  chooseTechApplication(g, 1);
  EXPECT_EQ(g.bestCategory[0], appRank(g, low));
  s.Players[2].AppStatus[static_cast<std::size_t>(high)] = 3;
  chooseTechApplication(g, 1);
  EXPECT_EQ(g.bestCategory[0], appRank(g, high));
}

// The step: an empire whose field is done (or that is asked to) gets a new
// application and field; a hyper-advanced field marks research finished.
TEST_F(ResearchChoiceTest, StepChoosesForEmpiresThatAreDue) {
  open(20);
  me().ResearchField = 23;  // researched
  s.Players[1].Objective = 2;
  allAITechSelect(g);
  EXPECT_EQ(me().ResearchApp, 20);
  EXPECT_EQ(me().ResearchField, 20);
  EXPECT_EQ(me().Unknown59D, 0);

  me().AppStatus[20] = 0;
  me().FieldStatus[20] = 2;
  me().ResearchField = 20;
  me().Unknown323 = 1;
  allAITechSelect(g);
  EXPECT_GE(me().ResearchApp, 204);
  EXPECT_EQ(me().ResearchField, 75 + me().ResearchApp - 204);
  EXPECT_EQ(me().Unknown59D, 1);
  EXPECT_EQ(me().Unknown323, 0);
}

}  // namespace
}  // namespace starmantle::game
