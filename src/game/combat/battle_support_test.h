#pragma once

// What the battle tests of the combat rules and of the combat screen share:
// records of a tactical battle placed by hand, and SAVE3.GAM's fleets made
// ready to fight.

#include <cstdint>
#include <vector>

#include "game/combat/tactical.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "testkit/human_battles.h"

namespace starmantle::game {

// Record 0 as a battle leaves it: no ship of a side, out of the battle.
inline void setEmptyFirstRecord(Game& g) {
  tship p = tsp(g, 0);
  p.set8(tsOwner, 8);
  p.set8(tsBuilder, 8);
  p.set16(tsShipIndex, -1);
  p.set8(tsState, 5);
  p.set8(tsStasisHolder, -1);
  p.set8(tsBhgHolder, -1);
}

// Record i in battle: a ship of the side and hull size with its corner at
// cell (x, y), facing, no stasis, black hole or tractor beam, ship index i,
// 100 structure points; the battle's record count grows to hold it.
inline tship placeShipRecord(Game& g, int i, int side, int size, int x, int y, int facing = 0) {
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
  if (g.tc->n <= i) g.tc->n = static_cast<std::int16_t>(i + 1);
  return t;
}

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

// The sides of SAVE3.GAM's battle at the human's battle star.
struct humanBattleSides {
  std::vector<std::int16_t> attackers, defenders;
};

// SAVE3.GAM armed, every warship given a drive to move by, and empire 1's
// warships brought to the star where the human's fleet stands: the human's
// warships there attack, the others defend.
inline humanBattleSides humanBattleAtItsStar(Game& g) {
  State& s = *g.state;
  armHumanBattles(g);
  humanBattleSides sides;
  for (int i = 0; i < s.NumShips; ++i) {
    Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Status != 0 || sh.Design.Type != 0) continue;
    sh.Design.Drive = 1;
    sh.Design.CombatSpeed = 6;
    if (sh.Owner == 1) sh.Location = testkit::kHumanBattleStar;
    if (sh.Location != testkit::kHumanBattleStar) continue;
    (sh.Owner == 0 ? sides.attackers : sides.defenders).push_back(static_cast<std::int16_t>(i));
  }
  return sides;
}

}  // namespace starmantle::game
