/*
 * Draws the lobby's panels, scroll bars, buttons and text into the fixture's screen and reads the
 * pixels back. The tests fill the screen with a known colour where old pixels would confuse the
 * result, then look for a palette colour along a row or at a point.
 */
#include "game/online/lobby_draw.h"

#include <gmock/gmock.h>

#include "game/online/online_fixture_test.h"

namespace starmantle::game {
namespace {

using ::testing::ElementsAre;

TEST_F(OnlineTest, APanelIsBlackWithEdges) {
  fill(7);
  lobbyPanel(*g, 10, 20, 15, 23);
  EXPECT_THAT(columns(20, 126), ElementsAre(10, 11, 12, 13, 14, 15));
  EXPECT_THAT(columns(21, 126), ElementsAre(10, 15));
  EXPECT_THAT(columns(21, 0), ElementsAre(11, 12, 13, 14));
  // The background colour 7 shows that the panel does not paint outside its left edge.
  EXPECT_EQ(at(9, 21), 7);
}

// In the last case 21 of 1000 lines would give a thumb of 2 rows, so the minimum of 6 applies, and
// the last position puts it at 194 to 199.
TEST_F(OnlineTest, TheScrollThumbShowsTheVisiblePart) {
  struct Case {
    int total, visible, first;
    int top, bottom;  // the thumb's rows; -1: no bar
  };
  // A bar of 100 rows, 100..199.
  for (const Case& c :
       {Case{20, 21, 0, -1, -1}, Case{21, 21, 0, -1, -1}, Case{40, 20, 0, 100, 149},
        Case{40, 20, 20, 150, 199}, Case{40, 20, 10, 125, 174}, Case{1000, 21, 979, 194, 199}}) {
    fill(0);
    lobbyScrollBar(*g, 50, 100, 199, c.total, c.visible, c.first);
    std::vector<int> rows;
    for (int y = 0; y < 480; ++y) {
      // Column 49 lies beside the bar's one-pixel line, so just the wider thumb paints it.
      if (at(49, y) == 128) rows.push_back(y);
    }
    if (c.top < 0) {
      EXPECT_TRUE(rows.empty() && at(50, 150) == 0) << c.total;
      continue;
    }
    ASSERT_FALSE(rows.empty()) << c.total;
    EXPECT_EQ(rows.front(), c.top) << c.total << " " << c.first;
    EXPECT_EQ(rows.back(), c.bottom) << c.total << " " << c.first;
    if (c.top > 100) EXPECT_EQ(at(50, 100), 125) << "the bar's line";
  }
}

TEST_F(OnlineTest, AButtonCentresItsBoldLabelAndSinksWhenPressed) {
  // "AA" bold is 14 wide: centred in 100 from 200 it starts at 243.
  lobbyButtonIn(*g, 200, 300, 100, 30, "AA", 0);
  // The button's top is 303; the label's row top 308, its baseline 319.
  EXPECT_EQ(columns(318, 3).front(), 243);
  fill(0);
  lobbyButtonIn(*g, 200, 300, 100, 30, "AA", 2);
  EXPECT_EQ(columns(319, 3).front(), 243);
  EXPECT_TRUE(columns(311, 3).empty() || columns(311, 3).front() != 243);
}

// Width 12 from x 10 ends at column 21, and the second letter's last lit column is 20.
TEST_F(OnlineTest, LobbyTextIsLitOrPlainWithinItsWidth) {
  lobbyText(*g, 10, 0, 12, "AAA", true);
  EXPECT_EQ(columns(10, 129).back(), 20);  // two of the three fit
  lobbyText(*g, 10, 20, 12, "A", false);
  EXPECT_EQ(columns(30, 128).front(), 10);
}

}  // namespace
}  // namespace starmantle::game
