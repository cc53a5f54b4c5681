// How fast full-screen pictures decode and draw, and how fast a page of text
// prints: each reports page pixels per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "font/font.h"
#include "gfx/picture.h"
#include "testkit/font_writer.h"
#include "testkit/picture_writer.h"

namespace {

using namespace starmantle;

// kW is also the row stride handed to the draw calls, and the full-page clip windows end at kW - 1
// and kH - 1, that is at 639 and 479.
constexpr int kW = 640, kH = 480;

// A busy page: stripes, a dither and transparent holes, so that sprites
// get many runs and backgrounds many skips.
Bytes busyPage() {
  Bytes px(kW * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // Blocks of 37x23 pixels become holes where block column plus block row is a multiple of 5,
      // so the holes run in diagonals.
      const bool hole = (x / 37 + y / 23) % 5 == 0;
      // Colours stay within 1 to 230, which leaves 0 to the holes. At x = 100, y = 100 the block
      // sum is 2 + 4 = 6, no hole, and the colour is 1 + 1000 % 230 = 81.
      px[static_cast<std::size_t>(y * kW + x)] =
          hole ? 0 : static_cast<std::uint8_t>(1 + (x * 3 + y * 7) % 230);
    }
  }
  return px;
}

// Call it after the timed loop, when iterations() holds the final count. Each iteration counts as
// a whole page of 307200 pixels, even for text, which touches only part of it.
void setRate(benchmark::State& state) {
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kW * kH,
                                                  benchmark::Counter::kIsRate);
}

// Parses the entry once, outside the timed loop. The clipped variant passes the whole page as its
// window, so it measures the cost of the clipping path and not of drawing less.
void drawPicture(benchmark::State& state, const Bytes& entry, bool clipped) {
  auto p = gfx::ParseOwned(entry);
  if (!p) {
    state.SkipWithError(p.error().text().c_str());
    return;
  }
  // One page serves all iterations without being cleared, so each draw lands on the result of the
  // one before.
  Bytes page(kW * kH);
  for (auto _ : state) {
    auto r = clipped ? p->DrawClipped(page, kW, 0, 0, 0, 0, 0, kW - 1, kH - 1)
                     : p->DrawAt(page, kW, 0, 0, 0);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(page.data());
  }
  setRate(state);
}

void BM_SpriteDrawAt(benchmark::State& state) {
  drawPicture(state, testkit::spritePicture(kW, kH, {busyPage()}), false);
}
void BM_SpriteDrawClipped(benchmark::State& state) {
  drawPicture(state, testkit::spritePicture(kW, kH, {busyPage()}), true);
}
void BM_BitmapDrawClipped(benchmark::State& state) {
  drawPicture(state, testkit::bitmapPicture(kW, kH, {busyPage()}), true);
}
void BM_BackgroundDrawAt(benchmark::State& state) {
  testkit::PictureSpec s{.width = kW, .height = kH, .mask = 2};
  s.frames = {testkit::backgroundFrame(busyPage())};
  drawPicture(state, testkit::pictureEntry(s), false);
}

// A page of text: 48 lines of 90 characters in an 8-row style.
void printPage(benchmark::State& state, bool clipped, int shadow) {
  auto f = font::ParseOwned(testkit::patternFontEntry());
  if (!f) {
    state.SkipWithError(f.error().text().c_str());
    return;
  }
  font::Printer p(std::make_shared<const font::Font>(std::move(*f)));
  p.SetStyleShadow(0, font::Colors{1, 2, 3, 4, 5, 6, 7, 8}, shadow);
  if (clipped) p.Clip = font::Window{0, 0, kW - 1, kH - 1};
  std::string line;
  // Every ninth character is a space, and the others climb from code 33 to 121 at i = 88, so the
  // line has ten words of eight glyphs.
  for (int i = 0; i < 90; ++i) line.push_back(static_cast<char>(i % 9 == 8 ? ' ' : 33 + i % 94));
  Bytes page(kW * kH);
  const font::Target t{page, kW, kH};
  for (auto _ : state) {
    for (int row = 0; row < 48; ++row) {
      // Lines start 10 pixels apart, from y = 0 to y = 470, so the 48 rows span the page's height.
      auto r = p.Display(t, 2, row * 10, line);
      benchmark::DoNotOptimize(r);
    }
    benchmark::DoNotOptimize(page.data());
  }
  setRate(state);
}

void BM_TextPage(benchmark::State& state) { printPage(state, false, 0); }
void BM_TextPageClipped(benchmark::State& state) { printPage(state, true, 0); }
void BM_TextPageOutlined(benchmark::State& state) { printPage(state, false, 1); }

BENCHMARK(BM_SpriteDrawAt);
BENCHMARK(BM_SpriteDrawClipped);
BENCHMARK(BM_BitmapDrawClipped);
BENCHMARK(BM_BackgroundDrawAt);
BENCHMARK(BM_TextPage);
BENCHMARK(BM_TextPageClipped);
BENCHMARK(BM_TextPageOutlined);

}  // namespace

BENCHMARK_MAIN();
