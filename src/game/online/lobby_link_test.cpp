/*
 * Saves the same slot outside and then inside a lobby game, and checks that the first save removes
 * an old link and the second stores the game's id.
 */
#include <gtest/gtest.h>

#include "base/files.h"
#include "game/core/saved_game.h"
#include "game/netgame/record.h"
#include "lobby/network.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_save_writer.h"

namespace starmantle::game {
namespace {

TEST(LobbyLink, ASaveKeepsTheLobbyGameOnlyWhileOneIsPlayed) {
  testkit::RulesGame rg(testkit::gameSave(), 1);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  const Bytes old = {'g', '3', '\n'};
  // Slots count from 0 and file names from 1, so slot 5 belongs to SAVE6.LBY.
  ASSERT_TRUE(base::writeFileAtomic(rg.dir() / "SAVE6.LBY", old));
  ASSERT_TRUE(saveGame(g, 5));
  EXPECT_FALSE(std::filesystem::exists(rg.dir() / "SAVE6.LBY"));

  lobby::v1::GameJoined joined;
  joined.mutable_game()->set_id("g42");
  g.net->network = std::make_shared<lobby::Network>(std::make_shared<lobby::Conn>(nullptr), joined);
  ASSERT_TRUE(saveGame(g, 5));
  EXPECT_EQ(lobby::LoadLink(rg.dir(), 5), "g42");
}

}  // namespace
}  // namespace starmantle::game
