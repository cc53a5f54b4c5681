#pragma once

// The tactical battle loop: a battle is opened, both sides are loaded and
// deployed, combat turns of side turns run until one side is left or the
// turn limit is reached, and the outcome is written back. A side turn walks
// the battle's order of records (order of tactical), each record taking its
// turn: the computer plays it, or a human side is asked through the
// tacticalUI seam. tacticalCombat itself is declared in services.h.

#include <cstdint>
#include <span>
#include <utility>

namespace starmantle::game {

struct Game;

// The defence is loaded and deployed and combat turns run until a result;
// the result and the side that moved first.
std::pair<std::int16_t, std::int16_t> tacticalCombatScreen(Game& g,
                                                           std::span<const std::int16_t> defenders,
                                                           int star);
// Loads the first 99 warships of the list, largest hull first, into the
// next records; whether one of them has no special 23.
bool loadCombatSide(Game& g, std::span<const std::int16_t> ships);
// 0 the battle goes on; 1 the attacker won, -1 the defender (also when
// both still stand after turn 50), 666 neither side has anything left.
std::int16_t checkForWinner(Game& g);
// The initiative of an order entry (-1: none), and the order's comparison:
// the higher initiative first.
std::int16_t shipInitiativeValue(Game& g, int i);
int qsortShipInitiative(Game& g, std::int16_t a, std::int16_t b);
// One side turn (phase 0), or the extra side turn of the ships with
// special 34 (phase 1). In the common order the side does not matter.
void doCombatTurn(Game& g, int side, int phase);
// Moves the turn on to the next record that may act: 1 when the battle is
// over or no record is left, else 0. waited: an all-wait was just given.
std::int16_t nextShipFrom(Game& g, bool waited);
// Makes the entry at curPtr current; true when it holds no record (curPtr
// and cur then go back to the saved values).
bool nextShipTail(Game& g, int savedPtr, int savedCur);
// The current record's side waits until the other side has moved.
std::int16_t allWait(Game& g);
struct allWaitHolds {
  bool holdAtt = false;
  bool holdDef = false;
};
allWaitHolds allWaitSides(Game& g);
// 1 when record i is the defender's, else 0.
int allWaitSide(Game& g, int i);
bool allWaitMayMove(Game& g, int i, allWaitHolds holds);

}  // namespace starmantle::game
