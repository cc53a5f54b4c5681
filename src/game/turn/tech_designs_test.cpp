#include "game/turn/tech_designs.h"

#include <gtest/gtest.h>

#include "game/turn/tech_fixture_test.h"

namespace starmantle::game {
namespace {

// Technology chains for the component costs: application 40 in field 10,
// whose chain runs 10 -> 11 -> ... -> 16 -> 75 (hyper).
class DesignCost : public Tech {
 protected:
  void SetUp() override {
    Tech::SetUp();
    for (int f = 10; f < 16; ++f) field(f, f + 1);
    field(16, 75);
    app(40, 10), app(41, 10);
    g().state->NumPlayers = 2;
    g().state->PlayerNum = 0;
    player(0).Picks[0] = player(1).Picks[0] = 2;  // no government discount
  }
  // The owner knows 40 and has researched n fields past 10.
  void researched(int p, int n) {
    player(p).AppStatus[40] = 3;
    for (int f = 11; f <= 16; ++f)
      player(p).FieldStatus[static_cast<std::size_t>(f)] = f - 10 <= n ? 3 : 2;
  }
  void weapon(int w, int app, int kind, int base) {
    const std::uint32_t at = kWeaponTable + 28u * static_cast<std::uint32_t>(w);
    put16(at, app), put16(at + 2, kind), put16(at + 6, base);
  }
  void mod(int bit, int cost, int space) {
    const std::uint32_t at = kWeaponModTable + 15u * static_cast<std::uint32_t>(bit);
    put16(at + 10, cost), put16(at + 12, space);
  }
  void shield(int i, int app, int cost) {
    const std::uint32_t at = kShieldTable + 59u * static_cast<std::uint32_t>(i);
    put16(at, app);
    for (int s = 0; s < 6; ++s) put16(at + 14 + 2u * static_cast<std::uint32_t>(s), cost);
  }
};

TEST_F(DesignCost, LevelsFollowTheResearchedChain) {
  // Researched fields past the component's field -> percentage.
  const std::pair<int, int> levels[] = {{0, 100}, {1, 75}, {2, 55}, {3, 40},
                                        {4, 30},  {5, 25}, {6, 25}};
  for (auto [n, percent] : levels) {
    researched(0, n);
    EXPECT_EQ(miniaturizationPercent(techLevel(g(), 0, 40)), percent) << n;
  }
  // The hyper field adds its level at the chain's end.
  researched(0, 6);
  player(0).HyperLevels[0] = 3;
  EXPECT_EQ(miniaturizationLevel(g(), 0, 40), 9);
  // Only open to learn, application 0, no such player: level 0.
  player(0).AppStatus[40] = 1;
  EXPECT_EQ(techLevel(g(), 0, 40), 0);
  EXPECT_EQ(techLevel(g(), 0, 0), 0);
  EXPECT_EQ(techLevel(g(), 2, 40), 0);
  EXPECT_EQ(techLevel(g(), 0, 212), 0);
  EXPECT_TRUE(g().logged.contains("Tech_Level_: application out of range"));
}

TEST_F(DesignCost, WeaponCosts) {
  weapon(1, 40, 0, 100);  // a beam: pays for arcs
  weapon(2, 40, 1, 100);  // a missile: pays for ammunition
  weapon(3, 40, 0, 1);
  mod(1, 50, 20), mod(2, 10, 5), mod(3, 20, 0), mod(14, 30, 0);
  struct Case {
    const char* what;
    int weapon, count;
    std::uint8_t arc;
    int ammo;
    std::uint16_t mods;
    int researchedFields;
    int want;
  };
  const Case cases[] = {
      {"plain", 1, 1, 0, 0, 0, 0, 100},
      {"count", 1, 3, 0, 0, 0, 0, 300},
      {"count 0 costs nothing", 1, 0, 0, 0, 0, 0, 0},
      {"arc bit 2", 1, 1, 2, 0, 0, 0, 125},
      {"arc bit 4 over 0x10", 1, 1, 4 | 0x10, 0, 0, 0, 125},
      {"arc 0x10", 1, 1, 0x10, 0, 0, 0, 150},
      {"missile ammo 15, no arc", 2, 1, 0x10, 15, 0, 0, 135},
      {"missile odd ammo", 2, 1, 0, 7, 0, 0, 100},
      {"bit 1 over bit 2", 1, 1, 0, 0, 2 | 4, 0, 150},
      {"bit 2 alone", 1, 1, 0, 0, 4, 0, 110},
      {"regular mods summed", 1, 1, 0, 0, (1 << 3) | (1 << 14), 0, 150},
      {"special then regular", 1, 1, 2, 0, 2 | (1 << 3), 0, 217},
      {"miniaturised", 1, 1, 0, 0, 0, 5, 25},
      {"cheap stays 1", 3, 1, 0, 0, 0, 5, 1},
  };
  for (const Case& c : cases) {
    researched(0, c.researchedFields);
    EXPECT_EQ(weaponCost(g(), c.weapon, c.count, c.arc, c.ammo, c.mods), c.want) << c.what;
  }
}

TEST_F(DesignCost, DesignTotals) {
  put16(kHullTable + 36 * 2, 60);        // hull size 2 costs 60
  put16(kArmourTable + 15 * 1 + 6, 50);  // armour 1: half the hull
  shield(1, 40, 40);                     // shield 1: 40, scaled
  shield(2, 41, 0);                      // shield 2: reads 0
  const std::uint32_t special4 = kSpecialTable + 47 * 4, special5 = kSpecialTable + 47 * 5;
  put16(special4, 40), put16(special4 + 14 + 4, 20);  // special 4: never scaled
  put16(special5, 40), put16(special5 + 14 + 4, 20);
  save::Design d;
  d.Size = 2;
  d.Armor = 1;
  d.Shield = 1;
  d.Specials[0] = (1 << 4) | (1 << 5);
  researched(0, 1);  // 75%
  // 60 hull + 30 armour + 40*75% shield + 20 + 20*75% specials
  EXPECT_EQ(costOfDesign(g(), 0, d), 60 + 30 + 30 + 20 + 15);

  struct Government {
    int picks, want;
  };
  // 155 by government: two thirds and a third, rounded up.
  for (auto [picks, want] : {Government{0, 104}, Government{1, 52}, Government{3, 155}}) {
    player(0).Picks[0] = static_cast<std::int8_t>(picks);
    EXPECT_EQ(costOfDesign(g(), 0, d), want) << picks;
  }
  player(0).Picks[0] = 2;

  // A shield that reads 0 still costs 1.
  d.Shield = 2;
  d.Specials = {};
  EXPECT_EQ(costOfDesign(g(), 0, d), 60 + 30 + 1);

  // Only the first eight specials count: bits 0..7 are taken, 8 is not.
  const std::uint32_t special8 = kSpecialTable + 47 * 8;
  put16(special8 + 14 + 4, 1000);
  d.Specials = {0xFF, 0x01, 0, 0, 0};
  d.Shield = 0;
  EXPECT_EQ(costOfDesign(g(), 0, d), 60 + 30 + 20 + 15);
}

TEST_F(DesignCost, TheOwnerAndTheCurrentPlayer) {
  weapon(1, 40, 0, 100);
  shield(1, 40, 100);
  put16(kHullTable, 0);
  save::Design d;
  d.Shield = 1;
  d.Weapons[0].Weapon = 1;
  d.Weapons[0].Count = 1;
  researched(0, 0);  // the current player: 100%
  researched(1, 1);  // the owner: 75%
  player(1).Picks[0] = 1;
  // Weapons and government from the current player, the shield the owner's.
  EXPECT_EQ(costOfDesign(g(), 1, d), 100 + 75);
  EXPECT_EQ(ownerCostOfDesign(g(), 1, d), (75 + 75 + 2) / 3);
  EXPECT_EQ(g().state->PlayerNum, 0);
}

TEST(StrcpyDesign, CutsToTheName) {
  save::Design d;
  d.Name.fill('x');
  strcpyDesign(d, "Frigate");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.Name.data())), "Frigate");
  EXPECT_EQ(d.Name[8], 'x');  // past the zero, untouched
  strcpyDesign(d, "A name far too long for it");
  EXPECT_EQ(d.Name[15], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.Name.data())), "A name far too ");
}

}  // namespace
}  // namespace starmantle::game
