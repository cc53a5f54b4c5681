/*
 * Plays the progress message through its whole run inside a scripted game. It counts the pixels
 * still in a colour that only the undone set has: some must go at the first step, and none may be
 * left after the last.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine.h"
#include "game/core/box_fixture_test.h"
#include "game/newgame/gen_state.h"
#include "game/newgame/generation.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

class Progress : public testing::BoxTest {};

TEST_F(Progress, TheWholeMessageTakesTheDoneColoursByTheLastStep) {
  testing::Script script;
  script.frames = 400;
  auto r = play(script, [&](Game& g) -> Result<void> {
    EXPECT_TRUE(universeProgressSetup(g));
    genProgress& gp = genProgressRecord(g);
    if (!gp.bm) return fail("no message bitmap");
    EXPECT_EQ(gp.text, g.hStrings[242]);
    const auto [a, b] = genColors(g);
    // Pixels in a colour of the first set that the done set lacks.
    auto undone = [&, a = a, b = b] {
      int n = 0;
      for (std::uint8_t v : gp.bm->Pixels())
        if (std::count(a.begin(), a.end(), v) && !std::count(b.begin(), b.end(), v)) ++n;
      return n;
    };
    const int before = undone();
    EXPECT_GT(before, 0);
    EXPECT_TRUE(genProgressStep(g, 40, false));
    const int afterOne = undone();
    EXPECT_LT(afterOne, before);
    EXPECT_GT(afterOne, 0);
    // With the call above this makes 40 steps, the total passed in, and only the fortieth is
    // flagged as last.
    for (int step = 1; step < 40; ++step) EXPECT_TRUE(genProgressStep(g, 40, step == 39));
    EXPECT_EQ(gp.counter, 40);
    EXPECT_EQ(undone(), 0);
    return {};
  });
  ASSERT_TRUE(r) << r.error().text();
}

}  // namespace
}  // namespace starmantle::game
