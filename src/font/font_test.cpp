/*
 * Checks font parsing on entries from the test writer and on zero-filled buffers. Together they
 * cover signed metrics, the split between head and glyph data, and the shortest entry accepted.
 */
#include "font/font.h"

#include <gtest/gtest.h>

#include "testkit/font_writer.h"

namespace starmantle::font {
namespace {

TEST(Font, ParsesTheHeadAndViewsTheGlyphs) {
  testkit::FontSpec spec;
  spec.glass[0] = 50;
  spec.glass[63] = 7;
  spec.styles[2].height = -3;
  // A negative height shows that the 16-bit field is read as signed; LineFeed is then -3 + 4 = 1.
  spec.styles[2].hSpacing = 1;
  spec.styles[2].vSpacing = 4;
  spec.styles[5].glyphs['A'] = {5, {{1, 0, 0, 2}}};
  spec.styles[5].height = 1;
  auto f = ParseOwned(testkit::fontEntry(spec));
  ASSERT_TRUE(f) << f.error().text();
  EXPECT_EQ(f->Glass[0], 50);
  EXPECT_EQ(f->Glass[63], 7);
  EXPECT_EQ(f->Styles[2].Height, -3);
  EXPECT_EQ(f->Styles[2].LineFeed(), 1);
  EXPECT_EQ(f->Styles[5].Widths['A'], 5);
  EXPECT_EQ(f->Styles[5].Offsets['A'], 0u);
  // 1, a skip of two, 2, end of row.
  EXPECT_EQ(Bytes(f->glyphs().begin(), f->glyphs().end()), (Bytes{1, 0x82, 2, 0x80}));
}

// One byte short fails; the exact head length parses with no glyph data.
TEST(Font, LengthOfTheHead) {
  EXPECT_EQ(ParseOwned(Bytes(9115, 0)).error().text(),
            "font entry has 9115 bytes, the header alone needs 9116");
  auto f = ParseOwned(Bytes(9116, 0));
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->glyphs().empty());
}

}  // namespace
}  // namespace starmantle::font
