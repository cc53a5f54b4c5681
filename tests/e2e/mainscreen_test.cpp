// The main screen's loop on a loaded game by remote control: the system
// display of star 0, the home fleet sent to star 3, the tax rate set to
// 30 %, a turn, and Alt+Q.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "main_map.h"
#include "program.h"
#include "save/file.h"
#include "save/records.h"

namespace starmantle::e2e {
namespace {

using MainScreen = OnFakegame;

TEST_F(MainScreen, FleetTaxTurnAndQuit) {
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.click(kStar0X, kStar0Y);
  ASSERT_TRUE(p.waitFields(rectAt(kSysBoxX + 263, kSysBoxY + 236)))
      << withoutExeDataLines(program.err());
  p.click(kIconX, kIconY);
  ASSERT_TRUE(p.waitField("+")) << program.err();
  // The box opens with the stack's ships selected: select-all deselects
  // them, then selects them again.
  p.click(kAllX, kAllY);
  p.click(kAllX, kAllY);
  p.click(kStar3X, kStar3Y);
  p.click(579, 84);  // the treasury
  ASSERT_TRUE(p.waitFields(rectAt(237, 254))) << withoutExeDataLines(program.err());
  p.click(275 + 19, 198 + 11);  // 30 %
  p.click(237 + 35, 254 + 11);  // OK
  // The main screen starts again with the map's fields.
  ASSERT_TRUE(p.waitFields(rectAt(544, 441))) << withoutExeDataLines(program.err());
  p.key("t");
  ASSERT_TRUE(untilTurnEnds(p, 35018)) << withoutExeDataLines(program.err());
  ASSERT_TRUE(program.waitForLine("starmantle: main screen: stardate 35018"))
      << withoutExeDataLines(program.err());
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.key("alt+q");
  ASSERT_EQ(program.wait(), 0) << withoutExeDataLines(program.err());
  EXPECT_NE(program.err().find("starmantle: Leaving the game at the player's word."),
            std::string::npos)
      << withoutExeDataLines(program.err());

  // The autosave holds the orders and the rate as the turn began.
  auto f = save::File::Open(game.path() / "SAVE10.GAM");
  ASSERT_TRUE(f) << f.error().text();
  std::array<save::Ship, 500> ships{};
  ASSERT_TRUE(f->DecodeBlock("ship", ships));
  EXPECT_EQ(ships[0].Location, 1003);
  std::array<save::Player, 8> players{};
  ASSERT_TRUE(f->DecodeBlock("player", players));
  EXPECT_EQ(players[0].TaxRate, 30);
}

}  // namespace
}  // namespace starmantle::e2e
