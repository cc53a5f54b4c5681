// A Game built without an engine, as rule tests and soak runs use it.
#include <gtest/gtest.h>

#include "base/files.h"
#include "game/core/saved_game.h"
#include "game/core/state.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_save_writer.h"

namespace starmantle::game {
namespace {

TEST(RulesGame, LoadsAndSavesWithoutAnEngine) {
  testkit::GameSaveOptions o;
  o.seed = 777;
  o.stardate = 35200;
  testkit::RulesGame rg(testkit::gameSave(o), 3);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  EXPECT_EQ(g.e, nullptr);
  EXPECT_EQ(g.sys, nullptr);
  EXPECT_EQ(g.state->Stardate, 35200u);
  EXPECT_EQ(g.state->Random.Get(), 777u);
  EXPECT_FALSE(g.hStrings.empty());

  // A rule's draws continue the save's sequence, and the world goes back
  // out as the same bytes.
  g.state->Random.Random(6);
  ASSERT_TRUE(saveGame(g, 5));
  const auto written = base::readFile(rg.dir() / "SAVE6.GAM");
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, encodeSave(g, 5));
  ASSERT_TRUE(loadGame(g, 5));
  EXPECT_EQ(encodeSave(g, 5), *written);
}

TEST(RulesGame, ASaveThatDoesNotLoadIsAnError) {
  Bytes bad = testkit::gameSave();
  bad.resize(100);
  testkit::RulesGame rg(bad, 1);
  EXPECT_FALSE(rg.ok());
  EXPECT_TRUE(rg.error().ends_with("SAVE2.GAM: save is 100 bytes, want 208000")) << rg.error();
}

}  // namespace
}  // namespace starmantle::game
