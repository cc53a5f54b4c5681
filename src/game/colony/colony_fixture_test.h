#pragma once

// A colony of empire 0 on planet 0 of star 0 for the colony screens' rules,
// on the engine-less Game reading a fake game directory written once per
// run (the tests only read it).

#include <gtest/gtest.h>

#include "fakegame/fakegame.h"
#include "game/colony/colony_screen_state.h"
#include "game/turn/colony_fixture_test.h"
#include "testkit/temp_dir.h"

namespace starmantle::game {

class ColonyRulesTest : public ColonyTest {
 protected:
  void SetUp() override {
    ColonyTest::SetUp();
    static testkit::TempDir fake{"starmantle_colony"};
    static const bool written = fakegame::write(fake.path()).has_value();
    ASSERT_TRUE(written);
    g.dir = fake.path();
    s.PlayerNum = 0;
    planet(0, 0);
    colony(0, 0, 0);
    g.colonyHandle = 0;
    *g.cscr = colonyScreenState{};
    *g.col = colonyGlobals{};
  }
  save::Colony& col() { return s.Colonies[0]; }
  colonySurface& surf() { return g.cscr->surf; }
  std::int32_t at(int c, int r) { return surf().bldgs[static_cast<std::size_t>(c * 6 + r)]; }
};

}  // namespace starmantle::game
