#include "game/galaxy/stardistances.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "game/core/popup_fixture_test.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/map_draw_fixture_test.h"
#include "game/galaxy/services.h"

namespace starmantle::game {
namespace {

using testing::click;
using testing::key;
using testing::pause;
using testing::PopupTest;

class Distances : public MapDrawTest {
 protected:
  // The rightmost column of the off page's row band y..y+h that holds ink,
  // -1 none.
  int rightmostInk(int y, int h) const {
    for (int x = 639; x >= 0; --x)
      for (int r = y; r < y + h; ++r)
        if (at(x, r) != 0) return x;
    return -1;
  }
  int leftmostInk(int x0, int y, int h) const {
    for (int x = x0; x < 640; ++x)
      for (int r = y; r < y + h; ++r)
        if (at(x, r) != 0) return x;
    return -1;
  }
};

TEST_F(Distances, TheLabelStaysLeftOfTheMapEdge) {
  star(0, 100, 100);
  star(1, 495, 300);  // near the right edge: right-aligned at 522
  star(2, 200, 150);
  ASSERT_TRUE(printStarDistance(*g, 0, 1));
  // Below the line's end only the label's ink is left.
  const int right = rightmostInk(323, 5);
  EXPECT_LE(right, 522);
  EXPECT_GE(right, 512);
  g->e->V.Fill(0, 0, 639, 479, 0);
  ASSERT_TRUE(printStarDistance(*g, 0, 2));
  // To the right of the star, beyond the line's end.
  EXPECT_GE(leftmostInk(222, 173, 4), 231);
}

TEST_F(Distances, StarFieldsFollowTheClipWindow) {
  star(0, 100, 100);
  star(1, 900, 100);  // off the map window
  g->e->V.SetWindow(22, 22, 527, 421);
  g->e->V.ClipOn();
  ASSERT_TRUE(addStarFields(*g));
  g->e->V.ClipOff();
  ASSERT_EQ(g->ms->starButton.size(), 2u);
  EXPECT_GT(g->ms->starButton[0], 0);
  EXPECT_EQ(g->ms->starButton[1], -10000);
}

class DistanceScreen : public PopupTest {
 protected:
  int leaveWith(const std::vector<testing::Step>& script) {
    int screen = -1;
    auto r = run(
        script,
        [](Game& g) {
          State& s = *g.state;
          s.NumPlayers = 1;
          s.PlayerNum = 0;
          s.MaxMapScale = s.CurMapScale = 10;
          s.MaxZoomCount = 3;
          s.MapMaxX = 1000;
          s.MapMaxY = 800;
          s.NumStars = 2;
          for (int i = 0; i < 2; ++i) {
            save::Star& st = s.Stars[static_cast<std::size_t>(i)];
            st.X = static_cast<std::int16_t>(100 + 200 * i);
            st.Y = 100;
            st.Owner = -1;
            st.WormholeTo = -1;
            st.Planets.fill(-1);
          }
          g.currentScreen = 28;
        },
        [](Game& g) { return distanceBetweenStarsScreen(g); },
        [&](Game& g) {
          screen = g.currentScreen;
          EXPECT_EQ(g.screenData[3], 0) << "star 0 is the origin";
        });
    EXPECT_TRUE(r) << r.error().text();
    return screen;
  }
};

TEST_F(DistanceScreen, EndsOnEscapeAndOnAClickOutsideTheMap) {
  auto hover = [](host::System& s) { s.pointerMoved(321, 121); };
  EXPECT_EQ(leaveWith({pause(), click(121, 121), hover, pause(), key("esc")}), kScreenMain);
  EXPECT_EQ(leaveWith({pause(), click(121, 121), pause(), click(600, 460)}), kScreenMain);
}

// A click on the map's lower right corner hits no star; the screen stays,
// so the Escape after it is still played.
TEST_F(DistanceScreen, AClickBetweenStarsDoesNotEndIt) {
  EXPECT_EQ(leaveWith({pause(), click(121, 121), pause(), click(520, 410), pause(), key("esc")}),
            kScreenMain);
}

}  // namespace
}  // namespace starmantle::game
