#include "game/core/cinematics.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "engine/fixture_test.h"
#include "testkit/smk_writer.h"

namespace starmantle::game {
namespace {

using engine::Engine;
using engine::testing::runHeadless;

// A w x h video of n frames whose pixels are 20 + the frame number, with a
// palette on the first frame (colour i = (i % 64, 1, 2)) and, when asked,
// a mono 8-bit sound track of 100 samples a frame.
Bytes video(std::uint32_t w, std::uint32_t h, int n, bool sound = false) {
  testkit::SmkVideo v;
  v.width = w;
  v.height = h;
  v.rate = 100;  // 100 ms a frame
  if (sound) v.tracks[0] = testkit::SmkTrack{.compressed = false, .rate = 11025};
  for (int f = 0; f < n; ++f) {
    testkit::SmkFrame fr;
    fr.pixels.assign(static_cast<std::size_t>(w) * h, static_cast<std::uint8_t>(20 + f));
    if (f == 0) {
      std::array<std::uint8_t, 768> pal{};
      for (int i = 0; i < 256; ++i) {
        pal[3 * i] = static_cast<std::uint8_t>(i % 64);
        pal[3 * i + 1] = 1;
        pal[3 * i + 2] = 2;
      }
      fr.palette = pal;
    }
    if (sound) fr.audio[0].assign(100, 0x80);
    v.frames.push_back(std::move(fr));
  }
  return testkit::smkFile(v);
}

struct Shown {
  std::uint8_t centre = 0;  // the screen page's pixel at (320, 240)
  int dacSum = 0;
};

// Plays a video on a headless engine; shown records every handed-over frame.
struct Play {
  Result<VideoPlayed> result = VideoPlayed{};
  std::vector<Shown> shown;
  engine::PaletteColors palette{};
  std::vector<std::uint8_t> screen;
  std::int64_t fade = -1;
  bool keyLeft = true;
  std::int64_t refresh = -1;
};

Play play(const Bytes& file, int flags, bool faded, bool sound,
          const std::function<void(Engine&)>& before = {}) {
  Play out;
  auto run = runHeadless([&](Engine& e) -> Result<void> {
    for (int i = 0; i < 256; ++i) e.V.Palette[i] = engine::Color{0, 5, 5, 5};
    e.V.SetPaletteChanges(0, 255);
    e.OnToggle = [&] {
      Shown s{e.V.Screen[240 * 640 + 320], 0};
      for (auto c : e.V.DAC) s.dacSum += c;
      out.shown.push_back(s);
    };
    if (before) before(e);
    auto p = openSmackPlayer(file);
    if (!p) return fail(p.error());
    out.result = playVideo(e, **p, flags, faded, sound);
    out.palette = e.V.Palette;
    out.screen = e.V.Screen.bytes();
    out.fade = e.fadePercent;
    out.keyLeft = e.Sys->KeyWaiting();
    out.refresh = e.V.RefreshMode();
    return {};
  });
  EXPECT_TRUE(run) << run.error().text();
  return out;
}

TEST(Cinematic, PlacesThePicture) {
  struct Case {
    std::uint32_t w, h;
    int flags;
    std::int64_t x, y;
  };
  for (const Case& c : {Case{320, 200, 0, 160, 140}, Case{320, 200, 1024, 160, 140},
                        Case{320, 200, kCinematicHigh, 160, 70}, Case{640, 480, 0, 0, 0},
                        Case{640, 480, kCinematicHigh, 0, 0}, Case{15, 9, 0, 312, 235}}) {
    CinematicPlace at = cinematicPlace(c.w, c.h, c.flags);
    EXPECT_EQ(at.x, c.x) << c.w << "x" << c.h << " flags " << c.flags;
    EXPECT_EQ(at.y, c.y) << c.w << "x" << c.h << " flags " << c.flags;
  }
}

TEST(Cinematic, PopupShowsEveryFrameInTheMiddleWithTheVideosColours) {
  Play p = play(video(320, 200, 3), 0, false, false);
  ASSERT_TRUE(p.result) << p.result.error().text();
  EXPECT_EQ(p.result->frames, 3u);
  ASSERT_EQ(p.shown.size(), 3u);  // one frame a pass, none dropped
  for (int f = 0; f < 3; ++f) EXPECT_EQ(p.shown[f].centre, 20 + f);
  // The picture covers (160, 140)..(479, 339) and nothing else.
  EXPECT_EQ(p.screen[140 * 640 + 160], 22);
  EXPECT_EQ(p.screen[339 * 640 + 479], 22);
  EXPECT_EQ(p.screen[139 * 640 + 160], 0);
  EXPECT_EQ(p.screen[140 * 640 + 159], 0);
  EXPECT_EQ(p.screen[340 * 640 + 479], 0);
  // Entries 10..245 take the video's colours; the rest keep the game's.
  EXPECT_EQ(p.palette[9].R, 5);
  EXPECT_EQ(p.palette[10].R, 10);
  EXPECT_EQ(p.palette[10].G, 1);
  EXPECT_EQ(p.palette[245].R, 245 % 64);
  EXPECT_EQ(p.palette[246].R, 5);
  EXPECT_EQ(p.refresh, engine::kRefreshStencil);
}

TEST(Cinematic, OneFrameShowsOnceAndEnds) {
  Play p = play(video(16, 16, 1), 0, false, false);
  ASSERT_TRUE(p.result) << p.result.error().text();
  EXPECT_EQ(p.result->frames, 1u);
  EXPECT_EQ(p.shown.size(), 1u);
}

TEST(Cinematic, KeyOrButtonEndsAfterTheCurrentFrame) {
  Play key = play(video(16, 16, 5), 0, false, false,
                  [](Engine& e) { e.Sys->pushKey(host::Key{.Code = 'x'}); });
  ASSERT_TRUE(key.result) << key.result.error().text();
  EXPECT_EQ(key.shown.size(), 1u);
  EXPECT_FALSE(key.keyLeft);  // the key is consumed

  for (int button : {host::ButtonLeft, host::ButtonRight}) {
    Play held = play(video(16, 16, 5), 0, false, false,
                     [&](Engine& e) { e.Sys->buttonChanged(1, 1, button, true); });
    ASSERT_TRUE(held.result) << held.result.error().text();
    EXPECT_EQ(held.shown.size(), 1u) << "button " << button;
  }
}

TEST(Cinematic, SoundTrackPlaysOnlyWhenAsked) {
  Play with = play(video(16, 16, 4, true), 0, false, true);
  ASSERT_TRUE(with.result) << with.result.error().text();
  EXPECT_EQ(with.result->played, 400);
  Play without = play(video(16, 16, 4, true), 0, false, false);
  ASSERT_TRUE(without.result) << without.result.error().text();
  EXPECT_EQ(without.result->played, 0);
  EXPECT_EQ(without.result->frames, 4u);
}

TEST(Cinematic, FadedFirstFrameComesUpFromBlackAndEndsBlack) {
  Play p = play(video(64, 48, 2), 0, true, false);
  ASSERT_TRUE(p.result) << p.result.error().text();
  // Find the first handed-over frame that shows the picture: it is black,
  // and the frames after it brighten step by step.
  std::size_t first = 0;
  while (first < p.shown.size() && p.shown[first].centre != 20) ++first;
  ASSERT_LT(first + 1, p.shown.size());
  EXPECT_EQ(p.shown[first].dacSum, 0);
  EXPECT_GT(p.shown[first + 1].dacSum, 0);
  bool sawSecond = false;
  for (const Shown& s : p.shown) sawSecond = sawSecond || s.centre == 21;
  EXPECT_TRUE(sawSecond);
  // The end: a black page and a black palette.
  EXPECT_EQ(p.shown.back().dacSum, 0);
  EXPECT_EQ(p.screen[240 * 640 + 320], 0);
  EXPECT_EQ(p.fade, 100);
}

TEST(Cinematic, RefusesWhatIsNotAVideoThatFitsThePage) {
  auto big = openSmackPlayer(video(641, 16, 1));
  ASSERT_FALSE(big);
  EXPECT_NE(big.error().text().find("larger than"), std::string::npos) << big.error().text();
  EXPECT_FALSE(openSmackPlayer(Bytes{'S', 'M', 'K'}));

  // A caller's position that would carry the picture off the page.
  auto run = runHeadless([&](Engine& e) -> Result<void> {
    auto p = openSmackPlayer(video(320, 200, 1));
    if (!p) return fail(p.error());
    auto r = drawSmackerAnimation(e, **p, 400, 0);
    EXPECT_FALSE(r);
    return {};
  });
  EXPECT_TRUE(run) << run.error().text();
}

}  // namespace
}  // namespace starmantle::game
