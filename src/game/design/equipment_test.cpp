#include <gtest/gtest.h>

#include "game/design/services.h"
#include "game/turn/tech_designs.h"
#include "game/turn/tech_fixture_test.h"

namespace starmantle::game {
namespace {

class Equipment : public Tech {
 protected:
  // Item i of a table is granted by application base + i.
  void table(std::uint32_t at, std::uint32_t size, int items, int base) {
    for (int i = 1; i <= items; ++i) put16(at + static_cast<std::uint32_t>(i) * size, base + i);
  }
};

TEST_F(Equipment, TheBestKnownItemOrTheMonstersFixedOne) {
  table(kDriveTable, 46, 6, 100);
  table(kShieldTable, 59, 5, 110);
  table(kComputerTable, 22, 5, 120);
  EXPECT_EQ(bestWarpDrive(g(), 0), 0);
  EXPECT_EQ(bestShipShield(g(), 0), 0);
  EXPECT_EQ(bestComputer(g(), 0), 0);
  for (int a : {102, 104, 111, 123, 125}) player().AppStatus[static_cast<std::size_t>(a)] = 3;
  EXPECT_EQ(bestWarpDrive(g(), 0), 4);
  EXPECT_EQ(bestShipShield(g(), 0), 1);
  EXPECT_EQ(bestComputer(g(), 0), 5);
  struct Monster {
    int owner, drive, shield, computer;
  };
  for (auto m : {Monster{8, 6, 7, 5}, Monster{9, 4, 3, 5}, Monster{14, 2, 0, 5}}) {
    EXPECT_EQ(bestWarpDrive(g(), m.owner), m.drive) << m.owner;
    EXPECT_EQ(bestShipShield(g(), m.owner), m.shield) << m.owner;
    EXPECT_EQ(bestComputer(g(), m.owner), m.computer) << m.owner;
    EXPECT_EQ(ftlSpeed(g(), m.owner, m.drive), 1);
  }
}

TEST_F(Equipment, ARefitMovesTheSpeeds) {
  const std::uint32_t d1 = kDriveTable + 46, d3 = kDriveTable + 3 * 46;
  g().exe->bytes(d1 + 26 + 2, 1)[0] = 4;  // combat speeds for hull size 2
  g().exe->bytes(d3 + 26 + 2, 1)[0] = 7;
  put16(d3 + 38, 5);  // drive 3's travel speed
  save::Design d;
  d.Size = 2, d.Drive = 1, d.CombatSpeed = 6, d.FTLSpeed = 2;
  refitDrive(g(), 0, d, 3);
  EXPECT_EQ(d.Drive, 3);
  EXPECT_EQ(d.CombatSpeed, 9);
  EXPECT_EQ(d.FTLSpeed, 5);
  player().Picks[29] = 1;  // the race's travel bonus
  d.FTLSpeed = 0;
  refitDrive(g(), 0, d, 3);  // already fitted: nothing changes
  EXPECT_EQ(d.FTLSpeed, 0);
  refitDrive(g(), 0, d, 1);
  EXPECT_EQ(d.CombatSpeed, 6);
  EXPECT_EQ(ftlSpeed(g(), 0, 3), 7);
}

}  // namespace
}  // namespace starmantle::game
