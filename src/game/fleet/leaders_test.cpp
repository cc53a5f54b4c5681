#include "game/fleet/leaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/index.h"
#include "engine/engine.h"
#include "engine/fields.h"
#include "fakegame/fakegame.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/fleet/fleet_icons.h"
#include "game/fleet/leaders_draw.h"
#include "game/fleet/leaders_state.h"
#include "game/fleet/services.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/ships.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

class LeadersScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rg.ok()) << rg.error();
    for (save::Leader& l : st().Leaders) {
      l.Owner = -1;
      l.Status = -1;
      l.ETA = 0;
    }
  }
  Game& g() { return rg.game(); }
  State& st() { return *g().state; }
  void own(int i, int type, int status) {
    save::Leader& l = st().Leaders[u(i)];
    l.Owner = 0;
    l.Type = static_cast<std::uint8_t>(type);
    l.Status = static_cast<std::int8_t>(status);
  }
  testkit::RulesGame rg;
};

TEST_F(LeadersScreen, AtMostFourLeadersOfTheViewByIndex) {
  // Colony leaders 3, 5 (offered), 9, 12 and 20; a dead one and another
  // empire's between them; a captain.
  for (auto [i, status] : {std::pair{3, 0}, std::pair{5, 4}, std::pair{9, 1}, std::pair{12, 2},
                           std::pair{20, 0}})
    own(i, 1, status);
  own(4, 1, -2);
  own(6, 1, 0);
  st().Leaders[6].Owner = 1;
  own(7, 0, 0);
  g().ms->officerScrnType = 1;
  buildCaptainIDList(g());
  EXPECT_EQ(g().off->nOfficers, 4);
  EXPECT_EQ((std::array<int, 5>{g().flt->officerIDs[0], g().flt->officerIDs[1],
                                g().flt->officerIDs[2], g().flt->officerIDs[3],
                                g().flt->officerIDs[4]}),
            (std::array<int, 5>{3, 5, 9, 12, -1}));
  g().ms->officerScrnType = 0;
  buildCaptainIDList(g());
  EXPECT_EQ(g().off->nOfficers, 1);
  EXPECT_EQ(g().flt->officerIDs[0], 7);
  EXPECT_EQ(g().flt->officerIDs[1], -1);
}

TEST_F(LeadersScreen, TheStarItOpensOn) {
  State& s = st();
  const int home = s.planet(s.player(0).HomePlanet).Star;
  ASSERT_EQ(home, 0);
  s.NumStars = 6;
  for (save::Star& star : s.Stars) star.ColonyOwners = 0;
  s.MoveableBoxes[0].Content = -1;  // the system display closed
  // No colony at all: the walk ends where it began.
  EXPECT_EQ(starIDForOfficersScreen(g()), home);
  // The first colony from the home on, wrapping.
  s.Stars[2].ColonyOwners = 1;
  EXPECT_EQ(starIDForOfficersScreen(g()), 2);
  s.Stars[0].ColonyOwners = 1;
  EXPECT_EQ(starIDForOfficersScreen(g()), 0);
  // An open system display on a colony of the player.
  s.MoveableBoxes[0].Content = 2;
  g().ms->boxOffFlag[0] = -1;
  EXPECT_EQ(starIDForOfficersScreen(g()), 2);
  // Open on a star without one: the walk.
  s.MoveableBoxes[0].Content = 4;
  EXPECT_EQ(starIDForOfficersScreen(g()), 0);
}

TEST_F(LeadersScreen, APostsLineAndTheHighlights) {
  save::Leader& l = st().Leaders[30];
  std::fill(l.Name.begin(), l.Name.end(), 0);
  std::copy_n("Vela", 4, l.Name.begin());
  // The fake formats: 0x179AFB "%s led by %s", 146/147 "%s: %s arrives
  // in %d turn(s)".
  const std::pair<int, std::string> cases[] = {
      {0, "Aldera led by Vela"},
      {-1, "Aldera led by Vela"},
      {1, "Aldera: Vela arrives in 1 turn"},
      {4, "Aldera: Vela arrives in 4 turns"},
  };
  for (const auto& [eta, want] : cases) {
    l.ETA = static_cast<std::int8_t>(eta);
    EXPECT_EQ(postWithLeader(g(), "Aldera", 30), want) << eta;
  }
  EXPECT_EQ(postWithLeader(g(), "Aldera", -1), "Aldera");

  // Banner colours 0 (base 73) and 3 (32: the grey ramp); no owner.
  st().Players[0].Color = 0;
  st().Players[1].Color = 3;
  EXPECT_EQ(highlightColours(g(), 0), (std::pair<int, int>{74, 78}));
  EXPECT_EQ(highlightColours(g(), 1), (std::pair<int, int>{8, 22}));
  EXPECT_EQ(highlightColours(g(), -1), (std::pair<int, int>{33, 38}));
  EXPECT_EQ(highlightColours(g(), 9), (std::pair<int, int>{33, 38}));
}


