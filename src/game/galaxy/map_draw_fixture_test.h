#pragma once

// A Game with its engine on a fakegame directory, for the map's drawing:
// two empires, no stars yet, a view at scale 10 from the origin, so map
// point (x, y) lands on screen pixel (21 + x, 21 + y). Drawing goes to the
// off page.

#include <algorithm>

#include "engine/engine.h"
#include "game/core/fixture_test.h"
#include "game/core/state.h"
#include "game/galaxy/galaxymap.h"

namespace starmantle::game {

class MapDrawTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    start();
    State& s = *g->state;
    s.NumPlayers = 2;
    s.PlayerNum = 0;
    s.MaxMapScale = s.CurMapScale = 10;
    s.MaxZoomCount = 3;
    s.MapMaxX = 1000;
    s.MapMaxY = 800;
    s.Players[1].Color = 1;
    ASSERT_TRUE(loadGalaxyMapPictures(*g));
    g->e->V.SetPageOff();
    g->e->V.Fill(0, 0, 639, 479, 0);
  }
  save::Star& star(int i, int x, int y) {
    State& s = *g->state;
    save::Star& st = s.Stars[static_cast<std::size_t>(i)];
    st.X = static_cast<std::int16_t>(x);
    st.Y = static_cast<std::int16_t>(y);
    st.Owner = -1;
    st.WormholeTo = -1;
    st.TwinkleFrame = st.TwinkleEnd = -1;
    st.Planets.fill(-1);
    st.Relocation.fill(-1);
    st.SurrenderTo.fill(-1);
    s.NumStars = static_cast<std::int16_t>(std::max<int>(s.NumStars, i + 1));
    return st;
  }
  std::uint8_t at(int x, int y) const { return g->e->V.Off[static_cast<std::size_t>(y * 640 + x)]; }
  int count(std::string_view text) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
};

}  // namespace starmantle::game
