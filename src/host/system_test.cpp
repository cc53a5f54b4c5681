/*
 * Checks the hand-over between game and host. The System tests call tick themselves on one thread
 * and read the result straight back. The Headless tests pass a game as a lambda to Run or
 * runHeadless, often with a frame limit, so time is counted in frames and exact values can be
 * compared.
 */
#include "host/system.h"

#include <gtest/gtest.h>

#include <map>

#include "host/run.h"

namespace starmantle::host {
namespace {

using namespace std::chrono_literals;

// Plays frames 0..last on a system with no game thread and records the
// pointer and buttons after each.
std::map<int, MouseState> play(System& s, const std::vector<Click>& clicks, int last) {
  Screen shown;
  std::map<int, MouseState> seen;
  for (int i = 0; i <= last; ++i) {
    s.tick(i, clicks, {}, shown);
    seen[i] = s.Mouse();
  }
  return seen;
}

TEST(System, ScriptedDragMovesInTenStepsAndReleases) {
  System s(false, true);
  Click drag{.X = 100, .Y = 100, .Frame = 10, .Drag = true, .ToX = 200, .ToY = 150};
  auto seen = play(s, {drag}, 25);
  // With Frame 10 the button goes down at 10, the pointer rests until 12, moves a tenth a frame
  // from 13 to 22 and is released at 24. Frame 13 is 100 + 100 * 1 / 10 = 110 across and 105 down.
  EXPECT_EQ(seen[9].Buttons, 0);
  EXPECT_EQ(seen[10], (MouseState{100, 100, ButtonLeft}));
  EXPECT_EQ(seen[12], (MouseState{100, 100, ButtonLeft}));
  EXPECT_EQ(seen[13], (MouseState{110, 105, ButtonLeft}));
  EXPECT_EQ(seen[22], (MouseState{200, 150, ButtonLeft}));
  EXPECT_EQ(seen[23], (MouseState{200, 150, ButtonLeft}));
  EXPECT_EQ(seen[24], (MouseState{200, 150, 0}));
  EXPECT_EQ(s.BufferedPress(), (Press{100, 100, ButtonLeft}));
}

TEST(System, ScriptedRightClickHeldFourFrames) {
  System s(false, true);
  // The position lies outside the screen on purpose: 700 is clamped to 639 and -3 to 0.
  auto seen = play(s, {Click{.X = 700, .Y = -3, .Frame = 0, .Right = true}}, 5);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(seen[i], (MouseState{639, 0, ButtonRight})) << i;
  EXPECT_EQ(seen[4].Buttons, 0);
  EXPECT_TRUE(s.MouseBuffer());
  EXPECT_TRUE(s.MouseBuffer2());
  EXPECT_FALSE(s.MouseBuffer());
}

TEST(System, ScriptedKeysAndAnimationSpeed) {
  System s(false, true);
  Key pgup{.Scancode = ScancodePageUp};
  Key ctrlPgdn{.Scancode = ScancodePageDown, .Ctrl = true};
  std::vector<ScriptedKey> keys;
  for (int i = 0; i < 8; ++i) keys.push_back({pgup, i});
  keys.push_back({ctrlPgdn, 8});
  Screen shown;
  for (int i = 0; i <= 8; ++i) s.tick(i, {}, keys, shown);
  // Eight page-ups stop at the upper bound of 3, and Ctrl with page-down does not lower it. The
  // queue still holds all nine keys.
  EXPECT_EQ(s.AnimSpeed(), 3);
  int n = 0;
  while (s.PopKey()) ++n;
  EXPECT_EQ(n, 9);
  s.SetAnimSpeedKeys(false);
  s.pushKey(Key{.Scancode = ScancodePageDown});
  EXPECT_EQ(s.AnimSpeed(), 3);
  EXPECT_TRUE(s.KeyWaiting());
}

TEST(System, WheelKeepsFraction) {
  System s(false, true);
  s.addWheel(0.6f);
  EXPECT_EQ(s.Wheel(), 0);
  s.addWheel(0.6f);
  EXPECT_EQ(s.Wheel(), 1);
  s.addWheel(-1.2f - 0.2f - 0.1f);  // about -1.5 with the 0.2 left
  // 0.2 - 1.5 is about -1.3, cut toward zero; rounding down would give -2.
  EXPECT_EQ(s.Wheel(), -1);
}

TEST(System, WarpClampsAndReportsOnce) {
  System s(false, true);
  s.WarpMouse(-5, 900);
  Screen shown;
  TickResult r = s.tick(0, {}, {}, shown);
  EXPECT_EQ(r.X, 0);
  EXPECT_EQ(r.Y, 479);
  EXPECT_TRUE(r.Warp);
  EXPECT_FALSE(s.tick(1, {}, {}, shown).Warp);
}

TEST(System, FlipLatestShowsOnlyTheNewest) {
  System s(false, true);
  Screen a, b, shown;
  a.Pix.edit()[0] = 1;
  b.Pix.edit()[0] = 2;
  ASSERT_TRUE(s.FlipLatest(a));
  // No tick has taken the first frame yet, so Flip would wait here for good; FlipLatest replaces
  // it instead.
  ASSERT_TRUE(s.FlipLatest(b));
  s.tick(0, {}, {}, shown);
  EXPECT_EQ(shown.Pix[0], 2);
}

// A frame reaches the shown picture as the game's own buffer, and the
// waiting place lets go of it, so the game can draw into it again once the
// host shows a newer frame.
TEST(System, AFrameChangesHandsWithoutACopy) {
  for (bool headless : {true, false}) {
    System s(headless, !headless);
    Screen a, shown;
    a.Pix.edit()[3] = 9;
    ASSERT_TRUE(headless ? s.Flip(a) : s.FlipLatest(a));
    EXPECT_TRUE(s.tick(0, {}, {}, shown).NewFrame);
    EXPECT_TRUE(shown.Pix.sameBuffer(a.Pix));
    // With the game's reference gone, shown must be the sole holder, which proves that the waiting
    // place kept none.
    a.Pix.reset();
    EXPECT_TRUE(shown.Pix.unique());
    EXPECT_EQ(shown.Pix[3], 9);
  }
}

TEST(System, ClipboardAndTextInputRequests) {
  System s(false, true);
  EXPECT_FALSE(s.takeClipboard());
  s.SetClipboard("hello");
  EXPECT_EQ(s.takeClipboard(), "hello");
  EXPECT_FALSE(s.takeClipboard());
  s.SetTextInput(true);
  EXPECT_TRUE(s.TextInput());
  EXPECT_EQ(s.textChange(), true);
  EXPECT_FALSE(s.textChange());
  System headless(true, false);
  // The wish alone is not enough: this host was built without text capability.
  headless.SetTextInput(true);
  EXPECT_FALSE(headless.TextInput());
}

// ---- headless runs ----

TEST(Headless, PlaysExactlyTheFrameLimit) {
  Result<void> last;
  std::int64_t elapsed = 0;
  Options o{.Frames = 100, .Headless = true};
  auto r = host::Run(
      [&](System& s) -> Result<void> {
        Screen screen;
        for (;;) {
          last = s.Flip(screen);
          if (!last) {
            elapsed = s.Elapsed().count();
            return last;
          }
        }
      },
      o);
  EXPECT_TRUE(r) << r.error().text();
  ASSERT_FALSE(last);
  EXPECT_TRUE(last.error().is(ErrWindowClosed));
  // The failing Flip comes after 100 ticks, and polls no longer advance time once closed, so the
  // clock rests at 1,666,666,666 ns.
  EXPECT_EQ(elapsed, 100 * 1'000'000'000LL / 60);
}

TEST(Headless, SleepAndElapsedRunOnVirtualTime) {
  std::vector<std::int64_t> at;
  Options o{.Frames = 200, .Headless = true};
  auto r = runHeadless(
      [&](System& s) -> Result<void> {
        if (auto e = s.Sleep(1s); !e) return e;
        at.push_back(s.Elapsed().count());
        if (auto e = s.Sleep(500ms); !e) return e;
        at.push_back(s.Elapsed().count());
        return {};
      },
      o);
  ASSERT_TRUE(r) << r.error().text();
  // One second is exactly 60 frames and the half second 30 more, so 90 of the 200 frames are used
  // and nothing is rounded.
  EXPECT_EQ(at, (std::vector<std::int64_t>{1'000'000'000, 1'500'000'000}));
}

TEST(Headless, SleepAfterTheEndIsWindowClosed) {
  Result<void> after;
  Options o{.Frames = 3, .Headless = true};
  auto r = runHeadless(
      [&](System& s) -> Result<void> {
        Screen screen;
        while (s.Flip(screen)) {
        }
        // Even a sleep of zero fails, because Sleep looks at closed_ before the target. The
        // wrapped error must still count as a quiet end of the run.
        after = s.Sleep(0ns);
        return fail(wrap("game", after.error()));
      },
      o);
  EXPECT_TRUE(r);
  ASSERT_FALSE(after);
  EXPECT_TRUE(after.error().is(ErrWindowClosed));
}

TEST(Headless, InputLoopAloneAdvancesTime) {
  Options o{.Frames = 3, .Headless = true};
  std::int64_t polls = 0;
  auto r = runHeadless(
      [&](System& s) -> Result<void> {
        while (!s.Closed()) {
          s.KeyWaiting();
          ++polls;
        }
        return {};
      },
      o);
  EXPECT_TRUE(r);
  // Closed is not a counted poll, so KeyWaiting alone drives time: each 4000th call plays a frame,
  // and three frames end the run.
  EXPECT_GE(polls, 3 * 4000);
}

TEST(Headless, ClickAtTheLimitIsNeverPlayed) {
  Options o{.Clicks = {Click{.X = 5, .Y = 5, .Frame = 5}}, .Frames = 5, .Headless = true};
  bool pressed = false;
  // A limit of 5 plays frames 0 to 4, so the click at index 5 is out of reach. Each 16 ms sleep
  // lasts one frame, so the flag is looked at between ticks.
  auto r = runHeadless(
      [&](System& s) -> Result<void> {
        while (s.Sleep(16ms)) pressed = pressed || s.MouseBuffer();
        return {};
      },
      o);
  EXPECT_TRUE(r);
  EXPECT_FALSE(pressed);
}

TEST(Headless, GameResultEndsTheRun) {
  Options o{.Headless = true};
  EXPECT_TRUE(runHeadless([](System&) -> Result<void> { return {}; }, o));
  auto r = runHeadless([](System&) -> Result<void> { return fail("game: broken"); }, o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "game: broken");
  // A thrown Fatal comes back as an ordinary error with "fatal: " before its text.
  auto fatal = runHeadless([](System&) -> Result<void> { throw Fatal("boom"); }, o);
  ASSERT_FALSE(fatal);
  EXPECT_EQ(fatal.error().text(), "fatal: boom");
}

TEST(Headless, WindowShotNeedsAWindow) {
  // The option clash must be refused before the game starts, hence the check on ran.
  Options o{.WindowShot = "x.bmp", .Headless = true};
  bool ran = false;
  auto r = host::Run(
      [&](System&) -> Result<void> {
        ran = true;
        return {};
      },
      o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "a window shot needs a window; drop -headless");
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace starmantle::host
