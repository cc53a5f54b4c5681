#pragma once

// What the other areas call of the combat rules. Until the area is built,
// standin.cpp does the least each caller needs.

#include <utility>

namespace starmantle::game {

struct Game;

// A harness that answers the battles' questions in the player's place
// (combatUI of Game); absent in play.
struct CombatUI {
  virtual ~CombatUI() = default;
  // The star the dragon is sent to for a bribe by player, or -1.
  virtual int dragonBribe(int player, int star) = 0;
};

// Turn step Search_For_Battles_: finds and fights every battle of the turn.
void searchForBattles(Game& g);

// Whether the leader's common skills hold the mask of skill row 0..53.
bool officerHasGeneralSkill(Game& g, int leader, int row);
// One straight step of n map units from (x, y) toward (tx, ty) as (dx, dy):
// the axis with the larger difference moves n, the other its share.
std::pair<int, int> coordMovement(int x, int y, int tx, int ty, int n);

}  // namespace starmantle::game
