// The main screen's loop on a loaded game by remote control: the system
// display of star 0, the home fleet sent to star 3, the tax rate set to
// 30 %, a turn, and Alt+Q. A new game's main screen shows the same colours
// on its first entry as after a return from the colonies.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "base/bytes.h"
#include "fakegame/fakegame.h"
#include "host/screen.h"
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

// The map's ground (the commonest colour of the map window) and every
// pixel of the side panel's boxes, from a shot of the main screen.
struct MainScreenLook {
  std::array<std::uint8_t, 3> ground{};
  Bytes panel;
};

MainScreenLook look(const std::string& png) {
  MainScreenLook l;
  auto shot = host::decodePNG(
      base::ByteSpan(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  if (!shot) return l;
  auto at = [&](int x, int y) {
    return &shot->rgba[static_cast<std::size_t>(4 * (y * shot->width + x))];
  };
  std::map<std::array<std::uint8_t, 3>, int> count;
  for (int y = 22; y <= 421; ++y)
    for (int x = 22; x <= 527; ++x) ++count[{at(x, y)[0], at(x, y)[1], at(x, y)[2]}];
  int most = 0;
  for (const auto& [c, n] : count)
    if (n > most) most = n, l.ground = c;
  for (int y = 49; y <= 415; ++y) l.panel.insert(l.panel.end(), at(541, y), at(618, y));
  return l;
}

// The first entry of a new game draws the home star's naming box over the
// map; the map and the panel keep their colours once it is answered, as
// they show after the colonies screen, which loads the palette again.
TEST(MainScreenColours, AreTheSameOnTheFirstEntryAsAfterAReturn) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  Running program(
      {"-headless", "-game", game.path().string(), "-control", "127.0.0.1:0", "-seed", "42"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_EQ(startNewGameFromMenu(p, game.path(), NewGameChoice{}), "") << program.err();
  ASSERT_TRUE(p.waitState("\"screen\": \"over main\"")) << program.err();
  p.key("enter");  // the home star keeps its name
  ASSERT_TRUE(p.waitState("\"screen\": \"main\"")) << program.err();
  ASSERT_TRUE(p.waitField("C")) << program.err();
  p.click(2, 2);  // the pointer off the map and the panel
  const MainScreenLook first = look(p.screenshot());
  ASSERT_FALSE(first.panel.empty());
  p.key("c");
  ASSERT_TRUE(p.waitScreen("colonies")) << withoutExeDataLines(program.err());
  p.key("esc");
  ASSERT_TRUE(p.waitState("\"screen\": \"main\"")) << program.err();
  ASSERT_TRUE(p.waitField("C")) << program.err();
  p.click(2, 2);
  const MainScreenLook back = look(p.screenshot());
  EXPECT_EQ(first.ground, back.ground);
  EXPECT_TRUE(first.panel == back.panel) << "the side panel changed its colours";
  ASSERT_EQ(quitThroughGameMenu(p, program), "");
}

}  // namespace
}  // namespace starmantle::e2e
