// The news of the galaxy's random events.
#include "game/report/news.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/core/popup_fixture_test.h"
#include "game/galaxy/rules_fixture_test.h"
#include "game/report/reports.h"
#include "game/report/services.h"
#include "game/turn/turn_events.h"
#include "lbx/archive.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

using ::testing::HasSubstr;

// Drives the news code with hand-made event slots and checks what it says and what it leaves
// behind in the state. The first fixture works on rules alone: setSlot fills a nine-byte slot,
// three single bytes then three words, and the cases pass it to eventNews, eventMessage,
// eventRanking or resetEvents. The second fixture plays checkForEvent against scripted clicks,
// once full-screen and once as boxes. Several cases compare the random generator's state before
// and after, because an extra or missing roll would change all later rolls of the game.
void setSlot(State& s, int kind, int victim, int status, int b2, int t, int p1, int p2) {
  auto& e = s.EventData[static_cast<std::size_t>(kind)];
  e[0] = static_cast<std::uint8_t>(victim);
  e[1] = static_cast<std::uint8_t>(status);
  e[2] = static_cast<std::uint8_t>(b2);
  setEvWord(s, kind, kEventTarget, t);
  setEvWord(s, kind, kEventValue, p1);
  setEvWord(s, kind, kEventStartValue, p2);
}

// Three players with player 0 at the screen, plus star 4 holding planet 30. Archives are written
// to the test's own directory, so a case can replace the news text before it calls eventMessage.
class NewsTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    ASSERT_TRUE(fakegame::writeReports(dir.path()));
    ASSERT_TRUE(fakegame::writeDiplomacy(dir.path()));
    s.NumPlayers = 3;
    s.PlayerNum = 0;
    const char* races[] = {"Ardan", "Quessar", "Tolvin"};
    for (int p = 0; p < 3; ++p) {
      const std::string r = races[p];
      std::copy(r.begin(), r.end(), s.Players[static_cast<std::size_t>(p)].RaceName.begin());
    }
    star(4, 10, 10);
    // Kinds whose target is a planet find their star through this link: target 30 gives p8 = 4,
    // and the minerals set below come back as p1 = 3 for kind 11.
    s.Planets[30].Star = 4;
    s.Planets[30].Minerals = 3;
  }
  // A news text archive of one record per entry, entry 8 (event 0,
  // variant 0) holding the text.
  void newsText(const std::string& t) {
    std::vector<Bytes> entries;
    // Nine entries are the least that reach entry 8, which variant 0 of group 2 reads: 0 + 4 x 2 =
    // 8.
    for (int i = 0; i < 9; ++i) {
      Bytes rec(t.begin(), t.end());
      // The record carries its closing zero byte, so the record size is the text's length plus
      // one.
      rec.push_back(0);
      entries.push_back(testkit::lbxTable(1, static_cast<std::uint16_t>(rec.size()), rec));
    }
    ASSERT_TRUE(base::writeFileAtomic(dir / "GNNTEXT0.LBX", testkit::lbxArchive(entries)));
    g.lbx.clear();  // read afresh
  }
};

// Kinds whose variant follows from the slot alone. Each row fills one slot, asks for its news and
// checks the listed parameters, the target left in the slot and that no random number was used.
TEST_F(NewsTest, EachKindGivesItsVariantAndParameters) {
  struct Case {
    int kind, status, b2, t, p1, p2;
    int variant;
    std::vector<std::pair<int, int>> params;  // (index, value)
    // Tells apart the kinds that clear their slot when told: kind 20 in status 4 goes from target
    // 30 to -1, while kind 19 keeps 30 in status 4 and loses it in status 6.
    int targetAfter;
  };
  // For kind 2 the value is what is left of the start value and p2 is the percentage already gone:
  // 20 of 200 leaves 10, so p2 is 90. With the value at 0 there is no news, variant -1.
  const Case cases[] = {
      {0, 4, 0, 55, 7, 0, 1, {{9, 55}, {10, 7}}, 55},
      {2, 5, 3, 1, 20, 200, 3, {{1, 3}, {2, 90}}, 1},
      {2, 4, 0, 1, 0, 200, -1, {}, 1},
      // The start value 0 would divide by zero: the share is 0.
      {2, 6, 0, 1, 20, 0, 0, {{2, 0}}, 1},
      {7, 4, 0, 2, -1, 9, 1, {{1, 9}, {2, 9}}, 2},
      {8, 4, 0, 0, -1, 0, 0, {{6, 0}}, 0},
      {9, 4, 0, 0, 0, 0, -1, {}, 0},
      {11, 4, 0, 30, 0, 0, 0, {{1, 3}, {5, 1}, {8, 4}}, 30},
      {13, 5, 0, 0, 0, 0, -1, {}, 0},
      {19, 4, 0, 30, 0, 0, 3, {{8, 4}}, 30},
      {19, 6, 0, 30, 0, 0, 0, {}, -1},
      {20, 4, 0, 30, 0, 0, 3, {{8, 4}}, -1},
      {20, 4, 0, -1, 0, 0, -1, {}, -1},
      {23, 5, 0, 30, 0, 0, -1, {}, 30},
      {24, 5, 6, 4, 0, 0, 2, {{1, 6}, {2, 0}, {8, 4}}, 4},
      {30, 5, 0, 8, 9, 0, 3, {{1, 8}}, 8},
      {31, 5, 0, 0, 2, 0, 2, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " status " << c.status);
    setSlot(s, c.kind, 1, c.status, c.b2, c.t, c.p1, c.p2);
    const std::uint32_t seed = s.Random.Get();
    const newsItem n = eventNews(g, c.kind);
    EXPECT_EQ(n.variant, c.variant);
    EXPECT_EQ(n.p[3], 1);  // the victim
    for (const auto& [i, v] : c.params) EXPECT_EQ(n.p[static_cast<std::size_t>(i)], v) << "p" << i;
    EXPECT_EQ(evWord(s, c.kind, kEventTarget), c.targetAfter);
    // The same state as before the call proves that these kinds rolled nothing.
    EXPECT_EQ(s.Random.Get(), seed);
  }
}

