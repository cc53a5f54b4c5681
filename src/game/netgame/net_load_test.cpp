// The saved-game list's slots and the loaded network game's default name,
// on the fake game's directory (SAVE7.GAM hot seat, SAVE8.GAM network).
#include <gtest/gtest.h>

#include "base/files.h"
#include "game/core/game.h"
#include "game/netgame/net_setup.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::game {
namespace {

// Checks two readings of saved network games against a temporary game: which list slots count as
// playable, and what name a loaded game gets when its settings hold none. The first test writes
// small save files and reads the slot array; the second calls the naming function with chosen
// clock values.
TEST(NetLoad, ASlotIsListedByTheGameTypeItsFileHolds) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Bytes linked = testkit::networkGame();
  linked[45] = 3;
  Bytes unknown = testkit::networkGame();
  unknown[45] = 4;
  ASSERT_TRUE(base::writeFileAtomic(rg.dir() / "SAVE5.GAM", linked));
  ASSERT_TRUE(base::writeFileAtomic(rg.dir() / "SAVE6.GAM", unknown));
  // Forty bytes end before offset 45, where the game type is read, so slot 9 stays 0 although its
  // bytes are all 2.
  ASSERT_TRUE(base::writeFileAtomic(rg.dir() / "SAVE9.GAM", Bytes(40, 2)));
  std::array<std::uint8_t, 10> valid{};
  EXPECT_TRUE(getValidMPSaveGames(rg.game(), valid));
  EXPECT_EQ(valid, (std::array<std::uint8_t, 10>{0, 0, 0, 0, 3, 0, 1, 2, 0, 0}));
  for (const char* name : {"SAVE5.GAM", "SAVE7.GAM", "SAVE8.GAM"})
    std::filesystem::remove(rg.dir() / name);
  EXPECT_FALSE(getValidMPSaveGames(rg.game(), valid)) << "read afresh";
}

TEST(NetLoad, ALoadedGameWithoutANameGetsTheDefaultWithALetterFromTheClock) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  g.settings.Data[23] = 0;
  struct Case {
    std::int64_t hundredths;
    const char* want;
  };
  // The letter is the clock modulo 25, taken after a cut to 32 bits: 4294967297 becomes 1 and
  // gives b, where the uncut value would leave 22 and give w.
  const Case cases[] = {{0, "Loadea"}, {24, "Loadey"}, {25, "Loadea"}, {4294967296 + 1, "Loadeb"}};
  for (const Case& c : cases) EXPECT_EQ(loadedGameName(g, c.hundredths), c.want) << c.hundredths;
  const std::string ours = "Ours";
  std::copy(ours.begin(), ours.end(), g.settings.Data.begin() + 23);
  g.settings.Data[27] = 0;
  EXPECT_EQ(loadedGameName(g, 3), "Ours");
}

}  // namespace
}  // namespace starmantle::game
