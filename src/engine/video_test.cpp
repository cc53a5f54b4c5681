#include "engine/video.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace starmantle::engine {
namespace {

// Paints the expected pixels of a rectangle (inclusive) into a page golden.
void paint(std::vector<uint8_t>& page, int x1, int y1, int x2, int y2, uint8_t c) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) page[y * kPageWidth + x] = c;
}

size_t countDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST(Video, NewVideoDefaults) {
  Video v;
  EXPECT_FALSE(v.OnBackPage());
  EXPECT_EQ(v.RefreshMode(), kRefreshFull);
  EXPECT_FALSE(v.Clipping);
  EXPECT_EQ(v.WinX2, 639);
  EXPECT_EQ(v.WinY2, 479);
  for (int y = 0; y < kPageHeight; ++y) {
    EXPECT_TRUE(v.scan[y].clean());
    EXPECT_TRUE(v.stencil[y].clean());
  }
}

TEST(Video, SetWindowKeepsToThePage) {
  Video v;
  v.SetWindow(-5, -5, 700, 500);
  EXPECT_EQ(std::vector<int64_t>({v.WinX1, v.WinY1, v.WinX2, v.WinY2}),
            std::vector<int64_t>({0, 0, 639, 479}));
  EXPECT_FALSE(v.Clipping);
}

TEST(Video, AddSquareMergesSpansInGroupsOfFour) {
  Video v;
  v.SetRefreshDifferential();
  v.AddSquare(10, 5, 21, 6);  // groups 2..5
  v.AddSquare(-40, 6, 3, 6);  // clamped: group 0
  EXPECT_EQ(v.scan[5].start, 2);
  EXPECT_EQ(v.scan[5].end, 5);
  EXPECT_EQ(v.scan[6].start, 0);
  EXPECT_EQ(v.scan[6].end, 5);
  EXPECT_TRUE(v.scan[7].clean());
  // Differential refresh keeps the stencil clean; stencil marks both.
  EXPECT_TRUE(v.stencil[5].clean());
  v.SetRefreshStencil();
  v.AddSquare(700, 479, 800, 900);
  EXPECT_EQ(v.scan[479].start, 159);
  EXPECT_EQ(v.stencil[479].end, 159);
  // Reversed corners are not reordered.
  v.AddSquare(100, 10, 20, 10);
  EXPECT_EQ(v.scan[10].start, 25);
  EXPECT_EQ(v.scan[10].end, 5);
}

TEST(Video, FillSkipsRectanglesTouchingOnlyTheWindowEdge) {
  Video v;
  v.ClipOn();
  v.Fill(639, 10, 639, 20, 7);
  EXPECT_EQ(std::count(v.Off.begin(), v.Off.end(), 7), 0);
  v.ClipOff();
  v.Fill(639, 20, 639, 10, 7);
  EXPECT_EQ(std::count(v.Off.begin(), v.Off.end(), 7), 11);
  EXPECT_EQ(v.Off[10 * 640 + 639], 7);
}

TEST(Video, FillClipsToTheWindowAndWrapsWithoutClipping) {
  Video v;
  std::vector<uint8_t> want(kPageSize, 0);
  v.SetWindow(10, 10, 20, 20);
  v.ClipOn();
  v.Fill(0, 0, 15, 30, 3);
  paint(want, 10, 10, 15, 20, 3);
  EXPECT_EQ(countDiff(v.Off.bytes(), want), 0u);

  // Without clipping, x beyond the row lands in the next row, and offsets
  // off the page are dropped.
  v.ClipOff();
  v.Fill(638, 100, 641, 100, 4);
  paint(want, 638, 100, 639, 100, 4);
  paint(want, 0, 101, 1, 101, 4);
  v.Fill(-2, 0, 0, 0, 5);
  paint(want, 0, 0, 0, 0, 5);
  v.Fill(0, 479, 5, 600, 6);
  paint(want, 0, 479, 5, 479, 6);
  EXPECT_EQ(countDiff(v.Off.bytes(), want), 0u);
}

