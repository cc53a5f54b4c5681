/*
 * Walks the linked ships of each map stack in order and stops at the first ship at rest at the
 * star whose owner is above 7.
 */
#include <algorithm>
#include <cstddef>

#include "game/core/game.h"
#include "game/core/main_keys.h"
#include "game/core/state.h"
#include "game/fleet/services.h"
#include "game/galaxy/ships.h"

namespace starmantle::game {

bool starGuardedByMonster(Game& g, int star, int& owner) {
  const State& s = *g.state;
  const shipStacks& k = *g.stacks;
  // Stays -1 when the result is false.
  owner = -1;
  auto at = [](int i) { return static_cast<std::size_t>(i); };
  const int stacks = std::clamp<int>(k.count, 0, static_cast<int>(k.start.size()));
  for (int st = 0; st < stacks; ++st) {
    for (int n = k.start[at(st)]; n >= 0 && n < static_cast<int>(k.node.size());
         n = k.node[at(n)].next) {
      const int ship = k.node[at(n)].ship;
      // A ship number out of range ends this stack only; the search goes on with the next.
      if (ship < 0 || ship >= kMaxShips) break;
      const Ship& sh = s.ship(ship);
      if (sh.Status != 0 || sh.Location != star) continue;
      const int o = shipOwner(s, ship);
      if (o > 7) {
        owner = o;
        return true;
      }
    }
  }
  return false;
}

}  // namespace starmantle::game
