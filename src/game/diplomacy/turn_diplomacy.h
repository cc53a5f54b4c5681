#pragma once

// The parts of the diplomacy turn steps (the steps themselves are in
// services.h): the tracks' recovery of Clear_Diplomacy_Messages_, and the
// treaty hatred and treaty reports of End_Of_Turn_Diplomacy_Adjustments_.

namespace starmantle::game {

struct Game;

void modifierDiplomacyAdjustments(Game& g);
void npcTreatyHatred(Game& g);
void addDiplomacyTurnSummaryMessages(Game& g);
// The turn message of a treaty change between a and b (change 0 war, 1
// peace treaty, 2 alliance, 3 pact) to every empire that knows either.
void addDiplomacyMsg(Game& g, int a, int b, int change);

}  // namespace starmantle::game
