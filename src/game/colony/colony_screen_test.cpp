// The colony screen's pictures on SAVE1.GAM's game with its leaders, where
// leader 51 governs the human's home star 0.
#include "game/colony/colony_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "fakegame/fakegame.h"
#include "game/colony/colony_screen_state.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "gfx/picture.h"
#include "testkit/game/rules_game.h"

namespace starmantle::game {
namespace {

// The governor's portrait in the middle size (the leader archive's entry
// 210 + its picture: 36 x 40 in the fake archive) replaces buttons[30]; a
// star without a governor keeps it; a portrait that cannot be read ends the
// screen's loading with its error.
TEST(ColonyScreenPictures, TheGovernorsPortrait) {
  testkit::RulesGame rg(fakegame::firstSaveWithLeaders(), 0);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  State& s = *g.state;
  ASSERT_EQ(s.Stars[0].Officer[0], 51);
  s.PlayerNum = 0;
  const auto kept = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(1, 1));

  g.cscr->buttons[30] = kept;
  g.cscr->starHandle = 1;
  ASSERT_TRUE(loadOfficerAnim(g));
  EXPECT_EQ(g.cscr->buttons[30], kept) << "no governor at star 1";

  g.cscr->starHandle = 0;
  ASSERT_TRUE(loadColonyScreenSeg(g));
  const auto& portrait = g.cscr->buttons[30];
  ASSERT_TRUE(portrait);
  EXPECT_NE(portrait, kept);
  auto want = picture(g, "LDRPICS.LBX", 210 + s.Leaders[51].Picture);
  ASSERT_TRUE(want) << want.error().text();
  EXPECT_EQ(portrait->Width, 36);
  EXPECT_EQ(portrait->Height, 40);
  EXPECT_TRUE(std::ranges::equal(portrait->data(), (*want)->data()));

  s.Leaders[51].Picture = 200;  // past the archive's last entry
  g.cscr->buttons[30] = kept;
  EXPECT_FALSE(loadColonyScreenSeg(g));
  EXPECT_EQ(g.cscr->buttons[30], kept);
}

}  // namespace
}  // namespace starmantle::game
