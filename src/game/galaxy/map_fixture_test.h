#pragma once

// The rules fixture with the galaxy map's pictures in its directory and a
// view at scale 10 from the origin: map point (x, y) lands on screen pixel
// (21 + x, 21 + y).

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "fakegame/typeface.h"
#include "game/galaxy/rules_fixture_test.h"

namespace starmantle::game {

class MapTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    auto face = fakegame::Typeface::open();
    ASSERT_TRUE(face) << face.error().text();
    ASSERT_TRUE(base::writeFileAtomic(dir / "BUFFER0.LBX", fakegame::mapPictures(**face)));
    s.MaxMapScale = 10;
    s.CurMapScale = 10;
    s.MaxZoomCount = 3;
    s.MapMaxX = 1000;
    s.MapMaxY = 800;
    s.PlayerNum = 0;
    for (int p = 0; p < 2; ++p)
      s.Players[static_cast<std::size_t>(p)].Color = static_cast<std::uint8_t>(p);
  }
};

}  // namespace starmantle::game
