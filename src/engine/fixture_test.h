#pragma once

// Shared fixtures of the engine's tests: a synthetic font archive with
// palettes, pictures from the test writers and a headless run.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/engine.h"
#include "gfx/picture.h"
#include "host/run.h"
#include "lbx/archive.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::engine::testing {

// Palette 0's colours: a ramp that keeps every colour distinct.
inline Color rampColor(int i) {
  return Color{0, static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i / 4) % 64),
               static_cast<uint8_t>((255 - i) % 64)};
}

inline Bytes paletteEntry(const std::function<Color(int)>& colour, size_t cursorImages) {
  Bytes b;
  for (int i = 0; i < 256; ++i) {
    Color c = colour(i);
    b.insert(b.end(), {7, c.R, c.G, c.B});  // byte 0 is ignored by the loader
  }
  for (size_t k = 0; k < cursorImages; ++k) {
    for (int i = 0; i < 576; ++i) b.push_back(static_cast<uint8_t>(k + 1 + (i % 3 == 0 ? 100 : 0)));
  }
  return b;
}

// FONTS.LBX: entry 0 the font (its glass table first), entries 1.. palettes
// 0.. : palette 0 the ramp with two cursor images, palette 1 an all-gray
// palette without cursors, palette 2 one byte short.
inline lbx::Archive makeFonts() {
  Bytes font(9116, 0);
  font[4] = 25;  // glass entry 1: a quarter white
  font[5] = font[6] = font[7] = 63;
  Bytes gray = paletteEntry([](int) { return Color{0, 32, 32, 32}; }, 0);
  Bytes shortOne(1023, 0);
  auto archive =
      lbx::Parse(testkit::lbxArchive({font, paletteEntry(rampColor, 2), gray, shortOne}));
  EXPECT_TRUE(archive) << archive.error().text();
  return std::move(*archive);
}

inline gfx::Picture picture(const Bytes& entry) {
  auto p = gfx::ParseOwned(entry);
  EXPECT_TRUE(p) << p.error().text();
  return p ? std::move(*p) : gfx::Picture{};
}

// A 1x1 bitmap of frames frames whose pixel is the frame number + 1, so a
// draw shows which frame it drew.
inline gfx::Picture countingBitmap(int frames, int repeat, uint8_t flags) {
  testkit::PictureSpec s{.width = 1,
                         .height = 1,
                         .repeatFrame = static_cast<uint8_t>(repeat),
                         .mask = static_cast<uint8_t>(1 | flags)};
  for (int f = 0; f < frames; ++f) s.frames.push_back(Bytes{static_cast<uint8_t>(f + 1)});
  return picture(testkit::pictureEntry(s));
}

// The same as a sprite.
inline gfx::Picture countingSprite(int frames, int repeat, uint8_t flags) {
  testkit::PictureSpec s{
      .width = 1, .height = 1, .repeatFrame = static_cast<uint8_t>(repeat), .mask = flags};
  for (int f = 0; f < frames; ++f) {
    Bytes px{static_cast<uint8_t>(f + 1)};
    s.frames.push_back(testkit::spriteFrame(1, 1, px));
  }
  return picture(testkit::pictureEntry(s));
}

// An engine on a host that is never run: for everything that does not hand
// over frames or wait.
struct Offline {
  host::System sys{true, false};
  lbx::Archive fonts = makeFonts();
  std::unique_ptr<Engine> e = New(sys, fonts);
};

// Runs body as the game of a headless host and returns the run's result.
inline Result<void> runHeadless(const std::function<Result<void>(Engine&)>& body,
                                host::Options options = {}) {
  lbx::Archive fonts = makeFonts();
  options.Headless = true;
  return host::runHeadless(
      [&](host::System& sys) -> Result<void> {
        auto e = New(sys, fonts);
        return body(*e);
      },
      options);
}

}  // namespace starmantle::engine::testing
