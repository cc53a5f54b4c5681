/*
 * Follows the button art from PNG bytes to page pixels, and checks the offsets of the analysis
 * tables. Decoding and colour matching are tested on made-up pictures and palettes with known
 * answers. The drawing tests take the converted art as their reference, so they judge the choice
 * of columns, the clipping and the marking, not the colours.
 */
#include "game/core/button_art.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <set>
#include <vector>

#include "game/core/analysis_tables.h"

namespace starmantle::game {
namespace {

using engine::PaletteColors;

Bytes encodePng(std::uint32_t format, int w, int h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = format;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image), 200);
  png_alloc_size_t size = 0;
  // With no buffer, the first call only reports the size needed; the second writes the file.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

// A palette of distinct greys and hues, so that most art colours find
// different entries.
PaletteColors testPalette() {
  PaletteColors p{};
  for (int i = 0; i < 256; ++i) {
    // Entries 64 apart share red and green but differ by 16 in blue, so all 256 are distinct.
    p[i] = {0, std::uint8_t(i % 64), std::uint8_t((i * 7) % 64), std::uint8_t((i / 4) % 64)};
  }
  return p;
}

TEST(ButtonArt, BuiltInArtHasTheLayoutDrawingNeeds) {
  const ButtonArtImage& art = builtinButtonArt();
  ASSERT_EQ(art.rgba.size(), std::size_t(kButtonArtWidth * kButtonArtHeight * 4));
  auto at = [&](int x, int y) { return &art.rgba[(y * kButtonArtWidth + x) * 4]; };
  for (int y = 0; y < kButtonArtHeight; ++y) {
    // The middle piece must repeat without seams: every column of it alike.
    for (int x = 25; x < 32; ++x) {
      // A button's width can cut the middle piece at any column, so only identical columns join
      // the right end without a seam.
      EXPECT_EQ(std::memcmp(at(x, y), at(24, y), 4), 0) << x << "," << y;
    }
    // A face is opaque through the middle.
    EXPECT_GE(at(28, y)[3], 128) << y;
  }
  for (int face = 0; face < 4; ++face) {  // rounded corners
    EXPECT_LT(at(0, 24 * face)[3], 128);
    EXPECT_LT(at(55, 24 * face + 23)[3], 128);
  }
}

TEST(ButtonArt, DecodingRefusesOtherPictures) {
  EXPECT_EQ(decodeButtonArt(encodePng(PNG_FORMAT_RGB, 56, 96)).error().text(), "not NRGBA");
  EXPECT_EQ(decodeButtonArt(encodePng(PNG_FORMAT_GA, 56, 96)).error().text(), "not NRGBA");
  // The pixel layout is right here, so it is the size check that refuses the picture.
  EXPECT_FALSE(decodeButtonArt(encodePng(PNG_FORMAT_RGBA, 56, 95)));
  EXPECT_TRUE(decodeButtonArt(encodePng(PNG_FORMAT_RGBA, 56, 96)));
  Bytes junk = encodePng(PNG_FORMAT_RGBA, 56, 96);
  junk.resize(junk.size() / 2);
  EXPECT_FALSE(decodeButtonArt(junk));
  EXPECT_FALSE(decodeButtonArt(Bytes{}));
}

TEST(ButtonArt, NearestColorSkipsEntryZeroAndPrefersTheLowestIndex) {
  PaletteColors p{};
  for (auto& c : p) c = {0, 63, 63, 63};
  p[0] = {0, 10, 20, 30};  // exact, but never chosen
  p[9] = {0, 11, 20, 30};
  // Entry 12 is one blue step away, costing 2, and entry 9 is one red step away, costing 3.
  p[12] = {0, 10, 20, 29};  // distance 2 against 3
  EXPECT_EQ(nearestColor(p, 10, 20, 30), 12);
  p[5] = {0, 10, 20, 31};  // the same distance, lower index
  EXPECT_EQ(nearestColor(p, 10, 20, 30), 5);
  p[12] = p[5] = {0, 63, 63, 63};
  EXPECT_EQ(nearestColor(p, 10, 20, 30), 9);
  // Green weighs most: one step of green loses to one of red.
  p[9] = {0, 10, 21, 30};
  // Red costs 3 and green 4. The red entry has the higher index, so it can only win by distance,
  // not by the tie rule.
  p[10] = {0, 11, 20, 30};
  EXPECT_EQ(nearestColor(p, 10, 20, 30), 10);
}

std::vector<int> columns(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int> out;
  for (auto [from, to] : runs) {
    for (int c = from; c <= to; ++c) out.push_back(c);
  }
  return out;
}

TEST(ButtonArt, DrawsAnyWidthFromTheEndsAndTheMiddlePiece) {
  struct Case {
    int width;
    std::vector<int> cols;
  };
  const Case cases[] = {
      {30, columns({{0, 23}, {32, 55}})},  // drawn 48 wide, no middle piece
      {100, columns({{0, 23},
                     {24, 31},
                     {24, 31},
                     {24, 31},
                     {24, 31},
                     {24, 31},
                     {24, 31},
                     {24, 27},
                     {32, 55}})},
  };
  engine::Video v;
  v.Palette = testPalette();
  std::unique_ptr<ButtonArt> kept;
  // Stays valid through the loops, because the palette does not change and the draws reuse this
  // conversion.
  const ButtonArt& art = buttonArtFor(kept, v.Palette);
  for (const Case& c : cases) {
    for (int face = 0; face < 4; ++face) {
      std::fill_n(v.EditOff(), engine::kPageSize, 0);
      v.SetPageOff();
      drawButtonArt(v, kept, 100, 200, c.width, face);
      int drawn = int(c.cols.size());
      // Going one pixel beyond each side also proves that nothing is drawn outside the button.
      for (int i = -1; i <= 24; ++i) {
        for (int j = -1; j <= drawn; ++j) {
          int want = 0;
          if (i >= 0 && i < 24 && j >= 0 && j < drawn) {
            int a = art.pix[(24 * face + i) * kButtonArtWidth + c.cols[j]];
            // A transparent pixel leaves the cleared page at 0. Matching never picks entry 0, so
            // an expected 0 can only mean transparent or outside.
            want = a == -1 ? 0 : a;
          }
          ASSERT_EQ(v.Off[(200 + i) * 640 + 100 + j], want)
              << "width " << c.width << " face " << face << " row " << i << " column " << j;
        }
      }
    }
  }
  // The art really has transparent corners and many colours, so a wrong
  // column shows.
  EXPECT_EQ(art.pix[0], -1);
  std::set<int> distinct(art.pix.begin(), art.pix.end());
  EXPECT_GT(distinct.size(), 10u);
}

TEST(ButtonArt, ConvertsOnlyWhenThePaletteChanges) {
  engine::Video v;
  v.Palette = testPalette();
  std::unique_ptr<ButtonArt> kept;
  drawButtonArt(v, kept, 0, 0, 60, 0);
  const ButtonArt* first = kept.get();
  drawButtonArt(v, kept, 0, 30, 60, 1);
  EXPECT_EQ(kept.get(), first);

  v.Palette[77].Changed = 1;  // a change mark alone counts
  drawButtonArt(v, kept, 0, 0, 60, 0);
  // Comparing addresses is reliable, as the new conversion is allocated while the old one still
  // exists.
  EXPECT_NE(kept.get(), first);
  EXPECT_EQ(kept->pal[77].Changed, 1);

  // Every art pixel follows the new palette.
  for (auto& c : v.Palette) c = {0, 63, 63, 63};
  v.Palette[200] = {0, 0, 0, 0};
  const ButtonArt& dark = buttonArtFor(kept, v.Palette);
  // All entries but 200 are now the same white, and the lowest index wins the tie, so opaque
  // pixels can only be 1 or 200.
  for (std::int16_t p : dark.pix) EXPECT_TRUE(p == -1 || p == 1 || p == 200) << p;
}

TEST(ButtonArt, ClipsAtThePageEdgesAndMarksWhatItDrew) {
  engine::Video v;
  v.Palette = testPalette();
  v.SetPageOff();
  std::unique_ptr<ButtonArt> kept;
  std::fill_n(v.EditOff(), engine::kPageSize, 0);
  drawButtonArt(v, kept, 600, 470, 100, 0);  // 40 columns, 10 rows left
  int maxX = 0, maxY = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (v.Off[y * 640 + x] != 0) {
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
      }
    }
  }
  EXPECT_EQ(maxX, 639);
  EXPECT_EQ(maxY, 479);
  EXPECT_NE(v.Off[479 * 640 + 620], 0);

  // Off the top and left: only what lies on the page.
  std::fill_n(v.EditOff(), engine::kPageSize, 0);
  drawButtonArt(v, kept, -10, -5, 48, 0);
  // The page corner shows column 10 of art row 5, since the button starts 10 columns left of the
  // page and 5 rows above it.
  EXPECT_EQ(v.Off[0], kept->pix[5 * kButtonArtWidth + 10]);

  v.SetRefreshDifferential();
  v.clearScan();
  drawButtonArt(v, kept, 100, 50, 48, 2);
  // The 24 rows from y = 50 end at 73, so rows 49 and 74 must stay unmarked.
  EXPECT_TRUE(v.scan[49].clean());
  EXPECT_FALSE(v.scan[50].clean());
  EXPECT_FALSE(v.scan[73].clean());
  EXPECT_TRUE(v.scan[74].clean());
}

TEST(AnalysisTables, EachFollowsItsHeaderOnAFourByteBoundary) {
  EXPECT_EQ(kAnalysisTables[0].Offset, 12u);
  EXPECT_EQ(kAnalysisTables[1].Offset, 8024u);
  // Table 11 takes 1750 bytes, padded to 1752 to reach a multiple of 4, and the 12-byte header of
  // table 12 follows before its data.
  EXPECT_EQ(kAnalysisTables[12].Offset - kAnalysisTables[11].Offset, 12u + 1752u);  // 1750 padded
  EXPECT_EQ(kAnalysisTables[24].Address, 0x1AA1CCu);
  std::uint32_t end = kAnalysisTables[24].Offset + kAnalysisTables[24].Size;
  EXPECT_EQ(end, 755964u);
}

}  // namespace
}  // namespace starmantle::game
