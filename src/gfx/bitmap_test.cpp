/*
 * Checks the off-page picture operations on tiny pictures whose results can be worked out by hand.
 * Sources are either encoded by the testkit writer and parsed, or built straight from pixel bytes.
 * Results are compared as raw pixels, or drawn to a canvas where a sprite or a later frame has to
 * be decoded first. Several cases use one picture as both source and target, since the operations
 * must read their input before overwriting it.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "gfx/picture.h"
#include "testkit/picture_writer.h"

namespace starmantle::gfx {
namespace {

// A failed parse is recorded and yields an empty picture, so the test carries on. The message
// reads p.error() only on failure, as gtest evaluates streamed text only then.
Picture parsed(const Bytes& entry) {
  auto p = ParseOwned(entry);
  EXPECT_TRUE(p) << p.error().text();
  return p ? *p : Picture{};
}

Bytes pixelsOf(const Picture& p) { return Bytes(p.Pixels().begin(), p.Pixels().end()); }

// Starts at 1 by default so that the early pixels are not 0, which would count as empty. Values
// wrap after 255.
Bytes iota(std::size_t n, int from = 1) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), static_cast<std::uint8_t>(from));
  return b;
}

TEST(Bitmap, DrawPictureToBitmapReplaysFromTheLastWholeFrame) {
  // Frame i paints column i only, so the result shows which frames were replayed.
  std::vector<Bytes> frames;
  for (int i = 0; i < 7; ++i) {
    Bytes f(8, 0);
    f[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    frames.push_back(f);
  }
  const struct {
    std::uint8_t fullStore;
    Bytes want;
  } cases[] = {
      {4, {0, 0, 0, 0, 5, 6, 7, 0}},
      {0, {1, 2, 3, 4, 5, 6, 7, 0}},
  };
  for (const auto& c : cases) {
    // With frame 6 current, a spacing of 4 replays frames 4 to 6 and fills columns 4 to 6 only; a
    // spacing of 0 replays all seven.
    testkit::PictureSpec s{.width = 8, .height = 1, .currentFrame = 6, .fullStore = c.fullStore};
    for (const Bytes& f : frames) s.frames.push_back(testkit::spriteFrame(8, 1, f));
    Picture src = parsed(testkit::pictureEntry(s));
    Picture out;
    out.DrawPictureToBitmap(src);
    EXPECT_EQ(out.Kind(), Kind::Bitmap);
    EXPECT_EQ(pixelsOf(out), c.want) << int(c.fullStore);
  }

  // Drawing a picture onto itself must keep its current frame, here the second, and not the first.
  Picture bitmap = parsed(testkit::bitmapPicture(3, 2, {iota(6), iota(6, 10)}));
  bitmap.CurrentFrame = 1;
  bitmap.DrawPictureToBitmap(bitmap);
  EXPECT_EQ(pixelsOf(bitmap), iota(6, 10));
}

TEST(Bitmap, AddPictureClipsAndKeepsTransparency) {
  Picture target = NewBitmap(3, 3, Bytes(9, 1));
  Picture sprite = parsed(testkit::spritePicture(2, 2, {{5, 0, 6, 7}}));
  // Row 0 of the sprite lies above the target; of row 1 only column 0 fits.
  ASSERT_TRUE(target.AddPicture(2, -1, sprite));
  EXPECT_EQ(pixelsOf(target), (Bytes{1, 1, 6, 1, 1, 1, 1, 1, 1}));
  Picture bitmap = parsed(testkit::bitmapPicture(2, 2, {{0, 8, 9, 0}}));
  // At x = -1 only the right column of the source is visible: its 8 lands on index 3, and the 0
  // below it leaves the target as it was.
  ASSERT_TRUE(target.AddPicture(-1, 1, bitmap));
  EXPECT_EQ(pixelsOf(target), (Bytes{1, 1, 6, 8, 1, 1, 1, 1, 1}));
  ASSERT_TRUE(target.AddPicture(3, 0, bitmap));   // wholly right: nothing
  ASSERT_TRUE(target.AddPicture(0, -2, bitmap));  // wholly above: nothing
  EXPECT_EQ(pixelsOf(target), (Bytes{1, 1, 6, 8, 1, 1, 1, 1, 1}));
  // Source pixel 8 at row 1, column 0 moves to row 2, column 1, which is index 7; the other
  // visible pixels are 1 and change nothing.
  ASSERT_TRUE(target.AddPicture(1, 1, target));  // onto itself
  EXPECT_EQ(pixelsOf(target), (Bytes{1, 1, 6, 8, 1, 1, 1, 8, 1}));

  EXPECT_EQ(sprite.AddPicture(0, 0, bitmap).error().text(),
            "Add_Picture_To_Bitmap: target must be a bitmap");
}

TEST(Bitmap, OutlineRingsRunsAlongRowsAndColumns) {
  // 3 wide, 5 tall: one pixel in the middle.
  Bytes px(15, 0);
  px[7] = 4;
  Picture src = NewBitmap(3, 5, px);
  Picture out;
  out.Outline(src, 9, false);
  EXPECT_EQ(pixelsOf(out), (Bytes{0, 0, 0,  //
                                  0, 9, 0,  //
                                  9, 4, 9,  //
                                  0, 9, 0,  //
                                  0, 0, 0}));
  // Glass colours count as empty when asked.
  Picture glass = NewBitmap(3, 1, Bytes{0, 250, 3});
  // The 250 counts as empty and touches the 3, so it takes the outline colour. The 0 has no
  // content beside it and stays. This also covers outlining in place.
  glass.Outline(glass, 9, true);
  EXPECT_EQ(pixelsOf(glass), (Bytes{0, 9, 3}));
}

TEST(Bitmap, MaskOut) {
  const Bytes mask = {1, 0, 0, 1};
  for (bool keepSet : {false, true}) {
    Picture p = NewBitmap(3, 3, Bytes(9, 5));
    // The mask covers target indexes 4, 5, 7 and 8. Its set corners are 4 and 8, so those are
    // cleared normally, and 5 and 7 with keepSet.
    p.MaskOut(1, 1, NewBitmap(2, 2, mask), keepSet);
    EXPECT_EQ(pixelsOf(p),
              keepSet ? (Bytes{5, 5, 5, 5, 5, 0, 5, 0, 5}) : (Bytes{5, 5, 5, 5, 0, 5, 5, 5, 0}));
  }
  Picture p = NewBitmap(3, 3, Bytes(9, 5));
  p.MaskOut(-1, 2, NewBitmap(2, 2, mask), false);  // only mask pixel (0,1) is covered
  EXPECT_EQ(pixelsOf(p), (Bytes{5, 5, 5, 5, 5, 5, 5, 5, 5}));
  // One row higher, mask pixel (1,1) is covered too. It is set, and clears row 2, column 0.
  p.MaskOut(-1, 1, NewBitmap(2, 2, mask), false);
  EXPECT_EQ(pixelsOf(p), (Bytes{5, 5, 5, 5, 5, 5, 0, 5, 5}));
}

TEST(Bitmap, ReplaceColorInEveryKind) {
  Picture bitmap = parsed(testkit::bitmapPicture(2, 1, {{3, 4}, {4, 3}}));
  ASSERT_TRUE(bitmap.ReplaceColor(3, 9));
  Canvas c = bitmap.NewCanvas();
  // Drawing the second frame shows that the change was not limited to the current one.
  ASSERT_TRUE(bitmap.Draw(c, 1));
  EXPECT_EQ(c.Pix, (Bytes{4, 9}));

  Picture sprite = parsed(testkit::spritePicture(3, 2, {{3, 3, 0, 0, 3, 4}}));
  ASSERT_TRUE(sprite.ReplaceColor(3, 7));
  c = sprite.NewCanvas();
  ASSERT_TRUE(sprite.Draw(c, 0));
  EXPECT_EQ(c.Pix, (Bytes{7, 7, 0, 0, 7, 4}));

  Bytes page(640 * 480, 0);
  // Two pixels far apart on the page, so that the walk is checked beyond its first pixel.
  page[5] = 3;
  page[400] = 3;
  testkit::PictureSpec s{.width = 640, .height = 480, .mask = 2};
  s.frames = {testkit::backgroundFrame(page)};
  Picture bg = parsed(testkit::pictureEntry(s));
  ASSERT_TRUE(bg.ReplaceColor(3, 8));
  Bytes out(640 * 480, 0);
  ASSERT_TRUE(bg.DrawAt(out, 640, 0, 0, 0));
  EXPECT_EQ(out[5], 8);
  EXPECT_EQ(out[400], 8);

  // Setting both low bits turns the bitmap into a refresh mask, which must be refused.
  bitmap.Mask |= 3;
  EXPECT_EQ(bitmap.ReplaceColor(1, 2).error().text(),
            "Replace_Color: refresh masks cannot be recoloured");
}

TEST(Bitmap, ReplaceColorSurvivesDamagedBackgroundRuns) {
  // A run whose length reads as negative would step the walk backwards.
  testkit::PictureSpec s{.width = 640, .height = 480, .mask = 2};
  ByteWriter f;
  // The count of 0x2000 words makes 0x8000 bytes, or -32768 as a signed 16-bit length. The walk
  // gives up on the frame, and the call still reports success.
  f.u32(0).u32(0x2000).u32(0x03030303);
  s.frames = {f.take()};
  Picture bg = parsed(testkit::pictureEntry(s));
  EXPECT_TRUE(bg.ReplaceColor(3, 4));
}

TEST(Bitmap, ActualSize) {
  EXPECT_EQ(NewBlankBitmap(4, 4).ActualSize(), (Picture::Box{1000, 1000, -999, -999}));
  Bytes px(16, 0);
  // Content at (row 1, column 2) and (row 3, column 1) spans 2 columns and 3 rows from corner (1,
  // 1).
  px[1 * 4 + 2] = 1;
  px[3 * 4 + 1] = 1;
  EXPECT_EQ(NewBitmap(4, 4, px).ActualSize(), (Picture::Box{1, 1, 2, 3}));
}

TEST(Bitmap, SwapAndTintColoursInARectangle) {
  Picture p = NewBitmap(3, 2, Bytes{1, 2, 0, 2, 1, 3});
  // The rectangle takes columns 1 and 2 of both rows. Colour 2 is listed twice and must become 7,
  // the earlier entry; the 2 in column 0 is outside and stays.
  p.SwapColors(1, 0, 3, 2, Bytes{2, 1, 2}, Bytes{7, 8, 9});
  EXPECT_EQ(pixelsOf(p), (Bytes{1, 7, 0, 2, 8, 3}));
  // 1 + 250 is 251, while 7 + 250 wraps to 1.
  p.TintColors(0, 0, 2, 1, false, 250);
  EXPECT_EQ(pixelsOf(p), (Bytes{251, 1, 0, 2, 8, 3}));
  // The empty rectangle is ignored because whole is set; the 0 pixel still stays 0.
  p.TintColors(9, 9, 9, 9, true, 1);
  EXPECT_EQ(pixelsOf(p), (Bytes{252, 2, 0, 3, 9, 4}));
}

TEST(Bitmap, CopyAndMaskOutColors) {
  Picture src = parsed(testkit::bitmapPicture(5, 3, {Bytes(15, 245)}));
  Picture copy;
  copy.CopyBitmapToBitmap(src);
  EXPECT_EQ(pixelsOf(copy), Bytes(15, 245));
  copy.MaskOutColors(240, 255);
  Bytes want(15, 0);
  want[12] = want[13] = want[14] = 245;  // only whole groups of four
  EXPECT_EQ(pixelsOf(copy), want);
}

TEST(Bitmap, ReduceBitmap) {
  Picture src = NewBitmap(10, 10, iota(100, 0));
  Picture half;
  // Half size makes the step exactly two, so the result holds every second pixel of every second
  // row.
  ASSERT_TRUE(half.ReduceBitmap(src, 50, 50));
  ASSERT_EQ(half.Width, 5);
  ASSERT_EQ(half.Height, 5);
  Bytes want;
  for (int r = 0; r < 10; r += 2) {
    for (int c = 0; c < 10; c += 2) want.push_back(static_cast<std::uint8_t>(r * 10 + c));
  }
  EXPECT_EQ(pixelsOf(half), want);

  Picture tiny;
  // One percent of 10 pixels rounds down to 0, which gives the blank 1 x 1 picture.
  ASSERT_TRUE(tiny.ReduceBitmap(src, 1, 1));
  EXPECT_EQ(tiny.Width, 1);
  EXPECT_EQ(pixelsOf(tiny), Bytes{0});

  EXPECT_EQ(tiny.ReduceBitmap(src, 150, 100).error().text(), "Enlarge_Bitmap_ is not ported");

  // Rows advance by the width's low byte: 300 wide steps 44 bytes a row.
  Bytes wide(300 * 2, 0);
  wide[44] = 9;
  wide[300] = 7;
  Picture w;
  // At full size row 1 would be expected to start at source index 300, but it starts at 300 % 256
  // = 44. The 9 planted there must appear, not the 7.
  ASSERT_TRUE(w.ReduceBitmap(NewBitmap(300, 2, wide), 100, 100));
  EXPECT_EQ(w.Pixels()[300], 9);
}

TEST(Bitmap, FlipBitmap) {
  const Bytes px = {1, 2, 3, 4, 5, 6};
  const struct {
    int mode;
    Bytes want;
  } cases[] = {
      {3, {4, 5, 6, 1, 2, 3}},
      {2, {4, 5, 6, 1, 2, 3}},
      {1, {3, 2, 1, 6, 5, 4}},
      {0, {3, 2, 1, 6, 5, 4}},
  };
  for (const auto& c : cases) {
    Picture out;
    out.FlipBitmap(NewBitmap(3, 2, px), c.mode);
    EXPECT_EQ(pixelsOf(out), c.want) << c.mode;
    // Flipping in place would spoil pixels not yet read if the source were not set aside first.
    Picture self = NewBitmap(3, 2, px);
    self.FlipBitmap(self, c.mode);
    EXPECT_EQ(pixelsOf(self), c.want) << c.mode;
  }
}

TEST(Bitmap, ReplaceColorAllAndRange) {
  Picture p = parsed(testkit::bitmapPicture(2, 1, {{1, 2}, {3, 4}}));
  // Maps 2 to 20 and 3 to 30; 1 and 4 lie just outside the range on either side and must survive.
  p.ReplaceColorRange(Bytes{20, 30}, 2, 2);
  Canvas c = p.NewCanvas();
  ASSERT_TRUE(p.Draw(c, 1));
  EXPECT_EQ(c.Pix, (Bytes{30, 4}));
  EXPECT_EQ(pixelsOf(p), (Bytes{1, 20}));
  p.ReplaceColorAll(6);
  ASSERT_TRUE(p.Draw(c, 1));
  EXPECT_EQ(c.Pix, (Bytes{6, 6}));

  Picture sprite = parsed(testkit::spritePicture(2, 1, {{1, 2}}));
  sprite.ReplaceColorAll(6);  // bitmaps only
  c = sprite.NewCanvas();
  ASSERT_TRUE(sprite.Draw(c, 0));
  EXPECT_EQ(c.Pix, (Bytes{1, 2}));
}

TEST(Bitmap, JumblePixels) {
  // Noise below the threshold everywhere: each pixel swaps with the next
  // (k = 1) and then the one before (toggle flips the sign).
  const Bytes src = {10, 11, 12, 13, 14, 15};
  Bytes dst = src;
  Bytes noise(256, 0);
  std::uint32_t toggle = 0;
  JumblePixels(src, dst, 3, 2, 0, 1, noise, 0, toggle);
  // count = 6 - 0 - 2 = 4, i = 1..4
  // i=1: dst[1]=src[2]=12, dst[2]=11; i=2 (k=-1): dst[2]=src[1]=11, dst[1]=12;
  // i=3: dst[3]=14, dst[4]=13; i=4 (k=-1): dst[4]=13, dst[3]=14.
  EXPECT_EQ(dst, (Bytes{10, 12, 11, 14, 13, 15}));
  EXPECT_EQ(toggle, 0u);

  // Nothing reaches outside the buffers, whatever the sizes say.
  Bytes small(2, 1);
  JumblePixels(small, small, 100, 100, 7, 255, noise, 200, toggle);
}

}  // namespace
}  // namespace starmantle::gfx
