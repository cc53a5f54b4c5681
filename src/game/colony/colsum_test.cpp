/*
 * Checks the colony summary's list logic without an engine: text compare, sort keys, scroll
 * window, build-list keys and row presses. The fixture puts each colony at a star of its own and
 * refills the list, and the tests then call the summary's functions and read the records behind
 * colsumState and colsumStatics. Field numbers such as 77 or 31 are made up and written straight
 * into those records, so a press is simulated by passing the same number as input.
 */
#include "game/colony/colsum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/colony/buildq_fixture_test.h"
#include "game/colony/colony_screen_state.h"
#include "game/colony/colsum_state.h"

namespace starmantle::game {
namespace {

// Colonies 0..n-1 of empire 0, each alone at star i (named by names[i] when
// given), and the summary's list in index order.
class ColonySummary : public BuildQueueTest {
 protected:
  // Dropping both records makes the next colsumState or colsumStatics call build new ones, so no
  // window position or sort key leaks from one test into the next.
  void SetUp() override {
    BuildQueueTest::SetUp();
    g.cs.reset();
    g.csStat.reset();
    *g.col = colonyGlobals{};
  }
  // Each colony starts with -2 as its first entry; tests that care about products overwrite it.
  // The list is filled last because it is taken from the colonies just made.
  void colonies(int n, std::vector<std::string> names = {}) {
    s.NumColonies = 0;
    for (int i = 0; i < n; ++i) {
      if (i > 0) planet(i, i);
      save::Colony& c = colony(i, 0, i);
      c.Owner = 0;
      c.Queue[0] = -2;
      if (static_cast<std::size_t>(i) < names.size()) {
        auto& nm = s.Stars[static_cast<std::size_t>(i)].Name;
        nm.fill(0);
        std::copy(names[u(i)].begin(), names[u(i)].end(), nm.begin());
      }
    }
    colsumFillList(g);
  }
  static std::size_t u(int i) { return static_cast<std::size_t>(i); }
  // Refilling before each sort restores index order. Without it, ties would keep the order left by
  // the previous key and the stability checks would mean nothing.
  std::vector<int> sorted(int key, int n) {
    colsumStatics(g).sortIndex = static_cast<std::int16_t>(key);
    colsumFillList(g);
    sortColList(g);
    const auto& l = colsumState(g).list;
    return {l.begin(), l.begin() + n};
  }
};

TEST(ColonySummaryText, StricmpLowersOnlyTheLetters) {
  struct Case {
    const char *a, *b;
    int sign;
  };
  // "Z" lowers to 122 and so beats "[" at 91, though the raw 90 would lose. The byte 0xE9 counts
  // as 233, above "z" at 122; as a signed char it would be negative.
  for (const Case k :
       {Case{"abc", "ABC", 0}, Case{"ab", "abc", -1}, Case{"abc", "ab", 1}, Case{"a", "B", -1},
        Case{"Z", "[", 1}, Case{"\xe9", "z", 1}, Case{"", "", 0}}) {
    const int r = stricmp(k.a, k.b);
    EXPECT_EQ((r > 0) - (r < 0), k.sign) << k.a << " " << k.b;
  }
}

TEST_F(ColonySummary, SortsByEachKeyStably) {
  colonies(5, {"beta", "Alpha", "alp", "ALPHA", "gamma"});
  const std::array<int, 5> pop{3, 5, 5, 1, 2};
  for (int i = 0; i < 5; ++i) {
    save::Colony& c = s.Colonies[u(i)];
    c.PopCount = static_cast<std::int8_t>(pop[u(i)]);
    // The four outputs are rotations of 0 to 40, so each output key expects a different order.
    // Colony 3 gets 30, 40, 0, 10 and therefore leads under key 3, which sorts by Output[1].
    for (int r = 0; r < 4; ++r) c.Output[u(r)] = static_cast<std::int16_t>(10 * ((i + r) % 5));
  }
  struct Case {
    int key;
    std::vector<int> order;
  };
  for (const Case& k : {
           Case{0, {2, 1, 3, 0, 4}},  // "alp" before "Alpha" = "ALPHA", index order kept
           Case{1, {1, 2, 0, 4, 3}},  // largest first, 1 before 2
           Case{2, {4, 3, 2, 1, 0}},  // food: 0, 10, 20, 30, 40
           Case{3, {3, 2, 1, 0, 4}}, Case{4, {2, 1, 0, 4, 3}}, Case{6, {1, 0, 4, 3, 2}},
           Case{7, {0, 1, 2, 3, 4}},  // no such key: no sort
       }) {
    EXPECT_EQ(sorted(k.key, 5), k.order) << k.key;
    EXPECT_EQ(colsumState(g).list[5], -1);
  }
}

TEST_F(ColonySummary, SortingByProductPutsRefitsFirstAndTradeGoodsLast) {
  colonies(10);
  buildingCostIs(5, 300);
  buildingCostIs(6, 100);
  // Entries -107 and -108 refit ships 7 and 8, so colony 7 with the larger hull is expected ahead
  // of colony 5.
  s.Ships[7].Design.Size = 2, s.Ships[8].Design.Size = 0;
  design(0, "Zebra");
  design(1, "Aardvark");
  const std::array<int, 10> queue{-2, -1, -50, 6, -15, -108, 5, -107, -51, -7};
  for (int i = 0; i < 10; ++i) s.Colonies[u(i)].Queue[0] = static_cast<std::int16_t>(queue[u(i)]);
  // Refits by hull, freighters, buildings dearest first, designs Z to A,
  // nothing and spies (E-names: "E..." by number, larger first), trade goods.
  const std::vector<int> order = sorted(5, 10);
  // Places 7 and 8, held by colonies 1 and 9, are left unchecked.
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 7),
            (std::vector<int>{7, 5, 4, 6, 3, 2, 8}));
  EXPECT_EQ(order[9], 0);
  // Equal types and names: fewer turns first.
  colonies(3);
  // With the same building everywhere, output 50 finishes before output 10, and the colony with no
  // output comes last.
  for (int i = 0; i < 3; ++i) s.Colonies[u(i)].Queue[0] = 6;
  s.Colonies[0].Output[1] = 10, s.Colonies[1].Output[1] = 50, s.Colonies[2].Output[1] = 0;
  EXPECT_EQ(sorted(5, 3), (std::vector<int>{1, 0, 2}));
}

