// The program in a window, as a user starts it, on SDL's dummy video and
// audio drivers: a real renderer and event loop without a display.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/bytes.h"
#include "base/files.h"
#include "fakegame/fakegame.h"
#include "host/screen.h"
#include "host/window_layout.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

// A 24-bit uncompressed BMP, as the window shot is written.
struct Bmp {
  int width = 0;
  int height = 0;
  base::Bytes rgb;  // top row first

  std::array<int, 3> at(int x, int y) const {
    const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

Result<Bmp> readBmp(base::ByteSpan b) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return fail("not a BMP");
  auto offset = base::u32At(b, 10);
  auto w = base::u32At(b, 18);
  auto h = base::u32At(b, 22);
  auto bpp = base::u16At(b, 28);
  auto compression = base::u32At(b, 30);
  if (!offset || !w || !h || !bpp || !compression) return fail("short header");
  if (*bpp != 24 || *compression != 0) return failf("{} bits, compression {}", *bpp, *compression);
  Bmp out;
  out.width = int(*w);
  out.height = int(std::int32_t(*h));
  bool bottomUp = out.height > 0;
  out.height = std::abs(out.height);
  std::size_t stride = (std::size_t(out.width) * 3 + 3) / 4 * 4;
  if (*offset + stride * out.height > b.size()) return fail("short pixels");
  out.rgb.resize(std::size_t(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t* row = &b[*offset + stride * (bottomUp ? out.height - 1 - y : y)];
    for (int x = 0; x < out.width; ++x) {
      std::uint8_t* p = &out.rgb[(std::size_t(y) * out.width + x) * 3];
      p[0] = row[3 * x + 2];
      p[1] = row[3 * x + 1];
      p[2] = row[3 * x];
    }
  }
  return out;
}

TEST(Window, TheWindowShotShowsTheLastFrame) {
  TempDir game, work;
  ASSERT_TRUE(fakegame::write(game.path()));
  fs::path wshot = work.path() / "w.bmp";
  fs::path shot = work.path() / "s.png";
  Finished f = run({"-game", game.path().string(), "-frames", "60", "-wshot", wshot.string(),
                    "-shot", shot.string(), "-noupdate", "-noannounce", "-logos", "off"},
                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  ASSERT_EQ(f.status, 0) << f.err;

  auto bmpBytes = base::readFile(wshot);
  ASSERT_TRUE(bmpBytes);
  auto bmp = readBmp(*bmpBytes);
  ASSERT_TRUE(bmp) << bmp.error().text();
  // The dummy display is 1024x768; scale 0 fits the window into it.
  host::Size want = host::windowSize(0, host::Size{1024, 768});
  EXPECT_EQ(bmp->width, want.w);
  EXPECT_EQ(bmp->height, want.h);

  // The window shows the same frame that the PNG shot holds: each sampled
  // screen pixel, at its place in the window, has the colour of that pixel
  // or lies between the colours around it (linear filtering).
  auto pngBytes = base::readFile(shot);
  ASSERT_TRUE(pngBytes);
  auto png = host::decodePNG(*pngBytes);
  ASSERT_TRUE(png);
  auto layout = host::layoutFor({bmp->width, bmp->height});
  ASSERT_TRUE(layout);
  for (int sy : {40, 130, 240, 350, 440}) {
    for (int sx : {40, 100, 320, 500, 600}) {
      auto out = host::outputFromScreen(layout->dst, {sx, sy});
      ASSERT_TRUE(out);
      auto got = bmp->at(int(out->x), int(out->y));
      for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            int v = png->rgba[((sy + dy) * png->width + sx + dx) * 4 + c];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
        }
        EXPECT_GE(got[c], lo - 1) << "screen " << sx << "," << sy << " channel " << c;
        EXPECT_LE(got[c], hi + 1) << "screen " << sx << "," << sy << " channel " << c;
      }
    }
  }
}

}  // namespace
}  // namespace starmantle::e2e
