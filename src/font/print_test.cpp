#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "font/font.h"
#include "testkit/font_writer.h"

namespace starmantle::font {
namespace {

// Style 0: 3 rows, spacing 1, line feed 3 + 2. 'A' is 5 wide with a pixel of
// value v in row 0 column 0 and value 2 in row 2 column 4; 'B' is 6 wide and
// fills row 1; a dot '.' is 1 wide with one pixel of value 1.
testkit::FontSpec baseSpec() {
  testkit::FontSpec s;
  auto& st = s.styles[0];
  st.height = 3;
  st.hSpacing = 1;
  st.vSpacing = 2;
  st.glyphs['A'] = {5, {{3}, {}, {0, 0, 0, 0, 2}}};
  st.glyphs['B'] = {6, {{}, {4, 4, 4, 4, 4, 4}, {}}};
  st.glyphs['.'] = {1, {{1}, {}, {}}};
  st.glyphs[200] = {4, {{1}, {}, {}}};
  st.widths[' '] = 2;
  return s;
}

std::shared_ptr<const Font> makeFont(const testkit::FontSpec& spec) {
  auto f = ParseOwned(testkit::fontEntry(spec));
  EXPECT_TRUE(f) << f.error().text();
  return std::make_shared<const Font>(*f);
}

const Colors kNormal = {10, 11, 12, 13, 14, 15, 16, 17};
const Colors kHigh = {20, 21, 22, 23, 24, 25, 26, 27};
const Colors kSpecial = {30, 31, 32, 33, 34, 35, 36, 37};

struct Page {
  explicit Page(int w = 40, int h = 12) : pix(static_cast<std::size_t>(w * h), 0), w(w), h(h) {}
  Target target() { return Target{pix, w, h}; }
  std::uint8_t at(int x, int y) const { return pix[static_cast<std::size_t>(y * w + x)]; }
  int count() const {
    int n = 0;
    for (auto v : pix) n += v != 0;
    return n;
  }
  Bytes pix;
  int w, h;
};

Printer printer(const testkit::FontSpec& spec = baseSpec()) {
  Printer p(makeFont(spec));
  p.SetStyle(0, kNormal);
  p.Highlight = kHigh;
  p.Special = kSpecial;
  return p;
}

TEST(Print, WidthSumsEveryLine) {
  Printer p = printer();
  const struct {
    std::string text;
    int want;
  } cases[] = {
      {"AB", 13},
      {"A\rB", 13},
      {std::string("A\0B", 3), 6},
      {"A\x15"
       "B",
       6},
      {"A\x02\x08"
       "B",
       13},
  };
  for (const auto& c : cases) EXPECT_EQ(p.Width(c.text), c.want) << c.text;
}

TEST(Print, StringDrawsGlyphsAndFollowsControlBytes) {
  Printer p = printer();
  Page page;
  auto pen = p.String(page.target(), 1, 0, true,
                      "A\x02"
                      "A\r.\x19\x0a.",
                      0);
  ASSERT_TRUE(pen) << pen.error().text();
  EXPECT_EQ(page.at(1, 0), kNormal[2]);
  EXPECT_EQ(page.at(5, 2), kNormal[1]);
  EXPECT_EQ(page.at(7, 0), kHigh[2]);   // second A at 1 + 5 + 1
  EXPECT_EQ(page.at(1, 5), kHigh[0]);   // new line: down by the line feed, back to x
  EXPECT_EQ(page.at(11, 5), kHigh[0]);  // byte 25: column 10 from the start x
  EXPECT_EQ(*pen, 13);
  EXPECT_EQ(p.Current, kHigh);  // the colour change outlives the print

  // Without set-colours the control bytes change nothing.
  Printer q = printer();
  ASSERT_TRUE(q.String(page.target(), 0, 0, false, "\x03.", 0));
  EXPECT_EQ(q.Current, kNormal);
}

TEST(Print, JustificationSpreadsTheMissingPixels) {
  testkit::FontSpec spec = baseSpec();
  spec.styles[0].hSpacing = 0;
  Printer p = printer(spec);
  Page page;
  // ". . . ." is 4 + 3 * 2 = 10 wide; justified to 20 the spaces get 4, 3, 3.
  auto pen = p.String(page.target(), 0, 0, true, ". . . .", 20);
  ASSERT_TRUE(pen);
  EXPECT_EQ(*pen, 20);
  for (int x : {0, 7, 13, 19}) EXPECT_EQ(page.at(x, 0), kNormal[0]) << x;
  EXPECT_EQ(page.count(), 4);

  // Too long already, or no spaces: nothing is added.
  EXPECT_EQ(*p.String(page.target(), 0, 4, true, ". .", 2), 4);
  EXPECT_EQ(*p.String(page.target(), 0, 4, true, "..", 10), 2);
}

TEST(Print, UnclippedPrintingStaysInsideTheTarget) {
  Printer p = printer();
  Page page(6, 3);
  ASSERT_TRUE(p.String(page.target(), 3, -2, true, "A", 0));
  EXPECT_EQ(page.at(3, 0), 0);  // row -2 is off the target
  EXPECT_EQ(page.count(), 0);   // column 7 of row 0 is off to the right
  ASSERT_TRUE(p.String(page.target(), -4, 0, true, "A", 0));
  EXPECT_EQ(page.at(0, 2), kNormal[1]);
  EXPECT_EQ(page.count(), 1);
}

// Printed at any place, partly or wholly off a small target, the text is
// the same as on a roomy page, cut to the target; a printer given another
// font draws that font's glyphs, not the ones it read before.
TEST(Print, TextAtTheTargetsEdgesIsTheRoomyPrintCut) {
  Printer p = printer();
  for (int y = -4; y <= 5; ++y) {
    for (int x = -16; x <= 13; ++x) {
      Page small(12, 5), roomy(60, 20);
      ASSERT_TRUE(p.String(small.target(), x, y, true, "AB.A", 0));
      ASSERT_TRUE(p.String(roomy.target(), x + 20, y + 8, true, "AB.A", 0));
      for (int r = 0; r < small.h; ++r)
        for (int c = 0; c < small.w; ++c)
          ASSERT_EQ(small.at(c, r), roomy.at(c + 20, r + 8))
              << x << "," << y << " at " << c << "," << r;
    }
  }
  testkit::FontSpec other = baseSpec();
  other.styles[0].glyphs['A'] = {5, {{}, {5}, {}}};
  p.Font = makeFont(other);
  Page page;
  ASSERT_TRUE(p.String(page.target(), 0, 0, true, "A", 0));
  EXPECT_EQ(page.at(0, 1), kNormal[4]);
  EXPECT_EQ(page.count(), 1);
}

TEST(Print, EmptyGlyphDataDrawsNothingAndDamageIsAnError) {
  Printer empty(std::make_shared<const Font>(*ParseOwned(Bytes(9116, 0))));
  empty.SetStyle(0, kNormal);
  Page page;
  EXPECT_TRUE(empty.String(page.target(), 0, 0, true, "AB", 0));
  EXPECT_EQ(page.count(), 0);

  // 'x' starts on the data's last byte, the end of one row: its second row
  // runs past the data.
  testkit::FontSpec spec = baseSpec();
  const std::size_t size = testkit::fontEntry(spec).size() - kHeadSize;
  spec.styles[0].offsets['x'] = static_cast<std::uint32_t>(size - 1);
  Printer q = printer(spec);
  EXPECT_EQ(q.String(page.target(), 0, 0, true, "x", 0).error().text(),
            "glyph 120 of style 0 runs past the font data");
}

TEST(Print, ClippedGlyphs) {
  Printer p = printer();
  const Window w{3, 1, 8, 4};
  const struct {
    int x, y;
    std::string text;
    int pen;
    std::vector<std::pair<int, int>> drawn;
  } cases[] = {
      {3, 1, "A", 9, {{3, 1}, {7, 3}}},  // wholly inside
      {1, 0, "A", 7, {{5, 2}}},          // cut on the left and top: the pen follows the drawn part
      {6, 1, "A", 10, {{6, 1}}},         // cut on the right
      {-3, 1, "A", -3 + 5 + 1, {}},      // wholly left
      {3,
       1,
       "\xc8"
       ".",
       5,
       {{3, 1}}},  // byte 200 takes no room clipped
  };
  for (const auto& c : cases) {
    Page page;
    auto pen = p.ClippedString(page.target(), c.x, c.y, true, w, c.text, 0);
    ASSERT_TRUE(pen) << pen.error().text();
    EXPECT_EQ(*pen, c.pen) << c.x << "," << c.y;
    EXPECT_EQ(page.count(), static_cast<int>(c.drawn.size())) << c.x << "," << c.y;
    for (auto [x, y] : c.drawn) EXPECT_NE(page.at(x, y), 0) << c.x << "," << c.y;
  }
  Page page;
  EXPECT_EQ(*p.String(page.target(), 0, 0, true, "\xc8", 0), 5);           // unclipped it advances
  EXPECT_EQ(*p.ClippedString(page.target(), 4, 10, true, w, "AB", 0), 4);  // below the window
}

TEST(Print, GlyphsPastA16BitOffset) {
  testkit::FontSpec spec = baseSpec();
  spec.lead = 0x8000;
  Printer p = printer(spec);
  Page page;
  EXPECT_TRUE(p.String(page.target(), 0, 0, true, "A", 0));
  EXPECT_EQ(page.at(0, 0), kNormal[2]);
  const std::string want =
      "style 0 glyph 65: glyph data offset past 0x7fff read through a 16-bit index";
  EXPECT_EQ(p.ClippedString(page.target(), 0, 0, true, Window{1, 0, 20, 10}, "A", 0).error().text(),
            want);
  EXPECT_EQ(p.StringToBitmap(page.target(), 0, 0, true, "A", 0).error().text(), want);
}

TEST(Print, BitmapPrinting) {
  Printer p = printer();
  Page page;
  ASSERT_TRUE(p.ToBitmap(page.target(), 0, 0, "..\r."));
  EXPECT_EQ(page.count(), 2);  // stops at the new line
  for (const char* cut : {"\x19\x05.", "\x14."}) {
    Page other;
    ASSERT_TRUE(p.ToBitmap(other.target(), 0, 0, std::string(".") + cut));
    EXPECT_EQ(other.count(), 1) << cut;
  }

  // "B.B." is 6+1+1+1+6+1+1+1 = 18 wide: right-aligned on 99 it starts at 82.
  Page wide(120, 4);
  ASSERT_TRUE(p.RightToBitmap(wide.target(), 99, 0, "B.B."));
  EXPECT_EQ(wide.at(81, 1), 0);
  EXPECT_EQ(wide.at(82, 1), kNormal[3]);
  EXPECT_EQ(wide.at(98, 0), kNormal[0]);
  Page centred(120, 4);
  ASSERT_TRUE(p.CenteredToBitmap(centred.target(), 50, 0, "B.B."));
  EXPECT_EQ(centred.at(41, 1), kNormal[3]);

  // Off the target entirely: nothing, and no error.
  EXPECT_TRUE(p.ToBitmap(page.target(), -100, 0, "B"));
  EXPECT_TRUE(p.ToBitmap(page.target(), 0, 13, "B"));
  // Partly off: clipped at the edges.
  Page edge(4, 2);
  ASSERT_TRUE(p.ToBitmap(edge.target(), -2, 0, "B"));
  EXPECT_EQ(edge.pix, (Bytes{0, 0, 0, 0, kNormal[3], kNormal[3], kNormal[3], kNormal[3]}));
}

TEST(Print, ShadowPassesPrintInOutlineColours) {
  Printer p = printer();
  p.SetStyleShadow(0, kNormal, 4);
  p.SetOutlineColor(90, 91);
  Page page(10, 10);
  ASSERT_TRUE(p.Display(page.target(), 4, 4, "."));
  // Eight outline passes around the normal one.
  EXPECT_EQ(page.count(), 9);
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      EXPECT_EQ(page.at(4 + dx, 4 + dy), dx == 0 && dy == 0 ? kNormal[0] : 91) << dx << dy;
    }
  }
  EXPECT_EQ(p.Current, kNormal);
  EXPECT_FALSE(p.noAlias());

