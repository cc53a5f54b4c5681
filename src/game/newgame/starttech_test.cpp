#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/newgame/empires.h"
#include "game/newgame/empires_fixture_test.h"
#include "game/turn/tech.h"

namespace starmantle::game {
namespace {

using NewGameStartTech = EmpiresTest;

// The fake game's basic fields, in their order.
constexpr int kBasic[] = {29, 55, 22, 57, 28, 23};

TEST_F(NewGameStartTech, ResearchedFieldsByTechLevel) {
  for (int level : {0, 1}) {
    newGame(3, 1, level);
    initPlayerTech(g(), 0);
    const Player& p = s().Players[0];
    for (int k = 0; k < 6; ++k) {
      const int f = kBasic[k];
      const bool researched = level == 1 || k == 0;
      EXPECT_EQ(p.FieldStatus[static_cast<std::size_t>(f)] == 3, researched) << level << " " << f;
      if (researched) {
        EXPECT_EQ(p.FieldStatus[static_cast<std::size_t>(techFieldNextOf(g(), f))], 2);
        for (int slot = 0; slot < 4 && techFieldApp(g(), f, slot) != 0; ++slot)
          EXPECT_EQ(p.AppStatus[static_cast<std::size_t>(techFieldApp(g(), f, slot))], 3);
      }
    }
    EXPECT_EQ(p.FieldStatus[0], 3);
    EXPECT_EQ(p.FieldStatus[74], 0);
    EXPECT_EQ(p.FieldStatus[18], 2);  // open from the start
    EXPECT_EQ(p.AppStatus[0], 0);
  }
}

TEST_F(NewGameStartTech, PicksAndSettingsBarApplications) {
  struct Case {
    const char* what;
    int pick, value;
    std::size_t setting;
    std::uint8_t settingValue;
    std::vector<int> barred;
  };
  const Case cases[] = {
      {"government 6", 0, 6, 0, 0, {86, 141, 195}},
      {"pick 23", 23, 1, 0, 0, {19, 50, 113, 142}},
      {"pick 18", 18, 1, 0, 0, {6, 29, 68, 87, 162, 178}},
      {"no Veydrans", 0, 0, 211, 0, {52}},
      {"strategic combat", 0, 0, 216, 1, {7, 14, 70}},  // every seventh is tactical only
  };
  for (const Case& c : cases) {
    newGame(4, 1, 1);
    g().settings.Data[211] = 1;
    g().settings.Data[216] = 0;
    if (c.setting) g().settings.Data[c.setting] = c.settingValue;
    Player& p = s().Players[0];
    p.Picks[static_cast<std::size_t>(c.pick)] = static_cast<std::int8_t>(c.value);
    initPlayerTech(g(), 0);
    for (int a : c.barred) {
      EXPECT_FALSE(techLegalForPlayer(g(), 0, a)) << c.what << " " << a;
      EXPECT_EQ(p.AppStatus[static_cast<std::size_t>(a)], 0) << c.what << " " << a;
    }
    EXPECT_TRUE(techLegalForPlayer(g(), 0, 90)) << c.what;
  }
}

TEST_F(NewGameStartTech, OneApplicationAFieldWithPick21) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    newGame(seed, 1, 0);
    Player& p = s().Players[0];
    p.Picks[21] = 1;
    p.Picks[0] = 3;  // a government that offers none of field 6's
    initPlayerTech(g(), 0);
    for (int f = 1; f <= 73; ++f) {
      if (f == 23 || f == kBasic[0]) continue;
      int offered = 0;
      for (int slot = 0; slot < 4 && techFieldApp(g(), f, slot) != 0; ++slot)
        offered += p.AppStatus[static_cast<std::size_t>(techFieldApp(g(), f, slot))] > 0 ? 1 : 0;
      EXPECT_EQ(offered, 1) << "field " << f << " seed " << seed;
    }
  }
}

TEST_F(NewGameStartTech, AdvancedStartsResearchNineteenFieldsMore) {
  for (int pick22 : {0, 1}) {
    newGame(5, 1, 2);
    Player& p = s().Players[0];
    p.Picks[22] = static_cast<std::int8_t>(pick22);
    p.Picks[0] = 6;
    initPlayerTech(g(), 0);
    int researched = 0;
    for (int f = 1; f <= 73; ++f) {
      if (p.FieldStatus[static_cast<std::size_t>(f)] != 3) continue;
      ++researched;
      int known = 0, legal = 0;
      for (int slot = 0; slot < 4 && techFieldApp(g(), f, slot) != 0; ++slot) {
        const int a = techFieldApp(g(), f, slot);
        legal += techLegalForPlayer(g(), 0, a) ? 1 : 0;
        known += p.AppStatus[static_cast<std::size_t>(a)] == 3 ? 1 : 0;
      }
      const bool basic = std::find(std::begin(kBasic), std::end(kBasic), f) != std::end(kBasic);
      // A field researched twice (opened again by a later one) may know two.
      if (basic || pick22)
        EXPECT_EQ(known, legal) << "field " << f << " pick 22 " << pick22;
      else
        EXPECT_GE(known, 1) << "field " << f;
    }
    EXPECT_GE(researched, 20) << pick22;
    EXPECT_LE(researched, 25) << pick22;
    for (int a : {86, 141, 195}) EXPECT_NE(p.AppStatus[static_cast<std::size_t>(a)], 3);
  }
}

