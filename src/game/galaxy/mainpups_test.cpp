#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "game/core/fixture_test.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/state.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "gfx/picture.h"
#include "host/system.h"

namespace starmantle::game {
namespace {

class PopupFrame : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    start();
    State& s = *g->state;
    s.NumPlayers = 2;
    s.PlayerNum = 0;
    s.MaxMapScale = s.CurMapScale = 10;
    s.MapMaxX = 1000;
    s.MapMaxY = 800;
    auto p = picture(*g, "MAINPUPS.LBX", 52);
    ASSERT_TRUE(p);
    pic = *p;
  }
  // An auto function that notes its runs by name.
  void screenBelow(const std::string& name) {
    g->e->f.AssignAutoFunction(
        [this, name]() -> Result<void> {
          runs.push_back(name);
          return {};
        },
        1);
  }
  std::shared_ptr<gfx::Picture> pic;
  std::vector<std::string> runs;
};

TEST_F(PopupFrame, TwoNestedPopupsKeepTablesAndBackdrops) {
  engine::Engine& e = *g->e;
  mainPopups& mp = *g->mp;
  g->currentScreen = 8;  // not the map: the backdrop is drawn twice
  screenBelow("screen");
  ASSERT_TRUE(engine::AddHiddenField(e, 0, 0, 10, 10, "", 0));
  ASSERT_TRUE(doPopupSetup(*g, 0, *pic));
  EXPECT_EQ(mp.autofunctionCtr, 1);
  EXPECT_EQ(runs, (std::vector<std::string>{"screen", "screen"}));
  EXPECT_EQ(mp.x, 320 - pic->Width / 2);
  mp.fieldSaves.push_back(engine::SaveFieldStats(e));
  screenBelow("outer");
  ASSERT_TRUE(engine::AddHiddenField(e, 0, 0, 20, 20, "", 0));
  runs.clear();
  ASSERT_TRUE(doPopupSetup(*g, 0, *pic));
  EXPECT_EQ(mp.autofunctionCtr, 2);
  EXPECT_EQ(runs, (std::vector<std::string>{"screen", "outer"}));
  mp.fieldSaves.push_back(engine::SaveFieldStats(e));
  screenBelow("inner");

  // The inner popup's backdrop: the screen, then the outer popup, each once.
  runs.clear();
  ASSERT_TRUE(mainpupsTestedExecuteAutofunction(*g));
  EXPECT_EQ(runs, (std::vector<std::string>{"screen", "outer"}));
  EXPECT_EQ(mp.autofunctionCtr, 2);
  EXPECT_FALSE(g->fullDrawScreen);

  doPopupCleanup(*g);
  EXPECT_EQ(mp.autofunctionCtr, 1);
  EXPECT_EQ(e.f.count, 2);  // the outer popup's field is back
  runs.clear();
  ASSERT_TRUE(e.f.GetAutoFunction().Run());
  EXPECT_EQ(runs, (std::vector<std::string>{"outer"}));
  doPopupCleanup(*g);
  EXPECT_EQ(mp.autofunctionCtr, 0);
  EXPECT_TRUE(mp.fieldSaves.empty());
  EXPECT_EQ(e.f.count, 2);  // the screen's own field
  EXPECT_FALSE(mp.explodeOff);
  EXPECT_EQ(mp.popupW, 0);
}

TEST_F(PopupFrame, OverTheMapTheStarIsCentredOnlyWhenOnScreen) {
  State& s = *g->state;
  mainPopups& mp = *g->mp;
  g->currentScreen = kScreenMain;
  s.NumStars = 2;
  s.Stars[0].X = 400, s.Stars[0].Y = 300;  // on screen
  s.Stars[1].X = 900, s.Stars[1].Y = 700;  // off screen
  s.CurMapX = s.CurMapY = 0;
  screenBelow("map");
  ASSERT_TRUE(doPopupSetup(*g, 0, *pic));
  EXPECT_EQ(runs.size(), 1u);  // no flicker: drawn once
  EXPECT_NE(s.CurMapX, 0);     // centred
  doPopupCleanup(*g);
  s.CurMapX = s.CurMapY = 0;
  runs.clear();
  ASSERT_TRUE(doPopupSetup(*g, 1, *pic));
  EXPECT_EQ(runs.size(), 2u);
  EXPECT_EQ(s.CurMapX, 0);
  doPopupCleanup(*g);
  // noFlicker: drawn once even off screen, and only for that setup.
  runs.clear();
  mp.noFlicker = true;
  ASSERT_TRUE(doPopupSetup(*g, 1, *pic));
  EXPECT_EQ(runs.size(), 1u);
  EXPECT_FALSE(mp.noFlicker);
  doPopupCleanup(*g);
}

