/*
 * Checks the edges of the map's hit areas, the codes read from the map mouse and the choice of
 * colony behind a star click. The tests call the hit functions with plain screen coordinates,
 * without a real pointer. The fixture's map shows galaxy position (100, 100) at screen (121, 121).
 */
#include "game/galaxy/hittest.h"

#include <gtest/gtest.h>

#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/map_fixture_test.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"

namespace starmantle::game {
namespace {

class HitTest : public MapTest {};

TEST_F(HitTest, StarAreasByRadius) {
  star(0, 100, 100).Size = 0;  // radius 12 around (121, 121)
  star(1, 110, 100).Size = 2;  // radius 8 around (131, 121)
  struct Case {
    int x, y, star;
  };
  // For (130, 129) the squared distances are 81 + 64 = 145 against 144 and 1 + 64 = 65 against 64,
  // one too many for either star. At (128, 121) they are 49 and 9, so the second star is nearer,
  // yet the first is reported.
  const Case cases[] = {
      {121, 109, 0},                   // on the rim
      {121, 108, -1}, {130, 129, -1},  // just outside both
      {131, 129, 1},                   // on the second's rim
      {128, 121, 0},                   // both: the first in star order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    checkStarsXY(g, c.x, c.y, 1);
    EXPECT_EQ(g.mm->starClick, c.star);
  }
}

TEST_F(HitTest, IconAreasIncludeTheirRightAndBottomEdges) {
  star(0, 100, 100);
  ship(0, 0, 100, 100);
  // shipIconHit reads the stored corner of an icon, so the icons are built and placed before the
  // test looks at them.
  buildShipIcons(g);
  setShipIconXYs(g);
  const shipIcon& ic = g.stacks->icon[0];  // 12 x 8
  EXPECT_TRUE(shipIconHit(g, 0, ic.x, ic.y));
  EXPECT_TRUE(shipIconHit(g, 0, ic.x + 12, ic.y + 8));
  EXPECT_FALSE(shipIconHit(g, 0, ic.x + 13, ic.y));
  EXPECT_FALSE(shipIconHit(g, 0, ic.x, ic.y - 1));
}

TEST_F(HitTest, MouseFieldCodes) {
  star(0, 100, 100);
  checkStarsXY(g, 121, 121, 2);
  EXPECT_EQ(getMouseField(g, 0), (mouseField{1, -1, 0})) << "a right click";
  checkStarsXY(g, 121, 121, 1);
  EXPECT_EQ(getMouseField(g, 0), (mouseField{0, -1, 0}));
  // The star click cleared shipClick, so the ship query finds nothing.
  EXPECT_EQ(getMouseField(g, 1), mouseField{});
  // This click misses and empties starClick; otherwise the old click would outrank the hover that
  // follows.
  checkStarsXY(g, 300, 300, 1);
  scanStarsXY(g, 121, 121);
  EXPECT_EQ(getMouseField(g, 0), (mouseField{4, 0, -1}));
  EXPECT_FALSE(g.mm->movingStak);
}

TEST_F(HitTest, TheColonyAStarClickOpens) {
  save::Star& st = star(0, 100, 100);
  // Both counts must cover the three entries, because lastColonySelected rejects a remembered
  // planet or colony beyond them.
  s.PlanetCount = 3;
  s.NumColonies = 3;
  // Orbit i holds planet i with colony i. Colony 0 belongs to player 1, the other two to player 0.
  for (int i = 0; i < 3; ++i) {
    st.Planets[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    s.Planets[static_cast<std::size_t>(i)].Colony = static_cast<std::int16_t>(i);
    s.Colonies[static_cast<std::size_t>(i)].Owner = static_cast<std::int8_t>(i == 0 ? 1 : 0);
  }
  s.Colonies[1].IsOutpost = 1;
  st.LastOrbit.fill(-1);
  // Orbit 0 is another player's and orbit 1 an outpost, so the search stops at orbit 2.
  EXPECT_EQ(lastColonySelected(g, 0, 0), 2) << "the first full colony of the player";
  EXPECT_EQ(st.LastOrbit[0], 2) << "and remembered";
  st.LastOrbit[0] = 1;
  EXPECT_EQ(lastColonySelected(g, 0, 0), 1) << "a remembered outpost opens";
  st.LastOrbit[0] = 0;  // another empire's colony
  EXPECT_EQ(lastColonySelected(g, 0, 0), 2);
  // Player 1 has no remembered orbit and the search finds colony 0; player 3 owns nothing here and
  // gets -1.
  EXPECT_EQ(lastColonySelected(g, 0, 1), 0);
  EXPECT_EQ(lastColonySelected(g, 0, 3), -1);
}

}  // namespace
}  // namespace starmantle::game
