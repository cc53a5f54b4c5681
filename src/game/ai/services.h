#pragma once

// What the other areas call of the computer players. Until the area is
// built, standin.cpp does the least each caller needs.

namespace starmantle::game {

struct Game;

// Recomputes the colony (0..249) and lets the computer's building choice
// write the product at the head of its build queue: colonies on automatic
// build, human or computer.
void playerColonyAutobuild(Game& g, int colony);

// Turn steps of the computer players, run from the turn's step table.
void applyEvolutionaryUpgrades(Game& g);
void computeAIData(Game& g);
void doAILeaders(Game& g);
void computeEmpireBuildingNeeds(Game& g);
void allColonyAI(Game& g);
void moveAllAI(Game& g);
void allAIColonize(Game& g);
void allAITechSelect(Game& g);

// Grants the technology applications that a newly joined leader brings.
void giveLeaderSpecialsToPlayer(Game& g, int leader, int player);

}  // namespace starmantle::game
