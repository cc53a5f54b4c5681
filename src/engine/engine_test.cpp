/*
 * Tests drawing, frame hand-over, tick waits and pacing against a real Engine. The Draw tests work
 * on an offline engine and read the off page, the marks and the frame counter directly. The others
 * run a function on a headless host, and two of them decode the pictures that host saves, so the
 * path from drawn page through palette to shown frame is checked as a whole. Expected pages are
 * built with plain loops or copied before the toggle, so the flip under test doesn't supply its
 * own answer.
 */
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "base/files.h"
#include "engine/fixture_test.h"
#include "engine/line.h"
#include "engine/palette.h"
#include "testkit/temp_dir.h"

namespace starmantle::engine {
namespace {

using namespace testing;

// Tells the frame from the top left pixel, which in the counting pictures holds the frame number
// plus one.
std::vector<int> drawSequence(Engine& e, gfx::Picture& pic, int times) {
  std::vector<int> shown;
  for (int i = 0; i < times; ++i) {
    EXPECT_TRUE(Draw(e, 0, 0, pic));
    shown.push_back(e.V.Off[0] - 1);
  }
  return shown;
}

TEST(Draw, AdvancesByTheStandardRule) {
  Offline o;
  auto loop = countingBitmap(4, 1, 0);
  // Four frames with repeat frame 1: after frame 3 the animation goes back to 1, so frame 0 shows
  // only once.
  EXPECT_EQ(drawSequence(*o.e, loop, 6), (std::vector<int>{0, 1, 2, 3, 1, 2}));
  auto bounce = countingBitmap(4, 1, gfx::kAdvanceMode);
  EXPECT_EQ(drawSequence(*o.e, bounce, 6), (std::vector<int>{0, 1, 0, 1, 0, 1}));
  auto tail = countingBitmap(8, 3, gfx::kAdvanceMode);
  // Starts beyond the repeat frame 3: with kAdvanceMode the picture runs on to its last frame, 7,
  // and stays there.
  tail.CurrentFrame = 5;
  EXPECT_EQ(drawSequence(*o.e, tail, 4), (std::vector<int>{5, 6, 7, 7}));
  EXPECT_EQ(AnimationHeader(*o.e), &tail);
}

TEST(Draw, OutsideTheWindowAdvancesWithoutDrawing) {
  Offline o;
  Engine& e = *o.e;
  auto pic = countingSprite(3, 0, 0);
  e.V.SetWindow(10, 10, 20, 20);
  e.V.ClipOn();
  // x = 30 lies right of the window's edge at 20, which alone puts the picture wholly outside.
  ASSERT_TRUE(Draw(e, 30, 5, pic));
  EXPECT_EQ(pic.CurrentFrame, 1);
  EXPECT_EQ(std::count(e.V.Off.begin(), e.V.Off.end(), 0), kPageSize);

  // A picture of width 0 in a marking mode neither draws nor advances.
  auto empty = picture(testkit::bitmapPicture(0, 1, {Bytes{}, Bytes{}}));
  e.V.ClipOff();
  e.V.SetRefreshDifferential();
  ASSERT_TRUE(Draw(e, 0, 0, empty));
  EXPECT_EQ(empty.CurrentFrame, 0);
}

TEST(Draw, PartlyOutsideIsClippedAndMarksTheWholeRectangle) {
  Offline o;
  Engine& e = *o.e;
  // At 100,10 the 4 by 3 sprite covers columns 100..103 and rows 10..12; the window ends at
  // 101,11, so only two columns of two rows may be drawn.
  Bytes px(4 * 3, 6);
  auto pic = picture(testkit::spritePicture(4, 3, {px}));
  e.V.SetWindow(0, 0, 101, 11);
  e.V.ClipOn();
  e.V.SetRefreshStencil();
  auto clipped = Draw(e, 100, 10, pic);
  ASSERT_TRUE(clipped) << clipped.error().text();
  EXPECT_EQ(e.V.Off[10 * 640 + 100], 6);
  EXPECT_EQ(e.V.Off[10 * 640 + 101], 6);
  EXPECT_EQ(e.V.Off[10 * 640 + 102], 0);
  EXPECT_EQ(e.V.Off[12 * 640 + 100], 0);  // below the window
  // Row 12 is outside the window yet marked. Marks count in units of four columns, so the right
  // edge is 103 / 4 = 25.
  EXPECT_EQ(e.V.scan[12].end, 25);        // columns 100..103, the whole rectangle
  EXPECT_EQ(pic.CurrentFrame, 0);         // one frame: back to the repeat frame

  Bytes page(kPageSize, 1);
  testkit::PictureSpec bg{
      .width = 640, .height = 480, .mask = 2, .frames = {testkit::backgroundFrame(page)}};
  auto background = picture(testkit::pictureEntry(bg));
  // Clipping is still on, and a 640 by 480 background overshoots the small window, so the draw
  // takes the clipped path and is refused.
  auto r = Draw(e, 0, 0, background);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Screen Background can't be clipped");
}

TEST(Draw, BackgroundMarksTheWholePage) {
  Offline o;
  Engine& e = *o.e;
  Bytes page(kPageSize, 0);
  // Only the very last pixel is set; it lands in place only if the background ignores the position
  // 100,50 given below.
  page[479 * 640 + 639] = 4;
  testkit::PictureSpec bg{
      .width = 640, .height = 480, .mask = 2, .frames = {testkit::backgroundFrame(page)}};
  auto background = picture(testkit::pictureEntry(bg));
  e.V.SetRefreshDifferential();
  ASSERT_TRUE(Draw(e, 100, 50, background));
  EXPECT_EQ(e.V.Off[kPageSize - 1], 4);
  EXPECT_EQ(e.V.scan[0].start, 0);
  // The last column in units of four: 639 / 4 = 159.
  EXPECT_EQ(e.V.scan[479].end, 159);
}

TEST(Draw, GlassColoursMapThroughTheTables) {
  Offline o;
  Engine& e = *o.e;
  // Colour 255 looks up table 15 at the colour already on the page: 7 becomes 42. Colour 3 is no
  // glass colour and is drawn as it is.
  e.glass.tables[15][7] = 42;
  auto glass = picture(testkit::bitmapPicture(2, 1, {Bytes{255, 3}}, gfx::kGlass));
  e.V.EditOff()[0] = 7;
  ASSERT_TRUE(Draw(e, 0, 0, glass));
  EXPECT_EQ(e.V.Off[0], 42);
  EXPECT_EQ(e.V.Off[1], 3);
  // The first draw left 42 here; the page colour is put back so that an untouched pixel can be
  // told from a mapped one.
  e.V.EditOff()[0] = 7;
  ASSERT_TRUE(DrawNoGlass(e, 0, 0, glass));
  EXPECT_EQ(e.V.Off[0], 7);
}

TEST(Draw, TakesThePicturesPaletteChunk) {
  Offline o;
  Engine& e = *o.e;
  testkit::PictureSpec s{.width = 1, .height = 1, .mask = 1, .frames = {Bytes{1}}};
  // Two entries of four bytes, flag first, for colours 10 and 11. Colour 10 differs from the
  // palette and gets flagged as changed; colour 11 is made equal below and must not be.
  s.palette = testkit::PictureSpec::Palette{.start = 10, .entries = {0, 1, 2, 3, 0, 4, 5, 6}};
  auto pic = picture(testkit::pictureEntry(s));
  e.V.Palette[11] = Color{0, 4, 5, 6};  // equal, flag included: stays unflagged
  ASSERT_TRUE(Draw(e, 0, 0, pic));
  EXPECT_EQ(e.V.Palette[10].Changed, 1);
  EXPECT_EQ(e.V.Palette[10].B, 3);
  EXPECT_EQ(e.V.Palette[11].Changed, 0);
}

TEST(TogglePages, DrawsFieldsOnTheOffPageAndHandsTheFrameOver) {
  int toggles = 0;
  auto r = runHeadless([&](Engine& e) -> Result<void> {
    // After the flag come 63, 32 and 1, which the hand-over widens to 255, 130 and 4.
    e.V.Palette[1] = Color{1, 63, 32, 1};
    e.DrawFields = [&]() -> Result<void> {
      EXPECT_FALSE(e.V.OnBackPage());
      e.V.EditOff()[5] = 1;
      // The error must not fail the toggle: the pixel set before it still reaches the screen and
      // the error waits in drawErr.
      return fail("field art missing");
    };
    e.OnToggle = [&] { ++toggles; };
    // Starting on the back page shows that TogglePages itself switches to the off page for the
    // fields.
    e.V.SetPageBack();
    if (auto t = TogglePages(e); !t) return t;
    EXPECT_EQ(e.V.Screen[5], 1);
    EXPECT_FALSE(e.V.OnBackPage());  // flip always ends on the off page
    EXPECT_EQ(e.page.Palette[1], (gfx::Color{255, 130, 4, 255}));
    EXPECT_EQ(e.page.Cursor.size(), 0u);  // no cursor images loaded
    EXPECT_TRUE(e.f.drawErr);
    // A field drawing error is kept, the first one only.
    e.DrawFields = [] { return Result<void>(fail("second")); };
    // The request must be gone after the toggle, whether or not the host's clock let it pace.
    PaceNextToggle(e, 30);
    if (auto t = TogglePages(e); !t) return t;
    EXPECT_EQ(e.f.drawErr->text(), "field art missing");
    EXPECT_EQ(e.paceFPS, 0);
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
  EXPECT_EQ(toggles, 2);
}

TEST(TogglePages, HandsOverTheCursorOfTheRegionUnderThePointer) {
  auto r = runHeadless([&](Engine& e) -> Result<void> {
    if (auto l = LoadPalette(e, 0, 0, 255); !l) return l;
    if (auto t = TogglePages(e); !t) return t;
    EXPECT_EQ(e.page.Cursor.size(), 576u);
    EXPECT_EQ(e.page.Cursor[0], 101);  // image 1 of the palette entry
    // The first region gives image 2 over the whole page; the second covers only pixels 300..301
    // each way.
    e.f.mouseList = {MouseRegion{2, 0, 0, 0, 639, 479}, MouseRegion{0, 0, 300, 300, 301, 301}};
    if (auto t = TogglePages(e); !t) return t;
    EXPECT_EQ(e.page.Cursor[1], 2);
    e.f.mouseList = hiddenPointerList();
    if (auto t = TogglePages(e); !t) return t;
    EXPECT_TRUE(e.page.Cursor.empty());
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
}

// A test screen through the whole engine: what the host saves as the shown
// frame is the page drawn, through the palette loaded.
TEST(TogglePages, HeadlessScreenshotShowsTheComposedPage) {
  testkit::TempDir dir("engine_shot");
  auto shot = dir / "shot.png";

  // Zero is the transparent colour of a sprite, so the fill must show through at those two places.
  Bytes spritePx = {1, 2, 0, 3, 0, 4};  // 3 x 2 with two transparent pixels
  host::Options opts;
  opts.Shot = shot.string();
  auto r = runHeadless(
      [&](Engine& e) -> Result<void> {
        if (auto l = LoadPalette(e, 0, 0, 255); !l) return l;
        e.V.SetRefreshStencil();
        e.V.Fill(0, 0, 639, 479, 5);
        auto sprite = picture(testkit::spritePicture(3, 2, {spritePx}));
        if (auto d = Draw(e, 100, 50, sprite); !d) return d;
        // The line and the corner dot check both an inner row and the last pixel of the page,
        // where an offset error would show.
        Line(e.V, 10, 400, 629, 400, 9);
        Dot(e.V, 639, 479, 200);
        if (auto t = TogglePages(e); !t) return t;
        // One more host frame, so the host takes the frame before the end.
        return e.Sys->Sleep(std::chrono::milliseconds(20));
      },
      opts);
  ASSERT_TRUE(r) << r.error().text();

  // The same scene composed by hand, without the engine's drawing routines.
  std::vector<uint8_t> want(kPageSize, 5);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      if (spritePx[y * 3 + x] != 0) want[(50 + y) * 640 + 100 + x] = spritePx[y * 3 + x];
  for (int x = 10; x <= 629; ++x) want[400 * 640 + x] = 9;
  want[kPageSize - 1] = 200;

  auto png = base::readFile(shot);
  ASSERT_TRUE(png);
  auto decoded = host::decodePNG(*png);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->rgba.size(), 4u * kPageSize);
  // Mismatches are counted, so a wrong picture gives one failure rather than up to 307,200.
  size_t bad = 0;
  for (int i = 0; i < kPageSize; ++i) {
    Color c = rampColor(want[i]);
    // The same widening that the hand-over applies: 63 gives 252 + 3 = 255.
    auto widen = [](uint8_t v) { return static_cast<uint8_t>(v * 4 + v / 16); };
    bad += decoded->rgba[4 * i] != widen(c.R) || decoded->rgba[4 * i + 1] != widen(c.G) ||
           decoded->rgba[4 * i + 2] != widen(c.B);
  }
  EXPECT_EQ(bad, 0u);
}

// Frames handed over one after another, the last ones in the differential
// mode: each picture the host saves is its frame exactly, though the game
// drew and flipped the next one before the host took it, and the visible
// page after each toggle is that frame.
TEST(TogglePages, EverySavedFrameIsTheFrameDrawn) {
  testkit::TempDir dir("engine_frames");
  host::Options opts;
  constexpr int kFrames = 5;
  // Frames count from 1 here, while want counts from 0; the comparison at the end uses k - 1.
  for (int k = 1; k <= kFrames; ++k) opts.ShotsAt[k] = (dir / fmt::format("{}.png", k)).string();
  std::vector<std::vector<uint8_t>> want;
  auto r = runHeadless(
      [&](Engine& e) -> Result<void> {
        if (auto l = LoadPalette(e, 0, 0, 255); !l) return l;
        // Takes the expected page by value: the copy is made before the flip can change the off
        // page, and is kept for comparing with the saved picture.
        auto toggle = [&](std::vector<uint8_t> expected) -> Result<void> {
          if (auto t = TogglePages(e); !t) return t;
          EXPECT_EQ(e.V.Screen.bytes(), expected) << "frame " << want.size() + 1;
          want.push_back(std::move(expected));
          return {};
        };
        e.V.Fill(0, 0, 639, 479, 5);
        if (auto t = toggle(e.V.Off.bytes()); !t) return t;
        // Only the upper half changes, so this frame differs from the first and a mix-up of the
        // two would be seen.
        e.V.Fill(0, 0, 639, 239, 6);
        if (auto t = toggle(e.V.Off.bytes()); !t) return t;
        // A background with gaps over the page the host now holds: the
        // frame before shows through wherever it leaves the page.
        Bytes art(kPageSize, 0);
        // Rows 50..99 are solid, and rows 300..310 get a run of eight pixels at columns 8..15;
        // everything else stays zero and counts as a gap.
        std::fill(art.begin() + 50 * kPageWidth, art.begin() + 100 * kPageWidth, 3);
        for (int y = 300; y <= 310; ++y) std::fill_n(art.begin() + y * kPageWidth + 8, 8, 4);
        testkit::PictureSpec spec{.width = kPageWidth, .height = kPageHeight, .mask = 2};
        spec.frames = {testkit::backgroundFrame(art)};
        auto background = picture(testkit::pictureEntry(spec));
        // Built from the page before Draw changes it, since the background has to keep the old
        // pixels in its gaps.
        std::vector<uint8_t> layered = e.V.Off.bytes();
        for (size_t i = 0; i < art.size(); ++i)
          if (art[i] != 0) layered[i] = art[i];
        if (auto d = Draw(e, 0, 0, background); !d) return d;
        EXPECT_EQ(e.V.Off.bytes(), layered) << "the drawn page";
        if (auto t = toggle(layered); !t) return t;
        // Differential: the first flip still copies the whole page, later
        // ones only what was marked (and the pointer's square at 0,0).
        e.V.SetRefreshDifferential();
        e.V.Fill(200, 300, 299, 309, 7);
        if (auto t = toggle(e.V.Off.bytes()); !t) return t;
        // Begins with the frame last shown, because a differential flip leaves unmarked areas of
        // the screen as they were.
        std::vector<uint8_t> shown = want.back();
        // Writing through EditOff leaves no mark, so rows 400..479 turn 8 on the off page only and
        // must not appear in the last frame.
        std::fill(e.V.EditOff() + 400 * kPageWidth, e.V.EditOff() + kPageSize, 8);  // unmarked
        e.V.Fill(40, 100, 43, 100, 9);
        // The pointer's square is copied along with the marks: 28 columns by 25 rows from the top
        // left corner.
        for (int y = 0; y < 25; ++y)
          std::copy_n(e.V.Off.begin() + y * kPageWidth, 28, shown.begin() + y * kPageWidth);
        std::fill_n(shown.begin() + 100 * kPageWidth + 40, 4, 9);
        if (auto t = toggle(shown); !t) return t;
        // One more host frame, so the host takes the last frame.
        return e.Sys->Sleep(std::chrono::milliseconds(20));
      },
      opts);
  ASSERT_TRUE(r) << r.error().text();
  // The loop below indexes want by frame, so a missing frame has to stop the test here.
  ASSERT_EQ(want.size(), static_cast<size_t>(kFrames));
  auto widen = [](uint8_t v) { return static_cast<uint8_t>(v * 4 + v / 16); };
  for (int k = 1; k <= kFrames; ++k) {
    auto png = base::readFile(opts.ShotsAt[k]);
    ASSERT_TRUE(png) << k;
    auto decoded = host::decodePNG(*png);
    ASSERT_TRUE(decoded) << k;
    ASSERT_EQ(decoded->rgba.size(), 4u * kPageSize);
    size_t bad = 0;
    for (int i = 0; i < kPageSize; ++i) {
      Color c = rampColor(want[k - 1][i]);
      bad += decoded->rgba[4 * i] != widen(c.R) || decoded->rgba[4 * i + 1] != widen(c.G) ||
             decoded->rgba[4 * i + 2] != widen(c.B);
    }
    EXPECT_EQ(bad, 0u) << "frame " << k;
  }
}

// Three scripted cases wait for 3 ticks each. The expected 0, 6 and 3 ticks are 3 less the
// animation speed, so the key presses must bring it to 3, -3 and 0.
TEST(ReleaseTime, WaitsTicksShortenedByTheAnimationSpeed) {
  struct Case {
    const char* key;
    int presses;
    int64_t wantTicks;
  };
  for (Case c : {Case{"pgup", 3, 0}, Case{"pgdn", 3, 6}, Case{"pgup", 0, 3}}) {
    host::Options opts;
    // With no presses the key name goes unused and the speed keeps its starting value.
    for (int i = 0; i < c.presses; ++i) {
      auto keys = host::ParseKeys(c.key);
      ASSERT_TRUE(keys);
      opts.Keys.push_back(host::ScriptedKey{(*keys)[0], i});
    }
    auto r = runHeadless(
        [&](Engine& e) -> Result<void> {
          // Let the scripted keys arrive first.
          if (auto s = e.Sys->Sleep(std::chrono::milliseconds(100)); !s) return s;
          MarkTime(e);
          if (auto t = ReleaseTime(e, 3); !t) return t;
          // An exact match, not a lower bound: ReleaseTime must neither return early nor oversleep
          // into the next tick.
          EXPECT_EQ(Ticks(e) - e.mark, c.wantTicks) << c.key << " x" << c.presses;
          // A mark in the future returns at once.
          e.mark = Ticks(e) + 100;
          return ReleaseTime(e, 3);
        },
        opts);
    EXPECT_TRUE(r) << r.error().text();
  }
}

TEST(Pace, ResynchronisesAfterAStall) {
  auto r = runHeadless([&](Engine& e) -> Result<void> {
    int64_t period = 1'000'000'000 / 120;
    // The first call finds pacedAt at 0, takes the present time as its base and sleeps one period,
    // so the second call starts about when the first frame was due.
    if (auto p = pace(e, 120); !p) return p;
    int64_t first = e.pacedAt;
    if (auto p = pace(e, 120); !p) return p;
    EXPECT_EQ(e.pacedAt, first + period);  // on schedule: one period later
    // 100 ms is well over the limit of four periods, about 33 ms at 120 frames a second, so the
    // old schedule is dropped.
    if (auto s = e.Sys->Sleep(std::chrono::milliseconds(100)); !s) return s;
    // The exact comparison below holds only if the host's clock stands still between this reading
    // and the one inside pace.
    int64_t now = e.Sys->Elapsed().count();
    if (auto p = pace(e, 120); !p) return p;
    EXPECT_EQ(e.pacedAt, now + period);  // starts again from now, no burst
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
}

}  // namespace
}  // namespace starmantle::engine
