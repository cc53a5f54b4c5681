#pragma once

// What the other areas call of the combat rules. Until the area is built,
// standin.cpp does the least each caller needs.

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

}  // namespace starmantle::game
