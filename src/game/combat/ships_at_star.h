#pragma once

// The battles' walks over the ship table to the ships at one star. Most of
// a long game's ships are elsewhere or gone: the places of four ships are
// compared at once, and only a group holding the star is looked at ship by
// ship. Each step reads the table as it is then, so a walk may change the
// ships it has passed.

#include <algorithm>

#include "game/core/state.h"

namespace starmantle::game {

// The first ship from `from` up to, not including, `end` (at most the
// table's size) whose place is the star; end when there is none.
inline int nextShipAtStar(const State& s, int star, int from, int end) {
  const Ship* const t = s.Ships.data();
  int i = std::max(from, 0);
  for (; i + 4 <= end; i += 4) {
    if ((t[i].Location == star) | (t[i + 1].Location == star) | (t[i + 2].Location == star) |
        (t[i + 3].Location == star))
      break;
  }
  for (; i < end; ++i) {
    if (t[i].Location == star) return i;
  }
  return end;
}

// The last ship from `from` down whose place is the star; -1 when there is
// none.
inline int prevShipAtStar(const State& s, int star, int from) {
  const Ship* const t = s.Ships.data();
  int i = std::min(from, kMaxShips - 1);
  for (; i >= 3; i -= 4) {
    if ((t[i].Location == star) | (t[i - 1].Location == star) | (t[i - 2].Location == star) |
        (t[i - 3].Location == star))
      break;
  }
  for (; i >= 0; --i) {
    if (t[i].Location == star) return i;
  }
  return -1;
}

// The ships the table holds: NumShips, at most its size.
inline int shipsInTable(const State& s) { return std::min<int>(s.NumShips, kMaxShips); }

}  // namespace starmantle::game
