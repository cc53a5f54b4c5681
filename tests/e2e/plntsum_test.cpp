// The planet summary on SAVE1.GAM's game with star 2 visited by the human
// (written as SAVE9.GAM): P on the main screen lists star 2's free planet;
// a click on its row sends the human's colony ship there (chosen by
// default) and reports it; Escape leads back to the map, and the autosave
// holds the ship departing for star 2 with its order for the planet.
#include <gtest/gtest.h>

#include <array>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "host/screen.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

using PlanetSummary = OnFakegame;

constexpr int kColonyShip = 4, kStar = 2, kPlanet = 5;

TEST_F(PlanetSummary, PListsThePlanetsAndItsFrameIsShown) {
  ASSERT_TRUE(
      base::writeFileAtomic(game.path() / "SAVE9.GAM", fakegame::firstSaveWithAVisitedNeighbour()));
  TempDir work;
  const fs::path png = work.path() / "planets.png";
  Finished f = run({"-headless", "-game", game.path().string(), "-load", "9", "-frames", "200",
                    "-key", "p,60", "-shot", png.string()});
  ASSERT_EQ(f.status, 0) << f.err;
  auto shot = host::decodePNG(base::readFile(png).value());
  ASSERT_TRUE(shot);
  // The first row's top line (PLNTSUM.LBX 0) in colour 20: palette 6 of the
  // fake game, (i / 4, (i / 4 + 30) % 64, 63 - i / 8).
  const std::size_t at = (36 * static_cast<std::size_t>(shot->width) + 200) * 4;
  auto vga = [](int v) { return static_cast<std::uint8_t>(v * 4 | v / 16); };
  EXPECT_EQ((std::array<std::uint8_t, 3>{shot->rgba[at], shot->rgba[at + 1], shot->rgba[at + 2]}),
            (std::array<std::uint8_t, 3>{vga(5), vga(35), vga(61)}))
      << withoutExeDataLines(f.err);
}

TEST_F(PlanetSummary, ARowSendsTheColonyShip) {
  ASSERT_TRUE(
      base::writeFileAtomic(game.path() / "SAVE9.GAM", fakegame::firstSaveWithAVisitedNeighbour()));
  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "9"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  ASSERT_TRUE(p.waitField("C")) << program.err();
  p.key("p");
  ASSERT_TRUE(p.waitScreen("planets")) << withoutExeDataLines(program.err());
  // The return button's field stands for the screen's own fields.
  const std::string returnButton = "\"rect\":[454,440";
  ASSERT_TRUE(p.waitFields(returnButton)) << withoutExeDataLines(program.err());
  p.click(200, 60);  // the first row
  ASSERT_TRUE(p.waitState("\"box_kind\": \"message\"")) << withoutExeDataLines(program.err());
  p.click(320, 240);
  ASSERT_TRUE(p.waitFields(returnButton)) << withoutExeDataLines(program.err());
  p.key("esc");
  ASSERT_TRUE(p.waitScreen("main")) << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");

  SavedGame saved;
  ASSERT_EQ(readAutosave(game.path(), saved), "");
  const save::Ship& ship = saved.ships[kColonyShip];
  EXPECT_EQ(ship.Location, 1000 + kStar);
  EXPECT_EQ(ship.Status, 2);
  EXPECT_EQ(ship.Design.Weapons[1].Weapon, 1) << "the auto-colonisation order";
  EXPECT_EQ(ship.Design.Weapons[0].Weapon, kPlanet);
}

}  // namespace
}  // namespace starmantle::e2e
