/*
 * Exercises paragraph markup from end to end: a marked-up string goes through the print or measure
 * calls of Text, and the outcome is read back from the page pixels, a bitmap, the returned error
 * or the shared paragraph record. Expected positions are exact pixels worked out from the test
 * font's metrics, so a change to those metrics changes the listings too. Table-driven tests build
 * a new rig for each row, because variables, flags and drawn pixels would otherwise carry over
 * from one row to the next.
 */
#include "engine/formatted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/text_test_fixture.h"

namespace starmantle::engine {
namespace {

using testing::readPage;
using testing::readPageText;
using testing::TextRig;

// The test font's style 0: glyphs 4 wide, the space 3, "i" 2, "W" 7, "-" 3,
// letter spacing 1, height 9, line feed 11.

struct LayoutCase {
  const char* name;
  std::string text;
  // Column x + width may still hold ink: right-justified "AB" in width 20 puts B at 17, so its
  // four columns are 17 to 20.
  int width;
  int mode;
  // The glyphs expected on the page, each as letter@x,y of its top left corner. The colour mode
  // shows as a suffix: h after code 27 with 1, s after code 27 with 2. Spaces leave no ink and so
  // have no entry.
  const char* glyphs;
};

// Positions follow from advances of glyph width plus letter spacing: A moves on by 4 + 1 = 5 and
// the space by 3 + 1 = 4, so the C of "AB CD" stands at 14 when nothing wraps or stretches. Full
// justification in width 24 has two spare columns on the first line, and its one space takes both,
// so C moves to 16. With H3,6 the A moves on by 4 + 3 and the space by 6 + 3, which puts B at 16.
TEST(Formatted, LaysOutAndPrintsGlyphs) {
  // Literals are split after some codes because a hex escape takes in every hex digit that
  // follows: "\x0c" joined to "C" would be read as one larger number.
  const LayoutCase cases[] = {
      {"one line", "AB", 100, 0, "A@0,0 B@5,0"},
      {"wrap at a space", "AB CD", 14, 0, "A@0,0 B@5,0 C@0,11 D@5,11"},
      {"right", "AB", 20, 1, "A@12,0 B@17,0"},
      {"centred", "AB", 20, 2, "A@6,0 B@11,0"},
      {"full: a wrapped line is spread, the last is not", "AB CD EF", 24, 3,
       "A@0,0 B@5,0 C@16,0 D@21,0 E@0,11 F@5,11"},
      {"full: a line break leaves the line left-aligned", "AB CD\rEF", 100, 3,
       "A@0,0 B@5,0 C@14,0 D@19,0 E@0,11 F@5,11"},
      {"a long word is cut with nothing lost", "ABCDEFG", 20, 0,
       "A@0,0 B@5,0 C@10,0 D@15,0 E@0,11 F@5,11 G@10,11"},
      {"soft hyphen chosen", "AB\bCD", 14, 0, "A@0,0 B@5,0 -@10,0 C@0,11 D@5,11"},
      {"soft hyphen that does not fit is no break", "ABC\bDE", 14, 0,
       "A@0,0 B@5,0 C@10,0 D@0,11 E@5,11"},
      {"tab stops", "\x07T30,60.A\tB\tC", 200, 0, "A@0,0 B@30,0 C@60,0"},
      {"tab stops are sorted", "\x07T60,30.A\tB\tC", 200, 0, "A@0,0 B@30,0 C@60,0"},
      {"layout value T adds the current x", "AB\x17T\rC\tD", 200, 0, "A@0,0 B@5,0 C@0,11 D@10,11"},
      {"function X", "A\x07X50.B", 100, 0, "A@0,0 B@50,0"},
      {"function X relative", "A\x07X+3.B", 100, 0, "A@0,0 B@8,0"},
      {"function Y", "A\x07Y30.B", 100, 0, "A@0,0 B@5,30"},
      {"letter spacing and space width", "\x07H3,6.A B", 100, 0, "A@0,0 B@16,0"},
      {"function S with nothing sets the space to the spacing", "\x07S.A B", 100, 0, "A@0,0 B@7,0"},
      {"line feed and paragraph feed",
       "\x07V20,30.A\rB\x0c"
       "C",
       100, 0, "A@0,0 B@0,20 C@0,50"},
      {"indent on first lines",
       "\x07I8.AB\x0c"
       "CD\rE",
       100, 0, "A@8,0 B@13,0 C@8,11 D@13,11 E@0,22"},
      {"code 10 starts a first line", "\x07I8.A\nB\rC", 100, 0, "A@8,0 B@8,11 C@0,22"},
      {"margins", "\x07M10,10.ABCDEFG", 40, 0,
       "A@10,0 B@15,0 C@20,0 D@25,0 E@10,11 F@15,11 G@20,11"},
      {"margins without room print nothing", "\x07M20,19.AB", 40, 0, ""},
      {"layout value L sets the margin from the next line", "AB\x17LCD\rEF", 100, 0,
       "A@0,0 B@5,0 C@10,0 D@15,0 E@10,11 F@15,11"},
      {"colour modes",
       "A\x1b"
       "1B\x1b"
       "2C\x1b"
       "0D",
       100, 0, "A@0,0 B@5,0h C@10,0s D@15,0"},
      {"justification change mid-line",
       "AB\x1a"
       "1CD",
       40, 0, "A@0,0 B@5,0 C@32,0 D@37,0"},
      {"code 11 moves down without justifying",
       "AB\x0b"
       "CD",
       40, 1, "A@0,0 B@5,0 C@32,11 D@37,11"},
      {"reset 8 restores spacing, space, line and paragraph feed",
       "\x07H3,9V20,30.A B\x1d"
       "8\rC D\x0c"
       "E",
       100, 0, "A@0,0 B@19,0 C@0,11 D@9,11 E@0,22"},
      {"ignored codes and code 31",
       "A\x01\x05\x1f"
       "ZB",
       100, 0, "A@0,0 B@5,0"},
      {"code 28 with 6 changes nothing visible",
       "A\x1c"
       "63B",
       100, 0, "A@0,0 B@5,0"},
  };
  for (const LayoutCase& c : cases) {
    TextRig r;
    auto res = r.text.PrintFormatted(0, 0, c.width, c.text, c.mode);
    // A failed ASSERT leaves the whole test, so later rows do not run; the EXPECT below lets the
    // loop go on. The error text is built only on failure, when there is an error to read.
    ASSERT_TRUE(res) << c.name << ": " << res.error().text();
    EXPECT_EQ(readPage(r.video), c.glyphs) << c.name;
  }
}

// B stands first in the expected listing although it is printed second, since its top is at row 20
// and A's is at row 25. The line's top stays at the requested y, and the smaller style gives way.
TEST(Formatted, LargerStyleSharesTheBaseline) {
  TextRig r;
  ASSERT_TRUE(r.text.PrintFormatted(0, 20, 100,
                                    "A\x07"
                                    "F2.B",
                                    0));
  // Style 2's baseline lies 5 below style 0's: the earlier glyph moves down.
  EXPECT_EQ(readPage(r.video), "B@5,20 A@0,25");
}

// The same wrapped paragraph is laid out at two origins. The width counts from x, so the break
// falls in the same place, and C lands one line feed of 11 below A both times.
TEST(Formatted, ParagraphAtAnOffsetAndInABitmap) {
  TextRig r;
  ASSERT_TRUE(r.text.PrintFormatted(100, 50, 14, "AB CD", 0));
  EXPECT_EQ(readPage(r.video), "A@100,50 B@105,50 C@100,61 D@105,61");

  // Starts zeroed, and is large enough for both lines: the second begins at row 12 and is 9 high,
  // ending at row 20 of 24.
  std::vector<std::uint8_t> pix(20 * 24);
  font::Target bitmap{pix, 20, 24};
  // A second rig is needed because the page of the first already holds glyphs, and the last check
  // wants a page that bitmap printing left empty.
  TextRig b;
  ASSERT_TRUE(b.text.PrintFormattedToBitmap(2, 1, 14, "AB CD", 0, bitmap));
  EXPECT_EQ(testing::readGlyphs(pix.data(), 20, 24), "A@2,1 B@7,1 C@2,12 D@7,12");
  EXPECT_EQ(readPage(b.video), "");
}

struct ItemCase {
  const char* name;
  std::string text;
  // Goes into variable 3 before printing, so digit 3 after an item or test code refers to this
  // value.
  std::int32_t var3;
  // The page's letters without positions. Spaces are missing from it, so "1 ship" is expected as
  // "1ship".
  const char* printed;
};

// Every row starts with text 1 as "yes", text 2 as "no", number 3 from the row and number 4 as 9.
// Two-digit items name the number first and the text second: J31 tests variable 3 and inserts text
// 1. Ordinal suffixes follow the last digit even in the teens, so 11 gives "11st" and 112 gives
// "112nd". Test 4 goes through a variable: in 435 variable 3 holds 6, so variable 6 receives 5.
TEST(Formatted, ItemsInsertVariables) {
  const ItemCase cases[] = {
      {"number, singular",
       "\x18"
       "B3 ship\x18"
       "E",
       1, "1ship"},
      {"number, plural",
       "\x18"
       "B3 ship\x18"
       "E",
       2, "2ships"},
      {"plural es",
       "\x18"
       "B3 box\x18"
       "G",
       3, "3boxes"},
      {"F by value",
       "\x18"
       "F3",
       0, "s"},
      {"H by value",
       "\x18"
       "H3",
       1, ""},
      {"ordinal 11",
       "\x18"
       "C3",
       11, "11st"},
      {"ordinal 112",
       "\x18"
       "C3",
       112, "112nd"},
      {"ordinal -3",
       "\x18"
       "C3",
       -3, "-3rd"},
      {"ordinal 24",
       "\x18"
       "C3",
       24, "24th"},
      {"word 4",
       "\x18"
       "D3",
       4, "fourth"},
      {"word 0",
       "\x18"
       "D3",
       0, "zeroeth"},
      {"word 11 is an ordinal",
       "\x18"
       "D3",
       11, "11st"},
      {"text of a variable",
       "\x18"
       "A1",
       0, "yes"},
      {"I when plural",
       "\x18"
       "B3\x18"
       "I1\x18"
       "K2",
       2, "2yes"},
      {"K when singular",
       "\x18"
       "B3\x18"
       "I1\x18"
       "K2",
       1, "1no"},
      {"J with v not 1",
       "\x18"
       "J31",
       2, "yes"},
      {"J with v 1",
       "\x18"
       "J31",
       1, ""},
      {"L with v 1",
       "\x18"
       "L31",
       1, "yes"},
      {"N with v not 0",
       "\x18"
       "N31",
       5, "yes"},
      {"P with v 0",
       "\x18"
       "P31",
       0, "yes"},
      {"a failed condition consumes its digits",
       "\x18"
       "P31Z",
       1, "Z"},
      {"argument digits skip spaces",
       "\x18"
       "B 3",
       7, "7"},
      {"no argument digit: nothing",
       "\x18"
       "BxZ",
       7, "Z"},
      {"upper case",
       "\x18"
       "Qab\x18"
       "Tcd",
       0, "ABcd"},
      {"lower case",
       "\x18"
       "RAB",
       0, "ab"},
      {"capital first letter",
       "\x18"
       "S1ab",
       0, "1Ab"},
      {"case ends with an inserted text",
       "\x18"
       "Q\x18"
       "A1x",
       0, "YESx"},
      {"test and M",
       "\x19"
       "03\x18"
       "M1\x18"
       "O2",
       1, "yes"},
      {"test and O",
       "\x19"
       "03\x18"
       "M1\x18"
       "O2",
       0, "no"},
      {"test 5 compares",
       "\x19"
       "534\x18"
       "M1",
       9, "yes"},
      {"test 7 compares",
       "\x19"
       "734\x18"
       "M1",
       8, "yes"},
      {"test 3 sets variable 0",
       "\x19"
       "37\x18"
       "B0",
       0, "7"},
      {"test 4 sets the variable named by v",
       "\x19"
       "435\x18"
       "B6",
       6, "5"},
      {"test 1 reads the plural flag",
       "\x18"
       "B3\x19"
       "1\x18"
       "M1",
       2, "2yes"},
      {"function = sets",
       "\x07=5,42.\x18"
       "B5",
       0, "42"},
      {"function = adds",
       "\x07=3,+5.\x18"
       "B3",
       1, "6"},
      {"reset 6 resets every variable",
       "\x1d"
       "6\x18"
       "B3",
       9, "0"},
      {"reset 7 resets one variable",
       "\x1d"
       "73\x18"
       "B3\x18"
       "B4",
       9, "09"},
  };
  for (const ItemCase& c : cases) {
    TextRig r;
    // Named locals rather than temporaries, so that the addresses handed to SetVarText stay valid
    // through the print call.
    std::string yes = "yes";
    std::string no = "no";
    r.para.SetVarText(1, &yes);
    r.para.SetVarText(2, &no);
    // The setter takes the address of a 16-bit value. The rows use -3 to 112, so narrowing loses
    // nothing.
    std::int16_t v3 = static_cast<std::int16_t>(c.var3);
    r.para.SetVarSint(3, &v3);
    // The second operand of tests 5 and 7, and the neighbour that must still print as 9 after
    // reset 7 has cleared variable 3 ("09").
    r.para.Variables[4] = 9;
    // Width 600 keeps each result on one line, so wrapping cannot affect the text read back.
    auto res = r.text.PrintFormatted(0, 0, 600, c.text, 0);
    ASSERT_TRUE(res) << c.name << ": " << res.error().text();
    EXPECT_EQ(readPageText(r.video), c.printed) << c.name;
  }
}

// The flag stays in the global block after the call, unlike the printer's settings. Printing 1
// clears it and printing 2 sets it, so the second call on the same rig must overwrite what the
// first left.
TEST(Formatted, PluralFlagFollowsTheLastNumber) {
  TextRig r;
  r.para.Variables[3] = 1;
  ASSERT_TRUE(r.text.PrintFormatted(0, 0, 100,
                                    "\x18"
                                    "B3",
                                    0));
  EXPECT_EQ(r.para.Global.PluralFlag, 0);
  r.para.Variables[3] = 2;
  ASSERT_TRUE(r.text.PrintFormatted(0, 0, 100,
                                    "\x18"
                                    "B3",
                                    0));
  EXPECT_EQ(r.para.Global.PluralFlag, 1);
  // The buffer keeps the digits of the last number as zero-terminated bytes; the cast only lets
  // them be read as characters.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.para.numBuf.data())), "2");
}

TEST(Formatted, OrdinalSuffixIsASuperscript) {
  TextRig r;
  r.para.Variables[3] = 11;
  ASSERT_TRUE(r.text.PrintFormatted(0, 0, 100,
                                    "\x07"
                                    "F2.\x18"
                                    "C3!",
                                    0));
  // Style 2 digits are 6 wide; the suffix is style 0 at the same top; "!"
  // is style 2 again.
  EXPECT_EQ(readPage(r.video), "1@0,0 1@7,0 s@14,0 t@19,0 !@24,0");
  // The paragraph record outlives the call, so the flag must be down again once the text after the
  // suffix is back in its own style.
  EXPECT_FALSE(r.para.supSaved);
}

// Text 1 inserts itself, so only the depth limit ends the recursion. Ten levels print one x each;
// the next insertion is dropped without an error, and the call still succeeds.
TEST(Formatted, InsertionsNestTenDeep) {
  TextRig r;
  std::string self =
      "x\x18"
      "A1";
  r.para.SetVarText(1, &self);
  ASSERT_TRUE(r.text.PrintFormatted(0, 0, 600,
                                    "\x18"
                                    "A1",
                                    0));
  EXPECT_EQ(readPageText(r.video), std::string(10, 'x'));
}

// The listing shows just the main glyph, so the outline passes are checked pixel by pixel, indexed
// as row times page width plus column.
TEST(Formatted, ShadowDrawsOutlinePasses) {
  TextRig r;
  ASSERT_TRUE(r.text.PrintFormatted(10, 10, 100,
                                    "\x1c"
                                    "1A",
                                    0));
  EXPECT_EQ(readPage(r.video), "A@10,10");
  const std::uint8_t* p = r.video.CurrentPage().data();
  EXPECT_EQ(p[10 * kPageWidth + 11], 41);  // the top pixel at (+1, 0) in the alias colour
  EXPECT_EQ(p[11 * kPageWidth + 11], 40);  // the (+1, 0) pass's bit 0 in the outline colour
  EXPECT_EQ(p[10 * kPageWidth + 9], 0);    // kind 1 has no pass to the left
}

// The markup changes style, colour mode and shadow, and none of these may leak out of the
// paragraph. Starting from style 1 rather than 0 tells a true restore from a reset to style 0.
TEST(Formatted, PrinterRecordIsRestored) {
  TextRig r;
  r.text.P.SetStyle(1, testing::kNormal);
  ASSERT_TRUE(r.text.PrintFormatted(0, 0, 100,
                                    "\x07"
                                    "F3.\x1b"
                                    "1\x1c"
                                    "2AB",
                                    0));
  EXPECT_EQ(r.text.P.Style, 1);
  EXPECT_EQ(r.text.P.Shadow, 0);
  EXPECT_EQ(r.text.P.Current, testing::kNormal);
}

struct MeasureCase {
  std::string text;
  int width;
  int mode;
  int height;
  int measuredWidth;
};

// The box runs from the paragraph's left edge, not from the first ink: right-justified "AB" starts
// at 12 and measures 12 + 5 + 5 = 22. The last glyph's letter spacing counts, and a line of style
// 0 measures 9 + 1 = 10 high, so two lines give 11 + 10 = 21. Empty text still measures 1 by 1.
TEST(Formatted, MeasuresTheBox) {
  const MeasureCase cases[] = {
      {"AB", 100, 0, 10, 10},
      {"", 100, 0, 1, 1},
      {"AB CD", 14, 0, 21, 10},
      {"AB", 20, 1, 10, 22},
      {"\x07"
       "F2.AB",
       100, 0, 12, 14},
  };
  for (const MeasureCase& c : cases) {
    TextRig r;
    auto h = r.text.FormattedMaxHeight(c.width, c.text);
    ASSERT_TRUE(h) << h.error().text();
    EXPECT_EQ(*h, c.height) << c.text;
    auto w = r.text.FormattedMaxWidth(c.width, c.text, c.mode);
    ASSERT_TRUE(w) << w.error().text();
    EXPECT_EQ(*w, c.measuredWidth) << c.text;
    // The width call must come last before this check, since the record reports the most recent
    // layout.
    EXPECT_EQ(r.para.LastFormattedMaxWidth(), c.measuredWidth);
    EXPECT_EQ(readPage(r.video), "") << "measuring draws nothing";
  }
}

// A function's argument needs its closing full stop: "F1" and "F1 " fail where "F1." passes, yet a
// bare code 7 at the very end is accepted.
TEST(Formatted, Errors) {
  const std::pair<std::string, const char*> cases[] = {
      {"A\x07"
       "F1",
       "formatted paragraph: read past the end of the string"},
      {"A\x07"
       "F1 ",
       "formatted paragraph: read past the end of the string"},
      {"\x07"
       "O1,2,3.",
       "formatted paragraph: function O continues on a dead stack frame"},
      {"\x07^0.", "formatted paragraph: invalid font style"},
      {" iW", "formatted paragraph: full justification cannot advance (the original hangs)"},
  };
  for (const auto& [text, message] : cases) {
    TextRig r;
    // Width 12 and full justification are there for the " iW" row: the space takes 4 and the i
    // takes 3, so the W, 7 wide, would reach 14 and cannot fit.
    auto res = r.text.PrintFormatted(0, 0, 12, text, 3);
    ASSERT_FALSE(res) << text;
    EXPECT_EQ(res.error().text(), message);
  }
  TextRig r;
  EXPECT_TRUE(r.text.PrintFormatted(0, 0, 100,
                                    "A\x07"
                                    "F1.",
                                    0));
  EXPECT_TRUE(r.text.PrintFormatted(0, 0, 100, "A\x07", 0));
  // Written straight to the field to put a bad style in place before any markup is read. It comes
  // last because later calls on this rig would start from the same bad style.
  r.text.P.Style = 6;
  auto bad = r.text.PrintFormatted(0, 0, 100, "A", 0);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "formatted paragraph: invalid font style");
}

// Such a call reports success, so a caller cannot tell from the result that nothing was laid out.
TEST(Formatted, OutOfRangeArgumentsDoNothing) {
  TextRig r;
  // A marker value: if it survives, the rejected calls did not touch the box of the previous
  // layout either.
  r.para.Global.BoxX2 = 77;
  // Naming the tuple type in the first entry fixes the element type, and the remaining braces
  // convert to it.
  for (auto [x, y, w] :
       {std::tuple{0, 0, 9}, {0, 0, 641}, {640, 0, 100}, {0, 480, 100}, {-1, 0, 100}})
    EXPECT_TRUE(r.text.PrintFormatted(x, y, w, "AB", 0));
  EXPECT_EQ(readPage(r.video), "");
  EXPECT_EQ(r.para.Global.BoxX2, 77);
}

// The second line would start at 465 + 11 = 476, still on the page, but its 9 rows would run past
// row 479. The whole line is left out, and the call still succeeds.
TEST(Formatted, StopsQuietlyAtTheBottom) {
  TextRig r;
  ASSERT_TRUE(r.text.PrintFormatted(0, 465, 100, "AB\rCD", 0));
  EXPECT_EQ(readPage(r.video), "A@0,465 B@5,465");
}

// A damaged font's line feed of nearly -32768 takes the second line far
// above the page; the third would wrap around in a 16-bit record and land
// on the page again, so the paragraph ends there.
TEST(Formatted, FarAboveThePageEndsTheParagraph) {
  // Works on a copy, so the damaged spacing does not reach the font used by the other tests.
  auto damaged = std::make_shared<font::Font>(*testing::testFont());
  damaged->Styles[0].VSpacing = -32768;
  Video video;
  Paragraphs para;
  Text text(damaged, video, para);
  text.P.SetStyle(0, testing::kNormal);
  // Two feeds of about -32768 add up to about -65536, which is 0 in 16 bits, so a wrapped C would
  // show near row 100.
  ASSERT_TRUE(text.PrintFormatted(0, 100, 100, "A\rB\rC", 0));
  EXPECT_EQ(readPage(video), "A@0,100");
}

// Scan entries count columns in units of 4 pixels: the box covers columns 40 to 49, giving 40 / 4
// = 10 and 49 / 4 = 12. Its ten rows are 20 to 29, so rows 19 and 30 must keep -1, the mark of an
// untouched row.
TEST(Formatted, MarksTheBoxDirty) {
  TextRig r;
  r.video.SetRefreshDifferential();
  ASSERT_TRUE(r.text.PrintFormatted(40, 20, 100, "AB", 0));
  EXPECT_EQ(r.video.scan[19].start, -1);
  EXPECT_EQ(r.video.scan[20].start, 10);
  EXPECT_EQ(r.video.scan[20].end, 12);
  EXPECT_EQ(r.video.scan[29].start, 10);
  EXPECT_EQ(r.video.scan[30].start, -1);
}

TEST(Formatted, ItemsWithoutAnArgumentLeaveTheNextDigitToPrint) {
  // After each item code, a "9": printed when the item takes no argument,
  // read as the item's variable when it does (no variable holds a 9).
  TextRig r;
  for (int b = 1; b < 256; ++b) {
    // The codes that read no argument. Any other byte swallows the digit, even one that prints
    // nothing itself, so a change to which items take an argument must be matched here.
    const bool none = b == 'E' || b == 'G' || b == 'Q' || b == 'R' || b == 'S' || b == 'T' ||
                      b == 185 || b == 193;
    // One rig serves all the rounds, so the page is wiped by hand; a 9 left by an earlier code
    // would otherwise be found again.
    std::fill_n(r.video.Current(), kPageSize, std::uint8_t{0});
    std::string text = "\x18";
    text += static_cast<char>(b);
    text += "9";
    ASSERT_TRUE(r.text.PrintFormatted(0, 0, 200, text, 0)) << b;
    EXPECT_EQ(readPageText(r.video).find('9') != std::string::npos, none) << b;
  }
}

}  // namespace
}  // namespace starmantle::engine
