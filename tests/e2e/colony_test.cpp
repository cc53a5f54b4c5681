// The colony screen on a loaded game: with settings byte 7 on, a click on
// the home star opens its colony; the surface is drawn in the colony
// palette; the morale row explains itself; Return leads back to the map;
// and looking at a colony leaves the game's random sequence where it was.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "base/files.h"
#include "game/colony/colony_bldg.h"
#include "game/colony/colony_screen_state.h"
#include "game/core/state.h"
#include "host/screen.h"
#include "main_map.h"
#include "program.h"
#include "save/file.h"
#include "testkit/game/rules_game.h"

namespace starmantle::e2e {
namespace {

using ColonyScreen = OnFakegame;

// Settings byte 7 on: a click on a star with a colony opens the colony.
void clickOpensColonies(const fs::path& game) { ASSERT_EQ(setSettings(game, {{7, 1}}), ""); }

std::uint32_t seedOf(const fs::path& save) {
  auto f = save::File::Open(save);
  EXPECT_TRUE(f) << f.error().text();
  return f ? f->RandomSeed() : 0;
}

TEST_F(ColonyScreen, TheHomeStarOpensItsColonyInTheColonyPalette) {
  clickOpensColonies(game.path());
  TempDir work;
  const fs::path png = work.path() / "colony.png";
  Finished f = run({"-headless", "-game", game.path().string(), "-load", "1", "-frames", "300",
                    "-click", std::to_string(kStar0X) + "," + std::to_string(kStar0Y) + ",100",
                    "-shot", png.string()});
  ASSERT_EQ(f.status, 0) << f.err;
  auto shot = host::decodePNG(base::readFile(png).value());
  ASSERT_TRUE(shot);
  const auto pixel = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(shot->width) +
                            static_cast<std::size_t>(x)) *
                           4;
    return std::array<std::uint8_t, 3>{shot->rgba[at], shot->rgba[at + 1], shot->rgba[at + 2]};
  };
  // Palette 1 of the fake game: entry i holds (i / 4, (i / 4 + 5) % 64, 63 - i / 8).
  const auto paletteOne = [](int i) {
    auto vga = [](int v) { return static_cast<std::uint8_t>(v * 4 | v / 16); };
    const int v = i / 4;
    return std::array<std::uint8_t, 3>{vga(v), vga((v + 5) % 64), vga(63 - v / 2)};
  };
  // The frame's line (colour 20) below the darkened information strip.
  EXPECT_EQ(pixel(120, 155), paletteOne(20)) << f.err;
  EXPECT_NE(f.err.find("starmantle: main screen: stardate 35017"), std::string::npos) << f.err;
}

TEST_F(ColonyScreen, MoraleBoxReturnAndTheSeedKept) {
  clickOpensColonies(game.path());
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.click(kStar0X, kStar0Y);
  ASSERT_TRUE(p.waitScreen("colony")) << withoutExeDataLines(program.err());
  p.click(400, 45);  // the morale row
  ASSERT_TRUE(p.waitState("\"box_kind\": \"message\"")) << withoutExeDataLines(program.err());
  ASSERT_TRUE(p.waitState("Report 8")) << withoutExeDataLines(program.err());
  p.key("enter");
  p.click(556 + 30, 459 + 9);  // Return
  ASSERT_TRUE(p.waitScreen("main")) << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");
  EXPECT_EQ(seedOf(game.path() / "SAVE10.GAM"), seedOf(game.path() / "SAVE1.GAM"));
}

TEST_F(ColonyScreen, TheProductionButtonOpensThePopup) {
  clickOpensColonies(game.path());
  TempDir work;
  const fs::path png = work.path() / "production.png";
  Finished f = run({"-headless", "-game", game.path().string(), "-load", "1", "-frames", "400",
                    "-click", std::to_string(kStar0X) + "," + std::to_string(kStar0Y) + ",100",
                    "-click", "523,127,250", "-shot", png.string()});
  ASSERT_EQ(f.status, 0) << f.err;
  auto shot = host::decodePNG(base::readFile(png).value());
  ASSERT_TRUE(shot);
  // The popup's frame (COLBLDG.LBX 0, face colour 60) at the origin, in
  // palette 1 of the fake game: (i / 4, (i / 4 + 5) % 64, 63 - i / 8).
  const std::size_t at = (10 * static_cast<std::size_t>(shot->width) + 20) * 4;
  EXPECT_EQ((std::array<std::uint8_t, 3>{shot->rgba[at], shot->rgba[at + 1], shot->rgba[at + 2]}),
            (std::array<std::uint8_t, 3>{60, 81, 227}));
}

