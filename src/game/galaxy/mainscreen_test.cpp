// The main screen's defaults for a new or loaded game: nothing of the last
// game's view, boxes or animation survives, and a damaged map scale cannot
// reach the view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "game/netgame/hotseat.h"

namespace starmantle::game {
namespace {

TEST(MainScreenDefaults, ALoadedGameStartsWithBoxesClosedAndTheWidestView) {
  struct Case {
    int gameType, maxMapScale;
    int curMapScale;
    bool hotSeatCleared, logged;
  };
  const Case cases[] = {
      {0, 20, 20, false, false},
      {1, 30, 30, true, false},
      {0, 0, 10, false, true},
      {0, -4, 10, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("game type " + std::to_string(c.gameType) + ", scale " +
                 std::to_string(c.maxMapScale));
    std::vector<std::string> lines;
    base::setLogWriter([&](std::string_view l) { lines.emplace_back(l); });
    Game g;
    State& s = *g.state;
    mainScreenState& ms = *g.ms;
    g.gameType = c.gameType;
    s.MaxMapScale = static_cast<std::int16_t>(c.maxMapScale);
    s.CurMapScale = 15;
    s.NumStars = 3;
    for (auto& b : s.MoveableBoxes) b.Content = 7;
    ms.savedBoxes.fill(3);
    ms.savedBoxWasOpen.fill(true);
    ms.blackHoleAnim.fill(99);
    ms.nTwinklingStars = 4;
    s.Stars[71].TwinkleFrame = 2;
    g.hs->fleetBox[3].content = 5;
    g.hs->mapScale[7] = 20;
    g.hs->systemBox[2].x = 100;
    dorvinDefaults(g);
    dorvinDefaults(g);
    base::setLogWriter(nullptr);

    EXPECT_EQ(s.CurMapScale, c.curMapScale);
    EXPECT_EQ(s.MaxMapScale, c.curMapScale);
    EXPECT_EQ(lines.size(), c.logged ? 1u : 0u) << "logged once";
    EXPECT_EQ(s.MoveableBoxes[0].Content, -1);
    for (std::size_t b = 1; b < 5; ++b) EXPECT_EQ(s.MoveableBoxes[b].Content, 0) << b;
    EXPECT_EQ(ms.savedBoxes, (std::array<std::int16_t, 5>{-1000, -1000, -1000, -1000, -1000}));
    EXPECT_EQ(ms.savedBoxWasOpen, (std::array<bool, 5>{}));
    EXPECT_EQ(ms.blackHoleAnim,
              (std::array<std::uint8_t, 11>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 99}));
    EXPECT_EQ(s.Stars[71].TwinkleFrame, -1) << "every star, not only NumStars";
    EXPECT_EQ(ms.nTwinklingStars, 0);
    EXPECT_EQ(s.StarBgIndex, 2);
    for (const auto& box : g.hs->systemBox) EXPECT_EQ(box.content, -1);
    EXPECT_EQ(g.hs->fleetBox[3].content, c.hotSeatCleared ? 0 : 5);
    EXPECT_EQ(g.hs->mapScale[7], c.hotSeatCleared ? 0 : 20);
    EXPECT_EQ(g.hs->systemBox[2].x, c.hotSeatCleared ? 0 : 100);
  }
}

}  // namespace
}  // namespace starmantle::game
