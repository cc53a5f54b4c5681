#pragma once

// What the other areas call of diplomacy and races. Until the area is
// built, standin.cpp does the least each caller needs.

#include "base/error.h"

namespace starmantle::game {

struct Game;

// Moves the relation of receiver toward actor by amount and records the
// turn's largest incident of that kind (parameter and extra as the kind
// needs); -10000 records a human actor's incident alone. No draws.
void changeRelations(Game& g, int amount, int actor, int receiver, int reason, int parameter,
                     int extra);
// a goes to war with b, held responsible (nothing but a human side's
// WarDeclared when they are at war already): agreements, tribute and
// treaties broken, one draw of the relation, status 4, or 5/6 with a human.
void declareWar(Game& g, int a, int b);
// Turn steps of diplomacy, run from the turn's step table.
void resolveDelayedDiplomacyOrders(Game& g);
void setOpportunityAttacks(Game& g);
void clearDiplomacyMessages(Game& g);
void npcDiplomacy(Game& g);
void diplomacyGrowth(Game& g);
void resolveSpies(Game& g);
void determineFirstContacts(Game& g);
void determineDiplomacyMessages(Game& g);
void endOfTurnDiplomacyAdjustments(Game& g);
// The council when due, in single-player games that are not all-computer;
// its error is logged ("Check_For_Council_Meeting_: ...").
void checkForCouncilMeetingStep(Game& g);

// The audience the computer empire asks of the human (fromCombat 1: before
// its attack, with the statement kept for its sneak attack).
Result<void> npcDiplomacyScreen(Game& g, int empire, int fromCombat);

}  // namespace starmantle::game
