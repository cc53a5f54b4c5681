/*
 * Prints through a Text that draws on a blank page, then reads the glyphs back out of the pixels
 * as "c@x,y" strings, so the expected values are real page positions. A TextRig supplies the font,
 * the page and the paragraph results, starting in style 0; a test builds a second one where
 * earlier output would disturb the check. The cases go from single lines to paragraph wrapping and
 * measuring, then to the squeeze calls, which change the printer settings to fit a height and must
 * put them back.
 */
#include "engine/text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/text_test_fixture.h"

namespace starmantle::engine {
namespace {

using testing::readPage;
using testing::readPageText;
using testing::TextRig;

// The test font's style 0: glyphs 4 wide, the space 3, "i" 2, "W" 7, "-" 3,
// letter spacing 1, height 9, line feed 11.

TEST(Text, SingleLines) {
  TextRig r;
  ASSERT_TRUE(r.text.Print(10, 5, "AB"));
  ASSERT_TRUE(r.text.PrintCentered(100, 20, "AB"));  // 10 wide: starts at 95
  ASSERT_TRUE(r.text.PrintRight(99, 40, "AB"));      // ends on 99: starts at 90
  // B lands at 15: 5 for A, 4 for the space with its letter spacing, 6 to fill the width.
  ASSERT_TRUE(r.text.display(0, 60, "A B", 20));     // 14 wide: the space takes 6 more
  EXPECT_EQ(readPage(r.video), "A@10,5 B@15,5 A@95,20 B@100,20 A@90,40 B@95,40 A@0,60 B@15,60");
}

TEST(Text, DisplayKeepsToTheClipWindow) {
  TextRig r;
  // The window ends at column 4: A covers 0 to 3, while B would start at 5 and is dropped.
  r.video.SetWindow(0, 0, 4, 479);
  r.video.ClipOn();
  ASSERT_TRUE(r.text.Print(0, 0, "AB"));
  EXPECT_EQ(readPage(r.video), "A@0,0");
  // The window must not stay behind in P, or the print after ClipOff would lose B too.
  EXPECT_FALSE(r.text.P.Clip.has_value());
  r.video.ClipOff();
  ASSERT_TRUE(r.text.Print(0, 20, "AB"));
  EXPECT_EQ(readPage(r.video), "A@0,0 A@0,20 B@5,20");
}

TEST(Text, DisplayMarksThePrintedRectangle) {
  struct Case {
    std::int64_t refresh;
    int shadow;
    // Both ranges are inclusive, and the mark runs to x + width and y + height: "AB" is 10 by 9,
    // so it ends at column 20 and row 29. Shadow 1 widens it by 1 on each side, shadow 3 by 2. The
    // column groups are 2 to 5 in all three marking cases, so only the rows show the widening.
    int firstRow, lastRow, start, end;
  };
  const Case cases[] = {
      {kRefreshDifferential, 0, 20, 29, 10 / 4, 20 / 4},
      {kRefreshStencil, 3, 18, 31, 8 / 4, 22 / 4},
      {kRefreshDifferential, 1, 19, 30, 9 / 4, 21 / 4},
      {kRefreshFull, 0, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    TextRig r;
    if (c.refresh == kRefreshDifferential) r.video.SetRefreshDifferential();
    if (c.refresh == kRefreshStencil) r.video.SetRefreshStencil();
    r.text.P.Shadow = c.shadow;
    ASSERT_TRUE(r.text.Print(10, 20, "AB"));
    for (int y = 0; y < kPageHeight; ++y) {
      // Rows of -1 match no y, so the full refresh case expects a clean page.
      bool marked = y >= c.firstRow && y <= c.lastRow;
      ASSERT_EQ(!r.video.scan[static_cast<std::size_t>(y)].clean(), marked) << y;
      if (marked) {
        EXPECT_EQ(r.video.scan[static_cast<std::size_t>(y)].start, c.start);
        EXPECT_EQ(r.video.scan[static_cast<std::size_t>(y)].end, c.end);
      }
    }
  }
}

struct ParagraphCase {
  const char* name;
  std::string text;
  int width;
  int mode;
  const char* glyphs;
  // 9 for the last line plus 11 for each line before it: two lines give 20, three give 31.
  int maxHeight;
  // The trailing letter spacing counts here but not when wrapping: "AB-" measures 14 yet fits a
  // width of 13. The right-aligned case reports the paragraph's 20, not the 10 of its lines.
  int maxWidth;
};

TEST(Text, ParagraphsWrapAndMeasure) {
  const ParagraphCase cases[] = {
      {"empty", "", 100, 0, "", 9, 0},
      {"one line", "AB", 100, 0, "A@0,0 B@5,0", 9, 10},
      {"a trailing line break counts a line feed", "AB\r", 100, 0, "A@0,0 B@5,0", 20, 10},
      {"wrap at a space", "AB CD", 14, 0, "A@0,0 B@5,0 C@0,11 D@5,11", 20, 10},
      {"right", "AB CD", 20, 1, "A@10,0 B@15,0 C@10,11 D@15,11", 20, 20},
      {"centred", "AB CD", 20, 2, "A@5,0 B@10,0 C@5,11 D@10,11", 20, 10},
      {"full: wrapped lines spread, the last left", "AB CD EF", 26, 3,
       "A@0,0 B@5,0 C@16,0 D@21,0 E@0,11 F@5,11", 20, 26},
      {"empty lines in mode 3 take the full width", "AB\r\r", 100, 3, "A@0,0 B@5,0", 31, 100},
      {"a long word is cut with nothing lost", "ABCDEFG", 20, 0,
       "A@0,0 B@5,0 C@10,0 D@15,0 E@0,11 F@5,11 G@10,11", 20, 20},
      {"soft hyphen chosen", "AB\bCD", 13, 0, "A@0,0 B@5,0 -@10,0 C@0,11 D@5,11", 20, 14},
      {"soft hyphen that does not fit", "AB\bCD", 12, 0, "A@0,0 B@5,0 C@0,11 D@5,11", 20, 10},
      {"tab counts as a space", "AB\tCD", 14, 0, "A@0,0 B@5,0 C@0,11 D@5,11", 20, 10},
      {"other modes measure but print nothing", "AB", 100, 7, "", 9, 10},
  };
  for (const ParagraphCase& c : cases) {
    TextRig r;
    auto res = r.text.PrintParagraph(0, 0, c.width, c.text, c.mode);
    ASSERT_TRUE(res) << c.name << ": " << res.error().text();
    EXPECT_EQ(readPage(r.video), c.glyphs) << c.name;
    EXPECT_EQ(r.para.MaxHeight, c.maxHeight) << c.name;
    EXPECT_EQ(r.para.MaxWidth, c.maxWidth) << c.name;

    // A fresh rig shows that measuring needs no earlier print and draws nothing.
    TextRig m;
    auto h = m.text.ParagraphMaxHeight(c.width, c.text);
    ASSERT_TRUE(h);
    EXPECT_EQ(*h, c.maxHeight) << c.name;
    // Width depends on the mode, height does not: "AB CD" in 20 pixels is 20 wide in mode 1 and 10
    // in mode 2.
    auto w = m.text.ParagraphMaxWidth(c.width, c.text, c.mode);
    ASSERT_TRUE(w);
    EXPECT_EQ(*w, c.maxWidth) << c.name;
    EXPECT_EQ(readPage(m.video), "") << c.name;
  }
}

// A space that starts a line is a break point with nothing before it: the
// line is cut where it overflows, and nothing is printed twice or lost.
TEST(Text, LeadingSpaceBreakNeitherRepeatsNorLoses) {
  // The space takes 4 and BCD 15, which makes 19 of 20 pixels, so E starts the next line.
  TextRig r;
  ASSERT_TRUE(r.text.PrintParagraph(0, 0, 20, "A\r BCDEFGHIJ", 0));
  EXPECT_EQ(readPageText(r.video), "A|BCD|EFGH|IJ");
  TextRig s;
  ASSERT_TRUE(s.text.PrintParagraph(0, 0, 20, " ABCDEFGH", 0));
  EXPECT_EQ(readPageText(s.video), "ABC|DEFG|H");
}

TEST(Text, ParagraphStopsAtTheBottom) {
  TextRig r;
  // The second line would cover rows 476 to 484, past the last row 479. It is left out whole but
  // still counted in MaxHeight.
  ASSERT_TRUE(r.text.PrintParagraph(0, 465, 100, "AB\rCD", 0));
  EXPECT_EQ(readPage(r.video), "A@0,465 B@5,465");
  EXPECT_EQ(r.para.MaxHeight, 20);
}

TEST(Text, ParagraphErrors) {
  TextRig r;
  r.text.P.SetStyle(5, testing::kNormal);  // "W" is 12 wide
  auto hang = r.text.PrintParagraph(0, 0, 10, "W", 0);
  ASSERT_FALSE(hang);
  EXPECT_EQ(hang.error().text(), "paragraph: line cannot advance (the original hangs)");

  TextRig l;
  // "i" advances 3 pixels, so 210 of them take 630 and fit the width; only the byte limit can fail
  // here.
  auto longLine = l.text.PrintParagraph(0, 0, 640, std::string(210, 'i'), 0);
  ASSERT_FALSE(longLine);
  EXPECT_EQ(longLine.error().text(), "paragraph: line longer than 200 bytes");
  TextRig fits;
  EXPECT_TRUE(fits.text.PrintParagraph(0, 0, 640, std::string(199, 'i'), 0));
}

TEST(Text, ParagraphArgumentsOutOfRangeDoNothing) {
  TextRig r;
  // A marker value: a refused call must leave the earlier measurement as it was.
  r.para.MaxHeight = 55;
  // Each entry breaks one bound by one: width below 10, width above 640, x and y just off the
  // page. The calls still report success.
  for (auto [x, y, w] : {std::tuple{0, 0, 9}, {0, 0, 641}, {640, 0, 100}, {0, 480, 100}})
    EXPECT_TRUE(r.text.PrintParagraph(x, y, w, "AB", 0));
  EXPECT_EQ(readPage(r.video), "");
  EXPECT_EQ(r.para.MaxHeight, 55);
}

TEST(Text, ParagraphIntoABitmap) {
  TextRig r;
  // Starts as zeros, which belong to none of the test colours, so blank pixels are not read as
  // glyphs.
  std::vector<std::uint8_t> pix(30 * 24);
  font::Target bitmap{pix, 30, 24};
  ASSERT_TRUE(r.text.PrintParagraphToBitmap(0, 1, 20, "AB CD", 1, bitmap));
  EXPECT_EQ(testing::readGlyphs(pix.data(), 30, 24), "A@10,1 B@15,1 C@10,12 D@15,12");
  EXPECT_EQ(readPage(r.video), "");
}

// Style 0's space is already 3 wide, so only larger styles have room to narrow; style 1 can give
// up one pixel.
constexpr std::array<std::uint8_t, 6> kMinSpace = {3, 3, 3, 3, 3, 3};

// With the flag set, the text is centred on y: 20 rows around 50 start at 40.
TEST(Text, SqueezeStepsToASmallerStyleAndRestores) {
  TextRig r;
  r.text.P.SetStyle(1, testing::kNormal);
  // Two lines in style 1 take 22 rows; in style 0, 20.
  ASSERT_TRUE(r.text.SqueezePrintParagraph(0, 50, 30, 21, "AB CD EF GH", 0, true, kMinSpace));
  EXPECT_EQ(readPage(r.video), "A@0,40 B@5,40 C@14,40 D@19,40 E@0,51 F@5,51 G@14,51 H@19,51");
  EXPECT_EQ(r.text.P.Style, 1);
  EXPECT_EQ(r.text.P.SpaceWidth(), 4);
  EXPECT_EQ(r.text.P.Spacing, 1);
}

// With the space at 4, the line needs 28 pixels without its trailing spacing and would wrap, and
// two lines exceed 10 rows.
TEST(Text, SqueezeNarrowsTheSpaceFirst) {
  TextRig r;
  r.text.P.SetStyle(1, testing::kNormal);
  // With the space narrowed from 4 to 3, "AB CD" fits 27 pixels.
  ASSERT_TRUE(r.text.SqueezePrintParagraph(0, 0, 27, 10, "AB CD", 0, false, kMinSpace));
  EXPECT_EQ(readPage(r.video), "A@0,0 B@6,0 C@16,0 D@22,0");
  EXPECT_EQ(r.text.P.Style, 1);
  EXPECT_EQ(r.text.P.SpaceWidth(), 4);
}

TEST(Text, SqueezeTightensLinesDownToSpacingTwo) {
  TextRig r;
  // Taking two pixels off the line feed would still leave 27 rows, more than the 26 allowed, so
  // the spacing goes all the way from 5 to 2.
  r.text.P.SetVSpacing(5);
  // Three lines at a line feed of 11 take 31 rows; three pixels off the line
  // feed make 25.
  ASSERT_TRUE(r.text.SqueezePrintParagraph(0, 0, 100, 26, "A\rB\rC", 0, false, kMinSpace));
  EXPECT_EQ(readPage(r.video), "A@0,0 B@0,8 C@0,16");
  EXPECT_EQ(r.text.P.VSpacing(), 5);
  // Measuring again shows that the line feed itself is back at 11, not just the spacing value.
  auto h = r.text.ParagraphMaxHeight(100, "A\rB\rC");
  ASSERT_TRUE(h);
  EXPECT_EQ(*h, 31);
}

// With no smaller style left, the text is printed at its normal line feed, 20 rows in a height of
// 5, and the call succeeds.
TEST(Text, SqueezeAtStyleZeroOverflows) {
  TextRig r;
  ASSERT_TRUE(r.text.SqueezePrintParagraph(0, 0, 100, 5, "A\rB", 0, false, kMinSpace));
  EXPECT_EQ(readPage(r.video), "A@0,0 B@0,11");
}

// Two lines of style 1 take exactly the 22 rows given, yet this call steps down: B at 5 and a line
// feed of 11 are style 0's.
TEST(Text, SqueezeFormatted) {
  TextRig r;
  r.text.P.SetStyle(1, testing::kNormal);
  ASSERT_TRUE(r.text.SqueezePrintFormattedParagraph(0, 0, 22, 22, "AB CD", 0, false, kMinSpace));
  EXPECT_EQ(readPage(r.video), "A@0,0 B@5,0 C@0,11 D@5,11");
  EXPECT_EQ(r.text.P.Style, 1);
}

// "W" would fit 10 pixels in style 0, where it is 7 wide, but an error while measuring ends the
// squeeze before smaller styles are tried.
TEST(Text, SqueezeMeasureErrorIsReturned) {
  TextRig r;
  r.text.P.SetStyle(5, testing::kNormal);
  auto res = r.text.SqueezePrintParagraph(0, 0, 10, 5, "W", 0, false, kMinSpace);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().text(), "paragraph: line cannot advance (the original hangs)");
}

}  // namespace
}  // namespace starmantle::engine
