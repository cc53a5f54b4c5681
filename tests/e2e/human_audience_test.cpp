// The human's own audience from the main screen of the game in progress
// (SAVE2.GAM): a gift of money to empire 1, then war on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

TEST(HumanAudience, AGiftOfMoneyThenWar) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  auto file = base::readFile(game.path() / "SAVE2.GAM");
  ASSERT_TRUE(file);
  SavedGame before;
  ASSERT_EQ(decodeSave(*file, before), "");
  ASSERT_EQ(before.players[0].BC, testkit::kHumanBC);
  ASSERT_EQ(before.players[0].TreatyStatus[1], 0);

  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "2"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << withoutExeDataLines(program.err());
  // The races screen, its audience button and empire 1's slot (slot 0).
  p.key("r");
  ASSERT_TRUE(p.waitScreen("races")) << withoutExeDataLines(program.err());
  ASSERT_TRUE(p.waitField("A")) << withoutExeDataLines(program.err());
  p.key("a");
  p.click(40, 60);
  ASSERT_TRUE(p.waitState("\"screen\": \"audience\"")) << withoutExeDataLines(program.err());
  ASSERT_TRUE(p.waitState("\"ambassador\": 1"));
  p.click(320, 240);  // through the greeting's fade-in
  ASSERT_TRUE(chooseAudienceLine(p, "Offer gift")) << withoutExeDataLines(program.err());
  ASSERT_TRUE(chooseAudienceLine(p, "Z 68")) << p.state();  // money
  ASSERT_TRUE(chooseAudienceLine(p, "  20 BC")) << p.state();
  ASSERT_TRUE(chooseAudienceLine(p, "Declare war")) << p.state();
  ASSERT_TRUE(chooseAudienceLine(p, "Y 59")) << p.state();
  // The ambassador's answer, then the audience ends.
  ASSERT_TRUE(p.waitStateWithout("\"lines\"")) << withoutExeDataLines(program.err());
  p.click(320, 240);
  ASSERT_TRUE(p.waitScreen("races")) << withoutExeDataLines(program.err());
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main")) << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");

  SavedGame after;
  ASSERT_EQ(readAutosave(game.path(), after), "");
  const auto& h = after.players[0];
  const auto& a = after.players[1];
  EXPECT_EQ(h.BC, before.players[0].BC - 20);
  EXPECT_EQ(a.BC, before.players[1].BC + 20);
  EXPECT_EQ(h.TreatyStatus[1], 5);
  EXPECT_EQ(a.TreatyStatus[0], 5);
  for (int r : {h.Relations[1], a.Relations[0]}) {
    EXPECT_GE(r, -100);
    EXPECT_LE(r, -76);
  }
  EXPECT_EQ(h.Modifiers[0][1], -210);
  EXPECT_EQ(h.Modifiers[1][1], -210);
  EXPECT_EQ(h.Modifiers[2][1], -210);
  EXPECT_EQ(h.Modifiers[3][1], -140);
}

}  // namespace
}  // namespace starmantle::e2e
