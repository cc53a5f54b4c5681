#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/core/exe_image.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/design/research.h"
#include "game/design/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::pause;
using testing::PopupTest;
using testing::Step;

class ScienceRoom : public PopupTest {};

TEST_F(ScienceRoom, TheScrambleTakesOneNumberAndPutsTheRandomStateBack) {
  auto made = newRulesGame(dir);
  ASSERT_TRUE(made) << made.error().text();
  Game& g = **made;
  Bytes px(175 * 195);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(1 + i % 200);
  const gfx::Picture panel = gfx::NewBitmap(175, 195, px);
  gfx::Picture scratch = gfx::NewBlankBitmap(175, 195);
  g.state->Random.Set(4242);
  jumbleBitmap(g, scratch, panel, 100, 6);
  EXPECT_EQ(g.state->Random.Get(), 4242u);
  EXPECT_TRUE(g.sr->jumbleInit);
  const Bytes first(scratch.Pixels().begin(), scratch.Pixels().end());
  EXPECT_NE(first, px) << "an amount of 100 moves pixels";
  // The direction runs on from where the last scramble left it, so the
  // same draw scrambles differently unless the swaps were even.
  const std::uint32_t toggle = g.sr->jumbleToggle;
  jumbleBitmap(g, scratch, panel, 100, 6);
  const Bytes second(scratch.Pixels().begin(), scratch.Pixels().end());
  EXPECT_EQ(g.state->Random.Get(), 4242u);
  if (toggle != 0) EXPECT_NE(second, first);
  // Nothing is below an amount of 0: a clean copy.
  jumbleBitmap(g, scratch, panel, 0, 6);
  EXPECT_EQ(Bytes(scratch.Pixels().begin(), scratch.Pixels().end()), px);
}

TEST_F(ScienceRoom, ApplicationArchivesAreNamedByTheLowNineBits) {
  auto made = newRulesGame(dir);
  ASSERT_TRUE(made) << made.error().text();
  Game& g = **made;
  for (auto [app, want] :
       {std::pair{8, "APP008.LBX"}, {0x208, "APP008.LBX"}, {211, "APP211.LBX"}}) {
    auto name = applicationArchive(g, app);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, want);
  }
}

// A room run on SAVE1.GAM's game: the stolen and captured forms, which
// need no research state.
class ScienceRoomRun : public ScienceRoom {
 protected:
  struct Seen {
    bool showing = true;
    std::uint32_t random = 0;
    int monitorFrame = -1;
  };
  Seen show(std::uint8_t animate, const std::vector<Step>& script,
            const std::function<Result<void>(Game&)>& body, bool wantOk = true) {
    Seen seen;
    std::uint32_t before = 0;
    auto r = run(
        script,
        [&](Game& g) {
          auto loaded = loadGame(g, 0);
          ASSERT_TRUE(loaded && *loaded);
          g.settings.Data[6] = animate;
          before = g.state->Random.Get();
        },
        body,
        [&](Game& g) {
          seen.showing = g.sr && g.sr->showing;
          seen.random = g.state->Random.Get() - before;
          if (auto m = cached(g, "SCIENCE.LBX", 1)) seen.monitorFrame = (*m)->CurrentFrame;
        });
    EXPECT_EQ(static_cast<bool>(r), wantOk) << (r ? "" : r.error().text());
    return seen;
  }
};

TEST_F(ScienceRoomRun, ACaptureShowsAtMostFourApplicationsOneAClick) {
  const std::array<std::int16_t, 6> apps{1, 2, 3, 4, 5, 6};
  // The first panel comes by itself; three clicks show the others and the
  // fourth closes the room. A fifth panel would leave the script short.
  for (std::uint8_t animate : {0, 1}) {
    const Seen s = show(animate,
                        {pause(), click(300, 200), pause(), click(300, 200), pause(),
                         click(300, 200), pause(), click(300, 200)},
                        [&](Game& g) { return showOffCapturedTech(g, apps, 6, 0); });
    EXPECT_FALSE(s.showing);
    EXPECT_EQ(s.random, 0u) << "the scramble draws nothing for good";
  }
  // A count of 2 shows the first two only.
  const Seen two = show(1, {pause(), click(300, 200), pause(), click(300, 200)},
                        [&](Game& g) { return showOffCapturedTech(g, apps, 2, 0); });
  EXPECT_FALSE(two.showing);
}

TEST_F(ScienceRoomRun, EscapeOnTheFirstPanelClosesTheMonitor) {
  const Seen on = show(1, {pause(), pause(), pause(), key("esc")},
                       [](Game& g) { return showOffStolenTech(g, 8, 1); });
  EXPECT_FALSE(on.showing);
  EXPECT_EQ(on.monitorFrame, 1) << "played back to its first frame";
  // Without the animations the monitor stands open and is not closed.
  const Seen off =
      show(0, {pause(), key("esc")}, [](Game& g) { return showOffStolenTech(g, 8, 1); });
  EXPECT_FALSE(off.showing);
  EXPECT_GE(off.monitorFrame, 5);
}

TEST_F(ScienceRoomRun, AMissingApplicationArchiveEndsTheRoomWithItsError) {
  std::filesystem::remove(dir / "APP008.LBX");
  const Seen s = show(
      1, {}, [](Game& g) { return showOffStolenTech(g, 8, 1); }, false);
  EXPECT_FALSE(s.showing);
}

}  // namespace
}  // namespace starmantle::game