TEST_F(ColonySummary, TheListWindowWithNineAndElevenColonies) {
  colonies(9);
  colonySummaryStatics& st = colsumStatics(g);
  updateFirst(g, 10);
  EXPECT_EQ(st.first, 0);
  // The slider is n - 10 - first, so nine colonies give 9 - 10 - 0 = -1.
  EXPECT_EQ(st.slider, -1);
  incrementFirst(g, 10);
  decrementFirst(g, 10);
  EXPECT_EQ(st.first, 0);
  EXPECT_EQ(st.slider, -1);

  colonies(11);
  st.slider = 1;  // the scroll field's start: n - 10 - first
  updateFirst(g, 10);
  EXPECT_EQ(st.first, 0);
  colsumState(g).down = 77;
  auto down = [&] {
    std::int64_t input = 77;
    ASSERT_TRUE(colsumEvaluateInput(g, input, 0));
  };
  down();
  EXPECT_EQ(st.first, 1);
  EXPECT_EQ(st.slider, 0);
  down();
  EXPECT_EQ(st.first, 1) << "list[11] is empty";
  // Despite its name, incrementFirst raises the slider and lowers first, here from 1 back to 0.
  incrementFirst(g, 10);
  EXPECT_EQ(st.first, 0);
  EXPECT_EQ(st.slider, 1);
  st.slider = 0;  // the slider dragged to its end
  updateFirst(g, 10);
  EXPECT_EQ(st.first, 1);
  ASSERT_TRUE(updateColList(g));
  // The last row shows list entry first + 9 = 10, the eleventh colony.
  EXPECT_EQ(colsumState(g).listCol[9], 10);
}

