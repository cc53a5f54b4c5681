/*
 * Checks the colour tables that pictures, masks, reduced palettes and glass are drawn through.
 * Each test builds an Offline engine, gives it a palette or pictures whose answers can be worked
 * out by hand, runs one family of calls and reads the result from the engine's tables, palette or
 * off page. Most expectations use grays, where a gray's index equals its level, so a dimmed or
 * tinted index can be read as a brightness.
 */
#include "engine/remap.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/fixture_test.h"

namespace starmantle::engine {
namespace {

using namespace testing;

// A palette of 64 grays (colour i is gray i) and far colours elsewhere.
void grayPalette(Engine& e) {
  // All 256 entries are set, so a nearest-colour search finds its grays only in 0 to 63.
  for (int i = 0; i < 256; ++i) {
    auto v = static_cast<uint8_t>(i);
    e.V.Palette[i] = i < 64 ? Color{0, v, v, v} : Color{0, 63, 0, 63};
  }
}

// Builds a one-frame sprite with a palette of its own. Each entry is four bytes, a leading 0 and
// then red, green and blue; start is the index of the first one.
gfx::Picture withPalette(int start, Bytes entries, Bytes frame, int w, int h) {
  testkit::PictureSpec s{.width = w, .height = h, .mask = 0};
  s.palette = testkit::PictureSpec::Palette{.start = start, .entries = std::move(entries)};
  s.frames = {testkit::spriteFrame(w, h, frame)};
  return picture(testkit::pictureEntry(s));
}

TEST(Remap, PictureTableSendsOwnColoursToTheNearest) {
  Offline o;
  Engine& e = *o.e;
  grayPalette(e);
  // The middle colour is 40, 41, 40: one step from gray 40 in green alone, but one step from gray
  // 41 in both red and blue, so 40 is the nearest.
  auto pic = withPalette(0, {0, 10, 10, 10, 0, 40, 41, 40, 0, 20, 20, 20}, Bytes{1}, 1, 1);
  pic.ShiftPaletteRange(254);  // the colours now run past the palette's end
  ASSERT_TRUE(CalculatePictureRemapColors(e, pic));
  EXPECT_EQ(PictureRemap(e)[254], 10);
  EXPECT_EQ(PictureRemap(e)[255], 40);
  EXPECT_EQ(PictureRemap(e)[0], 20);  // wraps past 255
  EXPECT_EQ(PictureRemap(e)[7], 7);   // identity elsewhere

  auto plain = countingBitmap(1, 0, 0);
  EXPECT_EQ(CalculatePictureRemapColors(e, plain).error().text(),
            "Calculate_Picture_Remap_Colors: picture has no palette");
}

TEST(Remap, DrawsThroughTheTableDimmedByTheMask) {
  Offline o;
  Engine& e = *o.e;
  grayPalette(e);
  // The ten values are percentages of darkening, one for each dim table: 50 takes gray 40 to 20,
  // and 25 takes it to 30.
  CalculateRemapGrayPalettes(e, {50, 0, 0, 0, 0, 0, 0, 0, 0, 25});
  EXPECT_EQ(e.remapS.dim[0][40], 20);
  EXPECT_EQ(e.remapS.dim[9][40], 30);
  // An identity table with one exception, so the results below show that colour 3 goes through the
  // picture table first, giving 40, and through a dim table second.
  for (int i = 0; i < 256; ++i) e.remapS.picture[i] = static_cast<uint8_t>(i);
  e.remapS.picture[3] = 40;

  // A 4 x 1 sprite of colour 3; the mask dims its pixels by 1, 10, 0 and 11.
  auto sprite = withPalette(0, {0, 1, 1, 1}, Bytes{3, 3, 3, 3}, 4, 1);
  // Mask value m picks dim[m - 1]: 1 gives 20 and 10 gives 30. The values 0 and 11 have no table,
  // so those pixels stay 40.
  auto mask = picture(testkit::bitmapPicture(4, 1, {Bytes{1, 10, 0, 11}}));
  e.V.SetRefreshDifferential();
  ASSERT_TRUE(RemapDrawWithMask(e, 100, 20, sprite, &mask));
  EXPECT_EQ(e.V.Off[20 * 640 + 100], 20);
  EXPECT_EQ(e.V.Off[20 * 640 + 101], 30);
  EXPECT_EQ(e.V.Off[20 * 640 + 102], 40);
  EXPECT_EQ(e.V.Off[20 * 640 + 103], 40);
  // Column 100 is recorded as 25, which is 100 / 4.
  EXPECT_EQ(e.V.scan[20].start, 25);

  // Partly outside the window: clipped, and the frames stay.
  auto two = picture(testkit::spritePicture(4, 1, {Bytes{3, 3, 3, 3}, Bytes{3, 3, 3, 3}}));
  // The right edge is inclusive: of columns 100 to 103 the first two are drawn, and 102 keeps its
  // 0.
  e.V.SetWindow(0, 0, 101, 479);
  e.V.ClipOn();
  ASSERT_TRUE(RemapDrawWithMask(e, 100, 30, two, &mask));
  EXPECT_EQ(e.V.Off[30 * 640 + 101], 30);
  EXPECT_EQ(e.V.Off[30 * 640 + 102], 0);
  EXPECT_EQ(two.CurrentFrame, 0);
  // Inside it, it advances.
  ASSERT_TRUE(RemapDrawWithMask(e, 50, 30, two, &mask));
  EXPECT_EQ(two.CurrentFrame, 1);

  auto bmp = countingBitmap(1, 0, 0);
  e.V.ClipOff();
  EXPECT_EQ(RemapDrawWithMask(e, 0, 0, bmp, &mask).error().text(),
            "Remap draw not supported for kind 1");
}

TEST(Remap, TruncatedSpriteFails) {
  Offline o;
  Engine& e = *o.e;
  Bytes frame = testkit::spriteFrame(4, 1, Bytes{3, 3, 3, 3});
  frame.resize(8);  // the run's pixels are cut off
  testkit::PictureSpec s{.width = 4, .height = 1, .mask = 0, .frames = {frame}};
  auto pic = picture(testkit::pictureEntry(s));
  // The mask is optional, so null is passed here. The offset in the message, 4, lies before the
  // cut at 8.
  auto r = RemapDrawWithMask(e, 0, 0, pic, nullptr);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "sprite frame runs out at byte 4");
}

TEST(ReducedPalette, PoolsCompressesAndWritesThePalette) {
  Offline o;
  Engine& e = *o.e;
  auto a = withPalette(0, {0, 1, 2, 3, 0, 4, 5, 6}, Bytes{1}, 1, 1);
  auto b = withPalette(100, {0, 7, 8, 9}, Bytes{1}, 1, 1);
  ASSERT_TRUE(AddReducedPaletteGroup(e, a));
  ASSERT_TRUE(AddReducedPaletteGroup(e, b));
  // Two colours from the first picture and one from the second. Their own start indexes, 0 and
  // 100, play no part in where they are written later.
  EXPECT_EQ(e.remapS.poolCount, 3);
  // n at least the pool: copied unchanged.
  ASSERT_TRUE(CompressReducedPaletteGroups(e, 200, 3));
  EXPECT_EQ(e.V.Palette[200].R, 1);
  EXPECT_EQ(e.V.Palette[202].B, 9);
  EXPECT_EQ(e.V.Palette[201].Changed, 1);
  // Fewer: cut by the median.
  ASSERT_TRUE(CompressReducedPaletteGroups(e, 10, 1));
  EXPECT_EQ(e.V.Palette[10].R, 4);  // midpoint of 1..7

  ClearReducedPaletteGroups(e);
  EXPECT_EQ(e.remapS.poolCount, 0);
  EXPECT_EQ(AddReducedPaletteGroup(e, countingBitmap(1, 0, 0)).error().text(),
            "Add_Reduced_Palette_Group: picture has no palette");

  // The 200 colours are identical and the pool does not merge them. Two pictures make 400; the
  // third adds 112 more, reaching the limit of 512, before the call fails.
  Bytes many(4 * 200, 5);
  auto big = withPalette(0, many, Bytes{1}, 1, 1);
  ASSERT_TRUE(AddReducedPaletteGroup(e, big));
  ASSERT_TRUE(AddReducedPaletteGroup(e, big));
  auto r = AddReducedPaletteGroup(e, big);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Add_Reduced_Palette_Group: too many colours");
  EXPECT_EQ(e.remapS.poolCount, 512);
}

TEST(GlassEngine, TablesFromTheFontAndCaptures) {
  Offline o;
  Engine& e = *o.e;
  for (int i = 0; i < 64; ++i) {
    auto v = static_cast<uint8_t>(i);
    e.V.Palette[i] = Color{0, v, v, v};
  }
  // The tables are worked out from the palette, so the grays have to be in place first.
  UpdateGlassRemapColors(e);
  EXPECT_EQ(GlassRemap(e)[0][40], 20);
  // A quarter of the way from 20 to 63 is 30.75, which the table holds as 30.
  EXPECT_EQ(GlassRemap(e)[1][20], 30);  // the font's entry 1: a quarter white

  GlassBlock saved = SaveGlassRemapBlock(e);
  SetGlassRemapColor(e, 1, 0, 0, 0, 0);
  UpdateGlassRemapColors(e);
  EXPECT_EQ(GlassRemap(e)[1][20], 20);
  // The restored block brings the old table back without another update.
  RestoreGlassRemapBlock(e, saved);
  EXPECT_EQ(GlassRemap(e)[1][20], 30);
  EXPECT_EQ(e.glass.fontGlass[4], 25);

  auto bmp = picture(testkit::bitmapPicture(2, 1, {Bytes{0, 40}}));
  TintBitmap(e, bmp, 0);
  EXPECT_EQ(bmp.Pixels()[0], 0);
  EXPECT_EQ(bmp.Pixels()[1], 20);

  e.V.EditOff()[10 * 640 + 5] = 9;
  auto cap = ScreenBitmapCapture(e, 6, 11, 5, 10);  // both corners exchanged
  EXPECT_EQ(cap.Width, 2);
  EXPECT_EQ(cap.Height, 2);
  ASSERT_EQ(cap.Pixels().size(), 4u);
  EXPECT_EQ(cap.Pixels()[0], 9);
  // Only y runs backwards here, so nothing is exchanged and the height is 10 - 11 + 1 = 0.
  EXPECT_EQ(ScreenBitmapCapture(e, 5, 11, 6, 10).Height, 0);
  // Columns 640 and 641 and row 480 lie off the page, yet the capture keeps its full 4 x 2 size.
  auto edge = ScreenBitmapCapture(e, 638, 479, 641, 480);
  EXPECT_EQ(edge.Width, 4);
  EXPECT_EQ(edge.Pixels().size(), 8u);
}

}  // namespace
}  // namespace starmantle::engine
