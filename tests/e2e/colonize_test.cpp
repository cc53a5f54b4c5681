// Colonising from the main screen: SAVE1.GAM's game with a free habitable
// planet at the human's home star (written as SAVE9.GAM) and the landing
// setting on. The fleet box's colonise button opens the planet choice, the
// free planet and Yes found the colony, the landing screen greets it, a
// click leads back to the map, and the autosave holds the colony with the
// colony ship's record free.
#include <gtest/gtest.h>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "program.h"

namespace starmantle::e2e {
namespace {

using Colonize = OnFakegame;

// SAVE1.GAM at scale 20: the human's ship icon beside star 0.
constexpr int kIconX = 48, kIconY = 33;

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

TEST_F(Colonize, TheColonyShipFoundsAColonyThatLands) {
  ASSERT_TRUE(
      base::writeFileAtomic(game.path() / "SAVE9.GAM", fakegame::firstSaveWithAFreeHomePlanet()));
  Finished first = run({"-headless", "-game", game.path().string(), "-frames", "5"});
  ASSERT_EQ(first.status, 0) << first.err;
  auto set = base::readFile(game.path() / "ZEL.SET");
  ASSERT_TRUE(set);
  (*set)[6] = 1;
  ASSERT_TRUE(base::writeFileAtomic(game.path() / "ZEL.SET", *set));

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

}  // namespace
}  // namespace starmantle::e2e