// For these kinds one roll of 1 to 4, less one, is the variant 0 to 3, and the status plays no
// part.
TEST_F(NewsTest, DrawnKindsDrawOnceWhateverTheStatus) {
  for (int kind : {29, 32, 33, 34, 35}) {
    for (int status : {4, 5, 6}) {
      setSlot(s, kind, 2, status, 0, 1, 0, 0);
      // A copy of the generator, so that rolling the expected value does not advance the one
      // eventNews is about to use.
      random::Source expected = s.Random;
      const int v = static_cast<int>(expected.Random(4)) - 1;
      EXPECT_EQ(eventNews(g, kind).variant, v);
      // Equal states afterwards show exactly one roll; a second one would give the same variant
      // but fail here.
      EXPECT_EQ(s.Random.Get(), expected.Get());
    }
  }
}

// Bytes from 0x81 up in a news text stand for parameters. In the first case 0x81 prints p1 = 2,
// 0x83 adds the plural s, and 0x8B names star p8 = 4, set to Vega above the table.
TEST_F(NewsTest, SubstitutionsFillNamesAndReferences) {
  std::array<std::int16_t, 11> p{};
  p[1] = 2;
  p[3] = 0;
  p[7] = 2;
  p[8] = 4;
  const std::string name = "Vega";
  std::copy(name.begin(), name.end(), s.Stars[4].Name.begin());
  struct Case {
    std::string text;
    std::int16_t p3;
    std::string want;
  };
  const Case cases[] = {
      // A reference to the player at the start begins with message 62,
      // made upper case; to another player, its race.
      {"\x90 won \x81 ship\x83 at \x8B.", 0, "Your people won 2 ships at Vega."},
      {"News for \x92.", 0, "News for Tolvin."},
      // Message 61 for another player, its second character upper case
      // at the very start.
      {"\x8F\x92 fled.", 1, " TheTolvin fled."},
      {"\x91 \x8A.", 0, " the Tolvin."},
  };
  for (const Case& c : cases) {
    newsText(c.text);
    // p3 is the player the news is about; 0 is the one at the screen, which decides between "Your
    // people" and a race name.
    p[3] = c.p3;
    auto t = eventMessage(g, 2, 0, p);
    ASSERT_TRUE(t) << t.error().text();
    EXPECT_EQ(*t, c.want);
  }
  // A parameter that names no record inserts nothing, logged once.
  p[3] = -1;
  newsText("[\x85][\x85]");
  auto t = eventMessage(g, 2, 0, p);
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, "[][]");
  EXPECT_EQ(count("names no record"), 1);
  // A text is read up to 300 bytes.
  newsText(std::string(400, 'x'));
  t = eventMessage(g, 2, 0, p);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->size(), 300u);
}

