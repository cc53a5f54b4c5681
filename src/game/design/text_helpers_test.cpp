#include "game/design/text_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/text_test_fixture.h"

namespace starmantle::game {
namespace {

using engine::testing::readPage;
using engine::testing::TextRig;

// The test font: style s has glyphs 4 + s wide, the space 3 + s, letter
// spacing 1 and height 9 + s. "AB CD" in style 0 is 24 pixels wide.

constexpr std::array<std::uint8_t, 6> kFloor = {2, 2, 2, 2, 2, 2};
// Minima at the spaces' own widths: the space step does nothing.
constexpr std::array<std::uint8_t, 6> kNoNarrowing = {3, 4, 5, 6, 7, 8};

TEST(SqueezePrintTyp, FitsByTheFirstStepThatSuffices) {
  struct Case {
    const char* what;
    int style;
    int spacing;  // 0: the style's own
    std::span<const std::uint8_t> minSpace;
    int width;
    const char* printed;
  };
  const Case cases[] = {
      {"exactly as wide: unchanged", 0, 0, kFloor, 24, "A@0,0 B@5,0 C@14,0 D@19,0"},
      {"1 pixel too wide: only the space narrows", 0, 0, kFloor, 23, "A@0,0 B@5,0 C@13,0 D@18,0"},
      {"spaces at their minimum: tighter letters", 0, 2, kNoNarrowing, 28,
       "A@0,0 B@5,0 C@14,0 D@19,0"},
      {"space and letters first, style kept", 0, 3, kFloor, 29, "A@0,0 B@6,0 C@16,0 D@22,0"},
      // Style 3 is 39 wide and 12 high, style 2 34, style 1 29 and 10 high:
      // one row lower.
      {"smaller styles until it fits", 3, 0, kNoNarrowing, 30, "A@0,1 B@6,1 C@17,1 D@23,1"},
      {"style 0 overflows the box", 2, 0, kNoNarrowing, 20, "A@0,1 B@5,1 C@14,1 D@19,1"},
  };
  for (const Case& c : cases) {
    TextRig r;
    r.text.P.SetStyle(c.style, engine::testing::kNormal);
    if (c.spacing) r.text.P.SetSpacing(c.spacing);
    ASSERT_TRUE(squeezePrintTyp(r.text, c.minSpace, 0, 0, "AB CD", c.width, 0)) << c.what;
    EXPECT_EQ(readPage(r.video), c.printed) << c.what;
  }
}

TEST(SqueezePrintTyp, AlignsTheSqueezedText) {
  TextRig r;
  // Squeezed to 23 pixels: right-aligned it ends on x + width - 1.
  ASSERT_TRUE(squeezePrintTyp(r.text, kFloor, 100, 0, "AB CD", 23, 1));
  ASSERT_TRUE(squeezePrintTyp(r.text, kFloor, 100, 20, "AB", 40, 2));
  EXPECT_EQ(readPage(r.video), "A@100,0 B@105,0 C@113,0 D@118,0 A@115,20 B@120,20");
}

TEST(SqueezePrintTyp, PutsThePrinterBack) {
  TextRig r;
  font::Printer& p = r.text.P;
  p.SetStyle(3, engine::testing::kNormal);
  p.Current = engine::testing::kHighlight;
  p.Shadow = 1;
  p.SetSpacing(3);
  p.SetSpaceWidth(9);
  // Off the screen: squeezed down to style 0, nothing printed.
  ASSERT_TRUE(squeezePrintTyp(r.text, kFloor, 0, 480, "AB CD EF", 20, 0));
  EXPECT_EQ(p.Style, 3);
  EXPECT_EQ(p.Height(), 12);
  EXPECT_EQ(p.Spacing, 3);
  EXPECT_EQ(p.SpaceWidth(), 9);
  EXPECT_EQ(p.Current, engine::testing::kHighlight);
  EXPECT_EQ(p.Normal, engine::testing::kNormal);
  EXPECT_EQ(p.Shadow, 1);
  EXPECT_EQ(readPage(r.video), "");
}

TEST(PrintStringVosk, PrintsOnlyBoxesOnTheScreen) {
  struct Case {
    int x, y, width;
    bool prints;
  };
  const Case cases[] = {
      {0, 0, 9, false},   {0, 0, 641, false}, {640, 0, 20, false}, {0, -1, 20, false},
      {-1, 0, 20, false}, {0, 0, 10, true},   {0, 0, 640, true},   {600, 400, 20, true},
  };
  for (const Case& c : cases) {
    TextRig r;
    ASSERT_TRUE(printStringVosk(r.text, c.x, c.y, c.width, "A", 0));
    EXPECT_EQ(!readPage(r.video).empty(), c.prints) << c.x << "," << c.y << " width " << c.width;
  }
}

}  // namespace
}  // namespace starmantle::game
