#pragma once

// What the other areas call of the computer players. Until the area is
// built, standin.cpp does the least each caller needs.

#include <cstdint>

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

// The highest record from count down to 1 of the classic table at address
// (records of size bytes) whose application, the signed 16-bit value at
// +0, the player knows; 0 when none.
int playerBestFromTable(Game& g, int player, int count, std::uint32_t address, int size);

// Grants the technology applications that a newly joined leader brings.
void giveLeaderSpecialsToPlayer(Game& g, int leader, int player);

}  // namespace starmantle::game
