// The list field driven by scripted clicks and keys through the headless
// host, with the text tests' font (style 0: 9 rows high, line feed 11).
#include "engine/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/fixture_test.h"
#include "engine/text.h"
#include "engine/text_test_fixture.h"
#include "host/keys.h"
#include "host/run.h"

namespace starmantle::engine {
namespace {

// The list of these tests: the title at y 50, row i at 50 + 11 (i + 1);
// a click at rowY(i) lands in row i.
constexpr int kX = 100, kY = 50, kWidth = 100;
int rowY(int i) { return kY + 11 * (i + 1) + 5; }

host::Click click(int y, int frame, bool right = false) {
  host::Click c;
  c.X = kX + 20;
  c.Y = y;
  c.Frame = frame;
  c.Right = right;
  return c;
}

struct ListRun {
  std::vector<std::string> rows;
  std::vector<std::uint8_t> enabled;
  std::int16_t variable = 0;
  std::string rowKeys;
  bool keyOne = false;
  std::int64_t fillType = ListFillHighlight;
  std::vector<host::Click> clicks;
  std::vector<std::pair<std::string, int>> keys;  // key name, frame
  int frames = 60;

  // The list's result, or the error's text.
  std::int64_t result = -99;
  std::int16_t variableSeen = -99;  // the variable once the list started
  std::string error;
  std::string page;  // what the last frame showed

  void run() {
    host::Options o;
    o.Headless = true;
    o.Frames = frames;
    o.Clicks = clicks;
    for (const auto& [name, frame] : keys) {
      auto parsed = host::ParseKeys(name);
      ASSERT_TRUE(parsed) << name;
      for (const host::Key& k : *parsed) o.Keys.push_back({k, frame});
    }
    auto r = testing::runHeadless(
        [&](Engine& e) -> Result<void> {
          SetFont(e, testing::testFont());
          e.text->P.SetStyle(0, testing::kNormal);
          e.text->SetHighlightColors(testing::kHighlight);
          e.text->SetSpecialColors(testing::kSpecial);
          SetListRowKeys(e, rowKeys);
          SetListKeyOne(e, keyOne);
          e.OnToggle = [&] {
            if (variableSeen == -99) variableSeen = variable;
            page = testing::readGlyphs(e.V.Screen.data(), kPageWidth, kPageHeight);
          };
          auto got = GetListField(e, kX, kY, kWidth, "Title", rows, &variable, enabled, fillType,
                                  {0, 0, 0, 0});
          if (!got) {
            error = got.error().text();
            return {};
          }
          result = *got;
          EXPECT_FALSE(e.f.listFieldOn);
          EXPECT_EQ(e.f.count, 1);
          return {};
        },
        o);
    EXPECT_TRUE(r) << r.error().text();
  }
};

TEST(StringList, ClickOnADisabledRowIsNoChoice) {
  ListRun l;
  l.rows = {"Alpha", "Beta", "Gamma"};
  l.enabled = {1, 0, 1};
  l.clicks = {click(rowY(1), 5), click(rowY(2), 15)};
  l.run();
  EXPECT_EQ(l.result, 2);
  EXPECT_EQ(l.variableSeen, 0);
}

TEST(StringList, AllDisabledLeavesOnlyCancel) {
  ListRun l;
  l.rows = {"Alpha", "Beta"};
  l.enabled = {0, 0};
  l.variable = 1;
  l.clicks = {click(rowY(0), 5), click(rowY(1), 10, true)};
  l.run();
  EXPECT_EQ(l.result, -1);
  EXPECT_EQ(l.variableSeen, -1);
}

TEST(StringList, RightClickOnARowCancels) {
  ListRun l;
  l.rows = {"Alpha", "Beta"};
  l.clicks = {click(rowY(1), 5, true)};
  l.run();
  EXPECT_EQ(l.result, -1);
}

TEST(StringList, TitleCannotBeChosenAndKeyOneChoosesTheFirstRow) {
  ListRun l;
  l.rows = {"Alpha", "Beta"};
  l.keyOne = true;
  l.clicks = {click(kY + 4, 5)};
  l.keys = {{"1", 15}};
  l.run();
  EXPECT_EQ(l.result, 0);
}

TEST(StringList, RowsStopAtTheFirstEmptyText) {
  ListRun l;
  l.rows = {"Alpha", "", "Gamma"};
  l.variable = 2;  // beyond the one row: back to the first enabled
  l.clicks = {click(rowY(2), 5), click(rowY(0), 15)};
  l.run();
  EXPECT_EQ(l.variableSeen, 0);
  EXPECT_EQ(l.result, 0);
}

TEST(StringList, RowKeysChooseTheirRows) {
  ListRun l;
  for (int i = 0; i < 20; ++i) l.rows.push_back("R" + std::to_string(i));
  l.rowKeys = "1234567890QWERTYUIOP";
  l.keys = {{"q", 5}};
  l.run();
  EXPECT_EQ(l.result, 10);
}

TEST(StringList, RowsShowHighlightedDisabledAndNormal) {
  ListRun l;
  l.rows = {"Ab", "Cd", "Ef"};
  l.enabled = {1, 0, 1};
  l.variable = 2;
  l.frames = 6;  // no choice: the run ends while the list shows
  l.run();
  // The title, row 0 normal, row 1 in the special colours, row 2 highlighted.
  EXPECT_EQ(l.page,
            "T@100,50 i@105,50 t@108,50 l@113,50 e@118,50 A@100,61 b@105,61 C@100,72s d@105,72s "
            "E@100,83h f@105,83h");
}

TEST(StringList, OtherFillsAreNotPorted) {
  ListRun l;
  l.rows = {"Ab"};
  l.fillType = 3;
  l.frames = 10;
  l.run();
  EXPECT_EQ(l.error, "Gradient_Fill of list field fill type 3 is not ported");
}

}  // namespace
}  // namespace starmantle::engine