TEST_F(NewGameStartTech, AHumanDrawsAsObjective1AndKeepsObjective100) {
  newGame(2, 1, 1, 1, 1);
  initPlayerTech(g(), 0);
  EXPECT_EQ(s().Players[0].Objective, 100);
}

class NewGameStartColony : public EmpiresTest {
 protected:
  // A planet of the given size and food for player 0 at star 1.
  int planet(int size, int food) {
    State& st = s();
    st.PlanetCount = 1;
    Planet& p = st.Planets[0];
    p = Planet{};
    p.Star = 1, p.Type = 3, p.Size = static_cast<std::uint8_t>(size), p.Climate = 6;
    p.FoodPerFarmer = static_cast<std::uint8_t>(food), p.MaxFarms = 3, p.Colony = -1;
    return 0;
  }
};

TEST_F(NewGameStartColony, ColonistsJobsAndBuildings) {
  struct Case {
    const char* what;
    int level;
    bool home;
    int size, food, pick18, government;
    int pop;  // -1: by the formula, at least 1
    bool farmers, capital;
  };
  const Case cases[] = {
      {"level 0 home", 0, true, 2, 2, 0, 2, 8, true, true},
      {"level 1 extra", 1, false, 0, 2, 0, 2, 8, true, false},
      {"level 1 no food", 1, true, 2, 0, 0, 2, 8, false, true},
      {"level 1 eats nothing", 1, true, 2, 2, 1, 2, 8, false, true},
      {"government 6", 1, true, 2, 2, 0, 6, 8, true, false},
      {"level 2 small home", 2, true, 0, 2, 0, 2, 8, true, true},
      {"level 2 small extra", 2, false, 0, 2, 0, 2, -1, true, false},
  };
  for (const Case& c : cases) {
    newGame(7, 1, c.level);
    initPlayerTech(g(), 0);
    Player& p = s().Players[0];
    p.Picks[18] = static_cast<std::int8_t>(c.pick18);
    p.Picks[0] = static_cast<std::int8_t>(c.government);
    const int pl = planet(c.size, c.food);
    ASSERT_TRUE(initHomeworldColony2(g(), pl, 0, c.home)) << c.what;
    const Colony& col = s().Colonies[0];
    EXPECT_EQ(s().Planets[0].Colony, 0);
    EXPECT_EQ(col.Owner, 0);
    EXPECT_EQ(col.Marines, 3);
    EXPECT_EQ(col.Queue[0], -1);
    if (c.pop >= 0)
      EXPECT_EQ(col.PopCount, c.pop) << c.what;
    else
      EXPECT_GE(col.PopCount, 1) << c.what;
    for (int i = 0; i < col.PopCount; ++i) {
      const save::Colonist w = col.Colonists[static_cast<std::size_t>(i)];
      EXPECT_TRUE(w.InPlace());
      EXPECT_EQ(w.RaceSlot(), 0);
      EXPECT_EQ(w.Job(), c.farmers ? i % 3 : (i & 1) + 1) << c.what << " colonist " << i;
    }
    EXPECT_EQ(col.Buildings[9] != 0, c.capital) << c.what;
    int built = 0;
    for (std::size_t b = 1; b < col.Buildings.size(); ++b)
      if (b != 9 && col.Buildings[b] != 0) ++built;
    const int most = std::min<int>(g().exe->u8(0x13A3A + static_cast<std::uint32_t>(c.level)),
                                   (col.PopCount * 2 + 2) / 3);
    EXPECT_LE(built, most) << c.what;
    EXPECT_EQ(s().Stars[1].Visited & 1, 1);
  }
}

TEST_F(NewGameStartColony, Level1HomesGetThreeShipsAndTheTableHas250Colonies) {
  newGame(8, 1, 1);
  initPlayerTech(g(), 0);
  initShipDesigns(g(), 0);
  ASSERT_TRUE(initHomeworldColony2(g(), planet(2, 2), 0, true));
  int ships = 0;
  for (int i = 0; i < s().NumShips; ++i)
    if (s().Ships[static_cast<std::size_t>(i)].Owner == 0 &&
        s().Ships[static_cast<std::size_t>(i)].Status != 5)
      ++ships;
  EXPECT_EQ(ships, 3);
  s().NumColonies = 250;
  EXPECT_FALSE(initHomeworldColony2(g(), 0, 0, false));
  EXPECT_EQ(s().NumColonies, 250);
}

}  // namespace
}  // namespace starmantle::game
