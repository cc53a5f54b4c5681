#include "game/online/uni_text.h"

#include <gmock/gmock.h>

#include "game/online/online_fixture_test.h"

namespace starmantle::game {
namespace {

using ::testing::ElementsAre;

TEST(UniDecode, BadBytesAreReplacementCharacters) {
  EXPECT_THAT(uniDecode("a\xC3\xA9\xE4\xB8\x80"), ElementsAre('a', 0xE9, 0x4E00));
  EXPECT_THAT(uniDecode("\xFF"
                        "b\xC3"),
              ElementsAre(0xFFFD, 'b', 0xFFFD));
  EXPECT_THAT(uniDecode("\xC0\xAF"), ElementsAre(0xFFFD, 0xFFFD));  // overlong
  EXPECT_EQ(uniEncode(uniDecode("K\xC3\xA9 \xE4\xB8\x80")), "K\xC3\xA9 \xE4\xB8\x80");
}

TEST(LobbyFont, IsTheEmbeddedTwelvePixelFont) {
  uniFont& f = uniFont::lobby();
  EXPECT_EQ(f.glyph('A').adv, 6);
  EXPECT_EQ(f.glyph(0x4E00).adv, 12);  // CJK
  const uniGlyph& a = f.glyph('A');
  EXPECT_GE(a.y0, -11);      // fits 11 above
  EXPECT_LE(a.y0 + a.h, 3);  // and 3 below the baseline
  for (std::uint8_t m : a.mask) EXPECT_TRUE(m == 0 || m == 255);
}

TEST_F(OnlineTest, MissingCharactersMeasureWrapAndPrintAsQuestionMarks) {
  const uniGlyph& q = font().glyph('?');
  const uniGlyph& missing = font().glyph(0x2603);
  EXPECT_EQ(missing.adv, q.adv);
  EXPECT_EQ(missing.mask, q.mask);
  EXPECT_EQ(uniWidth("A\xE2\x98\x83", font()), 6 + 5);
  EXPECT_EQ(uniWidth("\xFF", font()), 5);  // invalid UTF-8 is a missing character
  EXPECT_EQ(uniBoldWidth("AW", font()), 6 + 8 + 2);

  uniPrintStyle(*g, 100, 50, 639, "\xE2\x98\x83", 9, 0);
  // "?" is 4x6 on the baseline: rows 55..60 of the row at 50 (baseline 61).
  EXPECT_THAT(columns(60, 9), ElementsAre(100, 101, 102, 103));
  EXPECT_TRUE(columns(54, 9).empty());
  EXPECT_TRUE(columns(61, 9).empty());
}

TEST_F(OnlineTest, TheRightLimitIsInclusive) {
  // "AA" ends at x 10 + 12: a limit of 21 takes it whole, 20 drops the last.
  EXPECT_EQ(uniPrintStyle(*g, 10, 0, 21, "AA", 7, 0), 22);
  EXPECT_THAT(columns(10, 7), ElementsAre(10, 11, 12, 13, 14, 16, 17, 18, 19, 20));
  fill(0);
  EXPECT_EQ(uniPrintStyle(*g, 10, 0, 20, "AA", 7, 0), 16);
  EXPECT_THAT(columns(10, 7), ElementsAre(10, 11, 12, 13, 14));
}

TEST_F(OnlineTest, BoldIsOnePixelWiderPerCharacter) {
  EXPECT_EQ(uniPrintStyle(*g, 10, 0, 639, "AA", 7, 1), 10 + 2 * 7);
  EXPECT_THAT(columns(10, 7), ElementsAre(10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22));
  // A bold text whose last pixel column would pass the limit is cut.
  EXPECT_EQ(uniPrintStyle(*g, 100, 20, 112, "AA", 7, 1), 107);
}

TEST_F(OnlineTest, GlyphsPastThePageAreClippedRowByRow) {
  // "T" reaches 11 rows above and 3 below its baseline.
  uniPrintStyle(*g, 0, -12, 639, "T", 5, 0);
  EXPECT_THAT(columns(0, 5), ElementsAre(0, 1));
  EXPECT_THAT(columns(1, 5), ElementsAre(0, 1));
  EXPECT_TRUE(columns(2, 5).empty());
  uniPrintStyle(*g, 638, 468, 700, "T", 6, 1);
  EXPECT_THAT(columns(479, 6), ElementsAre(638, 639));
  EXPECT_THAT(columns(468, 6), ElementsAre(638, 639));
}

TEST_F(OnlineTest, WrapBreaksAtTheLastSpaceAndCutsLongWords) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", 50, {}},
      {"   ", 50, {"   "}},  // all of it fits: it is the last line
      // 6+6+3+6+6 = 27 passes 26 at the last A: the line ends at the space.
      {"AA AA", 26, {"AA", "AA"}},
      {"AA AA", 27, {"AA AA"}},
      // The break is at the last space: spaces before it stay, those after go.
      {"A  A   AW", 17, {"A ", "A  ", "AW"}},
      {"AAAAA", 13, {"AA", "AA", "A"}},
      {"W", 3, {"W"}},  // a character wider than the width still makes a line
      {"A\xE2\x98\x83 A", 11, {"A\xE2\x98\x83", "A"}},
      {"AA \xE3\x80\x80"
       "A",
       14,
       {"AA", "A"}},  // an ideographic space is dropped too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uniWrap(c.text, c.width, font()), c.lines) << c.text << " / " << c.width;
  }
}

}  // namespace
}  // namespace starmantle::game