TEST_F(ColonySummary, BuildListKeysPickTheSelectedColonyOrAll) {
  colonySummaryState& cs = colsumState(g);
  for (int i = 0; i < 11; ++i) cs.fList[u(i)] = 100 + i, cs.fListShift[u(i)] = 200 + i;
  // List 0 gets one field for both forms of its key, so there the last key alone, q or Q, tells
  // the selected colony from all.
  cs.fListShift[0] = cs.fList[0];
  struct Case {
    std::int64_t field;
    char last;
    colsumListKey key;
  };
  for (const Case k :
       {Case{100, 'q', {0, false}}, Case{100, 'Q', {0, true}}, Case{102, '1', {2, false}},
        Case{202, '!', {2, true}}, Case{110, '9', {10, false}}, Case{210, '(', {10, true}},
        Case{150, 'q', {}}, Case{-100, 'q', {}}}) {
    EXPECT_EQ(colsumBuildListKey(g, k.field, k.last), k.key) << k.field << " " << k.last;
  }
}

TEST_F(ColonySummary, RowPresses) {
  colonies(2);
  colonySummaryState& cs = colsumState(g);
  ASSERT_TRUE(updateColList(g));
  cs.listF = {11, 12}, cs.prodF = {21, 22}, cs.buyF = {31, 32}, cs.ret = 99;
  // The unused rows are set to kNoColonyField; left at 0 they would equal the "no input" value
  // passed later.
  for (int k = 2; k < 10; ++k) cs.listF[u(k)] = cs.prodF[u(k)] = cs.buyF[u(k)] = kNoColonyField;
  cs.jobF.fill(kNoColonyField);
  g.currentScreen = 20;

  std::int64_t input = 12;
  ASSERT_TRUE(evaluateColListInput(g, input, 0).value());
  EXPECT_EQ(g.currentScreen, 1);
  EXPECT_EQ(g.returnScreen, 20);
  EXPECT_EQ(g.screenData[0], 1);
  EXPECT_EQ(input, 99) << "the loop ends as by Return";

  g.currentScreen = 20;
  // A negated field number on a colony row opens the planet box instead of the colony screen.
  input = -11;
  ASSERT_TRUE(evaluateColListInput(g, input, 0).value());
  EXPECT_TRUE(cs.drawPlanetSum);
  input = 0;
  ASSERT_TRUE(evaluateColListInput(g, input, 0).value());
  EXPECT_TRUE(cs.drawPlanetSum) << "no input leaves the box";
  input = 21;
  ASSERT_TRUE(evaluateColListInput(g, input, 0).value());
  EXPECT_FALSE(cs.drawPlanetSum);
  EXPECT_EQ(g.currentScreen, 20) << "the press that closes the box is swallowed";

  input = 21;
  EXPECT_FALSE(evaluateColListInput(g, input, 0).value());
  EXPECT_EQ(g.currentScreen, 25);

  // A product bought this turn: the buy button un-buys it at today's price.
  g.currentScreen = 20;
  buildingCostIs(35, 50);
  stored({35});
  owner().BC = 500;
  answers = {true};
  input = 31;
  ASSERT_TRUE(evaluateColListInput(g, input, 0));
  EXPECT_EQ(col().Pending, 50);
  // The 50-cost building is bought for 200 BC; the second press returns the same 200.
  EXPECT_EQ(owner().BC, 300);
  input = 31;
  ASSERT_TRUE(evaluateColListInput(g, input, 0));
  EXPECT_EQ(col().Pending, 0);
  EXPECT_EQ(owner().BC, 500);
}

}  // namespace
}  // namespace starmantle::game
