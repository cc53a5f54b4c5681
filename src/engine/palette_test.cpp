/*
 * Checks palette loading, fades, the blinds effect and gray shading against a small test archive.
 * Tests that only need memory use an Offline engine; those that present frames or wait run inside
 * runHeadless and hand failures back through its result. The fade and blinds tests hook NetUpdate
 * and OnToggle to record what is on display at each step, then compare the whole recording after
 * the run.
 */
#include "engine/palette.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/fixture_test.h"

namespace starmantle::engine {
namespace {

using namespace testing;

TEST(LoadPalette, LoadsFlagsAndTakesCursorImages) {
  Offline o;
  Engine& e = *o.e;
  ASSERT_TRUE(LoadPalette(e, 0, 10, 20));
  EXPECT_EQ(e.V.Palette[15].G, rampColor(15).G);
  EXPECT_EQ(e.V.Palette[15].Changed, 1);  // the stored byte 0 does not matter
  EXPECT_EQ(e.V.Palette[9].Changed, 0);
  EXPECT_EQ(e.V.Palette[21].R, 0);
  // The cursor images arrive although only colours 10 to 20 were asked for: the entry's length
  // decides, not the range.
  EXPECT_EQ(e.f.mouseImages.size(), 2u * 576);

  // An entry of exactly 1024 bytes keeps the cursor images.
  ASSERT_TRUE(LoadPalette(e, 1, 0, 255));
  EXPECT_EQ(e.V.Palette[200].B, 32);
  EXPECT_EQ(e.f.mouseImages.size(), 2u * 576);

  auto r = LoadPalette(e, 2, 0, 255);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "palette entry 3 too short");
  EXPECT_EQ(e.V.Palette[200].B, 32);
  EXPECT_FALSE(LoadPalette(e, 9, 0, 255));  // no such entry
}

TEST(Darken, ShowsTheScaledPaletteAndFlagsEveryColour) {
  auto r = runHeadless([&](Engine& e) -> Result<void> {
    e.V.Palette[3] = Color{0, 63, 40, 1};
    for (auto [p, want] : {std::pair{0, 63}, std::pair{50, 31}, std::pair{100, 0}}) {
      // Cleared each round, so the flag checked on colour 200 must come from this darken.
      e.V.ClearPaletteChanges(0, 255);
      if (auto d = darken(e, p); !d) return d;
      EXPECT_EQ(e.V.DAC[9], want) << p;
      // The 6-bit level is widened to 8 bits: 63 gives 252 + 3 = 255, and at 50 percent 31 gives
      // 124 + 1 = 125.
      EXPECT_EQ(e.page.Palette[3].R, want * 4 + want / 16) << p;
      EXPECT_EQ(e.V.Palette[200].Changed, 1) << p;
    }
    EXPECT_EQ(e.V.Palette[3].R, 63);  // the wanted palette keeps its colours
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
}

TEST(Fades, FadeOutStepsToBlackOnceAndFadeInReturns) {
  std::vector<std::pair<int64_t, int>> steps;  // fade level, shown red of colour 1
  auto r = runHeadless([&](Engine& e) -> Result<void> {
    e.NetUpdate = [&] { steps.emplace_back(e.fadePercent, e.page.Palette[1].R); };
    e.V.Palette[1] = Color{1, 63, 0, 0};
    e.V.Fill(0, 0, 639, 479, 1);
    if (auto t = TogglePages(e); !t) return t;
    // Drops what the toggle above recorded, so the list begins with the fade.
    steps.clear();
    int64_t before = e.Sys->Elapsed().count();
    if (auto f = FastFadeOut(e); !f) return f;
    // 11 steps of two sixtieths, then the toggle that shows the blank page.
    EXPECT_GE(e.Sys->Elapsed().count() - before, 22 * 16'666'666);
    EXPECT_EQ(e.fadePercent, 100);
    EXPECT_EQ(e.V.RefreshMode(), kRefreshStencil);
    EXPECT_EQ(std::count(e.V.Screen.begin(), e.V.Screen.end(), 0), kPageSize);
    EXPECT_EQ(std::count(e.V.Back.begin(), e.V.Back.end(), 0), kPageSize);
    EXPECT_EQ(e.page.Palette[1].R, 0);  // the registers stayed dark

    size_t fadeOutSteps = steps.size();
    if (auto f = FastFadeOut(e); !f) return f;  // already dark: nothing
    EXPECT_EQ(steps.size(), fadeOutSteps);

    e.V.Fill(0, 0, 639, 479, 1);
    if (auto f = FastFadeIn(e); !f) return f;
    EXPECT_EQ(e.fadePercent, 0);
    // Had this call taken even one step, it would add an entry and break the comparison at the
    // end.
    if (auto f = FastFadeIn(e); !f) return f;  // at full colour: nothing
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
  // Fade out: 0, 10, ..., 100 (plus the toggle's own update); fade in back.
  std::vector<std::pair<int64_t, int>> want;
  for (int s = 0; s <= 100; s += 10) {
    // At s = 10 this is 63 * 90 / 100 = 56, shown as 224 + 3 = 227.
    int red = 63 * (100 - s) / 100;
    want.emplace_back(s, red * 4 + red / 16);
  }
  want.emplace_back(100, 0);
  // The fade in starts by repeating the level it finds, so 100 appears again after the toggle's
  // entry.
  for (int p = 100; p >= 0; p -= 10) {
    int red = 63 * (100 - p) / 100;
    want.emplace_back(p, red * 4 + red / 16);
  }
  EXPECT_EQ(steps, want);
}

TEST(Fades, FadeIntoScreenShowsTheNewScreenAtFullColour) {
  bool started = false;
  auto r = runHeadless([&](Engine& e) -> Result<void> {
    auto drawNew = [&]() -> Result<void> {
      EXPECT_EQ(e.page.Palette[7].R, 0);  // still black while drawing
      e.V.Fill(0, 0, 639, 479, 7);
      return {};
    };
    if (auto f = FadeIntoScreen(e, drawNew, &started, 0); !f) return f;
    EXPECT_EQ(e.fadePercent, 0);
    EXPECT_TRUE(e.f.drawFieldsEnabled);
    EXPECT_EQ(e.V.Screen[1000], 7);
    Color c = rampColor(7);
    EXPECT_EQ(e.page.Palette[7].G, c.G * 4 + c.G / 16);
    // A missing palette ends it at once and leaves field drawing off.
    EXPECT_FALSE(FadeIntoScreen(e, drawNew, nullptr, 2));
    EXPECT_FALSE(e.f.drawFieldsEnabled);
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
  EXPECT_TRUE(started);
}

TEST(BlindsFade, RevealsInterleavedRowsOneSetPerFrame) {
  std::vector<std::vector<int>> revealed;  // rows of the screen page showing 1, per toggle
  auto r = runHeadless([&](Engine& e) -> Result<void> {
    if (auto t = TogglePages(e); !t) return t;  // the screen page is all 0
    // A mode other than the one BlindsFade sets for itself, so the check below can tell that it
    // was restored.
    e.V.SetRefreshStencil();
    int64_t dump = e.V.dump;
    e.OnToggle = [&] {
      std::vector<int> rows;
      for (int y = 30; y < 40; ++y)
        if (e.V.Screen[y * 640 + 600] == 1) rows.push_back(y);
      revealed.push_back(rows);
    };
    e.V.Fill(0, 0, 639, 479, 1);
    if (auto b = BlindsFade(e, 0, 0, 639, 479, 3); !b) return b;
    EXPECT_EQ(e.V.RefreshMode(), kRefreshStencil);
    EXPECT_EQ(e.V.dump, dump);
    EXPECT_EQ(std::count(e.V.Screen.begin(), e.V.Screen.end(), 1), kPageSize);
    // Returns before any toggle, so no fourth row list is recorded.
    return BlindsFade(e, 0, 0, 639, 479, 0);  // no steps: nothing
  });
  ASSERT_TRUE(r) << r.error().text();
  // The lists are cumulative, since rows shown earlier stay on the screen page: the second frame
  // adds 31, 34 and 37 to the multiples of 3.
  EXPECT_EQ(revealed, (std::vector<std::vector<int>>{{30, 33, 36, 39},
                                                     {30, 31, 33, 34, 36, 37, 39},
                                                     {30, 31, 32, 33, 34, 35, 36, 37, 38, 39}}));
}

TEST(GrayScale, ShadesByBrightness) {
  Offline o;
  Engine& e = *o.e;
  e.V.Palette[1] = Color{0, 63, 63, 63};
  e.V.Palette[2] = Color{0, 0, 0, 0};
  e.V.Palette[3] = Color{0, 20, 20, 20};  // brightness 50
  // Starting at 100 keeps table values apart from raw shades and pixel numbers.
  std::vector<uint8_t> table(32);
  for (int i = 0; i < 32; ++i) table[i] = static_cast<uint8_t>(100 + i);
  auto bmp = picture(testkit::bitmapPicture(3, 1, {Bytes{1, 2, 3}}));
  GrayScaleBitmap(e, bmp, 32, table, 0);
  // Colour 1 has brightness 157 and shade 32 * 157 / 158 = 31, giving 131. Colour 3 has 20 + 20 +
  // 10 = 50 and shade 1600 / 158 = 10, giving 110.
  EXPECT_EQ(std::vector<uint8_t>(bmp.Pixels().begin(), bmp.Pixels().end()),
            (std::vector<uint8_t>{131, 100, 110}));
  // A new bitmap is needed because the first call overwrote its pixels.
  auto inv = picture(testkit::bitmapPicture(3, 1, {Bytes{1, 2, 3}}));
  GrayScaleBitmap(e, inv, 32, table, 1);
  EXPECT_EQ(inv.Pixels()[0], 100);
  EXPECT_EQ(inv.Pixels()[1], 131);

  e.V.EditOff()[0] = 1;    // even row
  e.V.EditOff()[640] = 1;  // odd row
  InterlacedGrayScaleOffPage(e, 50, 16, 200, 8, 0);
  // White takes the top shade of each row set: 15 of 16 levels on even rows, 7 of 8 on odd ones.
  EXPECT_EQ(e.V.Off[0], 50 + 15);
  EXPECT_EQ(e.V.Off[640], 200 + 7);
}

}  // namespace
}  // namespace starmantle::engine
