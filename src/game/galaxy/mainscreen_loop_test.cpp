#include "game/galaxy/mainscreen_loop.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fields.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/map_draw_fixture_test.h"
#include "game/galaxy/services.h"

namespace starmantle::game {
namespace {

class MainLoop : public MapDrawTest {
 protected:
  void SetUp() override {
    MapDrawTest::SetUp();
    ASSERT_TRUE(loadMainScreenPictures(*g));
  }
};

TEST_F(MainLoop, ZoomOutOneStep) {
  State& s = *g->state;
  mainScreenState& ms = *g->ms;
  s.MaxMapScale = 30;
  s.MapMaxX = 2000;
  s.MapMaxY = 1600;
  const struct {
    int scale, zoomCount, x, y;
    int wantScale, wantCount, wantX, wantY;
  } cases[] = {
      {10, 0, 300, 200, 15, 1, 174, 100},
      {10, 0, 50, 40, 15, 1, 0, 0},    // clamped at 0
      {20, 2, 600, 500, 30, 3, 0, 0},  // the largest scale shows the whole map
      {30, 3, 0, 0, 30, 3, 0, 0},      // zoomCount stays at MaxZoomCount
  };
  for (const auto& c : cases) {
    s.CurMapScale = static_cast<std::int16_t>(c.scale);
    ms.zoomCount = static_cast<std::int16_t>(c.zoomCount);
    s.CurMapX = static_cast<std::int16_t>(c.x);
    s.CurMapY = static_cast<std::int16_t>(c.y);
    ms.farX = 7;
    zoomOut(*g, s.CurMapX, s.CurMapY);
    EXPECT_EQ(s.CurMapScale, c.wantScale) << c.scale;
    EXPECT_EQ(ms.zoomCount, c.wantCount) << c.scale;
    EXPECT_EQ(s.CurMapX, c.wantX) << c.scale;
    EXPECT_EQ(s.CurMapY, c.wantY) << c.scale;
    EXPECT_TRUE(ms.drawToBack);
    if (c.wantScale == 30 && c.x == 0) EXPECT_EQ(ms.farX, 0) << "parallax reset at the limit";
  }
}

TEST_F(MainLoop, HelpListByGameType) {
  const struct {
    int type;
    std::size_t n;
    std::int64_t last;
  } cases[] = {{0, 15, 296}, {1, 16, 303}, {2, 17, 302}, {3, 15, 296}};
  for (const auto& c : cases) {
    g->gameType = c.type;
    setMainScreenHelpList(*g);
    const auto& list = g->e->f.HelpList();
    ASSERT_EQ(list.size(), c.n) << c.type;
    EXPECT_EQ(list.back().ID, c.last) << c.type;
    EXPECT_EQ(list.front().ID, 284);
    EXPECT_TRUE(g->e->f.HelpActive());
  }
}

TEST_F(MainLoop, FieldsOfTheMapAndOfZoomMode) {
  mainScreenState& ms = *g->ms;
  mainScreenFields& f = ms.fields;
  ASSERT_TRUE(addMapFields(*g));
  for (std::int64_t h :
       {f.game, f.next, f.zoomIn, f.zoomOut, f.colonies, f.planets, f.fleets, f.leaders, f.races,
        f.info, f.treasury, f.commandPoints, f.food, f.freighters, f.resrch, f.exitGame, f.grid})
    EXPECT_GT(h, 0);
  EXPECT_EQ(f.debug, kNoMainField);
  EXPECT_EQ(f.grid, g->e->f.count - 1) << "the grid comes last";
  const auto rect = g->e->f.FieldRect(f.treasury);
  EXPECT_EQ(rect.X1, 545);
  EXPECT_EQ(rect.Y2, 119);

  engine::ClearFields(*g->e);
  ms.zoomIn = true;
  ASSERT_TRUE(addMapFields(*g));
  EXPECT_GT(f.zoomIn, 0);
  EXPECT_GT(f.zoomOut, 0);
  EXPECT_GT(f.whole, 0);
  EXPECT_EQ(f.game, kNoMainField);
  EXPECT_EQ(f.grid, kNoMainField);
  EXPECT_EQ(f.treasury, kNoMainField);
}

}  // namespace
}  // namespace starmantle::game
