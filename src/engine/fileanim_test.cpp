/*
 * Checks, on an engine whose host never runs, how animations pick their next frame, what a stencil
 * draw marks, how a palette colour cycles, and how bitmaps are clipped into cursor images. Each
 * test builds its own Offline, so the pages, slots and palette of one test do not reach another.
 * The pictures are synthetic and encode the frame or row number in their pixels, so the tests read
 * results straight from the page, the palette or the cursor image bytes.
 */
#include "engine/fileanim.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/fixture_test.h"

namespace starmantle::engine {
namespace {

using namespace testing;

// Draws times times and reads the page's first pixel after each draw. The pixel holds the frame
// number + 1, so 1 is taken off, and an untouched page would show as -1.
std::vector<int> frames(Engine& e, const std::function<Result<void>()>& draw, int times) {
  std::vector<int> shown;
  for (int i = 0; i < times; ++i) {
    auto r = draw();
    EXPECT_TRUE(r) << r.error().text();
    shown.push_back(e.V.Off[0] - 1);
  }
  return shown;
}

TEST(FileAnimation, FileRuleAndStandardRule) {
  struct Case {
    int repeat;
    uint8_t flags;
    bool multi;
    std::vector<int> want;
  };
  // With ten frames, the file rule goes from 9 back to 4 with the flag, stays on 9 without it, and
  // goes to 0 when the repeat frame is 9 itself. Slot 1 reads the same fields differently: with
  // the flag it loops over 0..4, without it it runs to 9 and returns to 4.
  std::vector<Case> cases = {
      {4, gfx::kAdvanceMode, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4, 5}},
      {4, 0, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9}},
      {9, gfx::kAdvanceMode, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}},
      {4, gfx::kAdvanceMode, true, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1}},
      {4, 0, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 4, 5}},
  };
  for (const auto& c : cases) {
    Offline o;
    Engine& e = *o.e;
    auto pic = countingBitmap(10, c.repeat, c.flags);
    // The lambdas hold e and pic by reference, so the draws must happen inside this pass of the
    // loop.
    std::function<Result<void>()> draw;
    if (c.multi) {
      ASSERT_TRUE(OpenMultiFileAnimation(e, 1, &pic));
      draw = [&] { return DrawMultiFileAnimation(e, 1); };
    } else {
      OpenFileAnimation(e, &pic);
      draw = [&] { return DrawFileAnimation(e, *FileAnimation(e)); };
    }
    EXPECT_EQ(frames(e, draw, 12), c.want) << c.repeat << " " << int(c.flags) << " " << c.multi;
  }
}

TEST(FileAnimation, SlotsAndFrameSetting) {
  Offline o;
  Engine& e = *o.e;
  auto pic = countingBitmap(10, 0, 0);
  // Slots run from 0 to 2, so 3 is the first one refused.
  auto r = OpenMultiFileAnimation(e, 3, &pic);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Max 3 file animations");
  ASSERT_TRUE(OpenMultiFileAnimation(e, 0, &pic));
  EXPECT_EQ(FileAnimation(e), &pic);
  // Ten frames end at 9, so a request for 12 is held at 9.
  SetFileAnimationFrame(e, 12);
  EXPECT_EQ(FileAnimationFrame(e), 9);
  SetFileAnimationFrame(e, 3);
  EXPECT_EQ(pic.CurrentFrame, 3);
  EXPECT_FALSE(DrawMultiFileAnimation(e, 2));  // an empty slot

  auto glass = countingBitmap(2, 0, gfx::kGlass);
  EXPECT_EQ(DrawFileAnimation(e, glass).error().text(), "glassed file animations are not ported");
  // The refused draw must not advance the frame.
  EXPECT_EQ(glass.CurrentFrame, 0);
}

TEST(FileAnimation, StencilDrawsOnBothPagesAndMarksOnlyWhatItCovers) {
  Offline o;
  Engine& e = *o.e;
  // 6 x 3: row 1 holds pixels at columns 2..3, row 2 at column 5.
  Bytes px = {0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 5};
  testkit::PictureSpec s{.width = 6, .height = 3, .repeatFrame = 0, .mask = gfx::kAdvanceMode};
  s.frames = {testkit::spriteFrame(6, 3, px), testkit::spriteFrame(6, 3, px)};
  auto pic = picture(testkit::pictureEntry(s));
  OpenFileAnimation(e, &pic);
  e.V.SetRefreshStencil();
  ASSERT_TRUE(DrawFileAnimationStencil(e));
  EXPECT_EQ(e.V.Off[640 + 2], 4);
  EXPECT_EQ(e.V.Back[640 + 3], 4);
  EXPECT_EQ(e.V.Back[2 * 640 + 5], 5);
  EXPECT_TRUE(e.V.scan[0].clean());
  // Marks count in units coarser than a column: column 2 lies in unit 0, columns 4 and 5 in unit
  // 1.
  EXPECT_EQ(e.V.scan[1].start, 0);  // columns 2..4
  EXPECT_EQ(e.V.scan[1].end, 1);
  EXPECT_EQ(e.V.scan[2].start, 1);  // columns 5..6
  // Not the last frame: drawn in differential refresh, so no stencil marks.
  EXPECT_TRUE(e.V.stencil[1].clean());
  EXPECT_EQ(e.V.RefreshMode(), kRefreshStencil);
  EXPECT_EQ(pic.CurrentFrame, 1);
  // The last frame is drawn in the mode in force.
  ASSERT_TRUE(DrawFileAnimationStencil(e));
  EXPECT_EQ(e.V.stencil[1].start, 0);
  EXPECT_EQ(pic.CurrentFrame, 0);

  auto bitmap = countingBitmap(3, 0, 0);
  OpenFileAnimation(e, &bitmap);
  auto r = DrawFileAnimationStencil(e);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Draw_File_Animation_Stencil of a 1-kind picture");
  // A refused draw leaves both the refresh mode and the current frame as they were.
  EXPECT_EQ(e.V.RefreshMode(), kRefreshStencil);
  EXPECT_EQ(bitmap.CurrentFrame, 0);

  ASSERT_TRUE(OpenMultiFileAnimation(e, 2, &bitmap));
  EXPECT_EQ(DrawMultiFileAnimationStencil(e, 2).error().text(),
            "Differential File Animation Can not be a bitmap");
}