TEST(Video, FillMarksOnlyInMarkingModes) {
  Video v;
  v.Fill(0, 0, 9, 1, 1);
  EXPECT_TRUE(v.scan[0].clean());
  v.SetRefreshDifferential();
  v.Fill(0, 0, 9, 1, 1);
  EXPECT_EQ(v.scan[1].end, 2);
}

TEST(Video, FillGoesToTheBackPageAfterSetPageBack) {
  Video v;
  v.SetPageBack();
  v.Fill(0, 0, 0, 0, 9);
  EXPECT_EQ(v.Back[0], 9);
  EXPECT_EQ(v.Off[0], 0);
  v.flip(0, 0);
  EXPECT_FALSE(v.OnBackPage());
}

TEST(Video, StencilFlipCopiesWholeThenOnlyMarkedRows) {
  Video v;
  std::fill_n(v.EditOff(), kPageSize, 1);
  v.SetRefreshStencil();
  v.flip(0, 0);
  EXPECT_EQ(std::count(v.Screen.begin(), v.Screen.end(), 1), kPageSize);
  EXPECT_EQ(v.dump, 2);

  // Change the whole off page without marking, then draw one marked fill.
  std::fill_n(v.EditOff(), kPageSize, 2);
  v.Fill(101, 100, 102, 100, 3);
  v.flip(300, 200);

  std::vector<uint8_t> want(kPageSize, 1);
  paint(want, 0, 0, 27, 24, 2);        // old cursor square, groups 0..6
  paint(want, 300, 200, 327, 224, 2);  // new cursor square, groups 75..81
  paint(want, 0, 204, 639, 204, 2);    // a marked whole-copy row
  paint(want, 100, 100, 103, 100, 2);  // the fill's group
  paint(want, 101, 100, 102, 100, 3);
  EXPECT_EQ(countDiff(v.Screen.bytes(), want), 0u);

  // The stencil areas were restored from the (black) back page, and are the
  // next frame's dirty rows.
  EXPECT_EQ(v.Off[100 * 640 + 100], 0);
  EXPECT_EQ(v.Off[100 * 640 + 103], 0);
  EXPECT_EQ(v.Off[100 * 640 + 99], 2);
  EXPECT_EQ(v.Off[100 * 640 + 104], 2);
  EXPECT_EQ(v.scan[100].start, 25);
  EXPECT_TRUE(v.stencil[100].clean());
}

TEST(Video, FullRefreshCopiesEveryFlip) {
  Video v;
  v.flip(0, 0);
  std::fill_n(v.EditOff(), kPageSize, 5);
  v.flip(0, 0);
  EXPECT_EQ(v.dump, 0);
  EXPECT_EQ(std::count(v.Screen.begin(), v.Screen.end(), 5), kPageSize);
}

// The host may still show or save the last frame when the next one is
// flipped: in either refresh mode the held page keeps its pixels, the new
// visible page is exact and the off page keeps what was drawn.
TEST(Video, AFlipLeavesThePageTheHostHoldsAlone) {
  for (bool differential : {false, true}) {
    SCOPED_TRACE(differential ? "differential" : "full");
    Video v;
    if (differential) v.SetRefreshDifferential();
    std::fill_n(v.EditOff(), kPageSize, 1);
    v.flip(0, 0);
    host::Pixels held = v.Screen;
    const std::vector<uint8_t> first(kPageSize, 1);
    ASSERT_EQ(held.bytes(), first);

    v.EditOff()[300 * kPageWidth + 300] = 9;  // unmarked
    v.Fill(100, 100, 103, 101, 4);
    std::vector<uint8_t> drawn = v.Off.bytes();
    v.flip(0, 0);
    EXPECT_EQ(held.bytes(), first);
    EXPECT_FALSE(v.Screen.sameBuffer(held));
    std::vector<uint8_t> want = first;
    paint(want, 100, 100, 103, 101, 4);
    if (!differential) want[300 * kPageWidth + 300] = 9;
    EXPECT_EQ(countDiff(v.Screen.bytes(), want), 0u);
    EXPECT_EQ(v.Off.bytes(), drawn);

    // The host lets go of the older frame and takes the newer; the next
    // flip shows the same again.
    held = v.Screen;
    v.flip(0, 0);
    EXPECT_EQ(countDiff(held.bytes(), want), 0u);
    EXPECT_EQ(countDiff(v.Screen.bytes(), want), 0u);
  }
}

