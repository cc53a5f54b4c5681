#include "game/galaxy/shipstats.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "game/galaxy/rules_fixture_test.h"

namespace starmantle::game {
namespace {

// The fake tables: hull 2 has armour 25, structure 40, strategic 60 hit
// points; armour 2 gives +50 %, armour 4 +150 %; armour 3 comes with
// application 45, armour 5 with 120.
class ShipStatsTest : public RulesTest {
 protected:
  save::Ship& warship(int owner) {
    save::Ship& sh = ship(0, owner, 0, 0);
    sh.Design.Size = 2;
    sh.Design.Armor = 2;
    return sh;
  }
};

TEST_F(ShipStatsTest, HitPoints) {
  save::Ship& sh = warship(0);
  EXPECT_EQ(shipStructure(g, 0), 60);
  EXPECT_EQ(shipArmorHits(g, 0), 37);
  EXPECT_EQ(maxShipHits(g, 0), 97);
  sh.StructureDamage = 10;
  sh.ArmorDamage = 7;
  EXPECT_EQ(currentShipHits(g, 0), 80);
  sh.Design.Specials[3] = 0x08;  // special 27: three times the structure
  EXPECT_EQ(shipStructure(g, 0), 180);
  EXPECT_EQ(shipArmorHits(g, 0), 37);
  sh.Design.Specials[3] = 0;
  sh.Design.Specials[1] = 0x40;  // special 14: three times the armour
  EXPECT_EQ(shipStructure(g, 0), 60);
  EXPECT_EQ(shipArmorHits(g, 0), 111);
}

TEST_F(ShipStatsTest, Monsters) {
  save::Ship& sh = warship(11);
  EXPECT_EQ(shipStructure(g, 0), 500);
  sh.Design.Drive = 1;
  EXPECT_EQ(shipStructure(g, 0), 2500);
  sh.Owner = 15;
  EXPECT_EQ(shipStructure(g, 0), 0);
  EXPECT_EQ(bestArmor(g, 15), 1);
  EXPECT_EQ(bestArmor(g, 8), 6);
  EXPECT_EQ(bestArmor(g, 12), 0);
}

// The most hit points read the hull and armour once: the same sum as the
// structure and the armour hits asked apart, for every kind of owner.
TEST_F(ShipStatsTest, MostHitsAreStructureAndArmour) {
  save::Ship& sh = warship(0);
  for (const int owner : {0, 9, 10, 11, 12, 13, 14, 15}) {
    for (const int drive : {0, 1}) {
      for (const auto& [s1, s3] :
           std::array<std::pair<int, int>, 4>{{{0, 0}, {0x40, 0}, {0, 0x08}, {0x40, 0x08}}}) {
        sh.Owner = static_cast<std::int8_t>(owner);
        sh.Design.Drive = static_cast<std::uint8_t>(drive);
        sh.Design.Specials[1] = static_cast<std::uint8_t>(s1);
        sh.Design.Specials[3] = static_cast<std::uint8_t>(s3);
        EXPECT_EQ(maxShipHits(g, 0), shipStructure(g, 0) + shipArmorHits(g, 0))
            << owner << " " << drive << " " << s1 << " " << s3;
      }
    }
  }
}

TEST_F(ShipStatsTest, BestArmor) {
  EXPECT_EQ(bestArmor(g, 0), 1);
  s.Players[0].AppStatus[45] = 3;
  EXPECT_EQ(bestArmor(g, 0), 3);
  s.Players[0].AppStatus[120] = 3;
  EXPECT_EQ(bestArmor(g, 0), 5);
  s.Players[0].AppStatus[45] = 2;  // being researched is not known
  s.Players[0].AppStatus[120] = 2;
  EXPECT_EQ(bestArmor(g, 0), 1);
}

TEST_F(ShipStatsTest, StrategicCombat) {
  g.settings.Data[216] = 1;
  save::Ship& sh = warship(0);
  sh.StructureDamage = 10;
  sh.ArmorDamage = 7;
  // The hull's strategic hit points raised by the owner's best armour, not
  // the ship's; armour damage does not count.
  EXPECT_EQ(maxShipHits(g, 0), 60);
  s.Players[0].AppStatus[45] = 3;
  EXPECT_EQ(maxShipHits(g, 0), 120);
  EXPECT_EQ(currentShipHits(g, 0), 110);
  EXPECT_EQ(designStructure(g, sh.Design), 60);
  // A monster: no armour raise at all.
  sh.Owner = 12;
  EXPECT_EQ(maxShipHits(g, 0), 60);
  EXPECT_EQ(currentShipHits(g, 0), 50);
}

}  // namespace
}  // namespace starmantle::game
