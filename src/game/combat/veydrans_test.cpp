/*
 * These tests load the Veydran side into a battle without a screen and read the finished records
 * back. SetUp makes the Veydrans the defender and empties their ship numbers; a test then writes
 * the numbers or the difficulty it needs, calls one loader and checks names, mounts, specials and
 * hull figures. The expected figures follow from the fake tables described below, where the armour
 * bonus of 300 % makes a hull figure four times as large.
 */
#include "game/combat/veydrans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/combat/battle_fixture_test.h"
#include "game/core/state.h"

namespace starmantle::game {
namespace {

// The fake game's tables: hull rows 0..4 have structure 3, 12, 40, 80 and
// 160 and armour 2, 8, 25, 50 and 100; armour class 6 adds 300 %; hull row
// 8 (the fortress) has budget 1500, 30 marines, armour 500 and structure
// 800.
class VeydranForces : public BattleTest {
 protected:
  // The numbers are zeroed after the fixture's own set-up, so that each test starts from a home
  // without ships.
  void SetUp() override {
    BattleTest::SetUp();
    g.tc->att = 1;
    g.tc->def = kVeydranSide;
    s.Veydrans.fill(0);
  }
  // Writes the number as the state keeps it, low byte first at 6 + 2 x row; 300 becomes 44 and 1.
  void count(int row, int v) {
    s.Veydrans[static_cast<std::size_t>(6 + 2 * row)] = static_cast<std::uint8_t>(v);
    s.Veydrans[static_cast<std::size_t>(7 + 2 * row)] = static_cast<std::uint8_t>(v >> 8);
  }
  // Puts the two bytes together without a sign, so a stored -3 would read as 65533 here.
  int count(int row) {
    return s.Veydrans[static_cast<std::size_t>(6 + 2 * row)] |
           s.Veydrans[static_cast<std::size_t>(7 + 2 * row)] << 8;
  }
  // Reads up to the first zero byte, so it also shows that the loader closed the name and cleared
  // what followed.
  static std::string name(const tship& t) {
    return std::string(reinterpret_cast<const char*>(t.bytes().data()));
  }
};

TEST_F(VeydranForces, AnEmptyHomeFieldsOneRowFourShipAndTheFortress) {
  // -3 is stored as 0xFFFD; a loader that took it as unsigned would try to field 65533 ships.
  count(4, -3 & 0xFFFF);
  loadVeydranDefenseFleet(g);
  EXPECT_EQ(count(4), 1) << "kept in the state";
  // Record 0 is the planet's, so the one ship takes record 1, the fortress record 2, and n ends at
  // 3.
  EXPECT_EQ(g.tc->n, 3);
  const tship ship = tsp(g, 1), fortress = tsp(g, 2);
  EXPECT_EQ(ship.u8(tsSize), 4);
  EXPECT_EQ(name(ship), "Dark Star");
  EXPECT_FALSE(ship.satellite()) << "ship index 0xFEFF";
  EXPECT_EQ(ship.u16(tsShipIndex), 0xFEFF);
  EXPECT_TRUE(fortress.satellite());
  EXPECT_EQ(fortress.i16(tsOfficer), 66);
}

// 50 ships of row 0 leave room for 49 of the 60 in row 1, and the 5 of row 4 get no place. With
// the planet and the fortress n is 101.
TEST_F(VeydranForces, AtMost99ShipsInRowOrder) {
  count(0, 50);
  count(1, 60);
  count(4, 5);
  loadVeydranDefenseFleet(g);
  EXPECT_EQ(g.tc->n, 1 + 99 + 1);
  int rows[5] = {};
  // The size of a Veydran ship is its row, so counting sizes over records 1 to 99 counts the rows.
  for (int i = 1; i < 100; ++i) ++rows[tsp(g, i).u8(tsSize)];
  EXPECT_EQ(rows[0], 50);
  EXPECT_EQ(rows[1], 49);
  EXPECT_EQ(rows[4], 0);
  EXPECT_TRUE(tsp(g, 100).satellite()) << "the fortress still follows";
  EXPECT_EQ(count(1), 60) << "the state's numbers are not cut";
}

TEST_F(VeydranForces, DifficultySpecials) {
  struct Case {
    int difficulty;
    std::array<int, 5> special;  // by row
  };
  // Difficulty 7 lies past the table: rows 0 and 1 keep the specials of difficulty 4 and the other
  // rows lose theirs.
  for (const Case& c : {Case{0, {0, 0, 0, 0, 9}}, Case{2, {0, 0, 9, 21, 38}},
                        Case{4, {9, 21, 38, 38, 38}}, Case{7, {9, 21, 0, 0, 0}}}) {
    g.settings.Data[212] = static_cast<std::uint8_t>(c.difficulty);
    for (int row = 0; row < 5; ++row) {
      SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " row " << row);
      EXPECT_EQ(veydranDifficultySpecial(g, row), c.special[static_cast<std::size_t>(row)]);
      // The same record is filled again for each row, so a special left from the row before, such
      // as 9 when row 1 should have 21, makes the check below fail.
      loadCombatVeydranShip(g, 1, row);
      const tship t = tsp(g, 1);
      for (int sp : {9, 21, 38})
        EXPECT_EQ(t.testBit(tsSpecials, sp), sp == c.special[static_cast<std::size_t>(row)]) << sp;
    }
  }
}

TEST_F(VeydranForces, ShipRows) {
  // Difficulty 0 gives a special only to row 4, number 9, which is none of those checked here.
  g.settings.Data[212] = 0;
  struct Case {
    int row;
    const char* name;
    int mounts, structure, armour;
    bool reflect;
  };
  for (const Case& c :
       {Case{0, "Raider", 1, 4 * 3, 4 * 2, false}, Case{3, "Doomcruiser", 6, 4 * 80, 4 * 50, true},
        Case{4, "Dark Star", 7, 4 * 160, 4 * 100, true}}) {
    SCOPED_TRACE(c.name);
    loadCombatVeydranShip(g, 2, c.row);
    const tship t = tsp(g, 2);
    EXPECT_EQ(name(t), c.name);
    int mounts = 0;
    // An empty mount has weapon 0, so this counts the mounts in use and would also find leftovers
    // of the row loaded before.
    for (int k = 0; k < 8; ++k) mounts += t.i16(tw(k) + mountWeapon) != 0 ? 1 : 0;
    EXPECT_EQ(mounts, c.mounts);
    EXPECT_EQ(t.i16(tsStructure), c.structure) << "armour class 6 raises the hull's by 300 %";
    EXPECT_EQ(t.i16(tsArmorHits), c.armour);
    EXPECT_EQ(t.testBit(tsSpecials, 26), c.reflect);
    EXPECT_EQ(t.testBit(tsSpecials, 33), c.reflect);
    EXPECT_TRUE(t.testBit(tsSpecials, 7));
    EXPECT_TRUE(t.testBit(tsSpecials, 24));
    EXPECT_EQ(t.u8(tsShieldType), 0);
    EXPECT_EQ(t.i16(tsPicture), c.row);
    EXPECT_EQ(t.u8(tsDrive), 5);
    EXPECT_GT(t.i16(systemMax(sysDrive)), 0);
  }
  // Row 4's missiles: weapon 24 with 10 rounds, 20 of them, all arcs.
  const tship t = tsp(g, 2);
  EXPECT_EQ(t.i16(tw(2) + mountWeapon), 24);
  EXPECT_EQ(t.i16(tw(2) + mountAmmo), 10);
  EXPECT_EQ(t.u8(tw(2) + mountCount), 20);
  EXPECT_EQ(t.u8(tw(2) + mountArc), 15);
}

TEST_F(VeydranForces, TheFortress) {
  // The fortress goes to whatever record n names, here 4, not to a fixed place.
  g.tc->n = 4;
  loadVeydranStarFortress(g);
  EXPECT_EQ(g.tc->n, 5);
  const tship t = tsp(g, 4);
  // 2400 * 3 + 2400 is 9600 structure, and the armour below is 1500 * 3 + 1500 = 6000.
  EXPECT_EQ(t.i16(tsStructure), (300 * 800 / 100) * 3 + 800 * 3);
  EXPECT_EQ(t.i16(tsArmorHits), (300 * 500 / 100) * 3 + 500 * 3);
  EXPECT_EQ(t.u8(tsMarines), 30);
  EXPECT_EQ(t.u8(tsOwner), kVeydranSide);
  std::vector<int> specials;
  for (int sp = 0; sp < 40; ++sp)
    if (t.testBit(tsSpecials, sp)) specials.push_back(sp);
  // The whole list is compared, so a special too many fails as well as one missing.
  EXPECT_EQ(specials, (std::vector<int>{5, 7, 14, 24, 26, 27, 29, 32}));
  EXPECT_EQ(t.i16(tw(0) + mountWeapon), 11);
  EXPECT_EQ(t.u16(tw(0) + mountMods), 2);
  for (int k = 0; k < 8; ++k) {
    // The groups of up to 198 weapons must be split, since one mount takes no more than 99.
    EXPECT_LE(t.u8(tw(k) + mountCount), 99);
    if (t.i16(tw(k) + mountWeapon) != 0) EXPECT_EQ(t.u8(tw(k) + mountArc), 15);
  }
  EXPECT_EQ(t.i16(tsShieldMax), 0);
}

TEST_F(VeydranForces, TheHomePlanetWithoutAScreen) {
  // A weapon is planted in the planet's record first, to prove that the load clears it.
  tsp(g, 0).set16(tw(0) + mountWeapon, 5);
  ASSERT_TRUE(loadVeydranPlanet(g));
  const tship t = tsp(g, 0);
  EXPECT_EQ(name(t), "Veydra");
  EXPECT_EQ(t.i16(tw(0) + mountWeapon), 0) << "the planet carries no weapons";
  EXPECT_EQ(t.u8(tsOwner), kVeydranSide);
  EXPECT_EQ(t.u8(tsSize), 5);
  EXPECT_EQ(t.u8(tsState), 0);
  EXPECT_EQ(t.i16(systemMax(sysShield)), 0);
}

}  // namespace
}  // namespace starmantle::game