// A flip and the page copies hand over the buffer itself; whichever page
// is drawn on next takes its own copy first, so the visible page read back,
// a frame the host holds and the other pages keep their pixels.
TEST(Video, SharedPagesKeepTheirPixelsWhenEitherIsDrawnOn) {
  Video v;
  v.Fill(0, 0, 639, 479, 1);
  v.flip(0, 0);
  ASSERT_TRUE(v.Screen.sameBuffer(v.Off)) << "the flip copies nothing";
  const host::Pixels held = v.Screen;
  std::vector<uint8_t> ones(kPageSize, 1), drawn = ones;

  v.Fill(10, 10, 19, 19, 2);  // the next frame, drawn over the shown one
  paint(drawn, 10, 10, 19, 19, 2);
  EXPECT_EQ(countDiff(v.Off.bytes(), drawn), 0u);
  EXPECT_EQ(countDiff(v.Screen.bytes(), ones), 0u) << "the visible page read back";
  EXPECT_TRUE(v.Screen.sameBuffer(held));

  v.CopyOffToBack();
  v.SetPageBack();
  v.Fill(0, 0, 0, 0, 3);
  EXPECT_EQ(v.Back[0], 3);
  EXPECT_EQ(countDiff(v.Off.bytes(), drawn), 0u);
  v.CopyBackToOff();
  v.SetPageOff();
  v.Fill(1, 0, 1, 0, 4);
  EXPECT_EQ(v.Off[0], 3);
  EXPECT_EQ(v.Off[1], 4);
  EXPECT_EQ(v.Back[1], 1);

  // A draw that starts the current page over sees what the page held.
  v.flip(0, 0);
  Video::Repaint r = v.RepaintCurrent();
  ASSERT_FALSE(r.under.empty());
  EXPECT_TRUE(r.under.sameBuffer(v.Screen));
  EXPECT_FALSE(v.Off.sameBuffer(v.Screen));
  EXPECT_EQ(r.page, v.Off.data());
  EXPECT_EQ(countDiff(held.bytes(), ones), 0u) << "the host's frame";
}

TEST(Video, ReversedSpanCopiesFourPixels) {
  Video v;
  std::fill_n(v.EditOff(), kPageSize, 8);
  v.scan[10] = Span{5, 2};
  v.partialDump();
  EXPECT_EQ(std::count(v.Screen.begin(), v.Screen.end(), 8), 4);
  EXPECT_EQ(v.Screen[10 * 640 + 20], 8);
  EXPECT_EQ(v.Screen[10 * 640 + 23], 8);
}

TEST(Video, PaletteFlagsReachTheRegistersOnFlip) {
  Video v;
  v.Palette[3] = Color{1, 10, 20, 30};
  v.Palette[4] = Color{0, 40, 50, 60};
  v.flip(0, 0);
  EXPECT_EQ(v.DAC[9], 10);
  EXPECT_EQ(v.DAC[11], 30);
  EXPECT_EQ(v.DAC[12], 0);  // unflagged
  EXPECT_EQ(v.Palette[3].Changed, 0);
}

TEST(Video, DarkenPaletteScalesRegistersAndFlagsAll) {
  Video v;
  v.Palette[1] = Color{0, 63, 50, 1};
  v.DarkenPalette(0);
  EXPECT_EQ(v.DAC[3], 63);
  EXPECT_EQ(v.DAC[4], 50);
  v.DarkenPalette(100);
  EXPECT_EQ(v.DAC[3], 0);
  v.DarkenPalette(30);
  EXPECT_EQ(v.DAC[3], 44);  // 63 * 70 / 100
  EXPECT_EQ(v.DAC[5], 0);
  EXPECT_EQ(v.Palette[1].R, 63);
  for (const auto& c : v.Palette) EXPECT_EQ(c.Changed, 1);
}

}  // namespace
}  // namespace starmantle::engine