// The screen on SAVE1.GAM's game with its leaders, driven by keys.
using LeadersScreenRun = testing::PopupTest;

TEST_F(LeadersScreenRun, EveryFrameDrawsTheButtonsTheScreenHolds) {
  // A change of view reloads the pictures and, into the ship view, draws a
  // frame before the pass rebuilds its fields: the button fields of that
  // frame must still show pictures the screen holds, not freed ones.
  ASSERT_TRUE(base::writeFileAtomic(dir / "SAVE1.GAM", fakegame::firstSaveWithLeaders()));
  int frames = 0, stale = 0;
  std::int16_t scale = 0;
  auto r = run(
      {testing::key("s"), testing::key("c"), testing::key("s"), testing::key("esc")},
      [&](Game& g) {
        auto loaded = loadGame(g, 0);
        ASSERT_TRUE(loaded && *loaded);
        g.previousScreen = 1;
        g.currentScreen = 29;
        g.ms->officerScrnType = 1;
        scale = g.state->CurMapScale = 7;
        g.e->OnToggle = [&g, &frames, &stale] {
          const offScreen& o = *g.off;
          const std::vector<const gfx::Picture*> held = {
              o.hireBtn.get(), o.cancelHire.get(), o.retBtn.get(), o.upBtn.get(),
              o.dnBtn.get(),   o.nextBtn.get(),    o.prevBtn.get()};
          const engine::FieldState& fs = g.e->f;
          for (std::int64_t i = 1; i < fs.count; ++i) {
            const engine::Field& x = fs.fields[static_cast<std::size_t>(i)];
            if (x.Type == engine::kind::Button && std::ranges::find(held, x.Pic) == held.end())
              ++stale;
          }
          ++frames;
        };
      },
      [](Game& g) { return officersScreen(g); },
      [&scale](Game& g) {
        g.e->OnToggle = nullptr;
        EXPECT_EQ(g.currentScreen, 1);
        EXPECT_EQ(g.ms->officerScrnType, 0);
        // What the screen borrows comes back on the way out.
        EXPECT_EQ(g.state->CurMapScale, scale);
        EXPECT_EQ(g.fb->curBar, nullptr);
        EXPECT_TRUE(g.prevLeaders.empty());
      });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_GT(frames, 4);
  EXPECT_EQ(stale, 0);
}

TEST_F(LeadersScreenRun, AStarNumberPastTheStacksIsNoStack) {
  // From the colony screen the stack pointer takes the star number; one that
  // is not below the stacks built this turn names no stack.
  int star = -1;
  auto r = run(
      {testing::pause(), testing::key("esc")},
      [&star](Game& g) {
        auto loaded = loadGame(g, 0);
        ASSERT_TRUE(loaded && *loaded);
        g.previousScreen = 1;
        g.currentScreen = 29;
        star = g.state->NumStars - 1;
        g.screenData[4] = static_cast<std::int16_t>(star);
      },
      [](Game& g) { return officersScreen(g); },
      [&star](Game& g) {
        ASSERT_GE(star, g.stacks->count);
        EXPECT_EQ(g.off->starShown, star);
        EXPECT_EQ(g.flt->smallPtr, -1);
      });
  ASSERT_TRUE(r) << r.error().text();
}

TEST_F(LeadersScreenRun, TheColonyViewWithoutAStarSaysSoOnce) {
  // From the colony screen (1) with no star: nothing of a system display is
  // loaded or drawn, and the many frames log it once.
  auto r = run(
      {testing::pause(), testing::pause(), testing::key("esc")},
      [](Game& g) {
        auto loaded = loadGame(g, 0);
        ASSERT_TRUE(loaded && *loaded);
        g.previousScreen = 1;
        g.currentScreen = 29;
        g.screenData[4] = -1;
      },
      [](Game& g) { return officersScreen(g); },
      [](Game& g) {
        EXPECT_EQ(g.ms->officerScrnType, 1);
        EXPECT_EQ(g.off->starShown, -1);
      });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(std::ranges::count_if(lines,
                                  [](const std::string& l) {
                                    return l.find("Draw_System_Display_Popup_ for no star") !=
                                           std::string::npos;
                                  }),
            1);
}

}  // namespace
}  // namespace starmantle::game
