// A headless test screen: the engine's printer lays out a formatted
// paragraph, the frame goes to the host, and the host's frame must match a
// page on which the expected glyphs were printed one by one.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/fixture_test.h"
#include "engine/text.h"
#include "engine/text_test_fixture.h"

namespace starmantle::engine {
namespace {

// Prints "c@x,y" glyphs (with "h" for the highlight colours) one by one.
std::vector<std::uint8_t> expectedPage(const std::string& glyphs) {
  std::vector<std::uint8_t> page(kPageSize, 0);
  font::Printer p(testing::testFont());
  p.SetStyle(0, testing::kNormal);
  std::istringstream in(glyphs);
  std::string g;
  while (in >> g) {
    int x = 0, y = 0;
    char ch = g[0];
    EXPECT_EQ(std::sscanf(g.c_str() + 2, "%d,%d", &x, &y), 2) << g;
    p.Current = g.back() == 'h' ? testing::kHighlight : testing::kNormal;
    EXPECT_TRUE(p.String(font::Target{page, kPageWidth, kPageHeight}, x, y, false,
                         std::string_view(&ch, 1), 0));
  }
  return page;
}

TEST(TextScreen, FormattedParagraphMatchesItsExpectedPage) {
  const std::string want =
      "F@20,30 l@25,30 e@30,30 e@35,30 t@40,30 3@80,30h s@89,30 h@94,30 i@99,30 p@102,30 "
      "s@107,30 "
      "A@20,41 r@25,41 i@30,41 n@33,41 a@38,41 a@47,41 r@52,41 r@57,41 i@62,41 v@65,41 "
      "e@70,41 s@75,41 o@84,41 n@89,41 t@98,41 h@103,41 e@108,41 "
      "s@20,52 e@25,52 c@30,52 o@35,52 n@40,52 d@45,52 t@54,52 u@59,52 r@64,52 n@69,52 "
      ".@74,52";
  std::vector<std::uint8_t> shown;
  auto r = testing::runHeadless([&](Engine& e) -> Result<void> {
    SetFont(e, testing::testFont());
    e.text->P.SetStyle(0, testing::kNormal);
    e.text->SetHighlightColors(testing::kHighlight);
    std::int16_t ships = 3;
    std::string star = "arina";
    e.para.SetVarSint(1, &ships);
    e.para.SetVarText(2, &star);
    e.para.Variables[3] = 2;
    e.V.SetRefreshDifferential();
    auto p = e.text->PrintFormatted(20, 30, 120,
                                    "\x07T60.Fleet\t\x1b"
                                    "1\x18"
                                    "B1\x1b"
                                    "0 ship\x18"
                                    "E\r\x18"
                                    "S\x18"
                                    "A2 arrives on the \x18"
                                    "D3 turn.",
                                    0);
    if (!p) return p;
    if (auto t = TogglePages(e); !t) return t;
    shown = e.V.Screen.bytes();  // the page handed to the host
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(kPageSize));
  EXPECT_EQ(testing::readGlyphs(shown.data(), kPageWidth, kPageHeight), want);
  EXPECT_TRUE(shown == expectedPage(want));
}

}  // namespace
}  // namespace starmantle::engine
