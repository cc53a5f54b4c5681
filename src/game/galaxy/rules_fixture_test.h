#pragma once

// A Game for rule tables: no engine, an empty State the test fills, the
// classic data of the fake executable, and a game directory holding the
// fake STARBG.LBX. Logged lines are kept.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "testkit/temp_dir.h"

namespace starmantle::game {

class RulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both are the same for every test and cost far more to make than to
    // copy, under the sanitizers most: made once per process.
    static const Result<le::Flat> flat = relocated(fakegame::fakeExecutable());
    static const Bytes backgrounds = fakegame::starBackgrounds();
    ASSERT_TRUE(flat) << flat.error().text();
    g.exe = std::make_unique<exeImage>();
    g.exe->orig = *flat;
    g.dir = dir.path();
    ASSERT_TRUE(base::writeFileAtomic(dir / "STARBG.LBX", backgrounds));
    s.NumPlayers = 2;
    s.NumStars = 0;
    base::setLogWriter([this](std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override { base::setLogWriter(nullptr); }

  // Star i at (x, y); NumStars grows to hold it.
  save::Star& star(int i, int x, int y) {
    save::Star& st = s.Stars[static_cast<std::size_t>(i)];
    st.X = static_cast<std::int16_t>(x);
    st.Y = static_cast<std::int16_t>(y);
    st.WormholeTo = -1;
    st.Officer.fill(-1);
    st.Planets.fill(-1);
    s.NumStars = static_cast<std::int16_t>(std::max<int>(s.NumStars, i + 1));
    return st;
  }
  // Ship i of owner at (x, y), at a star (status 0), no officer.
  save::Ship& ship(int i, int owner, int x, int y) {
    save::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    sh.Owner = static_cast<std::int8_t>(owner);
    sh.X = static_cast<std::int16_t>(x);
    sh.Y = static_cast<std::int16_t>(y);
    sh.Officer = -1;
    s.NumShips = static_cast<std::int16_t>(std::max<int>(s.NumShips, i + 1));
    return sh;
  }
  int count(std::string_view text) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  testkit::TempDir dir{"starmantle_rules"};
  Game g;
  State& s = *g.state;
  std::vector<std::string> lines;
};

}  // namespace starmantle::game
