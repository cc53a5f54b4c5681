#pragma once

// Records of a tactical battle set by hand: the combat fixture with a fresh
// battle record and helpers to place ships and mount weapons.

#include "game/combat/battle_support_test.h"
#include "game/combat/combat_fixture_test.h"
#include "game/combat/tactical.h"

namespace starmantle::game {

class BattleTest : public CombatTest {
 protected:
  void SetUp() override {
    CombatTest::SetUp();
    tactical& t = newTactical(g);
    t.att = 1;
    t.def = 2;
    t.ordnance.fill(100);
    setEmptyFirstRecord(g);
    ASSERT_TRUE(fakegame::writeCombatFiles(dir.path()));
    ASSERT_TRUE(fakegame::writeBeamFiles(dir.path()));
  }
  // Record i placed (placeShipRecord), with no officer and no marines.
  tship ship(int i, int side, int size, int x, int y, int facing = 0) {
    tship t = placeShipRecord(g, i, side, size, x, y, facing);
    t.set16(tsOfficer, -1);
    t.set8(tsMarines, 255);
    return t;
  }
  static void fit(tship t, int special) { t.setBit(tsSpecials, special); }
  // Records and slots as bytes, to compare whole battles.
  std::vector<std::uint8_t> memory() { return g.tc->mem; }
};

}  // namespace starmantle::game
