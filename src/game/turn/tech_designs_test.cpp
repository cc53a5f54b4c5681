#include "game/turn/tech_designs.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "game/core/text_tables.h"
#include "game/turn/services.h"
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

  // A hull outside the table prices at 0; a table the data lacks ends the
  // run. PlayerNum is back either way.
  d.Size = 9;
  EXPECT_EQ(ownerCostOfDesign(g(), 1, d), 0);
  EXPECT_EQ(g().state->PlayerNum, 0);
  d.Size = 0;
  g().exe->starts.clear(), g().exe->ranges.clear(), g().exe->orig.reset();
  EXPECT_THROW(ownerCostOfDesign(g(), 1, d), base::Fatal);
  EXPECT_EQ(g().state->PlayerNum, 0);
}

// A player's designs and queued ships brought up to its technology:
// armour 3 (application 45) and drive 2 (application 21) are its best.
class DesignRefresh : public DesignCost {
 protected:
  void SetUp() override {
    DesignCost::SetUp();
    put16(kArmourTable + 15 * 3, 45);
    put16(kArmourTable + 15 * 3 + 6, 50);
    put16(kDriveTable + 46 * 2, 21);
    put16(kDriveTable + 46 * 2 + 38, 4);                      // its travel speed
    g().exe->bytes(kDriveTable + 46 * 2 + 26 + 1, 1)[0] = 5;  // combat speed, size 1
    for (int s = 0; s < 6; ++s)
      put16(kHullTable + 36u * static_cast<std::uint32_t>(s), 10 + 10 * s);
    player(0).AppStatus[45] = player(0).AppStatus[21] = 3;
    State& st = *g().state;
    st.NumShips = 5;
    // Ships 0..4: queued (4, 6) and not (0); the last queued one is player 1's.
    const std::pair<int, int> ships[] = {{0, 4}, {0, 6}, {0, 0}, {1, 4}, {0, 4}};
    for (std::size_t i = 0; i < 5; ++i) {
      save::Ship& sh = st.Ships[i];
      sh = save::Ship{};
      sh.Owner = static_cast<std::int8_t>(ships[i].first);
      sh.Status = static_cast<std::uint8_t>(ships[i].second);
      sh.Design.Size = 1;
      sh.Design.Cost = 77;
    }
    st.NumShips = 4;  // ship 4 is past the last
  }
  // Which ships carry the best armour and drive.
  std::vector<bool> refitted() {
    std::vector<bool> out;
    for (const save::Ship& sh : std::span(g().state->Ships).first(5))
      out.push_back(sh.Design.Armor == 3 && sh.Design.Drive == 2 && sh.Design.Cost == 77);
    return out;
  }
};

TEST_F(DesignRefresh, AHumanRefitsEveryDesignAndQueuedShip) {
  updatePlayerShipDesigns(g(), 0);
  for (std::size_t i = 0; i < 6; ++i) {
    const save::Design& d = player(0).Designs[i];
    EXPECT_EQ(d.Armor, 3) << i;
    EXPECT_EQ(d.Drive, 2) << i;
    EXPECT_EQ(d.FTLSpeed, 4) << i;
    // Hull 10, armour at half of it.
    EXPECT_EQ(d.Cost, 15) << i;
  }
  EXPECT_EQ(refitted(), (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(g().state->Ships[0].Design.CombatSpeed, 5);

  // An eliminated player's queued ships stay as they are.
  for (save::Ship& sh : g().state->Ships) sh.Design.Drive = sh.Design.Armor = 0;
  player(0).Eliminated = 1;
  updateEquipmentOnShipsBeingBuilt(g(), 0);
  EXPECT_EQ(refitted(), std::vector<bool>(5, false));
}

TEST_F(DesignRefresh, AComputerRefitsQueuedShipsAndRedesigns) {
  player(0).Objective = 0;
  player(0).Designs[5].Cost = 99;
  g().state->Stardate = 35123;
  updatePlayerShipDesigns(g(), 0);
  EXPECT_EQ(refitted(), (std::vector<bool>{true, true, false, false, false}));
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(player(0).Designs[i].Size, i);
    EXPECT_EQ(player(0).Designs[i].BuildDate, 35123);
  }
  EXPECT_EQ(player(0).Designs[5].Cost, 99);  // the doom star is left alone
}

TEST_F(DesignRefresh, StrategicDesigns) {
  g().settings.Data[216] = 1;
  g().state->Stardate = 35100;
  // Old pictures: each slot steps to the next of its hull's eight, the
  // last wraps to the first; the doom star is always 43.
  const int was[] = {0, 15, 16, 30, 39, 7};
  const int want[] = {1, 8, 17, 31, 32, 43};
  for (std::size_t i = 0; i < 6; ++i) {
    player(0).Designs[i].Picture = static_cast<std::uint8_t>(was[i]);
    player(0).Designs[i].Cost = 1;
    player(0).Designs[i].Weapons[0].Weapon = 3;
  }
  updatePlayerShipDesigns(g(), 0);
  for (std::size_t i = 0; i < 6; ++i) {
    const save::Design& d = player(0).Designs[i];
    EXPECT_EQ(d.Picture, want[i]) << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.Name.data())),
              hullName(g(), static_cast<int>(i), false).value());
    EXPECT_EQ(d.Size, i);
    EXPECT_EQ(d.Armor, 3);
    EXPECT_EQ(d.Drive, 2);
    EXPECT_EQ(d.FTLSpeed, 4);
    EXPECT_EQ(d.Builder, 0);
    EXPECT_EQ(d.BuildDate, 35100);
    EXPECT_EQ(d.Weapons[0].Weapon, 0) << "cleared first";
    EXPECT_EQ(d.Cost, (10 + 10 * static_cast<int>(i)) * 3 / 2) << i;
  }
  EXPECT_EQ(refitted(), std::vector<bool>(5, false)) << "queued ships are left alone";

  // Hull 3 costs 40: 60 before the government's share.
  struct Government {
    int picks, want;
  };
  for (auto [picks, want] : {Government{0, 40}, Government{1, 20}, Government{4, 60}}) {
    player(0).Picks[0] = static_cast<std::int8_t>(picks);
    save::Design d;
    autoStrategicDesignShip(g(), 0, 3, d);
    EXPECT_EQ(d.Cost, want) << picks;
  }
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
