// Two turns of the game in progress (SAVE2.GAM): empire 1's research breaks
// through in the first, and the automatic designer remakes its designs 0..4
// with what it now knows, each dated with that turn's stardate.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "base/files.h"
#include "fakegame/fakegame.h"
#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/state.h"
#include "game/turn/tech_designs.h"
#include "program.h"
#include "save/file.h"
#include "save/records.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_in_progress.h"

namespace starmantle::e2e {
namespace {

TEST(Turn, ABreakthroughRemakesAComputerEmpiresDesigns) {
  TempDir game;
  ASSERT_TRUE(fakegame::write(game.path()));
  ASSERT_EQ(playTurnsAndQuit(game.path(), "2", 35101, 2), "");

  auto bytes = base::readFile(game.path() / "SAVE10.GAM");
  ASSERT_TRUE(bytes);
  testkit::RulesGame rg(*bytes, 9);
  ASSERT_TRUE(rg.ok()) << rg.error();
  game::Game& g = rg.game();
  const save::Player& p = g.state->Players[testkit::kResearchingEmpire];
  ASSERT_EQ(p.AppStatus[testkit::kBreakthroughApp], 3);
  const std::array<const char*, 5> hull = {"Skiff", "Lancer", "Warden", "Bastion", "Colossus"};
  for (std::size_t i = 0; i < 5; ++i) {
    const save::Design& d = p.Designs[i];
    EXPECT_EQ(d.Size, i);
    EXPECT_EQ(d.Builder, testkit::kResearchingEmpire);
    EXPECT_EQ(d.BuildDate, 35100) << i;  // made during the first turn
    EXPECT_EQ(d.Picture / 8, static_cast<int>(i));
    const std::string name = save::CString(d.Name);
    EXPECT_EQ(name, fmt::format("Orm {} {}", hull[i], d.Picture % 8 + 1));
    EXPECT_EQ(d.Cost, static_cast<std::int16_t>(game::ownerCostOfDesign(g, 1, d))) << name;
    for (const save::WeaponSlot& w : d.Weapons) {
      if (w.Weapon == 0) continue;
      const int app = g.exe->i16(game::kWeaponTable + 28 * static_cast<std::uint32_t>(w.Weapon));
      EXPECT_EQ(p.AppStatus[static_cast<std::size_t>(app)], 3) << name << " weapon " << w.Weapon;
    }
    for (int n = 0; n < 40; ++n) {
      if (!((d.Specials[static_cast<std::size_t>(n / 8)] >> (n % 8)) & 1)) continue;
      const int app = g.exe->i16(game::kSpecialTable + 47 * static_cast<std::uint32_t>(n));
      EXPECT_EQ(p.AppStatus[static_cast<std::size_t>(app)], 3) << name << " device " << n;
    }
  }
  // The doom star is left as it was.
  EXPECT_EQ(save::CString(p.Designs[5].Name), "");
}

}  // namespace
}  // namespace starmantle::e2e
