/*
 * Pins down the small galaxy map pixel by pixel: how star positions scale into the 160 x 117 box,
 * what lands on the screen, and how field handles turn into clicks. Each test puts stars into the
 * game state, calls the map functions directly and reads back pixels, map position, text colours
 * or log counts. The box stands at (100, 100) with its map area 8 right and 38 down, hence the
 * sums in the pixel checks.
 */
#include "game/galaxy/galaxymap.h"

#include <gtest/gtest.h>

#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/map_draw_fixture_test.h"

namespace starmantle::game {
namespace {

class SmallMap : public MapDrawTest {};

// Star 0 scales to 506 * 1000 / 3163 = 159 and 400 * 1000 / 3419 = 116; its marker is expected two
// pixels up and left of that.
TEST_F(SmallMap, StarsScaleOntoTheBox) {
  star(0, 506, 400);
  star(1, 253, 200);
  // Markers divide by one more than the drawing: 3163 and 3419.
  EXPECT_EQ(galaxyMapStarXY(*g, 0, 0, 0, 160, 117, 0, 0, false), (std::pair{157, 114}));
  // Star 1 scales to (79, 58). With the last argument true the marker is expected three pixels up
  // and left, not two.
  EXPECT_EQ(galaxyMapStarXY(*g, 1, 0, 0, 160, 117, 0, 0, true), (std::pair{76, 55}));
  // The drawing (3162, 3418) puts the far star at the box's far corner.
  g->state->Stars[0].Owner = 1;  // banner colour 1: dot colour 108
  // Here 506 * 1000 / 3162 = 160 and 400 * 1000 / 3418 = 117, one past the last inside pixel (159,
  // 116), so the checks read the dot just inside the corner and expect nothing beyond it.
  ASSERT_TRUE(drawGalaxyMapBox(*g, nullptr, 100, 100, 160, 117, 8, 38, 0, 0, 0, 0));
  EXPECT_EQ(at(100 + 8 + 160 - 1, 100 + 38 + 117 - 1), 108);
  EXPECT_EQ(at(100 + 8 + 80, 100 + 38 + 58), 164) << "an unowned star's dot";
  EXPECT_EQ(at(100 + 8 + 160 + 1, 100 + 38 + 117), 0) << "clipped to the map";
}

TEST_F(SmallMap, BlackHolesAndOddCases) {
  star(0, 100, 100).SpectralClass = 6;
  ASSERT_TRUE(drawGalaxyMapBox(*g, nullptr, 100, 100, 160, 117, 8, 38, 0, 0, 0, 0));
  // 100 * 1000 / 3162 = 31 and 100 * 1000 / 3418 = 29 give the pixel.
  EXPECT_EQ(at(100 + 8 + 31, 100 + 38 + 29), 180) << "colour 10 on the main screen";
  g->ms->galaxyMap.starField = {7};
  g->ms->galaxyMap.gridField = 9;
  // Handle 7 is star 0's field and 9 the grid's. In the first position, the star's handle has no
  // effect; in the second, it picks the star.
  EXPECT_EQ(scanGalaxyMapFields(*g, 7, 0), (galaxyMapInput{-1, -1, -1})) << "never hovered";
  EXPECT_EQ(scanGalaxyMapFields(*g, 0, 7), (galaxyMapInput{0, -1, 0}));
  EXPECT_EQ(scanGalaxyMapFields(*g, 0, 9), (galaxyMapInput{2, -1, -1}));
  // Refused draws still return success and only log. Mode 7 is drawn twice to show that its
  // message is logged once.
  ASSERT_TRUE(drawGalaxyMapBox(*g, nullptr, 100, 100, 0, 117, 8, 38, 0, 0, 0, 0));
  ASSERT_TRUE(drawGalaxyMapBox(*g, nullptr, 100, 100, 160, 117, 8, 38, 0, 0, 7, 0));
  ASSERT_TRUE(drawGalaxyMapBox(*g, nullptr, 100, 100, 160, 117, 8, 38, 0, 0, 7, 0));
  EXPECT_EQ(count("Draw_Galaxy_Map_Box_ with no size or map scale draws nothing"), 1);
  EXPECT_EQ(count("Draw_Galaxy_Map_Box_ mode 7 is not ported"), 1);
}

// The view starts half its size before the star: 700 - 253 = 447 and 500 - 200 = 300. At
// CurMapScale equal to MaxMapScale the same click must leave the position alone.
TEST_F(SmallMap, AClickCentresTheMapUnlessItShowsTheWholeGalaxy) {
  star(0, 700, 500);
  g->state->MaxMapScale = 20;
  g->state->MaxZoomCount = 2;
  g->ms->galaxyMap.starField = {7};
  scanGalaxyMapBox(*g, 0, 7);
  EXPECT_EQ(g->state->CurMapX, 447);
  EXPECT_EQ(g->state->CurMapY, 300);
  g->state->CurMapScale = 20;  // the whole galaxy
  g->state->CurMapX = g->state->CurMapY = 0;
  scanGalaxyMapBox(*g, 0, 7);
  EXPECT_EQ(g->state->CurMapX, 0);
}

TEST_F(SmallMap, TheScannedStarsNameLine) {
  star(0, 100, 100).Owner = -2;
  g->ms->galaxyMapScannedStar = 0;
  save::MoveableBox& box = g->state->MoveableBoxes[1];
  box.X = box.Y = 100;
  box.Height = 160;
  ASSERT_TRUE(printGalaxyMapScannedStar(*g));
  EXPECT_EQ(g->e->text->P.Current, (font::Colors{20, 20, 31, 31, 31, 31, 31, 31}));
  // An owner of 9 must not fail the call, and two calls leave one log entry.
  g->state->Stars[0].Owner = 9;
  ASSERT_TRUE(printGalaxyMapScannedStar(*g));
  ASSERT_TRUE(printGalaxyMapScannedStar(*g));
  EXPECT_EQ(count("Print_Galaxy_Map_Scanned_Star_ with an odd owner prints garbage"), 1);
}

}  // namespace
}  // namespace starmantle::game
