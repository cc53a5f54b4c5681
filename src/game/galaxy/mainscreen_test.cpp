// The main screen's defaults for a new or loaded game: nothing of the last
// game's view, boxes or animation survives, and a damaged map scale cannot
// reach the view. A loaded game's nebulas bring their pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "game/netgame/hotseat.h"
#include "gfx/picture.h"
#include "testkit/game/rules_game.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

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

// Nebula n at zoom level z is STARBG.LBX entry 6 + 4 x its picture + z;
// the fake archive's entries tell themselves apart by width: 3 x (30 + 4p)
// for the nearest zoom of picture p, 30 + 4p for the widest, 8 between.
// An entry missing fails the load, and the running game keeps its State
// and its pictures.
TEST(NebulaPictures, ALoadedGameBringsItsNebulasPictures) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  g.state->NumNebulas = 2;
  g.state->Nebulas[0].Picture = 0;
  g.state->Nebulas[1].Picture = 3;
  const Bytes save = encodeSave(g, 1);
  g.state->NumNebulas = 0;
  ASSERT_TRUE(base::writeFileAtomic(rg.dir() / "SAVE2.GAM", save));
  std::string why;
  auto loaded = loadGame(g, 1, &why);
  ASSERT_TRUE(loaded) << loaded.error().text();
  ASSERT_TRUE(*loaded) << why;
  EXPECT_EQ(g.state->NumNebulas, 2);
  const int widths[] = {90, 8, 8, 30, 126, 8, 8, 42};
  for (std::size_t i = 0; i < 16; ++i) {
    const auto& pic = g.ms->nebulaPict[i];
    EXPECT_EQ(pic ? pic->Width : 0, i < 8 ? widths[i] : 0) << i;
  }

  // Entries 0..9 only: nebula 0 (picture 0) loads, nebula 1 (picture 3)
  // does not.
  testkit::RulesGame short_;
  ASSERT_TRUE(short_.ok()) << short_.error();
  Game& h = short_.game();
  std::vector<Bytes> entries(10, testkit::spritePicture(8, 8, {Bytes(64, 1)}));
  ASSERT_TRUE(base::writeFileAtomic(short_.dir() / "STARBG.LBX", testkit::lbxArchive(entries)));
  ASSERT_TRUE(base::writeFileAtomic(short_.dir() / "SAVE2.GAM", save));
  const auto stardate = h.state->Stardate;
  h.state->Stardate = stardate + 1;
  EXPECT_FALSE(loadGame(h, 1));
  EXPECT_EQ(h.state->NumNebulas, 0);
  EXPECT_EQ(h.state->Stardate, stardate + 1) << "the running game is kept";
  for (const auto& pic : h.ms->nebulaPict) EXPECT_FALSE(pic);
}

}  // namespace
}  // namespace starmantle::game