// Seven empires are alive, one more than the table holds. Populations of 90 for R5 and 50 for R2
// put them first, the other five tie at 10 and stay in player order, and R6 falls off the end.
TEST_F(NewsTest, RankingListsAtMostSixRowsAndKeepsTiesInOrder) {
  s.NumPlayers = 8;
  for (int i = 0; i < 8; ++i) {
    Player& pl = s.Players[static_cast<std::size_t>(i)];
    const std::string r = "R" + std::to_string(i);
    // SetUp left longer names here; without the zeros "R0" copied over "Ardan" would read "R0dan".
    std::fill(pl.RaceName.begin(), pl.RaceName.end(), 0);
    std::copy(r.begin(), r.end(), pl.RaceName.begin());
    pl.Population = static_cast<std::int16_t>(i == 5 ? 90 : i == 2 ? 50 : 10);
  }
  s.Players[7].Eliminated = 1;
  // With this setting off the news is boxed, and the three columns start at 10, 135 and 260.
  g.settings.Data[9] = 0;
  const std::string seven = eventRanking(g, 1);
  EXPECT_EQ(seven,
            "\r\r\x07X10.1. R5\x07X135.2. R2\x07X260.3. R0\r"
            "\x07X10.4. R1\x07X135.5. R3\x07X260.6. R4\r");
  for (int i = 3; i < 8; ++i) s.Players[static_cast<std::size_t>(i)].Eliminated = 1;
  // Full-screen news shifts the same columns right by 110, to 120, 245 and 370. Three empires make
  // a single line.
  g.settings.Data[9] = 1;
  EXPECT_EQ(eventRanking(g, 1), "\r\r\x07X120.1. R2\x07X245.2. R0\x07X370.3. R1\r");
}

// Both conditions must hold: 35120 is a multiple of 20 and 35121 is not, and a single slot still
// in status 0 blocks the emptying even in the right year.
TEST_F(NewsTest, EventsAreEmptiedEveryTwentyYearsOnceAllWereUsed) {
  struct Case {
    std::uint32_t stardate;
    bool oneUnused;
    bool emptied;
  };
  for (const Case& c :
       {Case{35120, false, true}, Case{35121, false, false}, Case{35120, true, false}}) {
    s.Stardate = c.stardate;
    for (int k = 0; k < kEventKinds; ++k) setSlot(s, k, 1, 3, 0, 5, 5, 5);
    if (c.oneUnused) s.EventData[17][1] = 0;
    resetEvents(g);
    EXPECT_EQ(s.EventData[0][1] == 0, c.emptied);
    if (c.emptied) {
      // The last slot is checked as well as the first, so a sweep that stops short is caught. An
      // empty slot has victim 255 and its words at -1.
      EXPECT_EQ(s.EventData[35][0], 255);
      EXPECT_EQ(evWord(s, 35, kEventStartValue), -1);
      EXPECT_EQ(s.LastEventYear, c.stardate);
    }
  }
}

// Runs the news inside the popup fixture, which feeds the clicks. Slots 26 and 27 have something
// to tell and slot 13 does not, so two items are expected in either form.
class NewsScreenTest : public testing::PopupTest {
 protected:
  static void twoEvents(Game& g, bool full) {
    State& s = *g.state;
    s.NumPlayers = 2;
    s.PlayerNum = 0;
    s.Stardate = 35101;
    // The setting that chooses between full-screen news and message boxes.
    g.settings.Data[9] = full ? 1 : 0;
    for (auto& e : s.EventData) e = {255, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    s.EventData[26][1] = 5;
    s.EventData[27][1] = 5;
    s.EventData[13][1] = 5;  // never news
  }
};

// Two items take two clicks each, one for the opening line and one for the picture with its text.
TEST_F(NewsScreenTest, FullScreenNewsOpensEachItemAndWaitsForFourClicks) {
  std::uint32_t before = 0;
  ASSERT_TRUE(run(
      {testing::click(320, 240), testing::click(320, 240), testing::click(320, 240),
       testing::click(320, 240)},
      [&](Game& g) {
        twoEvents(g, true);
        before = g.state->Random.Get();
      },
      [](Game& g) { return checkForEvent(g); },
      [&](Game& g) {
        // Kinds 26 and 27 do not roll for their variant, so these two rolls of 4 belong to the
        // full-screen showing, one per item; the boxed case below uses none.
        random::Source expected;
        expected.Set(before);
        expected.Random(4);
        expected.Random(4);
        EXPECT_EQ(g.state->Random.Get(), expected.Get());
        EXPECT_EQ(g.currentEvent, 2);
        EXPECT_FALSE(newsShowing(g));
      }));
  // One log line per item told, and none for slot 13.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("news: event") != l.npos; }),
            2);
}

// A box needs one click, so two are enough for both items, and the generator must stay as it was.
TEST_F(NewsScreenTest, BoxedNewsShowsTwoBoxesWithoutDrawing) {
  std::uint32_t before = 0;
  ASSERT_TRUE(run(
      {testing::click(320, 240), testing::click(320, 240)},
      [&](Game& g) {
        twoEvents(g, false);
        before = g.state->Random.Get();
      },
      [](Game& g) { return checkForEvent(g); },
      [&](Game& g) {
        EXPECT_EQ(g.state->Random.Get(), before);
        EXPECT_EQ(g.currentEvent, 2);
      }));
}

}  // namespace
}  // namespace starmantle::game