  // The same through the bitmap printer and with Shadow 5's thirteen offsets.
  p.Shadow = 5;
  Page bitmap(10, 10);
  ASSERT_TRUE(p.DisplayToBitmap(bitmap.target(), 4, 4, ".", 0));
  EXPECT_EQ(bitmap.count(), 14);  // thirteen offsets and the text
  EXPECT_EQ(bitmap.at(6, 6), 91);

  // With the clip window set, the passes are clipped too.
  p.Shadow = 1;
  p.Clip = Window{4, 4, 9, 9};
  Page clipped(10, 10);
  ASSERT_TRUE(p.Display(clipped.target(), 4, 4, "."));
  EXPECT_EQ(clipped.count(), 4);
}

TEST(Print, EachShadowDrawsItsOutlinePattern) {
  // The outline pixels around a one-pixel dot at (4, 4), as offsets.
  using Offsets = std::set<std::pair<int, int>>;
  auto outline = [](int shadow) {
    Printer p = printer();
    p.SetStyleShadow(0, kNormal, shadow);
    p.SetOutlineColor(90, 91);
    Page page(10, 10);
    EXPECT_TRUE(p.Display(page.target(), 4, 4, "."));
    EXPECT_EQ(page.at(4, 4), kNormal[0]) << "shadow " << shadow;
    Offsets out;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        if (page.at(x, y) == 91) out.insert({x - 4, y - 4});
    return out;
  };
  auto mirrored = [](const Offsets& o) {
    Offsets out;
    for (auto [x, y] : o) out.insert({-x, -y});
    return out;
  };
  auto shifted = [](const Offsets& o) {
    Offsets out;
    for (auto [x, y] : o) out.insert({x + 1, y + 1});
    return out;
  };
  auto join = [](Offsets a, const Offsets& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  // 1 a drop shadow to the lower right; 2 its mirror to the upper left; 3
  // the drop shadow twice as deep; 4 a ring; 5 the ring with the deep
  // shadow and the two far corners of the lower right.
  const Offsets drop = outline(1);
  EXPECT_EQ(drop, (Offsets{{1, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(outline(2), mirrored(drop));
  EXPECT_EQ(outline(3), join(drop, shifted(drop)));
  const Offsets ring = join(join(drop, mirrored(drop)), Offsets{{1, -1}, {-1, 1}});
  EXPECT_EQ(outline(4), ring);
  EXPECT_EQ(outline(5), join(join(ring, outline(3)), Offsets{{2, 0}, {0, 2}}));
}

TEST(Print, StyleMetricsAndSetters) {
  Printer p = printer();
  EXPECT_EQ(p.Height(), 3);
  EXPECT_EQ(p.LineFeed(), 5);
  EXPECT_EQ(p.VSpacing(), 2);
  p.SetLF(7);
  EXPECT_EQ(p.LineFeed(), 7);
  EXPECT_EQ(p.Height(), 10);
  p.SetSpaceWidth(9);
  EXPECT_EQ(p.SpaceWidth(), 9);
  EXPECT_EQ(p.Width(" "), 10);
  p.SetSpacing(0);
  EXPECT_EQ(p.Width(" "), 9);
  p.SetAliasColor(77);
  EXPECT_EQ(p.Normal[0], 77);
  EXPECT_EQ(p.Highlight[0], 77);
  EXPECT_EQ(p.Special[0], 77);
  EXPECT_EQ(p.Current[0], 77);
  // A fresh SetStyle reloads the font's metrics.
  p.SetStyle(0, kNormal);
  EXPECT_EQ(p.SpaceWidth(), 2);
  EXPECT_EQ(p.LineFeed(), 5);
}

}  // namespace
}  // namespace starmantle::font
