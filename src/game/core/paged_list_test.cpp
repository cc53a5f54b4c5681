/*
 * Checks how a listHeader is laid out, paged, drawn and searched by field number. The plain tests
 * build a header with column(), run initListData and then set cur, because pages exist only after
 * the layout; drawing or moveToPage makes cur the current page, which setSelectedListEntry and
 * addFieldsToListPage then work on. One test reads a layout record from a hand-built image, and
 * the fixture tests take the same path through a started game's printer and field table.
 */
#include "game/core/paged_list.h"

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "engine/engine.h"
#include "engine/text.h"
#include "engine/text_test_fixture.h"
#include "game/core/exe_image.h"
#include "game/core/fixture_test.h"
#include "game/core/state.h"

namespace starmantle::game {
namespace {

// An entry takes height + spacing, so at height 30 the entries lie 32 apart from y 40. The tables
// have two elements, enough for two items per entry.
listHeader column(int entries, std::int16_t height, std::uint16_t bottom) {
  listHeader h;
  h.x = 10;
  h.y = 40;
  h.width = 100;
  h.indent = 4;
  h.maxY = bottom;
  h.spacing = 2;
  h.itemY = {height, height};
  h.fieldY1 = {0, 0};
  h.fieldY2 = {9, 9};
  h.entries.resize(static_cast<std::size_t>(entries));
  return h;
}

std::vector<int> ys(const listHeader& h) {
  std::vector<int> out;
  for (const auto& e : h.entries) out.push_back(e.y);
  return out;
}

TEST(PagedList, EntriesBreakIntoPagesAtTheBottom) {
  listHeader h = column(7, 30, 140);
  h.initListData();
  // The third entry ends at 104 + 30 = 134, inside 140; a fourth at 136 would end at 166, so it
  // goes back to y 40 on a new page.
  EXPECT_EQ(ys(h), (std::vector<int>{40, 72, 104, 40, 72, 104, 40}));
  EXPECT_EQ(h.pages, 3);
  EXPECT_TRUE(h.entries[3].pageStart);
  EXPECT_FALSE(h.entries[4].pageStart);
  // The indent of 4 narrows both sides: 10 + 4 = 14 on the left, 10 + 100 - 4 = 106 on the right.
  EXPECT_EQ(h.entries[0].itemX, 14);
  EXPECT_EQ(h.entries[0].right, 106);

  // From y 40 this entry ends at 240, past the bottom even on an empty page, so entry 0 itself
  // becomes a page start.
  listHeader tall = column(1, 200, 140);
  tall.initListData();
  EXPECT_EQ(tall.pages, 2);  // counted although it is the only page start
  EXPECT_TRUE(tall.entries[0].pageStart);
}

TEST(PagedList, MovingToAPage) {
  struct Case {
    int cur;
    std::size_t first;
    std::size_t count;
    int curAfter;
  };
  // Seven entries at three a page leave entry 6 alone on page 3. Page 5 draws the first page's
  // entries while cur becomes 3.
  const std::vector<Case> cases = {
      {0, 0, 3, 1}, {1, 0, 3, 1}, {2, 3, 3, 2}, {3, 6, 1, 3}, {5, 0, 3, 3},
  };
  for (const auto& c : cases) {
    listHeader h = column(7, 30, 140);
    h.initListData();
    h.cur = static_cast<std::uint8_t>(c.cur);
    std::vector<std::size_t> drawn;
    ASSERT_TRUE(displayListPage(h, [&](listEntry& e) -> Result<void> {
      // The callback gets references into h.entries, so the pointer difference is the entry's
      // index.
      drawn.push_back(static_cast<std::size_t>(&e - h.entries.data()));
      return {};
    }));
    ASSERT_EQ(drawn.size(), c.count) << c.cur;
    EXPECT_EQ(drawn.front(), c.first) << c.cur;
    EXPECT_EQ(h.cur, c.curAfter) << c.cur;
  }
  listHeader h = column(3, 30, 140);
  h.initListData();
  int calls = 0;
  auto r = displayListPage(h, [&](listEntry&) -> Result<void> {
    ++calls;
    return fail("no font");
  });
  EXPECT_FALSE(r);
  EXPECT_EQ(calls, 1);
}

TEST(PagedList, AChosenFieldSelectsItsEntryAndItem) {
  listHeader h = column(4, 30, 140);
  h.initListData();
  h.cur = 1;
  h.moveToPage();
  h.entries[1].n = 2;
  h.entries[1].fields = {};
  h.entries[1].fields[0] = 150;  // numbers past 127 are kept whole
  h.entries[1].fields[1] = 151;
  // A leftover selection on another entry, which the next choice must clear.
  h.entries[0].selected = true;
  listEntry* e = h.setSelectedListEntry(151);
  ASSERT_EQ(e, &h.entries[1]);
  EXPECT_EQ(e->item, 1);
  EXPECT_FALSE(h.entries[0].selected);
  // A field that no item owns still clears the selection, so no entry stays marked after a null
  // result.
  EXPECT_EQ(h.setSelectedListEntry(7), nullptr);
  EXPECT_FALSE(h.entries[1].selected);
}

TEST(PagedList, TheLayoutRecordOfTheClassicData) {
  exeImage exe;
  ByteWriter w;
  w.i16(20).i16(30).i16(200).u16(400);
  // The image starts at 0x2000, so these three table addresses are the data offsets 0x100, 0x110
  // and 0x120 filled below.
  w.u32(0x2100).u32(0x2110).u32(0x2120);
  w.u8(3).zeros(11).u8(2).u8(1).zeros(4).u8(6).u8(9);
  w.u32(0x2200);
  for (std::uint32_t k = 0; k < 5; ++k)
    w.u32(k == 1 ? kResearchColorsAddress + 16 : 0x2208 + 8 * k);
  Bytes data = w.take();
  data.resize(0x300, 0);
  for (std::size_t k = 0; k < 3; ++k) {
    base::ByteWriter t;
    t.i16(static_cast<std::int16_t>(10 * (k + 1))).i16(static_cast<std::int16_t>(11 * (k + 1)));
    std::copy(t.bytes().begin(), t.bytes().end(),
              data.begin() + 0x100 + 0x10 * static_cast<std::ptrdiff_t>(k));
  }
  // Each byte holds its distance from 0x2200, so a colour tells where it was read: set 4 begins at
  // 0x2208 + 32 = 0x2228 and gives 40.
  for (std::size_t i = 0; i < 48; ++i) data[0x200 + i] = static_cast<std::uint8_t>(i);
  exe.starts = {0x2000};
  exe.ranges = {data};
  std::array<engine::ColorSet, 5> research{};
  // A set is 8 bytes, so the address 16 bytes into the research variable means its set 2.
  research[2].fill(77);

  const listHeader h = readListHeader(exe, 0x2000, 2, research);
  EXPECT_EQ(h.x, 20);
  EXPECT_EQ(h.y, 30);
  EXPECT_EQ(h.width, 200);
  EXPECT_EQ(h.maxY, 400);
  EXPECT_EQ(h.itemY, (std::vector<std::int16_t>{10, 11}));
  EXPECT_EQ(h.fieldY1, (std::vector<std::int16_t>{20, 22}));
  EXPECT_EQ(h.fieldY2, (std::vector<std::int16_t>{30, 33}));
  EXPECT_EQ(h.spacing, 3);
  EXPECT_EQ(h.style, 2);
  EXPECT_EQ(h.itemStyle, 1);
  EXPECT_EQ(h.indent, 6);
  EXPECT_EQ(h.arrowColor, 9);
  EXPECT_EQ(h.selColors[7], 7);
  EXPECT_EQ(h.colors[0][0], 8);
  EXPECT_EQ(h.colors[1][0], 77);  // the research screen's own copy
  EXPECT_EQ(h.colors[4][0], 40);
}

class PagedListOnTheGame : public GameTest {};

TEST_F(PagedListOnTheGame, ItemsAreDrawnAndGetAFieldEach) {
  start();
  listHeader h = column(4, 30, 140);
  for (int k = 0; k < 5; ++k)
    h.colors[static_cast<std::size_t>(k)].fill(static_cast<std::uint8_t>(10 * k + 1));
  for (auto& e : h.entries) {
    e.text = "entry";
    e.n = 2;
    e.ids = {5, 6};
    e.states = {1, 2};
  }
  struct Printed {
    int x, y, id, colour;
  };
  std::vector<Printed> printed;
  h.print = [&](int x, int y, int id) -> Result<void> {
    // The colour is taken during the call, since the printer's colours change from item to item.
    printed.push_back({x, y, id, g->e->text->P.Normal[0]});
    return {};
  };
  h.initListData();
  h.cur = 2;
  // Application 5 is held and 6 is not, so only the second item loses its own set, which would
  // have printed 21.
  g->state->Players[0].AppStatus[5] = 3;
  g->raceReportZavHack = true;
  ASSERT_TRUE(displayListPage(*g, h));
  ASSERT_EQ(printed.size(), 2u);  // page 2 holds the last entry
  EXPECT_EQ(printed[0].x, 14);
  EXPECT_EQ(printed[0].y, 40 + 30);
  EXPECT_EQ(printed[0].colour, 11);  // held: its own colour set
  EXPECT_EQ(printed[1].colour, 41);  // not held: colour set 4

  const std::int64_t before = g->e->f.FieldsCount();
  auto last = addFieldsToListPage(*g->e, h);
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, before + 1);
  EXPECT_EQ(h.entries[3].fields[1], *last);
  const auto r = g->e->f.FieldRect(*last);
  EXPECT_EQ(r.X1, 10);
  EXPECT_EQ(r.Y2, 40 + 9);
  EXPECT_EQ(h.setSelectedListEntry(*last), &h.entries[3]);
}

TEST_F(PagedListOnTheGame, AnEntryTooLongForItsColumnIsSqueezedIntoIt) {
  start();
  engine::SetFont(*g->e, engine::testing::testFont());
  // The test font's style 1: glyphs 5 wide, the space 4, letter spacing 1;
  // the classic data lets the space narrow to 2.
  listHeader h = column(2, 30, 140);
  h.style = 1;
  h.colors[0] = engine::testing::kNormal;
  h.entries[0].text = "ABCDEFGH IJKLMNOP";  // 101 pixels: the space gives one
  h.entries[1].text = "ABCDEFGHIJKLMNOPQ";  // 102 and no space: style 0, 85
  h.initListData();
  ASSERT_TRUE(displayListPage(*g, h));
  EXPECT_EQ(engine::testing::readPageText(g->e->V), "ABCDEFGHIJKLMNOP|ABCDEFGHIJKLMNOPQ");
  const std::string page = engine::testing::readPage(g->e->V);
  EXPECT_NE(page.find("H@52,40 I@62,40 J@68,40"), std::string::npos) << page;
  EXPECT_NE(page.find("P@104,40"), std::string::npos) << page;  // within x 10..109
  EXPECT_NE(page.find("Q@90,72"), std::string::npos) << page;
  // The squeeze must not outlast the entry, or later text would be printed too narrow.
  EXPECT_EQ(g->e->text->P.Style, 1);
  EXPECT_EQ(g->e->text->P.SpaceWidth(), 4);
}

}  // namespace
}  // namespace starmantle::game
