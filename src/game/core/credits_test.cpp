#include "game/core/credits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/fixture_test.h"
#include "engine/text_test_fixture.h"
#include "gfx/picture.h"
#include "lbx/archive.h"
#include "testkit/lbx_writer.h"

namespace starmantle::game {
namespace {

using engine::testing::kNormal;
using engine::testing::readGlyphs;

// A credits archive: entry 0 a table of 16-byte records, record 0 the count
// text, then the line texts.
lbx::Archive creditsArchive(const std::string& count, const std::vector<std::string>& texts) {
  std::vector<std::string> records{count};
  records.insert(records.end(), texts.begin(), texts.end());
  Bytes data;
  for (const auto& r : records) {
    Bytes rec(16, 0);
    std::copy(r.begin(), r.begin() + std::min<std::size_t>(r.size(), 16), rec.begin());
    data.insert(data.end(), rec.begin(), rec.end());
  }
  auto a = lbx::Parse(testkit::lbxArchive(
      {testkit::lbxTable(static_cast<std::uint16_t>(records.size()), 16, data)}));
  EXPECT_TRUE(a) << a.error().text();
  return std::move(*a);
}

std::vector<std::string> lineTexts(int n) {
  std::vector<std::string> t;
  for (int i = 0; i < n; ++i) {
    t.push_back("L" + std::to_string(i));
    t.push_back("R" + std::to_string(i));
  }
  return t;
}

struct Rig {
  engine::testing::Offline o;
  engine::Engine& e = *o.e;
  Rig() { engine::SetFont(e, engine::testing::testFont()); }
};

TEST(Credits, Atoi) {
  struct Case {
    const char* text;
    std::int32_t want;
  };
  for (const Case& c :
       {Case{"42", 42}, Case{"  \t\n\v\f\r17x", 17}, Case{"-7", -7}, Case{"+3", 3}, Case{"", 0},
        Case{"abc", 0}, Case{"- 5", 0}, Case{"40000", 40000}, Case{"4294967297", 1}}) {
    EXPECT_EQ(atoi(c.text), c.want) << c.text;
  }
}

TEST(Credits, LayoutByLanguage) {
  EXPECT_EQ(creditsFor(0).archive, 0x1796C8u);
  EXPECT_EQ(creditsFor(1).column, 154);
  EXPECT_EQ(creditsFor(1).spacing, 2);
  EXPECT_EQ(creditsFor(4).archive, 0x1796FBu);
  for (int odd : {5, 7, 255, -1}) {
    EXPECT_EQ(creditsFor(odd).archive, 0x1796C8u) << odd;
    EXPECT_EQ(creditsFor(odd).column, 124) << odd;
    EXPECT_EQ(creditsFor(odd).style, 3) << odd;
  }
}

TEST(Credits, ReadsTheCountedLines) {
  struct Case {
    std::string count;
    int records;  // line texts in the table
    std::size_t lines;
  };
  for (const Case& c :
       {Case{"3", 6, 3}, Case{"2", 6, 2}, Case{"x", 6, 0}, Case{"40000", 6, 0}, Case{"4", 6, 4}}) {
    credits cr;
    auto texts = lineTexts(c.records / 2);
    ASSERT_TRUE(readCredits(cr, creditsArchive(c.count, texts)));
    EXPECT_EQ(cr.lines.size(), c.lines) << c.count;
    EXPECT_TRUE(cr.enabled);
    EXPECT_EQ(cr.y, 422);
    if (c.lines == 4) {
      // Records past the table's count read as empty.
      EXPECT_EQ(cr.lines[3].first, "");
      EXPECT_EQ(cr.lines[2].second, "R2");
    }
  }
  credits cr;
  auto noTable = lbx::Parse(testkit::lbxArchive({Bytes{1}}));
  ASSERT_TRUE(noTable);
  EXPECT_FALSE(readCredits(cr, *noTable));
}

TEST(Credits, LineLayout) {
  struct Case {
    std::string left, right, want;
  };
  // Style 3 of the test font: glyphs 7 wide plus spacing 1; column 124.
  const std::string dots =
      ".@20,0 .@28,0 .@36,0 .@44,0 .@52,0 .@60,0 .@68,0 .@76,0 .@84,0 "
      ".@92,0 .@100,0 .@108,0 .@116,0";
  for (const Case& c : {
           Case{"AB", "CD", "A@0,0 B@8,0 " + dots + " C@128,0 D@136,0"},
           Case{"AB", "", "A@0,0 B@8,0"},
           Case{"", "CD", "C@128,0 D@136,0"},
           Case{"", "", ""},
           // Wider than the column: still one dot before the right text.
           Case{"ABCDEFGHIJKLMNOP", "CD",
                "A@0,0 B@8,0 C@16,0 D@24,0 E@32,0 F@40,0 G@48,0 H@56,0 I@64,0 J@72,0 K@80,0 "
                "L@88,0 M@96,0 N@104,0 O@112,0 P@120,0 C@128,0 .@132,0 D@136,0"},
       }) {
    Rig rig;
    credits cr;
    cr.column = 124;
    cr.lines = {{c.left, c.right}};
    rig.e.text->P.SetStyle(3, kNormal);
    rig.e.text->P.SetSpacing(1);
    gfx::Picture bitmap = gfx::NewBlankBitmap(kCreditsWidth, kCreditsLine);
    ASSERT_TRUE(copyCreditStringToBitmap(rig.e, cr, 0, bitmap, "."));
    auto px = bitmap.Pixels();
    EXPECT_EQ(readGlyphs(px.data(), kCreditsWidth, kCreditsLine), c.want)
        << c.left << "|" << c.right;
  }
}

// Steps of drawCredits after a reset until the scroll starts again.
int stepsToRestart(int lines) {
  Rig rig;
  credits cr;
  EXPECT_TRUE(readCredits(cr, creditsArchive(std::to_string(lines), lineTexts(lines))));
  cr.style = 3;
  cr.column = 124;
  cr.spacing = 1;
  resetCredits(cr);
  creditsLook look;
  for (int step = 1; step < 10000; ++step) {
    EXPECT_TRUE(drawCredits(rig.e, cr, look));
    if (cr.delay == kCreditsPause) return step;
  }
  return -1;
}

TEST(Credits, EveryScrollEndsOnceTheLastLineHasLeft) {
  // 10 passes of pause, then 2 pixels a pass until the last line's top is
  // above the window's top by more than the credits' height.
  struct Case {
    int lines, steps;
  };
  for (const Case& c : {Case{30, 10 + 332}, Case{18, 10 + 248}, Case{3, 10 + 143},
                        Case{1, 10 + 129}, Case{0, 10 + 122}}) {
    EXPECT_EQ(stepsToRestart(c.lines), c.steps) << c.lines << " lines";
  }
}

TEST(Credits, ShortCreditsScrollIntoTheWindowWithTheirColours) {
  Rig rig;
  credits cr;
  ASSERT_TRUE(readCredits(cr, creditsArchive("2", {"A", "B", "C", "D"})));
  cr.style = 3;
  cr.column = 124;
  cr.spacing = 1;
  creditsLook look;
  look.entering = {1, 100, 100, 100, 100, 100, 100, 100};
  look.middle = {1, 150, 150, 150, 150, 150, 150, 150};
  look.leaving = {1, 200, 200, 200, 200, 200, 200, 200};
  auto pixel = [&](int x, int y) { return rig.e.V.Off[static_cast<std::size_t>(y * 640 + x)]; };
  resetCredits(cr);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(drawCredits(rig.e, cr, look));
  EXPECT_EQ(cr.y, 422);
  // First step: y 420, line 0 enters; "A" (bit 0 set) shows its bit row 421.
  ASSERT_TRUE(drawCredits(rig.e, cr, look));
  EXPECT_EQ(cr.y, 420);
  EXPECT_EQ(pixel(66, 421), 100);
  EXPECT_EQ(pixel(66, 423), 0);  // below the window
  // Step on to y 172: line 0 leaves, dimmed by (172 - 179) % 14 / 3 * 2 = -4;
  // "A" has bit 6 on row 179, the window's top.
  while (cr.y > 172) {
    rig.e.V.Fill(0, 0, 639, 479, 0);
    ASSERT_TRUE(drawCredits(rig.e, cr, look));
  }
  EXPECT_EQ(pixel(66, 179), 196);
  EXPECT_EQ(pixel(66, 178), 0);  // above the window
}

}  // namespace
}  // namespace starmantle::game
