#include "game/galaxy/mainscreen_fleetactions.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/popup_fixture_test.h"
#include "game/core/state.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/map_draw_fixture_test.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"

namespace starmantle::game {
namespace {

// The fleet box lists the ships in this order, each on its own node; the
// box's stack starts at the first.
void box(Game& g, const std::vector<std::pair<int, int>>& shipsAndTypes, int location = 0) {
  State& s = *g.state;
  fleetBox& fb = *g.fb;
  shipStacks& st = *g.stacks;
  for (std::size_t i = 0; i < shipsAndTypes.size(); ++i) {
    const auto [ship, type] = shipsAndTypes[i];
    Ship& sh = s.Ships[static_cast<std::size_t>(ship)];
    sh.Design.Type = static_cast<std::uint8_t>(type);
    sh.Owner = 0;
    sh.Status = 0;
    sh.Location = static_cast<std::int16_t>(location);
    st.node[10 + i].ship = static_cast<std::int16_t>(ship);
    fb.icon[i].node = static_cast<std::int16_t>(10 + i);
  }
  st.count = 1;
  st.start[0] = 10;
  fb.stack = 0;
  fb.n = static_cast<std::int16_t>(shipsAndTypes.size());
  fb.added = fb.n;
}

using FleetActions = MapDrawTest;

TEST_F(FleetActions, TheFirstFittingShipOfTheBoxIsUsed) {
  const struct {
    std::vector<std::pair<int, int>> ships;
    int type;
    int used;  // -1 none
    bool last;
  } cases[] = {
      {{{3, 1}}, 1, 3, true},                   // the box's only ship
      {{{5, 2}, {3, 1}, {4, 1}}, 1, 3, false},  // the first colony ship of the list
      {{{5, 2}, {6, 4}}, 4, 6, false},          // an outpost ship
      {{{5, 2}, {6, 4}}, 1, -1, false},         // no colony ship: nothing founded
  };
  // Records 3 and 4 are reserved for the human: the second colony reuses
  // the planet's record, the outpost takes record 4.
  for (auto& col : g->state->Colonies) col.ReservedFor = -1;
  g->state->Colonies[3].ReservedFor = g->state->Colonies[4].ReservedFor = 0;
  g->state->Planets[7].Colony = g->state->Planets[8].Colony = -1;
  for (const auto& c : cases) {
    box(*g, c.ships);
    const int added = g->fb->added;
    g->ms->firstNodePtrInStack = 4;
    const boxShipUse u = foundWithBoxShip(*g, 7, c.type, c.type == 4);
    EXPECT_EQ(u.founded, c.used != -1);
    EXPECT_EQ(u.last, c.last);
    for (const auto& [ship, type] : c.ships)
      EXPECT_EQ(g->state->Ships[static_cast<std::size_t>(ship)].Status, ship == c.used ? 5 : 0)
          << ship;
    EXPECT_EQ(g->fb->added, c.used == -1 ? added : added - 1);
    EXPECT_EQ(g->ms->firstNodePtrInStack, c.used == -1 ? 4 : -1);
  }
  EXPECT_EQ(g->state->Planets[7].Colony, 4);
  EXPECT_EQ(g->state->Colonies[4].IsOutpost, 1);
  EXPECT_EQ(g->state->Colonies[3].Owner, 0);

  // No record left for the human: nothing is founded and no ship is spent.
  box(*g, {{6, 4}});
  const boxShipUse u = foundWithBoxShip(*g, 8, 4, true);
  EXPECT_FALSE(u.founded);
  EXPECT_EQ(g->state->Ships[6].Status, 0);
  EXPECT_EQ(g->state->Planets[8].Colony, -1);
}

// A stack leaving for star 3 stands at no star: nothing is asked or
// changed, the screen goes back, and the case is logged once. The map is
// drawn, so this runs as the game of a headless host.
class FleetActionScreens : public testing::PopupTest {};

TEST_F(FleetActionScreens, ADepartingStackIsRefused) {
  auto r = run(
      {},
      [](Game& g) {
        State& s = *g.state;
        s.NumPlayers = 1;
        s.PlayerNum = 0;
        s.MaxMapScale = s.CurMapScale = 10;
        s.MaxZoomCount = 3;
        s.MapMaxX = 1000;
        s.MapMaxY = 800;
      },
      [](Game& g) -> Result<void> {
        if (auto p = loadMainScreenPictures(g); !p) return p;
        for (auto screen : {&planetColonizationInMainScreen, &buildingOutpostsInMainScreen,
                            &unloadingTransportsInMainScreen}) {
          box(g, {{3, 1}, {4, 2}}, 1003);
          g.currentScreen = 30;
          g.returnScreen = kScreenMain;
          g.settings.Data[4] = 1;
          if (auto d = (*screen)(g); !d) return d;
          EXPECT_EQ(g.currentScreen, kScreenMain);
          EXPECT_EQ(g.settings.Data[4], 1) << "the expanding-box option is back";
          EXPECT_EQ(g.state->Ships[3].Status, 0);
        }
        return {};
      });
  ASSERT_TRUE(r) << r.error().text();
  int refused = 0, asked = 0;
  for (const auto& l : lines) {
    refused += l.find("the stack stands at no star") != std::string::npos ? 1 : 0;
    asked += l.find("choice at star") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace starmantle::game