// Where building b stands on the surface of SAVE1.GAM's home colony, and
// what it cost.
struct plotOnScreen {
  int colony = -1;
  int x = -1, y = -1;
  std::int32_t cost = 0;
};
plotOnScreen homePlotOf(int b) {
  testkit::RulesGame rg;
  EXPECT_TRUE(rg.ok()) << rg.error();
  if (!rg.ok()) return {};
  game::Game& g = rg.game();
  const int home = g.state->planet(g.state->star(0).Planets[0]).Colony;
  g.colonyHandle = home;
  game::loadRoadListAnims(g);
  EXPECT_TRUE(game::makeBldgArrayForColony(g, home, false));
  for (int c = 0; c < 6; ++c) {
    for (int r = 0; r < 6; ++r) {
      if (g.cscr->surf.bldgs[static_cast<std::size_t>(6 * c + r)] != b) continue;
      return {home, game::bldgCoordsToCenteredScreenCoord(g, c, r, 0),
              game::bldgCoordsToCenteredScreenCoord(g, c, r, 1), game::buildingTableCost(g, b)};
    }
  }
  return {};
}

TEST_F(ColonyScreen, ProductionPopupBuildListAndASale) {
  clickOpensColonies(game.path());
  const plotOnScreen plot = homePlotOf(4);
  ASSERT_NE(plot.x, -1);
  SavedGame before;
  {
    auto bytes = base::readFile(game.path() / "SAVE1.GAM");
    ASSERT_TRUE(bytes);
    ASSERT_EQ(decodeSave(*bytes, before), "");
  }
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "1"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.click(kStar0X, kStar0Y);
  ASSERT_TRUE(p.waitScreen("colony")) << withoutExeDataLines(program.err());
  p.click(519 + 4, 123 + 4);  // the production button
  ASSERT_TRUE(p.waitScreen("build queue")) << withoutExeDataLines(program.err());
  ASSERT_FALSE(fs::exists(game.path() / "buildlists"));
  p.key("5");
  const fs::path list = game.path() / "buildlists" / "BUILD5.CFG";
  for (int i = 0; i < 1200 && !fs::exists(list); ++i)  // a minute at most
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(list)) << withoutExeDataLines(program.err());
  p.click(560 + 4, 447 + 4);  // OK
  ASSERT_TRUE(p.waitScreen("colony")) << withoutExeDataLines(program.err());
  p.click(plot.x, plot.y);
  ASSERT_TRUE(p.waitState("\"box_kind\": \"confirm\"")) << withoutExeDataLines(program.err());
  p.key("y");
  p.click(556 + 30, 459 + 9);  // Return
  ASSERT_TRUE(p.waitScreen("main")) << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");

  SavedGame after;
  ASSERT_EQ(readAutosave(game.path(), after), "");
  const save::Colony& c = after.colonies[static_cast<std::size_t>(plot.colony)];
  ASSERT_LE(c.Queue[0], -100) << "a ship of design slot 4 first";
  const save::Ship& ship = after.ships[static_cast<std::size_t>(-c.Queue[0] - 100)];
  EXPECT_EQ(save::CString(ship.Design.Name), "Lancer");
  EXPECT_EQ(ship.Status, 6);
  EXPECT_EQ(after.players[0].BC, before.players[0].BC + plot.cost / 2);
  EXPECT_EQ(c.SoldStardate, 35017);
  EXPECT_EQ(c.Buildings[4], 0);
}

}  // namespace
}  // namespace starmantle::e2e
