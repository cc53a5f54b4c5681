// Colonising from the main screen: SAVE1.GAM's game with a free habitable
// planet at the human's home star (written as SAVE9.GAM) and the landing
// setting on. The fleet box's colonise button opens the planet choice, the
// free planet and Yes found the colony, the landing screen greets it, a
// click leads back to the map, and the autosave holds the colony with the
// colony ship's record free. A scripted run of the same clicks shows the
// landing animation in its shot.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "host/screen.h"
#include "main_map.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

using Colonize = OnFakegame;

using Fields = std::vector<Player::Field>;

// The field right after the first one with the Escape key: the fleet box's
// first button under its close strip, or the planet choice's drag strip.
int afterEscape(const Fields& l, int step) {
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (l[i].hotkey == "\x1b" && i + static_cast<std::size_t>(step) < l.size())
      return static_cast<int>(i) + step;
  }
  return -1;
}

// SAVE9.GAM with the free home planet, and the landing setting on.
void landingGame(const fs::path& game) {
  ASSERT_TRUE(base::writeFileAtomic(game / "SAVE9.GAM", fakegame::firstSaveWithAFreeHomePlanet()));
  Finished first = run({"-headless", "-game", game.string(), "-frames", "5"});
  ASSERT_EQ(first.status, 0) << first.err;
  auto set = base::readFile(game / "ZEL.SET");
  ASSERT_TRUE(set);
  (*set)[6] = 1;
  ASSERT_TRUE(base::writeFileAtomic(game / "ZEL.SET", *set));
}

TEST_F(Colonize, TheColonyShipFoundsAColonyThatLands) {
  landingGame(game.path());

  Running program({"-headless", "-game", game.path().string(), "-control", ":0", "-load", "9"});
  auto port = controlPort(program);
  ASSERT_TRUE(port) << program.err();
  Player p(*port);
  ASSERT_TRUE(p.waitScreen("main")) << program.err();
  p.click(kIconX, kIconY);
  auto box = p.waitFieldList([](const Fields& l) {
    const int i = afterEscape(l, 1);
    return i >= 0 && l[static_cast<std::size_t>(i)].type == 0;
  });
  ASSERT_TRUE(box) << withoutExeDataLines(program.err());
  p.click((*box)[static_cast<std::size_t>(afterEscape(*box, 1))]);
  ASSERT_TRUE(p.waitScreen("choose planet")) << withoutExeDataLines(program.err());
  // The planet buttons follow the close button and the drag strip, the
  // home's first, then the free planet's.
  auto choice = p.waitFieldList([](const Fields& l) { return afterEscape(l, 3) >= 0; });
  ASSERT_TRUE(choice) << withoutExeDataLines(program.err());
  p.click((*choice)[static_cast<std::size_t>(afterEscape(*choice, 3))]);
  ASSERT_TRUE(p.waitField("Y")) << withoutExeDataLines(program.err());
  p.key("y");
  ASSERT_TRUE(p.waitScreen("landing")) << withoutExeDataLines(program.err());
  p.click(320, 240);
  ASSERT_TRUE(p.waitScreen("main")) << withoutExeDataLines(program.err());
  ASSERT_EQ(quitThroughGameMenu(p, program), "");

  SavedGame saved;
  ASSERT_EQ(readAutosave(game.path(), saved), "");
  int colonies = 0;
  for (const auto& c : saved.colonies) {
    if (c.Planet != 1) continue;
    ++colonies;
    EXPECT_EQ(c.Owner, 0);
    EXPECT_EQ(c.IsOutpost, 0);
  }
  EXPECT_EQ(colonies, 1) << "the new colony on the home star's second planet";
  EXPECT_EQ(saved.ships[4].Status, 5) << "the colony ship's record is free";
}

// The same colonisation played by scripted input: the shot is taken while
// the landing animation plays.
TEST_F(Colonize, TheLandingAnimationIsShown) {
  landingGame(game.path());
  TempDir work;
  const fs::path png = work.path() / "landing.png";
  // The ship icon, the fleet box's colonise button, the free planet of the
  // planet choice and Yes, as the remote control case finds them.
  Finished f = run({"-headless", "-game", game.path().string(), "-load", "9", "-click", "48,33,60",
                    "-click", "422,399,120", "-click", "271,225,180", "-key", "y,240", "-frames",
                    "380", "-shot", png.string()});
  ASSERT_EQ(f.status, 0) << f.err;
  auto shot = host::decodePNG(base::readFile(png).value());
  ASSERT_TRUE(shot);
  // The landing ship (COLONY.LBX 6) comes down column 50..69 of the
  // animation in colours 110..117: palette 1 of the fake game,
  // (i / 4, (i / 4 + 5) % 64, 63 - i / 8).
  auto vga = [](int v) { return static_cast<std::uint8_t>(v * 4 | v / 16); };
  // The longest run of ship-coloured rows in column 60: the ship's 10.
  int streak = 0, shipRows = 0;
  for (int y = 0; y < 90; ++y) {
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(shot->width) + 60) * 4;
    const std::array<std::uint8_t, 3> rgb{shot->rgba[at], shot->rgba[at + 1], shot->rgba[at + 2]};
    bool ship = false;
    for (int c = 110; c <= 117; ++c)
      ship = ship ||
             rgb == std::array<std::uint8_t, 3>{vga(c / 4), vga((c / 4 + 5) % 64), vga(63 - c / 8)};
    streak = ship ? streak + 1 : 0;
    shipRows = std::max(shipRows, streak);
  }
  EXPECT_EQ(shipRows, 10) << withoutExeDataLines(f.err);
}

}  // namespace
}  // namespace starmantle::e2e
