/*
 * Runs the logo helpers on a headless engine and checks what they leave behind: frames handed
 * over, palette, pages and skip flag. The skip cases queue their key or button before the helper
 * starts, so it is met on the first pass. Results go to locals outside the lambda and are checked
 * after runHeadless has returned; what needs the engine itself is checked inside.
 */
#include "game/core/logos.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/fileanim.h"
#include "engine/fixture_test.h"

namespace starmantle::game {
namespace {

using engine::Engine;
using engine::testing::runHeadless;

enum class Skip { None, Key, Button };

void press(Engine& e, Skip s) {
  if (s == Skip::Key) e.Sys->pushKey(host::Key{.Code = ' '});
  if (s == Skip::Button) e.Sys->buttonChanged(5, 5, host::ButtonLeft, true);
}

TEST(Logos, AnimationPlaysThenHoldsItsLastDrawnFrame) {
  struct Case {
    int frames;
    Skip skip;
    // Without a skip this is the drawn frames plus the three held passes: 3 + 3 = 6 for four
    // frames, 0 + 3 = 3 for a single one.
    int toggles;  // frames handed over
    int drawn;    // frames the drawer drew
    bool skipped;
  };
  // Four frames: 0..2 are drawn, frame 3 (the last) is not; then 3 holds.
  // A single frame is never drawn and only held.
  for (const Case& c : {Case{4, Skip::None, 6, 3, false}, Case{4, Skip::Key, 1, 1, true},
                        Case{4, Skip::Button, 0, 0, true}, Case{1, Skip::None, 3, 0, false}}) {
    // keyLeft starts true, so the check below passes only if the run got as far as reading an
    // empty key queue.
    int toggles = 0, drawn = 0;
    bool skip = false, keyLeft = true;
    auto run = runHeadless([&](Engine& e) -> Result<void> {
      gfx::Picture anim = engine::testing::countingSprite(c.frames, 0, 0);
      engine::OpenFileAnimation(e, &anim);
      e.OnToggle = [&] { ++toggles; };
      press(e, c.skip);
      auto r = playLogoAnimation(
          e, 3,
          [&]() -> Result<void> {
            ++drawn;
            return engine::DrawFileAnimation(e, anim);
          },
          skip);
      keyLeft = e.Sys->KeyWaiting();
      return r;
    });
    ASSERT_TRUE(run) << run.error().text();
    EXPECT_EQ(toggles, c.toggles) << int(c.skip);
    EXPECT_EQ(drawn, c.drawn) << int(c.skip);
    EXPECT_EQ(skip, c.skipped) << int(c.skip);
    EXPECT_FALSE(keyLeft);
  }
  // With no file animation opened, playLogoAnimation must fail although the drawer itself would
  // succeed.
  auto none = runHeadless([&](Engine& e) -> Result<void> {
    bool skip = false;
    return playLogoAnimation(
        e, 1, [] { return Result<void>{}; }, skip);
  });
  EXPECT_FALSE(none);
}

TEST(Logos, SlowFadeInStopsOnAKeyOrButtonAndKeepsWhereItStopped) {
  struct Case {
    Skip skip;
    bool skipped;
    int logoFade;
    // A negative value stands for the full palette sum, which has its own check below.
    int dacSum;  // 0 black
  };
  // A whole fade leaves logoFade at its starting 7; a skip on the first step leaves 99 and a black
  // palette.
  for (const Case& c : {Case{Skip::None, false, 7, -1}, Case{Skip::Key, true, 99, 0},
                        Case{Skip::Button, true, 99, 0}}) {
    bool skipped = false;
    int fade = 7;
    int dac = 0;
    auto run = runHeadless([&](Engine& e) -> Result<void> {
      for (auto& col : e.V.Palette) col = engine::Color{0, 63, 63, 63};
      press(e, c.skip);
      auto r = slowFadeIn(e, fade);
      if (!r) return fail(r.error());
      skipped = *r;
      for (auto v : e.V.DAC) dac += v;
      EXPECT_EQ(e.V.RefreshMode(), engine::kRefreshStencil);
      return {};
    });
    ASSERT_TRUE(run) << run.error().text();
    EXPECT_EQ(skipped, c.skipped);
    EXPECT_EQ(fade, c.logoFade);
    if (c.dacSum >= 0) {
      EXPECT_EQ(dac, c.dacSum);
    } else {
      // 256 colours of three channels make 768 entries, each 63.
      EXPECT_EQ(dac, 63 * 768);  // full colour at the end of a whole fade
    }
  }
}

TEST(Logos, FadeOutEndsOnBlankPages) {
  auto run = runHeadless([&](Engine& e) -> Result<void> {
    e.V.SetPageOff();
    // Colour 9 on both pages makes the zeros below proof of the clearing.
    e.V.Fill(0, 0, 639, 479, 9);
    e.V.CopyOffToBack();
    if (auto r = logoFadeOut(e, 37); !r) return r;
    for (auto v : e.V.Screen) EXPECT_EQ(v, 0);
    for (auto v : e.V.Back) EXPECT_EQ(v, 0);
    EXPECT_EQ(e.V.RefreshMode(), engine::kRefreshStencil);
    return {};
  });
  ASSERT_TRUE(run) << run.error().text();
}

}  // namespace
}  // namespace starmantle::game