TEST(CyclePaletteColor, BouncesAlongTheWidestChannel) {
  Offline o;
  Engine& e = *o.e;
  std::vector<std::array<int, 3>> seen;
  for (int i = 0; i < 15; ++i) {
    // Green has the widest span, 40 - 16 = 24, so it moves by the full step of 2 and reaches 40 at
    // call 12; red and blue follow in proportion.
    CyclePaletteColor(e, 255, 19, 16, 9, 32, 40, 21, 2);
    const Color& c = e.V.Palette[255];
    seen.push_back({c.R, c.G, c.B});
    EXPECT_EQ(e.V.DAC[3 * 255 + 1], c.G);
    EXPECT_EQ(c.Changed, 0);
  }
  EXPECT_EQ(seen[0], (std::array<int, 3>{19, 16, 9}));
  EXPECT_EQ(seen[1], (std::array<int, 3>{20, 18, 10}));  // 19 + 13 * 2 / 24, 9 + 12 * 2 / 24
  EXPECT_EQ(seen[12][1], 40);
  EXPECT_EQ(seen[13][1], 39);  // past the end: one below it, going back
  EXPECT_EQ(seen[14][1], 37);
  ResetCyclePaletteColor(e);
  CyclePaletteColor(e, 255, 19, 16, 9, 32, 40, 21, 2);
  EXPECT_EQ(e.V.Palette[255].G, 16);
}

TEST(SavedPalette, RestoreFlagsEverything) {
  Offline o;
  Engine& e = *o.e;
  e.V.Palette[4] = Color{0, 1, 2, 3};
  SavePalette(e);
  e.V.Palette[4] = Color{0, 9, 9, 9};
  RestorePalette(e);
  EXPECT_EQ(e.V.Palette[4].R, 1);
  // Colour 100 was not altered after the save, yet it is flagged as well.
  EXPECT_EQ(e.V.Palette[100].Changed, 1);
  RefreshPalette(e);
  // The DAC holds three bytes per colour, so colour 4 starts at 12.
  EXPECT_EQ(e.V.DAC[12], 1);
  EXPECT_EQ(e.V.Palette[4].Changed, 0);
}

TEST(MouseImages, BitmapsAreCutToTheImage) {
  Offline o;
  Engine& e = *o.e;
  // Two images of 24 x 24 = 576 bytes; they are numbered from 1, so image 2 starts at byte 576.
  e.f.mouseImages.assign(2 * 576, 0);
  Bytes px(30 * 30);
  // Column 0 is zero and the other pixels hold their row + 1, so row 23 reads 24.
  for (int i = 0; i < 30 * 30; ++i) px[i] = static_cast<uint8_t>(i % 30 == 0 ? 0 : 1 + i / 30);
  auto bmp = picture(testkit::bitmapPicture(30, 30, {px}));
  DrawBitmapToMouse(e, 0, 0, bmp, 2);
  const uint8_t* img = e.f.mouseImages.data() + 576;
  EXPECT_EQ(img[0], 0);  // a zero pixel is transparent
  EXPECT_EQ(img[1], 1);
  EXPECT_EQ(img[23 * 24 + 23], 24);
  EXPECT_EQ(e.f.mouseImages[0], 0);  // image 1 untouched
  ClearMouseImage(e, 2);
  EXPECT_EQ(img[1], 0);
  DrawBitmapToMouse(e, 0, 0, bmp, 3);  // no such image: nothing
  ClearMouseImage(e, 3);

  auto small = picture(testkit::bitmapPicture(2, 2, {Bytes{7, 7, 7, 7}}));
  DrawBitmapToMouse(e, 23, 23, small, 1);
  EXPECT_EQ(e.f.mouseImages[575], 7);
  // Three of the four pixels fall outside the image; none may wrap into another row.
  EXPECT_EQ(std::count(e.f.mouseImages.begin(), e.f.mouseImages.begin() + 576, 7), 1);
}

}  // namespace
}  // namespace starmantle::engine
