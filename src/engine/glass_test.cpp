#include "engine/glass.h"

#include <gtest/gtest.h>

namespace starmantle::engine {
namespace {

// A palette whose colours all sit far from the middle grays, so that each
// case places only the colours it is about.
PaletteColors farPalette() {
  PaletteColors p{};
  for (auto& c : p) c = Color{0, 63, 0, 63};
  p[0] = Color{0, 0, 0, 0};
  return p;
}

uint8_t closest(const PaletteColors& p, int r, int g, int b) {
  Glass glass;
  sortPaletteList(glass, p);
  return findClosestColor(glass, p, r, g, b);
}

TEST(FindClosestColor, ChoosesByWindowsThenDistanceThenOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, Color>> colours;
    int r, g, b;
    int want;
  };
  std::vector<Case> cases = {
      {"exact", {{9, {0, 20, 20, 20}}}, 20, 20, 20, 9},
      {"lower red wins a tie", {{7, {0, 21, 20, 20}}, {3, {0, 19, 20, 20}}}, 20, 20, 20, 3},
      {"lower number wins a tie of equal red",
       {{9, {0, 20, 21, 20}}, {4, {0, 20, 20, 21}}},
       20,
       20,
       20,
       4},
      // Colour 6 is nearer but its red lies outside the first window, so the
      // first pass only compares colour 5.
      {"first window wins", {{5, {0, 30, 40, 40}}, {6, {0, 41, 30, 30}}}, 30, 30, 30, 5},
      // Colour 0 is black but is never taken: the nearest other colour is.
      {"never colour 0", {{12, {0, 5, 5, 5}}}, 0, 0, 0, 12},
      // Colour 255 is never searched.
      {"never colour 255", {{255, {0, 20, 20, 20}}, {40, {0, 25, 20, 20}}}, 20, 20, 20, 40},
  };
  for (const auto& c : cases) {
    PaletteColors p = farPalette();
    for (const auto& [i, col] : c.colours) p[i] = col;
    EXPECT_EQ(closest(p, c.r, c.g, c.b), c.want) << c.name;
  }
}

TEST(FindClosestColor, WidensUntilSomethingQualifies) {
  PaletteColors p{};
  for (auto& c : p) c = Color{0, 63, 63, 63};
  p[0] = Color{0, 0, 0, 0};
  // Black is wanted; the only non-zero candidates are white, found once the
  // windows reach them; the lowest number wins.
  EXPECT_EQ(closest(p, 0, 0, 0), 1);
}

TEST(SortPaletteList, RedIndexPointsAtFirstOfEachRed) {
  PaletteColors p{};
  for (int i = 0; i < 256; ++i) p[i] = Color{0, static_cast<uint8_t>(i % 3 == 0 ? 10 : 5), 0, 0};
  Glass g;
  sortPaletteList(g, p);
  // 170 colours of red 5 (1, 2, 4, ...) come first, then red 10.
  EXPECT_EQ(g.sorted[0], 1);
  EXPECT_EQ(g.redIndex[5], 0);
  EXPECT_EQ(g.redIndex[10], 170);
  EXPECT_EQ(g.redIndex[7], 0);  // no colour of red 7: the entry of red 6, which is red 5's
  EXPECT_EQ(g.redIndex[11], 170);
  EXPECT_EQ(g.redIndex[64], 255);
}

TEST(GlassTables, EntryZeroAlwaysHalvesAndZeroPercentIsIdentity) {
  PaletteColors p{};
  for (int i = 0; i < 64; ++i)
    p[i] = Color{0, static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
  for (int i = 64; i < 256; ++i) p[i] = Color{0, 63, 0, 63};
  Glass g;
  g.fontGlass[0] = 0;    // the font asks for nothing: ignored for entry 0
  g.fontGlass[4] = 0;    // entry 1: 0 percent
  g.fontGlass[8] = 100;  // entry 2: pure tint
  g.fontGlass[9] = g.fontGlass[10] = g.fontGlass[11] = 30;
  g.fontGlass[12] = 25;  // entry 3: a quarter white
  g.fontGlass[13] = g.fontGlass[14] = g.fontGlass[15] = 63;
  buildGlassTables(g, p);
  EXPECT_EQ(g.tables[0][40], 20);
  EXPECT_EQ(g.tables[0][41], 20);
  EXPECT_EQ(g.tables[1][200], 200);
  EXPECT_EQ(g.tables[2][7], 30);
  EXPECT_EQ(g.tables[2][250], 30);
  EXPECT_EQ(g.tables[3][20], 30);  // (20 * 75 + 63 * 25) / 100 = 30
  // Searched entries never give colour 255 (the identity table does).
  for (int t : {0, 2, 3})
    for (uint8_t c : g.tables[t]) EXPECT_NE(c, 255) << t;
}

TEST(TintFill, OrdersCornersAndKeepsToWindow) {
  ColorTable table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i + 1);
  Video a, b;
  tintFill(a, 10, 10, 20, 12, table);
  tintFill(b, 20, 12, 10, 10, table);
  EXPECT_EQ(a.Off.bytes(), b.Off.bytes());
  EXPECT_EQ(a.Off[10 * 640 + 10], 1);
  EXPECT_EQ(a.Off[12 * 640 + 20], 1);
  EXPECT_EQ(a.Off[12 * 640 + 21], 0);

  Video c;
  c.SetWindow(15, 0, 639, 479);
  c.ClipOn();
  c.SetRefreshStencil();
  tintFill(c, 10, 10, 20, 10, table);
  EXPECT_EQ(c.Off[10 * 640 + 14], 0);
  EXPECT_EQ(c.Off[10 * 640 + 15], 1);
  EXPECT_EQ(c.scan[10].start, 3);
  EXPECT_EQ(c.stencil[10].end, 5);
  // Off the page nothing is touched.
  tintFill(c, 600, 470, 700, 500, table);
  EXPECT_EQ(c.Off[479 * 640 + 639], 1);
}

}  // namespace
}  // namespace starmantle::engine
