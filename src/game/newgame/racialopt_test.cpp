#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/newgame/race_select.h"
#include "game/newgame/racesel.h"
#include "game/newgame/racialopt.h"

namespace starmantle::game {
namespace {

using testing::key;
using testing::pause;
using testing::PopupTest;
using testing::Step;

class CustomRace : public PopupTest {};

// Input on made-up field numbers: lines 100 + 4a + L and 137 + g, abilities
// 200 + k, accept 300, default 301. Each warning box is closed by a key.
TEST_F(CustomRace, InputKeepsTheFloorTheBarAndThePairs) {
  const Step close = key("esc");
  auto r =
      run({pause(), close, pause(), close, pause(), close, pause(), close}, nullptr,
          [](Game& g) -> Result<void> {
            if (auto x = reloadRacialOptionScreen(g); !x) return x;
            raceOptState& o = raceSelect(g).opt;
            for (int i = 0; i < 41; ++i) o.groupButton[static_cast<std::size_t>(i)] = 100 + i;
            for (int k = 0; k < 22; ++k) o.optionButton[static_cast<std::size_t>(k)] = 200 + k;
            o.accept = 300;
            o.defalt = 301;
            o.button = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
            o.toggle.fill(0);
            calculateRacePicks(g);
            auto in = [&](std::int64_t input) {
              const auto previous = o.button;
              auto done = racialOptionInput(g, input, previous);
              EXPECT_TRUE(done) << done.error().text();
              calculateRacePicks(g);
              return done && *done;
            };
            auto warned = [&g](int n) {
              auto t = rulTextMax(g, n, 80);
              return t && g.ub->agentText == *t;
            };

            in(102);  // attribute 0, level 2
            EXPECT_EQ(o.button[0], 2);
            in(102);  // the chosen level again: average
            EXPECT_EQ(o.button[0], 0);
            in(138);  // government 1
            EXPECT_EQ(o.button[9], 1);

            in(201);  // ability 1 on, then its partner 0 switches it off
            in(200);
            EXPECT_EQ(o.toggle[0], 1);
            EXPECT_EQ(o.toggle[1], 0);
            o.button[1] = 2;
            o.toggle[8] = 1;
            in(209);  // ability 9: attribute 1 to average, ability 8 off
            EXPECT_EQ(o.toggle[9], 1);
            EXPECT_EQ(o.toggle[8], 0);
            EXPECT_EQ(o.button[1], 0);
            in(106);  // attribute 1 while ability 9 is on
            EXPECT_TRUE(warned(73));
            EXPECT_EQ(o.button[1], 0);

            // Drawbacks past -10: refused with the previous choice kept.
            o.toggle.fill(0);
            o.button = {1, 1, 1, 0, 0, 0, 0, 0, 0, 1};
            calculateRacePicks(g);
            EXPECT_EQ(o.negativePicks, -9);
            in(117);  // attribute 4's drawback level
            EXPECT_TRUE(warned(74));
            EXPECT_EQ(o.button[4], 0);
            in(213);  // ability 13 on; then 12, a drawback refused, switches it off all the same
            EXPECT_EQ(o.toggle[13], 1);
            in(212);
            EXPECT_TRUE(warned(74));
            EXPECT_EQ(o.toggle[12], 0);
            EXPECT_EQ(o.toggle[13], 0);

            // Over budget: taken, but accept refuses.
            o.button = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
            o.toggle.fill(0);
            calculateRacePicks(g);
            EXPECT_LT(o.picks, 0);
            EXPECT_FALSE(in(300));
            EXPECT_TRUE(warned(75));

            in(301);  // the default
            EXPECT_EQ(o.button, (std::array<std::int16_t, 10>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
            EXPECT_EQ(o.toggle, decltype(o.toggle){});
            EXPECT_FALSE(in(999));
            return {};
          });
  EXPECT_TRUE(r) << r.error().text();
}

}  // namespace
}  // namespace starmantle::game
