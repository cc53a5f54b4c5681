/*
 * Draws lines, dots and boxes on fresh Video pages and reads the result back from the off page.
 * Many checks go through drawn, which lists pixels in page order and so hides the order they were
 * plotted in; the pattern and plasma tests bring that order out through the colours. The marking
 * checks look at the scan and stencil spans instead.
 */
#include "engine/line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace starmantle::engine {
namespace {

// The pixels of a page that are not 0, as "x,y=c" in page order.
std::vector<std::string> drawn(const Video& v) {
  std::vector<std::string> out;
  for (int i = 0; i < kPageSize; ++i)
    if (v.Off[i] != 0)
      out.push_back(std::to_string(i % 640) + "," + std::to_string(i / 640) + "=" +
                    std::to_string(v.Off[i]));
  return out;
}

TEST(Line, ShapesPlotTheClassicPixels) {
  struct Case {
    int16_t x1, y1, x2, y2;
    std::vector<std::string> want;
  };
  // From 0,0 to 7,2 the major length 7 over 2 steps gives whole runs of 3 with 1 left over. The
  // end runs get 3 / 2 + 1 = 2 pixels each, and the middle run takes the spare one, making 4.
  std::vector<Case> cases = {
      {10, 10, 10, 10, {"10,10=1"}},
      {5, 3, 5, 1, {"5,1=1", "5,2=1", "5,3=1"}},
      {3, 0, 0, 0, {"0,0=1", "1,0=1", "2,0=1", "3,0=1"}},
      {0, 0, 2, 2, {"0,0=1", "1,1=1", "2,2=1"}},
      {2, 0, 0, 2, {"2,0=1", "1,1=1", "0,2=1"}},
      // Runs of 2, 4 and 2 pixels.
      {0, 0, 7, 2, {"0,0=1", "1,0=1", "2,1=1", "3,1=1", "4,1=1", "5,1=1", "6,2=1", "7,2=1"}},
      // The same line mirrored: runs go leftward.
      {7, 0, 0, 2, {"6,0=1", "7,0=1", "2,1=1", "3,1=1", "4,1=1", "5,1=1", "0,2=1", "1,2=1"}},
      // Steep: runs along y.
      {0, 0, 1, 3, {"0,0=1", "0,1=1", "1,2=1", "1,3=1"}},
  };
  for (const auto& c : cases) {
    Video v;
    Line(v, c.x1, c.y1, c.x2, c.y2, 1);
    EXPECT_EQ(drawn(v), c.want) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST(Line, LongShallowLineHasOnePixelPerColumn) {
  Video v;
  Line(v, 0, 0, 100, 7, 1);
  auto px = drawn(v);
  ASSERT_EQ(px.size(), 101u);
  EXPECT_EQ(px.front(), "0,0=1");
  EXPECT_EQ(px.back(), "100,7=1");
  // Runs of 8, 14, 14, 14, 15, 14, 14 and 8 pixels.
  std::vector<int> runs(8, 0);
  for (int x = 0; x <= 100; ++x)
    for (int y = 0; y < 8; ++y) runs[y] += v.Off[y * 640 + x] != 0;
  // 100 / 7 is 14, remainder 2. The end runs take 14 / 2 + 1 = 8 pixels; the error term starts at
  // -12 and grows by 4 a run, so it first exceeds 0 at the fourth middle run, which gets 15.
  EXPECT_EQ(runs, (std::vector<int>{8, 14, 14, 14, 15, 14, 14, 8}));
}

TEST(Line, ClipsToTheWindow) {
  Video v;
  Line(v, 0, 0, 639, 0, 2);
  EXPECT_EQ(drawn(v).size(), 640u);

  Video c;
  c.SetWindow(100, 0, 199, 479);
  c.ClipOn();
  Line(c, 0, 0, 639, 0, 2);
  auto px = drawn(c);
  ASSERT_EQ(px.size(), 100u);
  EXPECT_EQ(px.front(), "100,0=2");
  EXPECT_EQ(px.back(), "199,0=2");

  // A diagonal clipped on both axes keeps to its slope.
  Video d;
  d.SetWindow(10, 10, 20, 20);
  d.ClipOn();
  Line(d, 0, 0, 30, 30, 3);
  px = drawn(d);
  ASSERT_EQ(px.size(), 11u);
  EXPECT_EQ(px.front(), "10,10=3");
  EXPECT_EQ(px.back(), "20,20=3");

  // Wholly outside draws nothing.
  Video o;
  o.SetWindow(10, 10, 20, 20);
  o.ClipOn();
  // Moving this line's start to x = 10 puts it past its end at 5. The next line fails the other
  // way: its end is pulled back to 20, before its start at 30.
  Line(o, 0, 0, 5, 30, 3);
  Line(o, 30, 0, 40, 5, 3);
  EXPECT_TRUE(drawn(o).empty());
}

TEST(Line, PatternLinesFollowTheWalk) {
  std::array<uint8_t, 8> colours = {10, 11, 12, 13, 14, 15, 16, 17};
  Video v;
  int64_t counter = 0;
  // y2 < y1: drawn from (x2, y2) down, so the first colour lands there.
  MultiColoredLine(v, 0, 2, 0, 0, colours, counter);
  EXPECT_EQ(drawn(v), (std::vector<std::string>{"0,0=10", "0,1=11", "0,2=12"}));
  EXPECT_EQ(counter, 3);

  Video f;
  // Phase 0 starts the counter at 7, so the first pixel takes colours[7] and the second
  // colours[0].
  DirectionalMultiColoredLine(f, 0, 0, 7, 0, 0, colours);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(f.Off[x], colours[(7 + x) & 7]) << x;
  Video b;
  DirectionalMultiColoredLine(b, 7, 0, 0, 0, 0, colours);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(b.Off[7 - x], colours[7 - x]) << x;
}

TEST(Line, PlasmaLineWrapsItsTable) {
  std::vector<uint8_t> table(4096, 0);
  table[1023] = 7;
  table[0] = 8;
  table[1] = 9;
  Video v;
  // The table is longer than 1024 so that the wrap is seen to come from the mask: 1024 & 1023 is
  // 0, not entry 1024.
  int64_t counter = 1023;
  PlasmaLine(v, 0, 0, 2, 0, table, counter);
  EXPECT_EQ(drawn(v), (std::vector<std::string>{"0,0=7", "1,0=8", "2,0=9"}));
}

TEST(Line, MarksWhatItDrawsInMarkingModes) {
  Video v;
  v.SetRefreshDifferential();
  Line(v, 7, 0, 0, 2, 1);         // leftward runs
  EXPECT_EQ(v.scan[0].start, 1);  // columns 5..7
  EXPECT_EQ(v.scan[0].end, 1);
  EXPECT_EQ(v.scan[1].end, 1);
  EXPECT_EQ(v.scan[1].start, 0);
  EXPECT_EQ(v.scan[2].start, 0);
  EXPECT_TRUE(v.stencil[0].clean());

  Video f;
  Line(f, 0, 0, 100, 0, 1);
  EXPECT_TRUE(f.scan[0].clean());
}

TEST(Dot, KeepsToWindowAndPage) {
  Video v;
  // This dot and the next both come to offset 307200, one past the last pixel.
  Dot(v, 0, 480, 1);
  Dot(v, 640 * 480, 0, 1);
  EXPECT_TRUE(drawn(v).empty());
  v.SetWindow(5, 5, 10, 10);
  v.ClipOn();
  Dot(v, 4, 5, 1);
  Dot(v, 5, 5, 2);
  EXPECT_EQ(drawn(v), (std::vector<std::string>{"5,5=2"}));

  v.SetRefreshStencil();
  v.ClipOff();
  Dot(v, -3, 7, 1);  // lands at the end of row 6, marks group 0 of row 7
  EXPECT_EQ(v.scan[7].start, 0);
  EXPECT_EQ(v.stencil[7].start, 0);
}

TEST(Box, DrawsOutlineOfGivenSize) {
  Video v;
  Box(v, 207, 332, 252, 16, 1, 4);
  auto px = drawn(v);
  EXPECT_EQ(px.front(), "207,332=4");
  EXPECT_EQ(px.back(), "458,347=4");
  // Each side adds only 16 - 2 = 14 pixels, as its corners already belong to the top and bottom
  // edges.
  EXPECT_EQ(px.size(), 2u * 252 + 2u * 14);
  Video t;
  Box(t, 0, 0, 10, 10, 0, 4);
  EXPECT_TRUE(drawn(t).empty());
}

}  // namespace
}  // namespace starmantle::engine