TEST_F(PopupFrame, StarMinusOneIsTheHomeStar) {
  State& s = *g->state;
  s.NumStars = 5;
  s.Planets[7].Star = 4;
  const struct { int home, want; } cases[] = {{7, 4}, {0, 0}, {-3, 0}};
  for (const auto& c : cases) {
    s.Players[0].HomePlanet = static_cast<std::int16_t>(c.home);
    EXPECT_EQ(popupStar(*g, -1), c.want) << c.home;
  }
  EXPECT_EQ(popupStar(*g, 2), 2);
}

TEST_F(PopupFrame, AnErrorAtTheScreenLoopLeavesAFrameThatStartsClean) {
  mainPopups& mp = *g->mp;
  ASSERT_TRUE(doPopupSetup(*g, 0, *pic));
  mp.fieldSaves.push_back(engine::SaveFieldStats(*g->e));
  mp.showing = "slider";
  resetPopupFrame(*g);
  EXPECT_EQ(mp.autofunctionCtr, 0);
  EXPECT_TRUE(mp.fieldSaves.empty());
  EXPECT_TRUE(mp.showing.empty());
}

// Virtual time only moves while a host drives the frames, so this runs as
// the game of a headless host.
class Pacing : public testing::PopupTest {};

TEST_F(Pacing, PaceTicksWaitsOnVirtualTime) {
  auto r = run({}, nullptr, [](Game& g) -> Result<void> {
    const std::int64_t start = engine::Ticks(*g.e);
    if (auto p = paceTicks(g, start, 3); !p) return p;
    EXPECT_GE(engine::Ticks(*g.e) - start, 3);
    // A start already far enough back returns at once.
    const auto before = g.sys->Elapsed();
    if (auto p = paceTicks(g, start - 10, 3); !p) return p;
    EXPECT_EQ(g.sys->Elapsed(), before);
    return {};
  });
  EXPECT_TRUE(r) << r.error().text();
}

TEST_F(PopupFrame, SpecialDescriptionAndAnimation) {
  auto d = systemSpecialDesc(*g, 3);
  ASSERT_TRUE(d) << d.error().text();
  EXPECT_EQ(d->rfind("Special 3:", 0), 0u);
  // Read once per popup: the next special keeps it until a popup empties it.
  EXPECT_EQ(*systemSpecialDesc(*g, 5), *d);
  g->mp->specialDesc.clear();
  EXPECT_EQ(systemSpecialDesc(*g, 5)->rfind("Special 5:", 0), 0u);

  const struct { int star, special, entry; } cases[] = {{12, 9, 18}, {0, 9, 16}, {12, 3, 7}};
  for (const auto& c : cases) {
    g->mp->specialAnim.reset();
    auto a = systemSpecialAnim(*g, c.star, c.special);
    ASSERT_TRUE(a);
    auto want = picture(*g, "MAINPUPS.LBX", c.entry);
    EXPECT_EQ((*a)->Width, (*want)->Width);
    EXPECT_EQ(std::vector<std::uint8_t>((*a)->data().begin(), (*a)->data().end()),
              std::vector<std::uint8_t>((*want)->data().begin(), (*want)->data().end()))
        << c.special << " at " << c.star;
  }
  EXPECT_TRUE(g->mp->specialFrame);
}

// The discovery popup runs as the game of a headless host, played by
// clicks; a click too many is left unplayed and fails the run, one too few
// runs the script out.
class Discovery : public testing::PopupTest {
 protected:
  Result<void> discover(std::int8_t special, const std::vector<testing::Step>& script) {
    return run(
        script,
        [](Game& g) {
          testing::twoVisitedStars(*g.state, 1);
          g.currentScreen = kScreenMain;
        },
        [special](Game& g) { return newSystemDiscoveryPopup(g, 1, special); },
        [](Game& g) {
          EXPECT_EQ(g.mp->showing, "");
          EXPECT_EQ(g.mp->autofunctionCtr, 0);
          EXPECT_TRUE(g.mp->fieldSaves.empty());
          EXPECT_EQ(g.mp->levelState, 0);
        });
  }
};

TEST_F(Discovery, ClicksNeededToClose) {
  using testing::click;
  using testing::pause;
  // No special: one click. A special: the first click closes its box only
  // (were it to close the popup, the second click would go unplayed).
  const struct {
    std::int8_t special;
    std::vector<testing::Step> script;
  } cases[] = {
      {0, {pause(), click(320, 240)}},
      {3, {pause(), click(320, 240), pause(), click(320, 240)}},
  };
  for (const auto& c : cases) {
    auto r = discover(c.special, c.script);
    EXPECT_TRUE(r) << int{c.special} << ": " << r.error().text();
  }
}

TEST_F(Discovery, AMaroonedHeroOpensTheLeaderPopupFirstThenWaitsForAClick) {
  // The leader's popup takes the first click, the discovery the second.
  auto r = discover(
      8, {testing::pause(), testing::click(320, 240), testing::pause(), testing::click(320, 240)});
  EXPECT_TRUE(r) << r.error().text();
}

}  // namespace
}  // namespace starmantle::game
