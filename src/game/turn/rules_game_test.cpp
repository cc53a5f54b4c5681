// The rules on a loaded game: the fakegame directory's SAVE1.GAM continued
// on a Game without an engine, both empires recomputed and every ship's move
// checked, with every classic table the rules read present in the fake
// executable.
#include <gtest/gtest.h>

#include <vector>

#include "base/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/galaxy/moveorders.h"
#include "game/turn/empire_economy.h"
#include "game/turn/tech.h"
#include "game/turn/tech_designs.h"
#include "game/turn/turn_buildings.h"
#include "testkit/game/rules_game.h"
#include "testkit/game_save_writer.h"

namespace starmantle::game {
namespace {

TEST(RulesOnASave, BothEmpiresAndEveryShip) {
  std::vector<std::string> lines;
  base::setLogWriter([&](std::string_view line) { lines.emplace_back(line); });
  // The bare save: its colonists neither in place nor of their owner's race.
  testkit::RulesGame rg(testkit::gameSave(), 0);
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  State& s = *g.state;
  auto runRules = [&] {
    for (int p = 0; p < s.NumPlayers; ++p) doPlayerColonyCalculations(g, p);
    std::vector<shipMoveInfo> checks;
    for (std::int16_t i = 0; i < s.NumShips; ++i) {
      const std::int16_t list[] = {i, -1};
      checks.push_back(shipsTryToMoveTo(g, list, (i + 1) % s.NumStars));
    }
    return checks;
  };
  const auto first = runRules();
  const Bytes once = encodeSave(s, 0, 0, g.settings);
  EXPECT_EQ(runRules(), first);
  EXPECT_EQ(encodeSave(s, 0, 0, g.settings), once) << "recomputing again changes nothing";
  base::setLogWriter(nullptr);

  // Eight colonists of race 0 each: at home for empire 0, another race's
  // people for empire 1. None is in place, so nothing is made.
  EXPECT_EQ(s.Colonies[0].FoodDemand[0], 16);
  EXPECT_EQ(s.Colonies[1].FoodDemand[1], 16);
  EXPECT_EQ(s.Colonies[0].Upkeep[0], 8);
  EXPECT_EQ(s.Colonies[0].Output[0], 0);
  EXPECT_EQ(s.Players[0].Population, 8);
  EXPECT_EQ(s.Players[1].FoodSurplus, -8);
  // Neither empire has a drive yet.
  for (const shipMoveInfo& m : first) {
    EXPECT_EQ(m.noFTL, 1);
    EXPECT_EQ(m.canMove, 0);
  }
  for (const auto& l : lines) EXPECT_EQ(l.find("outside"), std::string::npos) << l;
}

// Every technology for the human empire: its designs take the best armour
// and drive at their new price, every design of the save is priced and
// every colony recomputed and asked what it may build, from the fake tables
// without a read they lack (which would end the run).
TEST(RulesOnASave, AllTechnologyAndEveryDesignPriced) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  State& s = *g.state;
  EXPECT_GT(allTechAdvances(g, 0), 0);
  for (const save::Design& d : s.Players[0].Designs) {
    EXPECT_EQ(d.Armor, 6);
    EXPECT_EQ(d.Drive, 6);
    EXPECT_EQ(d.Cost, ownerCostOfDesign(g, 0, d));
    EXPECT_GT(d.Cost, 0);
  }
  for (int p = 0; p < s.NumPlayers; ++p) {
    for (const save::Design& d : s.Players[static_cast<std::size_t>(p)].Designs) {
      EXPECT_GT(ownerCostOfDesign(g, p, d), 0) << p;
      EXPECT_GT(costOfDesign(g, p, d), 0) << p;
    }
  }
  for (int i = 0; i < s.NumShips; ++i) {
    const save::Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    EXPECT_GT(ownerCostOfDesign(g, sh.Owner, sh.Design), 0) << i;
  }
  EXPECT_EQ(s.PlayerNum, 0);

  ASSERT_GT(s.NumColonies, 0);
  std::vector<std::vector<int>> answers;
  for (int c = 0; c < s.NumColonies; ++c) {
    colonyCalculation(g, c);
    std::vector<int>& can = answers.emplace_back();
    for (int code = -55; code <= 48; ++code) can.push_back(colonyCanBuildProduct(g, c, code));
    std::array<std::uint8_t, 49> all;
    const std::uint64_t may = colonyCanBuildBuildings(g, c, all);
    EXPECT_EQ(may & 1, 0u) << c;
    for (int b = 1; b <= 48; ++b) {
      EXPECT_EQ(all[static_cast<std::size_t>(b)], can[55 + b]) << c << " " << b;
      EXPECT_EQ((may >> b & 1) != 0, can[55 + b] == 1) << c << " " << b;
    }
  }
  // The human knows everything: a plain building, a small design; the
  // computer empire knows none of the buildings.
  EXPECT_EQ(answers[0][55 + 12], 1);
  EXPECT_EQ(answers[0][55 - 50], 1);
  EXPECT_EQ(answers[1][55 + 12], 0);
  for (const auto& l : g.logTail->Lines()) EXPECT_EQ(l.find("outside"), std::string::npos) << l;
}

// Under strategic combat the computer empire's six designs are made anew,
// each named after its hull.
TEST(RulesOnASave, StrategicDesignsAfterEveryTechnology) {
  testkit::RulesGame rg;
  ASSERT_TRUE(rg.ok()) << rg.error();
  Game& g = rg.game();
  g.settings.Data[216] = 1;
  EXPECT_GT(allTechAdvances(g, 1), 0);
  const Player& p = g.state->Players[1];
  for (int i = 0; i < 6; ++i) {
    const save::Design& d = p.Designs[static_cast<std::size_t>(i)];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.Name.data())),
              hullName(g, i, false).value());
    EXPECT_EQ(d.Size, i);
    EXPECT_EQ(d.Drive, 6);
    EXPECT_EQ(d.Builder, 1);
    EXPECT_EQ(d.BuildDate, g.state->Stardate);
  }
  for (const auto& l : g.logTail->Lines()) EXPECT_EQ(l.find("hull name"), std::string::npos) << l;
}

}  // namespace
}  // namespace starmantle::game
