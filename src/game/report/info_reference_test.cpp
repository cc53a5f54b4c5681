// The information screen's reference pages: the index records, their
// order, and the three views driven as a player would.
#include <gtest/gtest.h>

#include "base/log.h"
#include "fakegame/fakegame.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/state.h"
#include "game/report/info.h"
#include "game/report/report_fixture_test.h"
#include "testkit/temp_dir.h"

namespace starmantle::game {
namespace {

Bytes record(const std::string& title, std::int32_t n, std::size_t size = 84) {
  Bytes r(size, 0);
  std::copy_n(title.begin(), std::min(title.size(), size), r.begin());
  for (std::size_t i = 0; i < 4 && 80 + i < size; ++i)
    r[80 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) >> (8 * i));
  return r;
}

TEST(ReferenceIndex, RecordsTitlesAndOrder) {
  const referenceTopic t = referenceIndexRecord(record("Ships", -2));
  EXPECT_EQ(t.title, "Ships");
  EXPECT_EQ(t.record, -2);
  // A short record reads as if zero-padded; a title without a zero ends at
  // its 80 bytes.
  const referenceTopic shortOne = referenceIndexRecord(record("Hi", 0x7F, 10));
  EXPECT_EQ(shortOne.title, "Hi");
  EXPECT_EQ(shortOne.record, 0);
  EXPECT_EQ(referenceIndexRecord(Bytes(84, 'x')).title, std::string(80, 'x'));

  std::vector<referenceTopic> topics = {{"b", 1}, {"Ab", 2}, {"ab", 3}, {"A", 4}, {"\xE9t\xE9", 5}};
  sortReferenceTopics(topics);
  std::vector<std::int32_t> order;
  for (const auto& x : topics) order.push_back(x.record);
  // Byte order: capitals first, bytes above 127 last.
  EXPECT_EQ(order, (std::vector<std::int32_t>{4, 2, 3, 1, 5}));

  for (const auto& [name, offered] :
       {std::pair{"Ships", true}, std::pair{"", false}, std::pair{"9 lives", false},
        std::pair{"0", false}, std::pair{":", true}, std::pair{"\xC4gypten", true}})
    EXPECT_EQ(referenceCategoryOffered(name), offered) << name;
}

using ReferenceTopics = ReportRulesTest;

TEST_F(ReferenceTopics, AnIndexGivesAtMost255TopicsAndAnEmptyOneLogsOnce) {
  Bytes many;
  for (int i = 0; i < 300; ++i) {
    Bytes r = record("T" + std::to_string(i), i);
    many.insert(many.end(), r.begin(), r.end());
  }
  const helpTableReader big{3, 300, 84, many};
  const auto topics = referenceTopics(*g, big);
  ASSERT_EQ(topics.size(), 255u);
  EXPECT_EQ(topics.back().record, 254);
  (void)referenceTopics(*g, big);
  EXPECT_EQ(logged("help entry 3 lists 300 topics; the first 255 are shown"), 1);

  const helpTableReader empty{2, 0, 84, {}};
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(referenceTopics(*g, empty).empty());
  EXPECT_EQ(logged("help entry 2 record 0 out of range"), 1);
  // Out of range either way: a zeroed record of the table's size.
  EXPECT_EQ(big.record(*g, -1), Bytes(84, 0));
  EXPECT_EQ(big.record(*g, 300), Bytes(84, 0));
  EXPECT_EQ(logged("help entry 3 record -1 out of range"), 1);
}

// Page 4 of the information screen on the fake help archive: category 1
// holds 21 topics (two pages), category 2 none, and the third how-to topic
// names a help record past the end.
class ReferencePages : public testing::PopupTest {
 protected:
  static void game(Game& g) {
    State& s = *g.state;
    s.NumPlayers = 2;
    s.PlayerNum = 0;
    s.Stardate = 35030;
    for (int i = 0; i < 2; ++i) {
      Player& p = s.Players[static_cast<std::size_t>(i)];
      p.Color = static_cast<std::uint8_t>(i);
      p.Picks[0] = 2;
    }
    s.Players[0].InfoButtons = 0x40;
    g.currentScreen = 9;
    g.returnScreen = 0;
  }
  int logged(std::string_view text) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    }));
  }
};

TEST_F(ReferencePages, ACategoryPagesItsTopicsInByteOrder) {
  ASSERT_TRUE(run(
      {testing::click(230, 105), testing::pause(), testing::click(404, 402), testing::pause(),
       testing::key("esc")},
      game, [](Game& g) { return infoScreen(g); },
      [](Game& g) {
        infoState& in = infoRec(g);
        const listHeader& h = in.catHead;
        ASSERT_EQ(h.entries.size(), static_cast<std::size_t>(fakegame::kReferenceTopics + 1));
        EXPECT_EQ(h.entries.front().text, "Topic 0");
        EXPECT_EQ(h.entries[1].text, "Topic 1");
        EXPECT_EQ(h.entries[2].text, "Topic 10");
        EXPECT_EQ(h.entries.back().text, "topic in small letters");
        EXPECT_EQ(in.catRecords.front(), fakegame::kReferenceRecords);
        EXPECT_EQ(in.refIx, 1);
        ASSERT_GE(h.pages, 2);
        EXPECT_EQ(h.cur, 2);
        // Page 2's first topic is selected: the mouse rests on the arrow.
        ASSERT_NE(in.list.sel, nullptr);
        EXPECT_TRUE(in.list.sel->pageStart);
        EXPECT_EQ(g.currentScreen, 0);
      }));
}

TEST_F(ReferencePages, AnEmptyCategoryAndAHowToPastTheEndLogOnceAndLeadBack) {
  ASSERT_TRUE(run(
      {testing::click(230, 125), testing::pause(), testing::click(396, 434), testing::pause(),
       testing::click(430, 145), testing::pause(), testing::click(396, 434), testing::pause(),
       testing::key("esc")},
      game, [](Game& g) { return infoScreen(g); },
      [](Game& g) {
        infoState& in = infoRec(g);
        EXPECT_TRUE(in.catHead.entries.empty());
        EXPECT_EQ(in.refType, 0) << "back on the main list";
        EXPECT_EQ(in.refIx, 9999);
      }));
  EXPECT_EQ(logged("help entry 2 record 0 out of range"), 1);
  EXPECT_EQ(logged("help entry 0 record 9999 out of range"), 1);
}

}  // namespace
}  // namespace starmantle::game
