/*
 * Pins the texts and numbers that the design screen shows by planting values in the equipment
 * tables and the template, then comparing results. Tables are written as raw bytes in the
 * executable image, while the template and the box's modification flags are set directly on the
 * game's design state. Later steps within a test build on earlier writes, so their order matters.
 */
#include "game/design/design_draw.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/text_tables.h"
#include "game/design/design_state.h"
#include "game/design/equipment.h"
#include "game/turn/tech_fixture_test.h"

namespace starmantle::game {
namespace {

class DesignDisplay : public Tech {
 protected:
  void SetUp() override {
    Tech::SetUp();
    g().state->PlayerNum = 0;
    // A fresh template leaves weapon, modification and special slots at zero, so each test sets
    // only what it checks.
    g().des->t = designTemplate{};
  }
  designTemplate& t() { return g().des->t; }
  // Address of record i; the tests add a field's byte offset to it.
  std::uint32_t rec(const equipTable& table, int i) {
    return table.address + table.size * static_cast<std::uint32_t>(i);
  }
  void u8(std::uint32_t at, int v) { g().exe->bytes(at, 1)[0] = static_cast<std::uint8_t>(v); }
};

TEST_F(DesignDisplay, ModificationTexts) {
  EXPECT_EQ(weaponModString(g(), 0), hMessage(g(), 100));
  // 0x0009 sets bits 0 and 3, which map to names 481 + 0 and 481 + 3; bit 14 below gives 495 the
  // same way.
  EXPECT_EQ(weaponModString(g(), 0x0009),
            techName(g(), 481).value() + ", " + techName(g(), 484).value());
  EXPECT_EQ(weaponModString(g(), 0x4000), techName(g(), 495).value());
}

TEST_F(DesignDisplay, DamageTexts) {
  put16(rec(kWeaponsTable, 8) + 12, 10), put16(rec(kWeaponsTable, 8) + 14, 20);
  put16(rec(kWeaponsTable, 9) + 12, 1), put16(rec(kWeaponsTable, 9) + 14, 2);
  struct Case {
    int weapon;
    std::uint16_t mods;
    const char* want;
  };
  const Case cases[] = {
      {8, 0, "10-20"},      {8, 0x0006, "5-10"},  // bit 2 before bit 1: halved
      {8, 0x4004, "15-30"},                       // bit 14 first: raised by half
      {8, 0x0002, "15-30"}, {9, 0x0004, "1"},     // least and greatest meet: one number
      {0, 0x0004, "0"},
  };
  for (const Case& c : cases) {
    t().weapons[2] = static_cast<std::int16_t>(c.weapon);
    t().mods[2] = c.mods;
    EXPECT_EQ(designWeaponDamageString(g(), 2, -1, -1), c.want) << c.weapon << " " << c.mods;
  }
  EXPECT_EQ(designWeaponDamageString(g(), 13, 0, 0), hMessage(g(), 101));
  // In the weapons box only the chosen row takes the box's modifications.
  g().des->box.modStatus[2] = 1;
  EXPECT_EQ(designWeaponDamageString(g(), 8, 3, 3), "5-10");
  EXPECT_EQ(designWeaponDamageString(g(), 8, 2, 3), "10-20");
}

TEST_F(DesignDisplay, RefitCostStructureArmourAndShield) {
  put16(rec(kHullsTable, 5), 600);
  save::Design from, to;
  // The new design is cheaper than the old one, 400 against 500, so the difference alone would
  // give no charge.
  to.Size = 5, from.Cost = 500, to.Cost = 400;
  player().Picks[0] = 0;
  EXPECT_EQ(refitCostDesigns(g(), 0, from, to), 200) << "the hull-based least cost";
  player().Picks[0] = 2;
  to.Cost = 700;
  EXPECT_EQ(refitCostDesigns(g(), 0, from, to), 400);

  // Hull 2: structure 40, armour 20; the best armour known (none: 1) and
  // the template's armour 3.
  put16(rec(kHullsTable, 2) + 8, 40), put16(rec(kHullsTable, 2) + 6, 20);
  // The planted armour value is a percentage added to the hull's: -100 cancels structure 40 to 0,
  // and 50 turns armour 20 into 30.
  put16(rec(kArmoursTable, 1) + 6, -100), put16(rec(kArmoursTable, 3) + 6, 50);
  t().hullSize = 2, t().armor = 3;
  EXPECT_EQ(getStructure(g(), 2, false, 0), 0);
  EXPECT_EQ(currentDesignArmorAbsorption(g()), 30);
  put16(rec(kArmoursTable, 1) + 6, 50);
  t().specials[0] = 27;
  // 40 raised by half is 60, and tripled is 180.
  EXPECT_EQ(getStructure(g(), 2, true, 0), 180);
  EXPECT_EQ(currentDesignArmorAbsorption(g()), 30) << "special 27 leaves the armour";
  t().specials[1] = 14;
  EXPECT_EQ(currentDesignArmorAbsorption(g()), 90);

  put16(rec(kShieldsTable, 2) + 28, 3);
  t().shield = 2;
  // Strength 3 is multiplied by 5, 25 and 35 for hull sizes 0, 4 and 5.
  for (auto [size, want] : std::array<std::pair<int, int>, 3>{{{0, 15}, {4, 75}, {5, 105}}}) {
    t().hullSize = static_cast<std::int16_t>(size);
    EXPECT_EQ(shieldStrength(g()), want) << size;
  }
  t().specials[2] = 20;
  // Special 20 adds half of 105, and the fraction of 157.5 is dropped.
  EXPECT_EQ(shieldStrength(g()), 157);
}

TEST_F(DesignDisplay, OneMountAndTheItemOfAnApplication) {
  put16(rec(kWeaponsTable, 6) + 2, 40), u8(rec(kWeaponsTable, 6) + 4, 1);
  put16(rec(kWeaponsTable, 6) + 6, 12);
  put16(rec(kSpecialsTable, 11) + 2, 41);
  EXPECT_EQ(techAppToTechID(g(), 40, 3), 6);
  EXPECT_EQ(techAppToTechID(g(), 41, 9), 11);
  EXPECT_EQ(techAppToTechID(g(), 41, 3), -1);
  // Kind 2 is neither weapon nor special, so even an application that gives a weapon finds
  // nothing.
  EXPECT_EQ(techAppToTechID(g(), 40, 2), -1);
  EXPECT_EQ(oneWeaponSpace(g(), 6), 22) << "a missile takes 10 more";
}

}  // namespace
}  // namespace starmantle::game
