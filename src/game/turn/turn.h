#pragma once

// The end of every turn: the fixed table of 50 named turn steps that run in
// order over the State, the autosave before them and the end-of-game check
// after them. doNextTurnAt and nextTurn are in services.h.

#include <string_view>
#include <vector>

#include "base/error.h"

namespace starmantle::game {

struct Game;

// One step of the table: the classic routine's name and its operation.
struct turnStep {
  std::string_view name;
  void (*run)(Game&) = nullptr;
};

// The 50 steps in their order, built fresh.
std::vector<turnStep> turnSteps();
// Runs the table (asking stepOverride first) and advances the stardate.
void nextTurnCalc(Game& g);
// Saves into SAVE10.GAM under the classic autosave description when the
// autosave setting is on.
Result<void> doAutosave(Game& g);
// Ends the game when no human is left, the council elected an empire,
// an empire took Veydres or one empire is left.
Result<void> checkEndOfGame(Game& g);

// The driver's own steps.
void allocateMsgSlots(Game& g);
void initializeReports(Game& g);
void doColonyCalculations(Game& g);
// The same before the blockades and the settlers' moves, which read none of
// the food shipments, the colonies' growth and specialties and the empires'
// upkeep: the calculations after them work all of them out again for the
// same colonies and empires, so here only the empty colonies' growth is
// cleared (settlers may fill them in between), and the empires' totals and
// gross incomes, on which the next tributes rest, are made.
void doColonyCalculationsBeforeSettlers(Game& g);
void deallocateAIData(Game& g);

// The next image of the clock pointer of automatic turns.
void incrementMouseClockImage(Game& g);

}  // namespace starmantle::game
