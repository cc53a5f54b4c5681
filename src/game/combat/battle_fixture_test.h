#pragma once

// Records of a tactical battle set by hand: the combat fixture with a fresh
// battle record and helpers to place ships and mount weapons.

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
    tship p = tsp(g, 0);
    p.set8(tsOwner, 8);
    p.set8(tsBuilder, 8);
    p.set16(tsShipIndex, -1);
    p.set8(tsState, 5);
    p.set8(tsStasisHolder, -1);
    p.set8(tsBhgHolder, -1);
    ASSERT_TRUE(fakegame::writeCombatFiles(dir.path()));
    ASSERT_TRUE(fakegame::writeBeamFiles(dir.path()));
  }
  // Record i in battle: a ship of the side and hull size with its corner at
  // cell (x, y), no stasis or black hole, 100 structure points.
  tship ship(int i, int side, int size, int x, int y, int facing = 0) {
    tship t = tsp(g, i);
    t.set8(tsOwner, side);
    t.set8(tsBuilder, side);
    t.set8(tsSize, size);
    t.set8(tsGridX, x);
    t.set8(tsGridY, y);
    t.set8(tsFacing, facing);
    t.set8(tsState, 0);
    t.set8(tsStasisHolder, -1);
    t.set8(tsBhgHolder, -1);
    t.set8(tsTractorTarget, 255);
    t.set16(tsShipIndex, i);
    t.set16(tsStructure, 100);
    t.set16(tsOfficer, -1);
    t.set8(tsMarines, 255);
    if (g.tc->n <= i) g.tc->n = static_cast<std::int16_t>(i + 1);
    return t;
  }
  static void fit(tship t, int special) { t.setBit(tsSpecials, special); }
  // Records and slots as bytes, to compare whole battles.
  std::vector<std::uint8_t> memory() { return g.tc->mem; }
};

// SAVE3.GAM's fleets made ready for a tactical battle: the save's designs
// carry no firing arcs and its missiles no ammunition, and the human's
// warships no weapons, so every arc opens, the missiles are loaded and the
// warships get two beams each.
inline void armHumanBattles(Game& g) {
  for (Ship& sh : g.state->Ships) {
    if (sh.Status != 0 || sh.Design.Type != 0) continue;
    auto& w = sh.Design.Weapons;
    if (w[0].Weapon == 0) w[0] = {3, 2, 2, 16, 0, 0};
    for (auto& m : w) {
      m.Arc = 16;
      if (m.Weapon == 10) m.Ammo = 3;
    }
  }
}

}  // namespace starmantle::game
